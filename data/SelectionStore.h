#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <vector>

namespace tarvolin::data {

class Connection;

// How a photo stands in the customer's choices, as its thumbnail caption shows it.
struct PhotoMark {
    enum class State {
        NotChosen,       // black file name
        Chosen,          // red bold file name: chosen, no requirement yet
        WithRequirements // blue category list "A+B"
    };
    State state = State::NotChosen;
    QString caption;

    bool operator==(const PhotoMark&) const = default;
};

// One row of pic with every column, as it was, so that a change can be put back exactly.
using PicRow = QVariantMap;

// The choices of the current photo folder: the pic table of its selection database.
class SelectionStore {
public:
    explicit SelectionStore(Connection& connection);

    Connection& connection() { return m_connection; }

    // A photo key is the file name of its photo, exactly: on a disk that tells letter case apart,
    // "a.jpg" and "A.jpg" are two photos. The fname column compares without case (the old
    // program's engine did), so every lookup here adds an exact comparison to it; this keeps the
    // column's index in use.
    static QString exactKey(const QString& parameter, const QString& column = QStringLiteral("fname"));
    // A key as the column compares it: ASCII letters folded, nothing else.
    static QString foldedKey(const QString& photoKey);

    // Gives the rows whose key names no file of the folder, but only one file when letter case is
    // ignored, that file's name as their key: a folder chosen on a counter whose disk ignores
    // case, or renamed since, keeps its choices and comments. A key that several files match
    // stays as it is. Returns the choices' keys changed; all in one transaction.
    QStringList matchKeysToFiles(const QStringList& files);

    // The mark of every photo that has rows, by key, read in one statement: the first row
    // of a photo decides between chosen and with requirements, as the caption rule says.
    // The caption of a chosen photo is left empty here: it is the file name the grid shows.
    QHash<QString, PhotoMark> allMarks();
    // One photo's mark, for code that needs no cache.
    PhotoMark markOf(const QString& photoKey);
    bool isChosen(const QString& photoKey) { return markOf(photoKey).state != PhotoMark::State::NotChosen; }

    // Writes a selection row (fname only) unless the photo has rows already. Returns whether a
    // row was added.
    bool choose(const QString& photoKey);
    // Deletes every row of the photo, requirements included; returns the rows as they were.
    std::vector<PicRow> drop(const QString& photoKey);

    std::vector<PicRow> rowsOf(const QString& photoKey);
    // Every photo key that has a row, each once, in the engine's grouped order (without case,
    // keys that differ only in case next to each other).
    QStringList chosenKeys();
    // Moves a renamed photo's rows, its choice and requirements in pic and the photographer's
    // comments in miaoshu, to its new file name, in one transaction: all of them or, on an error,
    // none. Returns how many rows moved.
    int renamePhoto(const QString& oldKey, const QString& newKey);
    // Puts rows back as they were (a new id is given where the old one is taken).
    void restore(const std::vector<PicRow>& rows);

    // Changes whenever another connection (another counter) commits a change to the file.
    qint64 externalChangeCounter();

private:
    Connection& m_connection;
};

} // namespace tarvolin::data
