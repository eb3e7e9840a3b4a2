/*
 * Entry points that open the requirement dialogs from the browsing windows. Each one builds its
 * RequirementChanges or RequirementStore on the session's selection database for the life of one
 * dialog. The lists are read afresh from the settings database at every opening. Each dialog runs
 * centred inside widgets::guarded, so a throw ends in an error box. The overall remark dialog gets
 * a callback that hands its write to session.write.
 */
#include "requirements/RequirementWindows.h"

#include "browse/CustomerSession.h"
#include "requirements/AddRequirementDialog.h"
#include "requirements/OverallRemarkDialog.h"
#include "requirements/RequirementChanges.h"
#include "requirements/RequirementLists.h"
#include "requirements/RequirementReviewDialog.h"
#include "widgets/ErrorBox.h"
#include "widgets/ModalDialog.h"

#include <QApplication>
#include <QMessageBox>

namespace tarvolin::requirements {

namespace {

QString oneAtATimeMessage() {
    // These are free functions without tr, so the translation context is given by hand.
    return QCoreApplication::translate(
        "tarvolin::requirements::RequirementWindows",
        "修改制作要求只能一个个的修改，不能批量修改。推荐您批量取消选中（不要该片），"
        "然后重新批量添加制作要求。");
}

} // namespace

void addRequirements(QWidget* parent, browse::CustomerSession& session, data::Connection& settings,
                     const QStringList& keysInOrder) {
    // With the session closed, nothing opens and no message is shown.
    if (!session.isOpen())
        return;
    widgets::guarded(parent, [&] {
        // Built inside guarded, so a throw while opening the store or reading the lists is shown
        // as an error box too.
        RequirementChanges changes(session);
        AddRequirementDialog dialog(changes, keysInOrder, RequirementLists::read(settings), parent);
        widgets::execCentred(dialog);
    });
}

void addRequirement(QWidget* parent, browse::CustomerSession& session, data::Connection& settings,
                    const QString& photoKey) {
    // The single key goes through the same path as a one-element list.
    addRequirements(parent, session, settings, {photoKey});
}

void reviewRequirements(QWidget* parent, browse::CustomerSession& session, data::Connection& settings,
                        const QStringList& selectedKeys) {
    if (selectedKeys.isEmpty())
        return;
    // This is checked before any dialog opens or the database is read.
    if (selectedKeys.size() > 1) {
        QMessageBox::information(parent, QApplication::applicationDisplayName(), oneAtATimeMessage());
        return;
    }
    widgets::guarded(parent, [&] {
        RequirementChanges changes(session);
        RequirementReviewDialog dialog(changes, settings, selectedKeys.first(), parent);
        widgets::execCentred(dialog);
    });
}

void editOverallRemark(QWidget* parent, browse::CustomerSession& session) {
    if (!session.hasPhotos())
        return;
    widgets::guarded(parent, [&] {
        RequirementStore store(session.selection());
        OverallRemarkDialog dialog(
            store, [&session](const std::function<void()>& write) { session.write(write); }, parent);
        widgets::execCentred(dialog);
    });
}

} // namespace tarvolin::requirements
