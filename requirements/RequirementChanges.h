#pragma once

#include "requirements/RequirementStore.h"

#include <QCoreApplication>
#include <QStringList>
#include <functional>

namespace tarvolin::browse {
class CustomerSession;
}

namespace tarvolin::requirements {

// The changes the requirement dialogs make to pic, each one undo step of the customer session:
// a customer's requirements are the studio's order, one wrong click must not cost them.
class RequirementChanges {
    Q_DECLARE_TR_FUNCTIONS(tarvolin::requirements::RequirementChanges)
public:
    explicit RequirementChanges(browse::CustomerSession& session);

    RequirementStore& requirements() { return m_requirements; }

    void add(const QStringList& photoKeys, const Requirement& requirement);
    void modify(qint64 id, const Requirement& requirement);
    void remove(qint64 id);

private:
    browse::CustomerSession& m_session;
    RequirementStore m_requirements;
};

} // namespace tarvolin::requirements
