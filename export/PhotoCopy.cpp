#include "export/PhotoCopy.h"

#include "platform/Error.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace tarvolin::exporting {

namespace {

// Large blocks keep the copy at the disk's speed; progress is reported once per block.
constexpr qint64 BlockSize = 8 * 1024 * 1024;
constexpr size_t BufferSize = 4 * 1024 * 1024;

QString reason(int error) {
    return QString::fromStdString(std::error_code(error, std::generic_category()).message());
}

[[noreturn]] void failReading(const QString& path, int error) {
    throw Error(PendingPhoto::tr("不能读取照片“%1”：%2").arg(QDir::toNativeSeparators(path), reason(error)));
}

[[noreturn]] void failWriting(const QString& path, int error) {
    throw Error(PendingPhoto::tr("不能写入照片“%1”：%2").arg(QDir::toNativeSeparators(path), reason(error)));
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1)
        : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    // Closes now; returns the error the close reported (network file systems report a failed
    // write only here), or 0.
    int close() {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

// Starts writing a block out now, so the disk works while the next block is copied.
void startWriteback(int fd, qint64 offset, qint64 length) {
    ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
}

// Copies inside the kernel; returns false when the file systems do not allow it, so that the
// caller copies through a buffer instead.
bool copyInKernel(int from, int to, qint64 size, qint64& copied, const QString& sourcePath,
                  const QString& targetPath, const CopyProgress& progress) {
    for (;;) {
        const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, size_t(BlockSize), 0);
        if (n < 0) {
            const int error = errno;
            if (error == EINTR)
                continue;
            if (copied == 0 && (error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP ||
                                error == EBADF || error == EPERM))
                return false;
            // The call does not say which side failed; reading the source again tells.
            char probe;
            if (::pread(from, &probe, 1, copied) < 0)
                failReading(sourcePath, errno);
            failWriting(targetPath, error);
        }
        if (n == 0)
            return true;
        startWriteback(to, copied, n);
        copied += n;
        if (progress)
            progress(copied, std::max(size, copied));
    }
}

void copyThroughBuffer(int from, int to, qint64 size, qint64& copied, const QString& sourcePath,
                       const QString& targetPath, const CopyProgress& progress) {
    std::vector<char> buffer(BufferSize);
    for (;;) {
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failReading(sourcePath, errno);
        }
        if (n == 0)
            return;
        for (ssize_t written = 0; written < n;) {
            const ssize_t w = ::write(to, buffer.data() + written, size_t(n - written));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                failWriting(targetPath, errno);
            }
            written += w;
        }
        startWriteback(to, copied, n);
        copied += n;
        if (progress)
            progress(copied, std::max(size, copied));
    }
}

} // namespace

// The temporary file beside the target.
struct PendingPhoto::State {
    QString targetPath;
    QString temporaryPath;
    FileDescriptor fd;
    qint64 size = 0;
    bool inPlace = false;

    State(const QString& target, const QString& temporary, int descriptor)
        : targetPath(target)
        , temporaryPath(temporary)
        , fd(descriptor) {}
    ~State() {
        if (!inPlace)
            ::unlink(QFile::encodeName(temporaryPath).constData());
    }
};

PendingPhoto::PendingPhoto(std::unique_ptr<State> state)
    : m_state(std::move(state)) {}
PendingPhoto::PendingPhoto(PendingPhoto&&) noexcept = default;
PendingPhoto& PendingPhoto::operator=(PendingPhoto&&) noexcept = default;
PendingPhoto::~PendingPhoto() = default;

QString PendingPhoto::targetPath() const {
    return m_state->targetPath;
}

qint64 PendingPhoto::size() const {
    return m_state->size;
}

void PendingPhoto::finish() {
    State& state = *m_state;
    // The photo counts as copied only once its bytes are on the disk.
    if (::fdatasync(state.fd.get()) != 0 && errno != EINVAL)
        failWriting(state.targetPath, errno);
    if (const int error = state.fd.close())
        failWriting(state.targetPath, error);
    if (::rename(QFile::encodeName(state.temporaryPath).constData(),
                 QFile::encodeName(state.targetPath).constData()) != 0)
        failWriting(state.targetPath, errno);
    state.inPlace = true;
}

PendingPhoto startPhotoCopy(const QString& sourcePath, const QString& targetPath,
                            const CopyProgress& progress) {
    platform::OpenFailure failure = platform::OpenFailure::None;
    FileDescriptor source(platform::openRegularForReading(sourcePath, failure));
    if (failure == platform::OpenFailure::NotRegular)
        throw Error(PendingPhoto::tr("不能读取照片“%1”：%2")
                        .arg(QDir::toNativeSeparators(sourcePath), platform::notRegularFileText()));
    if (source.get() < 0)
        failReading(sourcePath, errno);
    struct stat status {};
    if (::fstat(source.get(), &status) != 0)
        failReading(sourcePath, errno);
    const qint64 size = status.st_size;
    ::posix_fadvise(source.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    // A hidden name of our own in the target's folder, ".<name>.<number>.part", with the source's
    // permissions: a private photo never becomes readable by others through its copy.
    const mode_t mode = status.st_mode & 0777;
    const QFileInfo target(targetPath);
    std::unique_ptr<PendingPhoto::State> state;
    for (int attempt = 0; !state; ++attempt) {
        const QString temporary = target.absolutePath() + u"/."_s + target.fileName() + u'.' +
                                  QString::number(QRandomGenerator::global()->generate(), 36) + u".part"_s;
        const int fd =
            ::open(QFile::encodeName(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            state = std::make_unique<PendingPhoto::State>(targetPath, temporary, fd);
            // The umask only narrowed them; where the file system keeps no modes this does nothing.
            ::fchmod(fd, mode);
        } else if (errno != EEXIST || attempt > 100)
            failWriting(targetPath, errno);
    }

    qint64 copied = 0;
    if (progress)
        progress(0, size);
    if (!copyInKernel(source.get(), state->fd.get(), size, copied, sourcePath, targetPath, progress))
        copyThroughBuffer(source.get(), state->fd.get(), size, copied, sourcePath, targetPath, progress);
    state->size = copied;
    return PendingPhoto(std::move(state));
}

int removeLeftoverCopies(const QString& folder, const QDateTime& before) {
    // Only the names startPhotoCopy gives: a photo's name and a number of at most 7 base-36 digits.
    static const QRegularExpression ours(u"^\\..+\\.jpe?g\\.[0-9a-z]{1,7}\\.part$"_s,
                                         QRegularExpression::CaseInsensitiveOption);
    int removed = 0;
    const QFileInfoList entries = QDir(folder).entryInfoList(
        {u".*.part"_s}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        if (ours.match(entry.fileName()).hasMatch() && entry.lastModified() < before &&
            QFile::remove(entry.filePath()))
            ++removed;
    }
    return removed;
}

qint64 copyPhoto(const QString& sourcePath, const QString& targetPath, const CopyProgress& progress) {
    PendingPhoto photo = startPhotoCopy(sourcePath, targetPath, progress);
    photo.finish();
    return photo.size();
}

} // namespace tarvolin::exporting
