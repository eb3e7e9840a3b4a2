#include "data/PicUndoCommand.h"

#include "data/Connection.h"

#include <QUndoStack>
#include <utility>

namespace tarvolin::data {

namespace {

std::vector<PicRow> rowsOfAll(SelectionStore& store, const QStringList& keys) {
    std::vector<PicRow> rows;
    for (const QString& key : keys) {
        const auto own = store.rowsOf(key);
        rows.insert(rows.end(), own.begin(), own.end());
    }
    return rows;
}

} // namespace

void PicUndoCommand::apply(QUndoStack& stack, SelectionStore& store, const QStringList& photoKeys,
                           const QString& text, const std::function<void()>& change, Refresh refresh) {
    QStringList keys;
    for (const QString& key : photoKeys) {
        if (!keys.contains(key, Qt::CaseInsensitive))
            keys << key;
    }
    std::vector<PicRow> before;
    std::vector<PicRow> after;
    {
        Transaction transaction(store.connection());
        before = rowsOfAll(store, keys);
        change();
        after = rowsOfAll(store, keys);
        transaction.commit();
    }
    if (refresh)
        refresh();
    if (before == after)
        return; // nothing changed: no empty step on the stack
    stack.push(
        new PicUndoCommand(store, keys, text, std::move(before), std::move(after), std::move(refresh)));
}

PicUndoCommand::PicUndoCommand(SelectionStore& store, QStringList photoKeys, const QString& text,
                               std::vector<PicRow> before, std::vector<PicRow> after, Refresh refresh)
    : QUndoCommand(text)
    , m_store(store)
    , m_keys(std::move(photoKeys))
    , m_before(std::move(before))
    , m_after(std::move(after))
    , m_refresh(std::move(refresh)) {}

void PicUndoCommand::replaceWith(const std::vector<PicRow>& rows) {
    {
        Transaction transaction(m_store.connection());
        for (const QString& key : std::as_const(m_keys))
            m_store.drop(key);
        m_store.restore(rows);
        transaction.commit();
    }
    if (m_refresh)
        m_refresh();
}

void PicUndoCommand::undo() {
    replaceWith(m_before);
}

void PicUndoCommand::redo() {
    // The change itself already ran in apply().
    if (std::exchange(m_firstRedo, false))
        return;
    replaceWith(m_after);
}

} // namespace tarvolin::data
