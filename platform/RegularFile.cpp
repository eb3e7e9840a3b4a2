/*
 * Opens a path for reading only when it leads to a regular file. openRegularForReading opens
 * without blocking, checks the open descriptor with fstat, and only then turns blocking back on.
 * openRegularFile hands that descriptor to a QFile, and notRegularFileText gives the user's words
 * for the NotRegular case.
 */
#include "platform/RegularFile.h"

#include <QCoreApplication>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvolin::platform {

int openRegularForReading(const QString& path, OpenFailure& failure) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        failure = errno == ENOENT ? OpenFailure::Missing : OpenFailure::CannotOpen;
        return -1;
    }
    struct stat status {};
    int error = 0;
    // fstat on the open descriptor checks the very file that will be read, not whatever the name
    // leads to later.
    if (::fstat(fd, &status) != 0)
        error = errno;
    else if (S_ISDIR(status.st_mode))
        error = EISDIR; // as QFile refuses a folder
    const bool regular = error == 0 && S_ISREG(status.st_mode);
    // Only a regular file gets blocking restored; a failure of F_GETFL or F_SETFL counts as
    // CannotOpen with its errno.
    const int flags = regular ? ::fcntl(fd, F_GETFL) : -1;
    if (regular && (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0))
        error = errno;
    if (regular && error == 0) {
        failure = OpenFailure::None;
        return fd;
    }
    ::close(fd);
    // A pipe or device leaves error at 0, so it gives NotRegular and errno EINVAL. errno is set
    // after close, so close cannot overwrite it.
    failure = error != 0 ? OpenFailure::CannotOpen : OpenFailure::NotRegular;
    errno = error != 0 ? error : EINVAL;
    return -1;
}

OpenFailure openRegularFile(QFile& file, QIODevice::OpenMode mode) {
    OpenFailure failure = OpenFailure::None;
    const int fd = openRegularForReading(file.fileName(), failure);
    if (fd < 0)
        return failure;
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return OpenFailure::CannotOpen;
    }
    return OpenFailure::None;
}

QString notRegularFileText() {
    return QCoreApplication::translate("RegularFile", "不是普通文件");
}

} // namespace tarvolin::platform
