#include "TestSupport.h"

#include "data/DatabaseFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tarvolin::test {

ProgramFolderFixture::ProgramFolderFixture() {
    if (m_dir.isValid())
        data::DatabaseFiles::createProgramFolder(m_dir.path());
}

QString writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write test file %s", qPrintable(path));
    return path;
}

} // namespace tarvolin::test
