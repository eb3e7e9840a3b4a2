#pragma once

#include <QString>
#include <QStringList>
#include <random>

namespace tarvolin::browse {

struct CustomerName {
    QString number; // the telephone number before the first "-"
    QString name;   // what follows it, or the whole folder name
};

namespace FolderListing {

// The photos of a folder: regular (or links to regular), non-hidden files whose name ends in ".jpg" in any
// letter case, sorted by name without regard to case. Throws Error when the folder cannot be read.
QStringList photoNames(const QString& folder);

// Folders are named "<telephone>-<name>"; the part before the first "-" is the number.
CustomerName splitFolderName(const QString& folderName);

// Every order equally likely, for lists of any length.
void shuffle(QStringList& names, std::mt19937_64& generator);
// As above, with a generator seeded afresh for this call.
QStringList shuffled(QStringList names);

} // namespace FolderListing

} // namespace tarvolin::browse
