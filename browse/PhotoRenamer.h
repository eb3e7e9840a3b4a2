#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

namespace tarvolin::data {
class SelectionStore;
}

namespace tarvolin::browse {

// Gives the selected photo files new names in one go, numbered in the order of the list, and
// carries each photo's choices and comments to its new name.
class PhotoRenamer {
    Q_DECLARE_TR_FUNCTIONS(tarvolin::browse::PhotoRenamer)

public:
    enum class Naming { Numbers, Prefix };

    struct Failure {
        QString name; // the file's name, which it still has
        QString reason;
    };

    // The message that refuses the naming before anything is renamed, or an empty text. Only the
    // listed names are looked at, without regard to letter case.
    static QString refusal(const QStringList& names, Naming naming, const QString& prefix);
    // The name of the file at `index` of the list: the extension is always lower case.
    static QString newName(int index, Naming naming, const QString& prefix);

    // Renames the files of `folder` in list order, never over an existing file. A photo's rows
    // follow it only when the file was renamed; when they cannot, the file gets its old name back.
    // A file that cannot be renamed is named among the failures and the run goes on.
    static QList<Failure> rename(const QString& folder, data::SelectionStore& store, const QStringList& names,
                                 Naming naming, const QString& prefix);
};

} // namespace tarvolin::browse
