/*
 * Saves a document under the first free name in a folder without replacing any file. It creates a
 * randomly named hidden temporary file there with O_EXCL and hands its path to the writer. It then
 * renames that file to base.suffix, base (2).suffix and so on until a rename succeeds. A guard
 * removes the temporary file on every failure path.
 */
#include "export/UnusedName.h"

#include "platform/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tarvolin::exporting {

QString saveUnderUnusedName(const QString& folder, const QString& base, const QString& suffix,
                            const std::function<void(const QString& path)>& writer) {
    const QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder))
        throw Error(QCoreApplication::translate("tarvolin::exporting::UnusedName", "不能建立文件夹“%1”。")
                        .arg(QDir::toNativeSeparators(folder)));
    // Made with open() rather than QTemporaryFile, whose files are private (0600): the document
    // gets the permissions of any file the user saves (0666 less the umask).
    QString temporaryPath;
    // O_EXCL makes creation fail with EEXIST when the random name is taken, so the loop tries
    // another name. Any other error, or more than 100 clashes, throws.
    for (int attempt = 0; temporaryPath.isEmpty(); ++attempt) {
        const QString candidate =
            dir.filePath(u".~"_s + QString::number(QRandomGenerator::global()->generate(), 36) + suffix);
        const int fd =
            ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            temporaryPath = candidate;
        } else if (const int error = errno; error != EEXIST || attempt > 100) {
            throw Error(
                QCoreApplication::translate("tarvolin::exporting::UnusedName", "不能在“%1”里保存文件：%2")
                    .arg(QDir::toNativeSeparators(folder), QString::fromLocal8Bit(std::strerror(error))));
        }
    }
    // Deletes the temporary file when the writer or a rename throws; a successful rename clears
    // the path first.
    struct Remover {
        QString path;
        ~Remover() {
            if (!path.isEmpty())
                QFile::remove(path);
        }
    } remover{temporaryPath};
    writer(temporaryPath);

    // Renaming refuses an existing name, so a file made meanwhile by someone else is safe too.
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? base + suffix : u"%1 (%2)%3"_s.arg(base, QString::number(n), suffix);
        const QString path = dir.filePath(name);
        QFile temporary(temporaryPath);
        if (temporary.rename(path)) {
            remover.path.clear();
            return path;
        }
        // Only a taken name moves on to the next number; any other rename failure, or reaching
        // 10000, throws.
        if (!QFile::exists(path) || n >= 10000)
            throw Error(QCoreApplication::translate("tarvolin::exporting::UnusedName", "不能保存文件“%1”：%2")
                            .arg(QDir::toNativeSeparators(path), temporary.errorString()));
    }
}

} // namespace tarvolin::exporting
