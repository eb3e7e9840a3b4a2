#include "export/UnusedName.h"

#include "platform/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>

using namespace Qt::StringLiterals;

namespace tarvolin::exporting {

QString saveUnderUnusedName(const QString& folder, const QString& base, const QString& suffix,
                            const std::function<void(const QString& path)>& writer) {
    const QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder))
        throw Error(QCoreApplication::translate("tarvolin::exporting::UnusedName", "不能建立文件夹“%1”。")
                        .arg(QDir::toNativeSeparators(folder)));
    QTemporaryFile temporary(dir.filePath(u".~"_s + base + u"-XXXXXX"_s + suffix));
    if (!temporary.open())
        throw Error(QCoreApplication::translate("tarvolin::exporting::UnusedName", "不能在“%1”里保存文件：%2")
                        .arg(QDir::toNativeSeparators(folder), temporary.errorString()));
    temporary.close();
    writer(temporary.fileName());

    // Renaming refuses an existing name, so a file made meanwhile by someone else is safe too.
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? base + suffix : u"%1 (%2)%3"_s.arg(base, QString::number(n), suffix);
        const QString path = dir.filePath(name);
        if (temporary.rename(path)) {
            temporary.setAutoRemove(false);
            return path;
        }
        if (!QFile::exists(path) || n >= 10000)
            throw Error(QCoreApplication::translate("tarvolin::exporting::UnusedName", "不能保存文件“%1”：%2")
                            .arg(QDir::toNativeSeparators(path), temporary.errorString()));
    }
}

} // namespace tarvolin::exporting
