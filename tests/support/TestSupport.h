#pragma once

#include <QString>
#include <QTemporaryDir>

namespace tarvolin::test {

// A fresh program folder in a temporary folder, with the database files the build lays out.
class ProgramFolderFixture {
public:
    ProgramFolderFixture();

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// Writes `bytes` to a new file, creating its folder; returns the path.
QString writeFile(const QString& path, const QByteArray& bytes);

} // namespace tarvolin::test
