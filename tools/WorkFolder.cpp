/*
 * Keeps one open handle on the program's photo folder and does every file operation relative to
 * that handle, through platform::Directory or openat, so names are resolved inside that folder.
 * The constructor opens or creates the folder and throws Error when it cannot. write, read and
 * jpegNames throw Error carrying the file's or folder's path and the system error text, while
 * empty reports failure only through its return value.
 */
#include "tools/WorkFolder.h"

#include "platform/Error.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tarvolin::tools {

WorkFolder::WorkFolder(const QString& programDir) {
    int error = 0;
    // If the program folder fails to open, m_folder stays closed and error keeps the reason, so
    // the single check below reports whichever step failed.
    const platform::Directory program = platform::Directory::open(programDir, error);
    if (program.isOpen())
        m_folder = program.folder(Name, true, error);
    if (!m_folder.isOpen())
        throw Error(tr("无法使用文件夹“%1”：%2").arg(programDir + u'/' + Name, platform::errorText(error)));
}

bool WorkFolder::empty() {
    std::vector<platform::Directory::Entry> entries;
    int error = 0;
    // A folder that cannot be listed counts as not emptied, and nothing is removed.
    if (!m_folder.entries(entries, error))
        return false;
    bool removedAll = true;
    for (const auto& entry : entries) {
        // Subfolders are skipped. Every other entry is removed, and one failure does not stop the
        // rest from being tried.
        if (entry.type == platform::Directory::Type::Folder)
            continue;
        if (m_folder.removeFile(entry) != 0)
            removedAll = false;
    }
    return removedAll;
}

void WorkFolder::write(const QString& name, const QByteArray& bytes) const {
    if (const int error = m_folder.writeFile(name, bytes); error != 0)
        throw Error(tr("无法写入文件“%1”：%2").arg(filePath(name), platform::errorText(error)));
}

QByteArray WorkFolder::read(const QString& name) const {
    const int fd = ::openat(m_folder.fd(), QFile::encodeName(name).constData(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat status {};
    int error = fd < 0 ? errno : 0;
    if (fd >= 0 && ::fstat(fd, &status) != 0)
        error = errno;
    else if (fd >= 0 && !S_ISREG(status.st_mode))
        error = EINVAL;
    QByteArray bytes;
    if (error == 0) {
        QFile file;
        // With AutoCloseHandle the QFile takes over fd and closes it. When the open fails, the
        // descriptor is closed by hand just below.
        if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            bytes = file.readAll();
            if (file.error() != QFileDevice::NoError)
                error = EIO;
        } else {
            ::close(fd);
            error = EIO;
        }
    } else if (fd >= 0) {
        ::close(fd);
    }
    if (error != 0)
        throw Error(tr("无法读取文件“%1”：%2").arg(filePath(name), platform::errorText(error)));
    return bytes;
}

QStringList WorkFolder::jpegNames() const {
    std::vector<platform::Directory::Entry> entries;
    int error = 0;
    if (!m_folder.entries(entries, error))
        throw Error(tr("无法读取文件夹“%1”：%2").arg(path(), platform::errorText(error)));
    QStringList names;
    for (const auto& entry : entries) {
        if (entry.type == platform::Directory::Type::File &&
            entry.name.endsWith(u".jpg"_s, Qt::CaseInsensitive))
            names << entry.name;
    }
    // Sorting makes the result independent of the order the folder listing returns.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace tarvolin::tools
