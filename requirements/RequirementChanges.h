#pragma once

#include "requirements/RequirementStore.h"

#include <QStringList>
#include <functional>

class QUndoStack;

namespace tarvolin::data {
class SelectionStore;
}

namespace tarvolin::requirements {

// The changes the requirement dialogs make to pic, each one undo step of the current folder's
// stack: a customer's requirements are the studio's order, one wrong click must not cost them.
class RequirementChanges {
public:
    // Without a stack the changes still land whole, they just cannot be undone. `refresh` runs
    // after each change, undo and redo, so the grid marks follow.
    RequirementChanges(data::SelectionStore& store, QUndoStack* undo, std::function<void()> refresh);

    RequirementStore& requirements() { return m_requirements; }

    void add(const QStringList& photoKeys, const Requirement& requirement);
    void modify(qint64 id, const Requirement& requirement);
    void remove(qint64 id);

private:
    void apply(const QStringList& photoKeys, const QString& text, const std::function<void()>& change);

    data::SelectionStore& m_store;
    RequirementStore m_requirements;
    QUndoStack* m_undo;
    std::function<void()> m_refresh;
};

} // namespace tarvolin::requirements
