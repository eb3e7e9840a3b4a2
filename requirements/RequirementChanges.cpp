#include "requirements/RequirementChanges.h"

#include "data/Connection.h"
#include "data/PicUndoCommand.h"
#include "data/SelectionStore.h"

#include <QCoreApplication>
#include <QUndoStack>

namespace tarvolin::requirements {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("tarvolin::requirements::RequirementChanges", text);
}

} // namespace

RequirementChanges::RequirementChanges(data::SelectionStore& store, QUndoStack* undo,
                                       std::function<void()> refresh)
    : m_store(store)
    , m_requirements(store.connection())
    , m_undo(undo)
    , m_refresh(std::move(refresh)) {}

void RequirementChanges::apply(const QStringList& photoKeys, const QString& text,
                               const std::function<void()>& change) {
    if (m_undo) {
        data::PicUndoCommand::apply(*m_undo, m_store, photoKeys, text, change, m_refresh);
        return;
    }
    data::Transaction transaction(m_store.connection());
    change();
    transaction.commit();
    if (m_refresh)
        m_refresh();
}

void RequirementChanges::add(const QStringList& photoKeys, const Requirement& requirement) {
    // Refused before the undo step is even begun.
    RequirementStore::checkWidths(photoKeys, requirement);
    apply(photoKeys, tr("添加制作要求"), [&] { m_requirements.add(photoKeys, requirement); });
}

void RequirementChanges::modify(qint64 id, const Requirement& requirement) {
    const QString key = m_requirements.row(id).photoKey;
    apply({key}, tr("修改制作要求"), [&] { m_requirements.modify(id, requirement); });
}

void RequirementChanges::remove(qint64 id) {
    const QString key = m_requirements.row(id).photoKey;
    apply({key}, tr("删除制作要求"), [&] { m_requirements.remove(id); });
}

} // namespace tarvolin::requirements
