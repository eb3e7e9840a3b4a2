/*
 * Each requirement edit is wrapped in one call to the session's applyChange. That call receives
 * the keys of the touched photos, a translated undo label and a lambda that writes through the
 * store on the session's selection database.
 */
#include "requirements/RequirementChanges.h"

#include "browse/CustomerSession.h"

namespace tarvolin::requirements {

RequirementChanges::RequirementChanges(browse::CustomerSession& session)
    : m_session(session)
    , m_requirements(session.selection()) {}

void RequirementChanges::add(const QStringList& photoKeys, const Requirement& requirement) {
    // Refused before the undo step is even begun.
    RequirementStore::checkWidths(photoKeys, requirement);
    m_session.applyChange(photoKeys, tr("添加制作要求"), [&] { m_requirements.add(photoKeys, requirement); });
}

void RequirementChanges::modify(qint64 id, const Requirement& requirement) {
    // The photo key is read before the undo step is opened, so a row that is already gone throws
    // from row() and applyChange is never called.
    const QString key = m_requirements.row(id).photoKey;
    m_session.applyChange({key}, tr("修改制作要求"), [&] { m_requirements.modify(id, requirement); });
}

void RequirementChanges::remove(qint64 id) {
    const QString key = m_requirements.row(id).photoKey;
    m_session.applyChange({key}, tr("删除制作要求"), [&] { m_requirements.remove(id); });
}

} // namespace tarvolin::requirements
