#include "export/DesktopOpen.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace tarvolin::exporting {

namespace {

// The desktop launcher starts even where no program takes the type and then fails unseen, so
// the association is asked first.
bool hasProgramFor(const QString& mimeType) {
    QProcess query;
    query.start(u"xdg-mime"_s, {u"query"_s, u"default"_s, mimeType});
    if (!query.waitForFinished(5000) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return false;
    return !query.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

bool openWithDesktop(const QUrl& url) {
    if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile()) {
        const QString type = QMimeDatabase().mimeTypeForFile(url.toLocalFile()).name();
        if (!hasProgramFor(type))
            return false;
    }
    return QDesktopServices::openUrl(url);
}

} // namespace tarvolin::exporting
