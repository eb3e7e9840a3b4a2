#pragma once

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

namespace tarvolin::data {
class Connection;
}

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

// A working copy of the program folder's empty selection database, named `name` in that folder.
QString copySelectionTemplate(const ProgramFolderFixture& folder, const QString& name);

// Every row of a query, each as column -> value, for comparing whole rows.
QList<QVariantMap> rowsOf(data::Connection& db, const QString& sql);

// Writes `bytes` to a new file, creating its folder; returns the path.
QString writeFile(const QString& path, const QByteArray& bytes);

} // namespace tarvolin::test
