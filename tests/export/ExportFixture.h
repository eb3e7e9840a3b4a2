#pragma once

#include "TestSupport.h"
#include "data/Connection.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace tarvolin::test {

// A customer's photo folder with real photos and its selection database, and an empty folder to
// export into.
class ExportFixture {
public:
    ExportFixture();

    bool isValid() const;
    QString photoFolder() const { return m_photos.path(); }
    QString photo(const QString& name) const { return m_photos.filePath(name); }
    QString targetFolder() const { return m_target.path(); }
    data::Connection& selection() { return *m_selection; }
    QString selectionTemplate() const;

    void addRow(const QString& photoKey, const std::optional<QString>& productionText = std::nullopt,
                const std::optional<QString>& design = std::nullopt);
    void setRemark(const QString& remark);

    // The order of the fixture files: no requirement, two requirements of different text, two
    // equal rows on a zero-byte photo, a category holding "/", an overall remark of two lines.
    void addOrder();
    // The photo files of the folder as the main window lists them.
    QStringList files() const;

private:
    ProgramFolderFixture m_program;
    QTemporaryDir m_photos;
    QTemporaryDir m_target;
    std::unique_ptr<data::Connection> m_selection;
};

// Every file and folder below a folder, as sorted relative paths; folders end in "/".
QStringList treeOf(const QString& folder);
inline QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : "<missing " + QFile::encodeName(path) + '>';
}

} // namespace tarvolin::test
