/*
 * Lists a folder's photos, splits a customer folder's name into number and name, and shuffles
 * photo lists. photoNames filters the directory's entries and sorts them without regard to case.
 * splitFolderName caps the name part at MaxNameLength characters. shuffled seeds a fresh generator
 * for each call and hands it to shuffle.
 */
#include "browse/FolderListing.h"

#include "platform/Error.h"
#include "platform/FileAttributes.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarvolin::browse::FolderListing {

namespace {
// Cap on the name part only; the number before the dash is not cut.
constexpr int MaxNameLength = 6000;
}

QStringList photoNames(const QString& folder) {
    const QDir dir(folder);
    if (!dir.exists() || !dir.isReadable())
        throw Error(
            QCoreApplication::translate("FolderListing", "无法读取文件夹“%1”。请确认它还在，并且有权限打开。")
                .arg(QDir::toNativeSeparators(folder)));

    // Asked once per folder: hidden and system attributes are read only where the folder keeps
    // them.
    const bool checkAttributes = platform::keepsDosAttributes(folder);
    QStringList names;
    // Name filters match without case (.JPG too); QDir::Files without QDir::Hidden leaves out
    // dot files.
    QDirIterator it(folder, {u"*.jpg"_s}, QDir::Files);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        // Keeps only names that really end in ".jpg", whatever the name filter let through.
        if (!name.endsWith(u".jpg"_s, Qt::CaseInsensitive))
            continue;
        // A link to a pipe or a device passes the filter, and reading it would block or never end.
        if (!it.fileInfo().isFile())
            continue;
        if (checkAttributes && platform::isHiddenOrSystem(it.filePath()))
            continue;
        names << name;
    }
    // With a case-sensitive compare "B.jpg" would sort before "a.jpg"; here "a.jpg" comes first.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

CustomerName splitFolderName(const QString& folderName) {
    const qsizetype dash = folderName.indexOf(u'-');
    if (dash < 0)
        return {QString(), folderName.left(MaxNameLength)};
    // Splits at the first dash only: "123-Wang-Li" gives number "123" and name "Wang-Li"; "-Li"
    // gives an empty number.
    return {folderName.left(dash), folderName.mid(dash + 1, MaxNameLength)};
}

void shuffle(QStringList& names, std::mt19937_64& generator) {
    std::shuffle(names.begin(), names.end(), generator);
}

QStringList shuffled(QStringList names) {
    std::random_device entropy;
    // Four draws from the entropy source seed the 64-bit generator, so each call gives an
    // independent order.
    std::seed_seq seed{entropy(), entropy(), entropy(), entropy()};
    std::mt19937_64 generator(seed);
    shuffle(names, generator);
    return names;
}

} // namespace tarvolin::browse::FolderListing
