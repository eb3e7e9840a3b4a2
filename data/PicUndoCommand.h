#pragma once

#include "data/SelectionStore.h"

#include <QStringList>
#include <QUndoCommand>
#include <functional>

class QUndoStack;

namespace tarvolin::data {

// One change to the choices of some photos as one step of the undo stack: the photos' pic rows
// before and after the change, put back exactly (every column) on undo and redo.
class PicUndoCommand : public QUndoCommand {
public:
    using Refresh = std::function<void()>;

    // Runs `change` in one transaction; only when it succeeds does the step go onto the stack.
    // `refresh` runs after the change, each undo and each redo (the grid repaints its marks).
    // An error of the change propagates and leaves the rows and the stack as they were.
    static void apply(QUndoStack& stack, SelectionStore& store, const QStringList& photoKeys,
                      const QString& text, const std::function<void()>& change, Refresh refresh);

    void undo() override;
    void redo() override;

private:
    PicUndoCommand(SelectionStore& store, QStringList photoKeys, const QString& text,
                   std::vector<PicRow> before, std::vector<PicRow> after, Refresh refresh);
    void replaceWith(const std::vector<PicRow>& rows);

    SelectionStore& m_store;
    QStringList m_keys;
    std::vector<PicRow> m_before;
    std::vector<PicRow> m_after;
    Refresh m_refresh;
    bool m_firstRedo = true;
};

} // namespace tarvolin::data
