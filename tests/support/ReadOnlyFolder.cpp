/*
 * Makes a folder read-only for a scope, as root by setting the immutable attribute and otherwise
 * by mode 0555, and undoes it on destruction.
 */
#include "ReadOnlyFolder.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvolin::test {

namespace {

bool setImmutable(const QString& path, bool on) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        // Reading the flags first and then writing them back keeps the folder's other attribute
        // flags.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

} // namespace

ReadOnlyFolder::ReadOnlyFolder(const QString& path)
    : m_path(path) {
    // For root, a failed attribute change leaves the object ineffective, with no fall-back to
    // chmod.
    if (::geteuid() == 0) {
        m_immutable = setImmutable(path, true);
        m_effective = m_immutable;
    } else {
        m_effective = ::chmod(QFile::encodeName(path).constData(), 0555) == 0;
    }
}

ReadOnlyFolder::~ReadOnlyFolder() {
    // Otherwise the mode is set to 0755, whatever it was before.
    if (m_immutable)
        setImmutable(m_path, false);
    else
        ::chmod(QFile::encodeName(m_path).constData(), 0755);
}

} // namespace tarvolin::test
