/*
 * Builds the translated message naming the Jet-format selection file, with native separators, and
 * keeps the path exactly as given for filePath().
 */
#include "data/JetDatabaseError.h"

#include <QCoreApplication>
#include <QDir>

namespace tarvolin::data {

JetDatabaseError::JetDatabaseError(const QString& filePath)
    : Error(QCoreApplication::translate("JetDatabaseError",
                                        "选片记录文件“%1”是旧版 Windows 选片程序的选片文件（Jet "
                                        "数据库），本程序无法读取它。")
                .arg(QDir::toNativeSeparators(filePath)))
    , m_filePath(filePath) {}

} // namespace tarvolin::data
