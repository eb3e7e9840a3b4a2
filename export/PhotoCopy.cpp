#include "export/PhotoCopy.h"

#include "export/FolderNames.h"
#include "platform/Directory.h"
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
    platform::Directory folder;
    QString targetName;
    QString temporaryName;
    FileDescriptor fd;
    qint64 size = 0;
    bool inPlace = false;

    State(platform::Directory&& targetFolder, const QString& target, const QString& temporary, int descriptor)
        : folder(std::move(targetFolder))
        , targetName(target)
        , temporaryName(temporary)
        , fd(descriptor) {}
    ~State() {
        if (!inPlace)
            folder.removeFile(temporaryName);
    }
};

PendingPhoto::PendingPhoto(std::unique_ptr<State> state)
    : m_state(std::move(state)) {}
PendingPhoto::PendingPhoto(PendingPhoto&&) noexcept = default;
PendingPhoto& PendingPhoto::operator=(PendingPhoto&&) noexcept = default;
PendingPhoto::~PendingPhoto() = default;

QString PendingPhoto::targetPath() const {
    return m_state->folder.pathOf(m_state->targetName);
}

qint64 PendingPhoto::size() const {
    return m_state->size;
}

void PendingPhoto::finish() {
    State& state = *m_state;
    // The photo counts as copied only once its bytes are on the disk.
    if (::fdatasync(state.fd.get()) != 0 && errno != EINVAL)
        failWriting(targetPath(), errno);
    if (const int error = state.fd.close())
        failWriting(targetPath(), error);
    if (const int error = state.folder.rename(state.temporaryName, state.targetName))
        failWriting(targetPath(), error);
    state.inPlace = true;
}

namespace {

// ".<name>.<number>.part". The name is shortened where the whole would not fit in one name,
// keeping its extension, so that removeLeftoverCopies still knows it.
QString temporaryNameFor(const QString& targetName) {
    constexpr qsizetype Around = 14; // ".", ".", up to seven digits, ".part"
    if (FolderNames::nameBytes(targetName) + Around <= FolderNames::MaxNameBytes)
        return u'.' + targetName;
    const QString suffix = QFileInfo(targetName).suffix();
    const QString extension = suffix.isEmpty() ? QString() : u'.' + suffix;
    const QString stem = targetName.left(targetName.size() - extension.size());
    return u'.' +
           FolderNames::fitted(stem, FolderNames::MaxNameBytes - Around - FolderNames::nameBytes(extension)) +
           extension;
}

} // namespace

PendingPhoto startPhotoCopy(const QString& sourcePath, const platform::Directory& folder,
                            const QString& targetName, const CopyProgress& progress) {
    const QString targetPath = folder.pathOf(targetName);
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

    // The copy keeps its own handle on the folder: it is put in place later, on another thread.
    int error = 0;
    platform::Directory target = folder.duplicate(error);
    if (!target.isOpen())
        failWriting(targetPath, error);

    // A hidden name of our own in the target's folder, with the source's permissions: a private
    // photo never becomes readable by others through its copy.
    const mode_t mode = status.st_mode & 0777;
    const QString hidden = temporaryNameFor(targetName);
    std::unique_ptr<PendingPhoto::State> state;
    for (int attempt = 0; !state; ++attempt) {
        const QString temporary =
            hidden + u'.' + QString::number(QRandomGenerator::global()->generate(), 36) + u".part"_s;
        const int fd = target.createFile(temporary, mode);
        if (fd >= 0) {
            state = std::make_unique<PendingPhoto::State>(std::move(target), targetName, temporary, fd);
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

PendingPhoto startPhotoCopy(const QString& sourcePath, const QString& targetPath,
                            const CopyProgress& progress) {
    const QFileInfo target(targetPath);
    int error = 0;
    const platform::Directory folder = platform::Directory::open(target.absolutePath(), error);
    if (!folder.isOpen())
        failWriting(targetPath, error);
    return startPhotoCopy(sourcePath, folder, target.fileName(), progress);
}

int removeLeftoverCopies(const platform::Directory& folder, const QDateTime& before) {
    // Only the names startPhotoCopy gives: a photo's name and a number of at most 7 base-36 digits.
    static const QRegularExpression ours(u"^\\..+\\.jpe?g\\.[0-9a-z]{1,7}\\.part$"_s,
                                         QRegularExpression::CaseInsensitiveOption);
    std::vector<platform::Directory::Entry> entries;
    int error = 0;
    if (!folder.entries(entries, error))
        return 0;
    int removed = 0;
    for (const platform::Directory::Entry& entry : entries) {
        if (entry.type == platform::Directory::Type::File && ours.match(entry.name).hasMatch() &&
            entry.lastModified < before && folder.removeFile(entry) == 0)
            ++removed;
    }
    return removed;
}

int removeLeftoverCopies(const QString& folder, const QDateTime& before) {
    int error = 0;
    const platform::Directory directory = platform::Directory::open(folder, error);
    return directory.isOpen() ? removeLeftoverCopies(directory, before) : 0;
}

qint64 copyPhoto(const QString& sourcePath, const QString& targetPath, const CopyProgress& progress) {
    PendingPhoto photo = startPhotoCopy(sourcePath, targetPath, progress);
    photo.finish();
    return photo.size();
}

} // namespace tarvolin::exporting
