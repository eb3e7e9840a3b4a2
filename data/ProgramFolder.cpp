/*
 * Holds the absolute, cleaned path of a folder, by default the running executable's, and builds
 * the paths of files inside it, such as file("sysset.dll").
 */
#include "data/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>

namespace tarvolin::data {

ProgramFolder ProgramFolder::ofApplication() {
    return ProgramFolder(QCoreApplication::applicationDirPath());
}

ProgramFolder::ProgramFolder(const QString& path)
    : m_path(QDir::cleanPath(QDir(path).absolutePath())) {}

QString ProgramFolder::file(const QString& name) const {
    return QDir(m_path).filePath(name);
}

} // namespace tarvolin::data
