#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <sys/types.h>
#include <vector>

namespace tarvolin::platform {

// An open folder. Every name is looked up inside it and never through a link, so what is made,
// written or removed in it stays in it, even when someone puts a link in place of one of its
// entries between a look and the use. Errors are the system's error numbers (errno values).
class Directory {
public:
    Directory() = default;
    ~Directory();
    Directory(Directory&& other) noexcept;
    Directory& operator=(Directory&& other) noexcept;
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;

    // The folder at `path`; links on the way to it are followed (the user chose it). Not open on
    // failure, with `error` saying why.
    static Directory open(const QString& path, int& error);

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // The path it was opened by, for messages.
    QString path() const { return m_path; }
    QString pathOf(const QString& name) const { return m_path + u'/' + name; }
    // A second handle on the same folder, for a holder that outlives this one.
    Directory duplicate(int& error) const;

    // The subfolder `name`; with `create`, made first when missing. A link there is refused
    // (ELOOP), so is anything that is not a folder (ENOTDIR).
    Directory folder(const QString& name, bool create, int& error) const;

    enum class Type { File, Folder, Link, Other };
    struct Entry {
        QString name;
        QByteArray encodedName; // as the file system holds it, also where it is no valid text
        Type type;
        QDateTime lastModified; // UTC
    };
    // The entries, "." and ".." left out, each as it is itself (a link as a link). False on
    // failure, with `error` saying why.
    bool entries(std::vector<Entry>& entries, int& error) const;

    // Removes the entry `name` when it is not a folder: a link goes itself, never what it leads
    // to. Where the file system refuses deleting a read-only file (Windows shares), the file is
    // made writable for its owner first. Returns 0 or the error.
    int removeFile(const QString& name) const;
    int removeFile(const Entry& entry) const;

    // A new file `name`, open for writing (close-on-exec) with `mode` (less the umask); an existing
    // entry of that name, a link included, is refused (EEXIST). -1 on failure, errno saying why.
    int createFile(const QString& name, mode_t mode) const;

    // Renames within the folder, replacing an entry `to` that is not a folder (a link is replaced
    // itself). Returns 0 or the error.
    int rename(const QString& from, const QString& to) const;

    // Writes `bytes` as the file `name`, replacing it as a whole only once they are on the disk;
    // a failure leaves the old file as it was and no temporary file behind. Returns 0 or the error.
    int writeFile(const QString& name, const QByteArray& bytes) const;

private:
    int removeEncoded(const QByteArray& name) const;

    Directory(int fd, QString path)
        : m_fd(fd)
        , m_path(std::move(path)) {}

    int m_fd = -1;
    QString m_path;
};

// The system's words for an error number.
QString errorText(int error);

} // namespace tarvolin::platform
