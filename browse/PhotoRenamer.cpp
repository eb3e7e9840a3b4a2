/*
 * Checks a batch rename against names already among the selected files, builds each new name from
 * its list position, and renames the files one at a time. The selection store's rows are kept on
 * the same name as the file on disk. Each file that cannot be renamed becomes a Failure and the
 * run goes on.
 */
#include "browse/PhotoRenamer.h"

#include "data/SelectionStore.h"
#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace tarvolin::browse {

namespace {

// Case is ignored, so "1.JPG" counts as "1.jpg".
bool listed(const QStringList& names, const QString& name) {
    return names.contains(name, Qt::CaseInsensitive);
}

// Takes the program's own Error message when there is one, else the locale-decoded what() text.
QString messageOf(const std::exception& error) {
    if (const auto* ours = dynamic_cast<const Error*>(&error))
        return ours->message();
    return QString::fromLocal8Bit(error.what());
}

} // namespace

QString PhotoRenamer::refusal(const QStringList& names, Naming naming, const QString& prefix) {
    // Number naming is refused as soon as "1.jpg" or "3.jpg" is among the selected names.
    if (naming == Naming::Numbers) {
        if (listed(names, u"1.jpg"_s) || listed(names, u"3.jpg"_s))
            return tr("不能反复用数字命名，只能用一次，请选择用前缀命名。");
        return {};
    }
    // The prefix becomes part of a path: it must name a file in the folder, never another folder.
    if (prefix.contains(u'/') || prefix.contains(u'\\') || prefix.contains(QChar(0)))
        return tr("前缀名里不能有“/”或“\\”，请重新输入一个前缀名。");
    // For example, prefix "x#" is refused when "x#1.jpg" is among the selected names.
    if (listed(names, prefix + u"1.jpg"_s))
        return tr("请重新输入一个前缀名，该前缀名已经用过了。");
    return {};
}

QString PhotoRenamer::newName(int index, Naming naming, const QString& prefix) {
    // Index 0 with prefix "x#" gives "x#1.jpg"; without a prefix it gives "1.jpg".
    const QString number = QString::number(index + 1);
    return (naming == Naming::Prefix ? prefix + number : number) + u".jpg"_s;
}

QList<PhotoRenamer::Failure> PhotoRenamer::rename(const QString& folder, data::SelectionStore& store,
                                                  const QStringList& names, Naming naming,
                                                  const QString& prefix) {
    const QDir dir(folder);
    QList<Failure> failures;
    for (int i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        const QString target = newName(i, naming, prefix);
        if (name == target)
            continue;
        const QString oldPath = dir.filePath(name);
        const QString newPath = dir.filePath(target);
        struct stat info {};
        // lstat examines a symbolic link itself, not the file it points to.
        if (::lstat(QFile::encodeName(oldPath).constData(), &info) != 0) {
            failures.append({name, tr("文件不存在")});
            continue;
        }
        // A read-only photo is one the studio protects, as for rotation.
        if ((info.st_mode & 0222) == 0) {
            failures.append({name, tr("文件是只读的")});
            continue;
        }
        // isSymLink also catches a dangling link, which exists() reports as missing. A target can
        // still be held by a later file of the list that is not yet renamed. For example, with
        // ["b.jpg", "a.jpg", "2.jpg"] and numbers, "a.jpg" fails because "2.jpg" is still there.
        if (QFileInfo::exists(newPath) || QFileInfo(newPath).isSymLink()) {
            failures.append({name, tr("文件夹里已经有“%1”").arg(target)});
            continue;
        }
        QFile file(oldPath);
        if (!file.rename(newPath)) {
            failures.append({name, file.errorString()});
            continue;
        }
        try {
            // Runs only after the disk rename succeeded, so the store never follows a file that
            // kept its name.
            store.renamePhoto(name, target);
        } catch (const std::exception& error) {
            // The rows keep the name the file has on the disk.
            QFile back(newPath);
            const bool restored = back.rename(oldPath);
            // The failure names the file as it now lies on disk: the old name when it was
            // restored, the new one when it was not.
            failures.append({restored ? name : target,
                             restored
                                 ? tr("选片记录无法改名（%1），照片保留原来的文件名").arg(messageOf(error))
                                 : tr("选片记录无法改名（%1），照片也改不回原来的文件名“%2”")
                                       .arg(messageOf(error), name)});
        }
    }
    return failures;
}

} // namespace tarvolin::browse
