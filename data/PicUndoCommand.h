#pragma once

#include "data/SelectionStore.h"

#include <QCoreApplication>
#include <QStringList>
#include <QUndoCommand>
#include <functional>

class QUndoStack;

namespace tarvolin::data {

// One change to the choices of some photos as one step of the undo stack: the photos' pic rows
// before and after the change, put back exactly (every column) on undo and redo. A step applies
// only while the photos' rows are still as it left them: another counter's later change to one of
// them is never overwritten. Such a step is refused and leaves the stack (it can never apply
// again), and `conflict` is told which photos another counter changed.
class PicUndoCommand : public QUndoCommand {
    Q_DECLARE_TR_FUNCTIONS(tarvolin::data::PicUndoCommand)
public:
    using Refresh = std::function<void()>;
    using Conflict = std::function<void(const QString& message)>;

    // Runs `change` in one transaction; only when it succeeds does the step go onto the stack.
    // `refresh` runs after the change, each undo and each redo (the grid repaints its marks).
    // An error of the change propagates and leaves the rows and the stack as they were.
    static void apply(QUndoStack& stack, SelectionStore& store, const QStringList& photoKeys,
                      const QString& text, const std::function<void()>& change, Refresh refresh,
                      Conflict conflict = {});

    void undo() override;
    void redo() override;

private:
    PicUndoCommand(SelectionStore& store, QStringList photoKeys, const QString& text,
                   std::vector<PicRow> before, std::vector<PicRow> after, Refresh refresh, Conflict conflict);
    // Puts `rows` in place of the photos' rows when these are still `expected`; returns the keys
    // whose rows are not.
    QStringList replaceWith(const std::vector<PicRow>& expected, const std::vector<PicRow>& rows);
    void refuse(const QStringList& changedKeys, bool undoing);

    SelectionStore& m_store;
    QStringList m_keys;
    std::vector<PicRow> m_before;
    std::vector<PicRow> m_after;
    Refresh m_refresh;
    Conflict m_conflict;
    bool m_firstRedo = true;
};

} // namespace tarvolin::data
