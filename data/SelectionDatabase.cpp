#include "data/SelectionDatabase.h"

#include "data/Connection.h"
#include "data/JetDatabaseError.h"
#include "data/ProgramFolder.h"
#include "platform/Error.h"
#include "platform/FileAttributes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace tarvolin::data {

namespace {

void copyTemplate(const QString& photoFolder, const QString& templatePath, const QString& target) {
    const QString folder = QDir::toNativeSeparators(photoFolder);
    QFile source(templatePath);
    if (!source.open(QIODevice::ReadOnly))
        throw Error(
            SelectionDatabase::tr(
                "无法为文件夹“%1”建立选片记录：程序文件夹里的模板“%2”打不开（%3）。请重新安装本软件。")
                .arg(folder, QDir::toNativeSeparators(templatePath), source.errorString()));

    // Write under a temporary name first, so that a full disk or a pulled cable never leaves
    // a damaged ImageTag.dll that later loads would take for the customer's choices.
    QTemporaryFile temporary(QDir(photoFolder).filePath(u".ImageTag.dll.XXXXXX"_s));
    if (!temporary.open())
        throw Error(SelectionDatabase::tr("无法在文件夹“%1”中建立选片记录文件 ImageTag.dll（%2）。"
                                          "请确认这个文件夹不是只读的，并且磁盘还有空间。")
                        .arg(folder, temporary.errorString()));
    const QByteArray content = source.readAll();
    if (source.error() != QFileDevice::NoError)
        throw Error(SelectionDatabase::tr("无法读取模板“%1”（%2）。")
                        .arg(QDir::toNativeSeparators(templatePath), source.errorString()));
    if (temporary.write(content) != content.size() || !temporary.flush())
        throw Error(SelectionDatabase::tr(
                        "无法在文件夹“%1”中写入选片记录文件 ImageTag.dll（%2）。请确认磁盘还有空间。")
                        .arg(folder, temporary.errorString()));
    temporary.close();
    const QString temporaryPath = temporary.fileName();
    temporary.setAutoRemove(false);
    // Readable and writable by the other counters' users, as a normally created file would be.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(QFile::encodeName(temporaryPath).constData(), 0666 & ~mask);

    // QFile::rename never replaces an existing file: if another counter created the file a
    // moment ago, its file (and whatever it already holds) wins.
    QFile renamed(temporaryPath);
    const bool moved = renamed.rename(target);
    if (!moved)
        QFile::remove(temporaryPath);
    if (!moved && !QFileInfo::exists(target))
        throw Error(SelectionDatabase::tr("无法在文件夹“%1”中建立选片记录文件 ImageTag.dll（%2）。")
                        .arg(folder, renamed.errorString()));
}

} // namespace

QString SelectionDatabase::fileIn(const QString& photoFolder) {
    return QDir(photoFolder).filePath(ProgramFolder::SelectionTemplate);
}

bool SelectionDatabase::isJetDatabase(const QString& filePath) {
    // Every Jet 3 and Jet 4 file names its format in bytes 4 to 18.
    static constexpr QByteArrayView signature("Standard Jet DB");
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4 + signature.size());
    return head.size() == 4 + signature.size() && head.sliced(4) == signature;
}

void SelectionDatabase::ensureIn(const QString& photoFolder, const QString& templatePath) {
    const QString target = fileIn(photoFolder);
    if (!QFileInfo::exists(target))
        copyTemplate(photoFolder, templatePath, target);
    else if (isJetDatabase(target))
        throw JetDatabaseError(target);
    platform::setHiddenSystem(target);
}

void SelectionDatabase::open(Connection& connection, const QString& photoFolder,
                             const QString& templatePath) {
    ensureIn(photoFolder, templatePath);
    connection.switchTo(fileIn(photoFolder));
}

QString SelectionDatabase::setAsideJetFile(const QString& photoFolder) {
    const QString source = fileIn(photoFolder);
    if (!isJetDatabase(source))
        throw Error(tr("选片记录文件“%1”不是旧版 Windows 选片程序的文件，没有改名。")
                        .arg(QDir::toNativeSeparators(source)));
    // Renaming refuses an existing name, so an earlier set-aside file is never replaced.
    for (int n = 1; n <= 1000; ++n) {
        const QString target = source + (n == 1 ? u".jet"_s : u".jet."_s + QString::number(n));
        QFile file(source);
        if (file.rename(target))
            return target;
        if (!QFileInfo::exists(target))
            throw Error(tr("无法把旧版选片记录文件“%1”改名为“%2”（%3）。请确认这个文件夹不是只读的。")
                            .arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(target),
                                 file.errorString()));
    }
    throw Error(tr("无法把旧版选片记录文件“%1”改名：文件夹里已有太多改过名的旧文件。")
                    .arg(QDir::toNativeSeparators(source)));
}

} // namespace tarvolin::data
