/*
 * Wraps one open folder descriptor and runs every operation relative to it with the *at system
 * calls, reporting errno values instead of throwing. A Directory is move-only: the destructor and
 * move assignment close the descriptor, and a moved-from or failed object holds -1. open and
 * folder make new handles, and entries reads through a descriptor of its own. writeFile chains
 * createFile, writeAll, a sync and rename. removeFile retries a refused delete once after giving a
 * regular file's owner the right to write.
 */
#include "platform/Directory.h"

#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace tarvolin::platform {

namespace {

// QFile::encodeName gives the local 8-bit file-name bytes, the inverse of the decodeName used in
// entries.
QByteArray encoded(const QString& name) {
    return QFile::encodeName(name);
}

// Writes every byte, through interrupted and partial writes. Returns 0 or the error.
int writeAll(int fd, const QByteArray& bytes) {
    // A partial write advances `written` and the loop sends the rest: for 10 bytes, a write
    // returning 4 is followed by one of 6 bytes from offset 4; EINTR retries the same range.
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        written += n;
    }
    return 0;
}

} // namespace

Directory::~Directory() {
    if (m_fd >= 0)
        ::close(m_fd);
}

// The source is left at -1, so its destructor closes nothing.
Directory::Directory(Directory&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_path(std::move(other.m_path)) {}

Directory& Directory::operator=(Directory&& other) noexcept {
    // Without this check, self-assignment would close its own descriptor and then keep the closed
    // number.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

Directory Directory::open(const QString& path, int& error) {
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    error = fd < 0 ? errno : 0;
    // A default Directory holds -1, so isOpen() is false after a failure.
    return fd < 0 ? Directory() : Directory(fd, path);
}

Directory Directory::duplicate(int& error) const {
    // F_DUPFD_CLOEXEC gives a new close-on-exec number for the same open folder; the path is
    // copied with it.
    const int fd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    error = fd < 0 ? errno : 0;
    return fd < 0 ? Directory() : Directory(fd, m_path);
}

Directory Directory::folder(const QString& name, bool create, int& error) const {
    const QByteArray entry = encoded(name);
    // The mode 0777 is reduced by the umask; EEXIST is tolerated, so an existing entry of any kind
    // falls through to openat, which decides.
    if (create && ::mkdirat(m_fd, entry.constData(), 0777) != 0 && errno != EEXIST) {
        error = errno;
        return {};
    }
    // O_NOFOLLOW: a link in the folder's place fails here instead of leading elsewhere.
    const int fd = ::openat(m_fd, entry.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        error = 0;
        return Directory(fd, pathOf(name));
    }
    error = errno;
    // With O_DIRECTORY the system says ENOTDIR for a link too.
    struct stat status {};
    // The fstatat without following tells a link, reported as ELOOP, from a plain file, which
    // keeps ENOTDIR.
    if (error == ENOTDIR && ::fstatat(m_fd, entry.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(status.st_mode))
        error = ELOOP;
    return {};
}

bool Directory::entries(std::vector<Entry>& entries, int& error) const {
    // Cleared first, so a failure to open the listing leaves the vector empty.
    entries.clear();
    // A description of its own, so that reading does not move this handle's position.
    const int fd = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!listing) {
        error = errno;
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    error = 0;
    // readdir returns null both at the end and on error, and only errno tells them apart, so it is
    // zeroed here and again after each entry's other calls.
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat status {};
        // Gone meanwhile: nothing to list.
        if (::fstatat(m_fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const Type type = S_ISLNK(status.st_mode)   ? Type::Link
                          : S_ISDIR(status.st_mode) ? Type::Folder
                          : S_ISREG(status.st_mode) ? Type::File
                                                    : Type::Other;
        // Seconds and nanoseconds become whole milliseconds, dropping the rest: 12 s and 345678901
        // ns give 12345 ms.
        const qint64 ms = qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
        // The raw bytes are kept beside the decoded name, so removeFile(Entry) hits the same entry
        // even when the name is no valid text.
        entries.push_back({QFile::decodeName(name), name, type, QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)});
        errno = 0;
    }
    // At a normal end errno is still 0; closedir also closes the descriptor opened above.
    error = errno;
    ::closedir(listing);
    return error == 0;
}

int Directory::removeFile(const QString& name) const {
    return removeEncoded(encoded(name));
}

int Directory::removeFile(const Entry& entry) const {
    return removeEncoded(entry.encodedName);
}

int Directory::removeEncoded(const QByteArray& entry) const {
    if (::unlinkat(m_fd, entry.constData(), 0) == 0)
        return 0;
    const int error = errno;
    // Only a refusal for rights is worth the permission change below; every other error is
    // returned at once.
    if (error != EACCES && error != EPERM)
        return error;
    // Opened without following a link and without blocking on a pipe; only a regular file's own
    // permissions are touched.
    const int fd =
        ::openat(m_fd, entry.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return error;
    struct stat status {};
    // Only the permission bits are kept and owner write is added, for example 0444 becomes 0644;
    // if this fails, the first error is returned.
    const bool changed = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                         ::fchmod(fd, (status.st_mode & 07777) | S_IWUSR) == 0;
    ::close(fd);
    if (!changed)
        return error;
    return ::unlinkat(m_fd, entry.constData(), 0) == 0 ? 0 : errno;
}

int Directory::createFile(const QString& name, mode_t mode) const {
    // With O_EXCL and O_CREAT any existing name fails, a link included, and it is not followed.
    // The caller owns and must close the returned descriptor.
    return ::openat(m_fd, encoded(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    mode);
}

int Directory::rename(const QString& from, const QString& to) const {
    return ::renameat(m_fd, encoded(from).constData(), m_fd, encoded(to).constData()) == 0 ? 0 : errno;
}

int Directory::writeFile(const QString& name, const QByteArray& bytes) const {
    // A short temporary name of our own: the file's name may already use all a name can hold.
    QString temporary;
    int fd = -1;
    // Random names are retried only on EEXIST, and at most 102 are tried; any other error ends the
    // loop at once.
    for (int attempt = 0; fd < 0; ++attempt) {
        // A 32-bit number in base 36 has at most 7 digits, so the name has at most 13 characters.
        temporary = u".~"_s + QString::number(QRandomGenerator::global()->generate(), 36) + u".tmp"_s;
        fd = createFile(temporary, 0666);
        if (fd < 0 && (errno != EEXIST || attempt > 100))
            return errno;
    }
    int error = writeAll(fd, bytes);
    // The data reaches the disk before the rename makes the name point at it; EINVAL, a file that
    // cannot be synced, is ignored.
    if (error == 0 && ::fdatasync(fd) != 0 && errno != EINVAL)
        error = errno;
    // A failed close also counts, but only the first error is kept.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0)
        error = rename(temporary, name);
    // The temporary is removed on any failure, a failed rename included.
    if (error != 0)
        ::unlinkat(m_fd, encoded(temporary).constData(), 0);
    return error;
}

QString errorText(int error) {
    // The generic category gives the system's message for an errno value, decoded from the local
    // 8-bit encoding.
    return QString::fromLocal8Bit(std::error_code(error, std::generic_category()).message().c_str());
}

} // namespace tarvolin::platform
