#pragma once

#include <QSqlQuery>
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
};

// One row of pic with every column, as it was, so that a change can be put back exactly.
using PicRow = QVariantMap;

// The choices of the current photo folder: the pic table of its selection database.
class SelectionStore {
public:
    explicit SelectionStore(Connection& connection);

    Connection& connection() { return m_connection; }

    // The mark of a photo, read through one prepared statement that goes by the fname index.
    PhotoMark markOf(const QString& photoKey);
    bool isChosen(const QString& photoKey);

    // Writes a selection row (fname only) unless the photo has rows already. Returns whether a
    // row was added.
    bool choose(const QString& photoKey);
    // Deletes every row of the photo, requirements included; returns the rows as they were.
    std::vector<PicRow> drop(const QString& photoKey);

    std::vector<PicRow> rowsOf(const QString& photoKey);
    // Every photo key that has a row, each once, in the engine's grouped order.
    QStringList chosenKeys();
    // Puts rows back as they were (a new id is given where the old one is taken).
    void restore(const std::vector<PicRow>& rows);

    // Changes whenever another connection (another counter) commits a change to the file.
    qint64 externalChangeCounter();

private:
    void prepareIfNeeded();

    Connection& m_connection;
    QSqlQuery m_markQuery;
    int m_preparedFor = -1;
};

} // namespace tarvolin::data
