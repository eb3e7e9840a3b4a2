#pragma once

#include <QString>

namespace tarvolin::test {

// Makes a folder refuse new files for the lifetime of the object, also for root (which ignores
// permission bits): the immutable flag where the file system has it, else mode 0555.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // False when the folder could not be made read-only here; the test should skip.
    bool isEffective() const { return m_effective; }

private:
    QString m_path;
    bool m_immutable = false;
    bool m_effective = false;
};

} // namespace tarvolin::test
