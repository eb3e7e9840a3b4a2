#include "requirements/RequirementWindows.h"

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
    return QCoreApplication::translate(
        "tarvolin::requirements::RequirementWindows",
        "修改制作要求只能一个个的修改，不能批量修改。推荐您批量取消选中（不要该片），"
        "然后重新批量添加制作要求。");
}

RequirementChanges changesOf(Context& context) {
    return RequirementChanges(context.store, context.undo, context.refreshMarks);
}

} // namespace

void addRequirements(QWidget* parent, Context& context, const QStringList& keysInOrder) {
    widgets::guarded(parent, [&] {
        RequirementChanges changes = changesOf(context);
        AddRequirementDialog dialog(changes, keysInOrder, RequirementLists::read(context.settings), parent);
        widgets::execCentred(dialog);
    });
    // Whatever happened in the dialog, the captions show what is stored.
    if (context.refreshMarks)
        widgets::guarded(parent, context.refreshMarks);
}

void addRequirement(QWidget* parent, Context& context, const QString& photoKey) {
    addRequirements(parent, context, {photoKey});
}

void reviewRequirements(QWidget* parent, Context& context, const QStringList& selectedKeys) {
    if (selectedKeys.isEmpty())
        return;
    if (selectedKeys.size() > 1) {
        QMessageBox::information(parent, QApplication::applicationDisplayName(), oneAtATimeMessage());
        return;
    }
    widgets::guarded(parent, [&] {
        RequirementChanges changes = changesOf(context);
        RequirementReviewDialog dialog(changes, context.settings, selectedKeys.first(), parent);
        widgets::execCentred(dialog);
    });
}

void editOverallRemark(QWidget* parent, Context& context, bool folderHasPhotos) {
    if (!folderHasPhotos)
        return;
    widgets::guarded(parent, [&] {
        RequirementStore store(context.selection);
        OverallRemarkDialog dialog(store, parent);
        widgets::execCentred(dialog);
    });
}

} // namespace tarvolin::requirements
