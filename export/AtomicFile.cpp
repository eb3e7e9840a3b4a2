/*
 * Writes files so that a reader sees either the old content or the new, never a partial one. Each
 * target is first written to a hidden temporary file beside it, given the permissions it should
 * end with, forced to the disk and then renamed over it. write leaves all of this to QSaveFile;
 * writeThrough does it for a writer that needs a file name, and writeAll does it for many files
 * with one flush at the end.
 */
#include "export/AtomicFile.h"

#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tarvolin::exporting {

namespace {

// Reads errno, so it must be called straight after the failing system call, before anything else
// can change it.
QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A temporary file is private to its owner; the file it becomes keeps the permissions of the one it
// replaces, or gets the usual ones.
void givePermissions(QTemporaryFile& temporary, const QString& path) {
    if (QFileInfo::exists(path)) {
        temporary.setPermissions(QFile::permissions(path));
        return;
    }
    // umask can only be read by setting it, so it is set to 0 and restored at once. With a mask of
    // 022 the new file gets 0666 & ~022 = 0644, as a freshly created file would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::chmod(QFile::encodeName(temporary.fileName()).constData(), 0666 & ~mask) != 0)
        throw Error(AtomicFile::cannotWrite(path, systemError()));
}

} // namespace

QString AtomicFile::cannotWrite(const QString& path, const QString& reason) {
    return tr("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(path), reason);
}

void AtomicFile::write(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // QSaveFile syncs the temporary file to the disk before it renames it.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Error(cannotWrite(path, file.errorString()));
}

void AtomicFile::writeThrough(const QString& path, const std::function<void(const QString&)>& writeTo) {
    const QFileInfo target(path);
    QTemporaryFile temporary(target.dir().filePath(u".%1.XXXXXX"_s.arg(target.fileName())));
    if (!temporary.open())
        throw Error(cannotWrite(path, temporary.errorString()));
    // Closed at once because only its name is wanted, for writeTo. The object keeps that name
    // until setAutoRemove(false), so it still removes the file on every throw below.
    temporary.close();
    givePermissions(temporary, path);
    writeTo(temporary.fileName());
    QFile written(temporary.fileName());
    // Reopened because writeTo wrote by name. The handle is needed only for fsync, so that the
    // content reaches the disk before the rename makes it the target.
    if (!written.open(QIODevice::ReadWrite))
        throw Error(cannotWrite(path, written.errorString()));
    if (::fsync(written.handle()) != 0)
        throw Error(cannotWrite(path, systemError()));
    written.close();
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(),
                    QFile::encodeName(path).constData()) != 0)
        throw Error(cannotWrite(path, systemError()));
    temporary.setAutoRemove(false); // it is the target now
}

void AtomicFile::writeAll(const QString& folder, const std::vector<std::pair<QString, QByteArray>>& files,
                          const QString& reportedPath) {
    const QDir dir(folder);
    for (const auto& [name, bytes] : files) {
        const QString path = dir.filePath(name);
        QTemporaryFile temporary(dir.filePath(u".%1.XXXXXX"_s.arg(name)));
        if (!temporary.open() || temporary.write(bytes) != bytes.size() || !temporary.flush())
            throw Error(cannotWrite(reportedPath, temporary.errorString()));
        givePermissions(temporary, path);
        if (std::rename(QFile::encodeName(temporary.fileName()).constData(),
                        QFile::encodeName(path).constData()) != 0)
            throw Error(cannotWrite(reportedPath, systemError()));
        temporary.setAutoRemove(false);
    }
    // This runs only after every rename. One syncfs flushes the whole file system that holds the
    // folder. Files renamed before a failure in the loop stay in place.
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    const bool synced = descriptor >= 0 && ::syncfs(descriptor) == 0;
    // The reason is taken before close, which could change errno.
    const QString reason = synced ? QString() : systemError();
    if (descriptor >= 0)
        ::close(descriptor);
    if (!synced)
        throw Error(cannotWrite(reportedPath, reason));
}

} // namespace tarvolin::exporting
