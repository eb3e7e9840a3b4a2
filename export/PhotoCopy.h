#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

namespace tarvolin::platform {
class Directory;
}

namespace tarvolin::exporting {

// Called after each block with the bytes copied so far and the size of the source.
using CopyProgress = std::function<void(qint64 copied, qint64 size)>;

// A photo copied byte for byte into a temporary file beside its target, its bytes on their way
// to the disk. Until finish() has put it in place nothing carries the target's name, so a failure
// never leaves a half-written photo there; dropped unfinished, the temporary file is removed.
class PendingPhoto {
    Q_DECLARE_TR_FUNCTIONS(tarvolin::exporting::PendingPhoto)

public:
    PendingPhoto(PendingPhoto&&) noexcept;
    PendingPhoto& operator=(PendingPhoto&&) noexcept;
    ~PendingPhoto();

    QString targetPath() const;
    qint64 size() const;

    // Waits until the bytes are on the disk, then renames the file into place (replacing a file
    // of that name). Throws Error naming the photo and the system's reason. Any thread.
    void finish();

private:
    struct State;
    explicit PendingPhoto(std::unique_ptr<State> state);
    friend PendingPhoto startPhotoCopy(const QString&, const platform::Directory&, const QString&,
                                       const CopyProgress&);

    std::unique_ptr<State> m_state;
};

// Copies the bytes at the disk's speed (inside the kernel where the file systems allow it) and
// starts writing them out, as the file `targetName` of `folder`: the copy is made and put in
// place relative to the folder, never through a link. Throws Error naming the photo and the
// system's reason.
PendingPhoto startPhotoCopy(const QString& sourcePath, const platform::Directory& folder,
                            const QString& targetName, const CopyProgress& progress = {});
// The same into the folder that holds `targetPath`.
PendingPhoto startPhotoCopy(const QString& sourcePath, const QString& targetPath,
                            const CopyProgress& progress = {});

// Removes the temporary files that copies into the folder left when they were interrupted (a
// crash, a pulled cable) and that were last written before `before`; anybody else's files stay,
// and a link is never one of ours. Returns how many were removed.
int removeLeftoverCopies(const platform::Directory& folder, const QDateTime& before);
int removeLeftoverCopies(const QString& folder, const QDateTime& before);

// The whole copy: started, then finished. Returns the bytes copied.
qint64 copyPhoto(const QString& sourcePath, const QString& targetPath, const CopyProgress& progress = {});

} // namespace tarvolin::exporting
