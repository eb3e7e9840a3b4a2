/*
 * Test helpers around a temporary program folder: building it, copying its selection template,
 * reading whole query results and writing files. Copying and file writing stop the run with qFatal
 * when they fail.
 */
#include "TestSupport.h"

#include "data/DatabaseFiles.h"
#include "data/ProgramFolder.h"
#include "data/Query.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tarvolin::test {

ProgramFolderFixture::ProgramFolderFixture() {
    // An invalid temporary folder stays empty, and callers check isValid.
    if (m_dir.isValid())
        data::DatabaseFiles::createProgramFolder(m_dir.path());
}

QString copySelectionTemplate(const ProgramFolderFixture& folder, const QString& name) {
    const QString path = folder.file(name);
    // QFile::copy refuses to overwrite, so any earlier copy is removed first.
    QFile::remove(path);
    if (!QFile::copy(folder.file(data::ProgramFolder::SelectionTemplate), path))
        qFatal("cannot copy the selection template to %s", qPrintable(path));
    return path;
}

QList<QVariantMap> rowsOf(data::Connection& db, const QString& sql) {
    data::Query query(db, sql);
    query.open();
    QList<QVariantMap> rows;
    // An empty result gives an empty list.
    for (; !query.atEnd(); query.next()) {
        QVariantMap row;
        for (const QString& column : query.columnNames())
            row.insert(column, query.value(column));
        rows << row;
    }
    return rows;
}

QString writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write test file %s", qPrintable(path));
    return path;
}

} // namespace tarvolin::test
