#include "app/CommandLine.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace tarvolin::app {

std::optional<QString> folderFromArguments(const QStringList& arguments) {
    if (arguments.isEmpty())
        return std::nullopt;
    // Each argument was one piece of a path cut at a space: put the spaces back.
    QString path = arguments.join(u' ');
    if (path.trimmed().isEmpty())
        return std::nullopt;
    if (path.startsWith(u"file://"_s))
        path = QUrl(path).toLocalFile();

    const QFileInfo info(path);
    // A folder passed on its own is selected as it is; otherwise the photo's folder.
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    return QDir::cleanPath(folder);
}

} // namespace tarvolin::app
