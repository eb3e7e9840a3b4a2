/*
 * Records one change to some photos' pic rows as a step on a QUndoStack. apply runs the change
 * inside a transaction between two snapshots of the photos' rows and pushes a command only when
 * the snapshots differ. undo and redo both go through replaceWith, which checks each photo's
 * current rows against the snapshot the step expects and swaps in the other snapshot only if every
 * photo matches. On a mismatch, refuse marks the command obsolete and passes a message naming the
 * changed photos to the conflict callback.
 */
#include "data/PicUndoCommand.h"

#include "data/Connection.h"

#include <QUndoStack>
#include <utility>

using namespace Qt::StringLiterals;

namespace tarvolin::data {

namespace {

// Concatenates each photo's rows in key order; a photo with no rows adds nothing.
std::vector<PicRow> rowsOfAll(SelectionStore& store, const QStringList& keys) {
    std::vector<PicRow> rows;
    for (const QString& key : keys) {
        const auto own = store.rowsOf(key);
        rows.insert(rows.end(), own.begin(), own.end());
    }
    return rows;
}

// Picks the rows of one photo out of a snapshot by their fname column, keeping snapshot order.
std::vector<PicRow> rowsOfKey(const std::vector<PicRow>& rows, const QString& key) {
    std::vector<PicRow> own;
    for (const PicRow& row : rows) {
        if (row.value(u"fname"_s).toString() == key)
            own.push_back(row);
    }
    return own;
}

} // namespace

void PicUndoCommand::apply(QUndoStack& stack, SelectionStore& store, const QStringList& photoKeys,
                           const QString& text, const std::function<void()>& change, Refresh refresh,
                           Conflict conflict) {
    // Duplicates are dropped in first-seen order, so ["a","b","a"] becomes ["a","b"] and no photo
    // is read twice into a snapshot.
    QStringList keys;
    for (const QString& key : photoKeys) {
        if (!keys.contains(key))
            keys << key;
    }
    std::vector<PicRow> before;
    std::vector<PicRow> after;
    {
        // Both snapshots and the change share one transaction. An exception from change leaves the
        // block before the commit and before the push.
        Transaction transaction(store.connection());
        before = rowsOfAll(store, keys);
        change();
        after = rowsOfAll(store, keys);
        transaction.commit();
    }
    // Refresh runs even when the change altered nothing.
    if (refresh)
        refresh();
    // Compares every column of every row, in order, so a change that writes back the same values
    // leaves no step.
    if (before == after)
        return; // nothing changed: no empty step on the stack
    // QUndoStack::push calls redo() at once; m_firstRedo turns that first call into a no-op
    // because change has already run.
    stack.push(new PicUndoCommand(store, keys, text, std::move(before), std::move(after), std::move(refresh),
                                  std::move(conflict)));
}

PicUndoCommand::PicUndoCommand(SelectionStore& store, QStringList photoKeys, const QString& text,
                               std::vector<PicRow> before, std::vector<PicRow> after, Refresh refresh,
                               Conflict conflict)
    : QUndoCommand(text)
    , m_store(store)
    , m_keys(std::move(photoKeys))
    , m_before(std::move(before))
    , m_after(std::move(after))
    , m_refresh(std::move(refresh))
    , m_conflict(std::move(conflict)) {}

QStringList PicUndoCommand::replaceWith(const std::vector<PicRow>& expected,
                                        const std::vector<PicRow>& rows) {
    QStringList changed;
    {
        // The check and the write in one transaction, so no other commit falls between them.
        Transaction transaction(m_store.connection());
        for (const QString& key : std::as_const(m_keys)) {
            // A photo absent from both the database and the snapshot compares as empty equals
            // empty and counts as unchanged.
            if (m_store.rowsOf(key) != rowsOfKey(expected, key))
                changed << key;
        }
        if (changed.isEmpty()) {
            // All of the step's photos are dropped, then the whole snapshot is restored. Undo
            // therefore removes rows that the change added and brings back rows that it deleted.
            for (const QString& key : std::as_const(m_keys))
                m_store.drop(key);
            m_store.restore(rows);
            transaction.commit();
        }
    }
    // Refresh runs whether the rows were replaced or the step was refused.
    if (m_refresh)
        m_refresh();
    return changed;
}

void PicUndoCommand::refuse(const QStringList& changedKeys, bool undoing) {
    // Taken off the stack: the rows it would restore are no longer the customer's latest.
    setObsolete(true);
    if (!m_conflict)
        return;
    // Keys a and b give “a”、“b”.
    const QString names = u"“"_s + changedKeys.join(u"”、“"_s) + u"”"_s;
    m_conflict(undoing ? tr("另一台选片电脑刚刚改动了照片%1的选片记录，“%2”这一步不能撤销，"
                            "否则会抹掉那边的改动。这一步已从撤销记录中去掉，照片保持现在的样子。")
                             .arg(names, text())
                       : tr("另一台选片电脑刚刚改动了照片%1的选片记录，“%2”这一步不能重做，"
                            "否则会抹掉那边的改动。这一步已从撤销记录中去掉，照片保持现在的样子。")
                             .arg(names, text()));
}

void PicUndoCommand::undo() {
    const QStringList changed = replaceWith(m_after, m_before);
    if (!changed.isEmpty())
        refuse(changed, true);
}

void PicUndoCommand::redo() {
    // The change itself already ran in apply().
    if (std::exchange(m_firstRedo, false))
        return;
    const QStringList changed = replaceWith(m_before, m_after);
    if (!changed.isEmpty())
        refuse(changed, false);
}

} // namespace tarvolin::data
