/*
 * Runs the two export entries from the menu. exportChosenPhotos checks the selection, removes the
 * rows of vanished photos as one undoable session change, and shows the selection-export dialog,
 * whose callback opens an ExportWindow. exportRequirementSheet asks first, then builds the
 * requirement sheet from the selection's rows, saves it and opens it. Both entries call
 * requireFolderAnswers before reading the selection, and both run their work inside
 * widgets::guarded. The message texts are functions, so tr() runs each time a text is shown.
 */
#include "export/ExportWindows.h"

#include "browse/CustomerSession.h"
#include "export/DesktopOpen.h"
#include "export/ExportStore.h"
#include "export/ExportWindow.h"
#include "export/RequirementSheet.h"
#include "export/SelectionExportDialog.h"
#include "widgets/ErrorBox.h"
#include "widgets/ModalDialog.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace tarvolin::exporting {

namespace {

// The entries are free functions; their messages share this class's translation context.
class ExportWindows {
    Q_DECLARE_TR_FUNCTIONS(tarvolin::exporting::ExportWindows)
};

QString nothingChosen() {
    return ExportWindows::tr("没有选中的文件。");
}
QString hint() {
    return ExportWindows::tr("提示");
}
QString askSheet() {
    return ExportWindows::tr("是否确定将图片用途导出到Excel中?");
}
QString removeVanishedStep() {
    return ExportWindows::tr("删除已不存在的照片的选片记录");
}
QString noSpreadsheetProgram() {
    return ExportWindows::tr("没有安装Excel2000.");
}

// The export windows open at the size their contents ask for, in the middle of the screen.
int execFittedCentred(QDialog& dialog) {
    dialog.adjustSize();
    return widgets::execCentred(dialog);
}

} // namespace

void exportChosenPhotos(QWidget* parent, ExportContext& context) {
    // Set only just before the dialog is shown, so reloadAllPhotos is skipped when the selection
    // was empty or when an earlier step threw, and still runs when the dialog itself ends with an
    // error.
    bool opened = false;
    widgets::guarded(parent, [&] {
        context.session.requireFolderAnswers();
        ExportStore store(context.session.selection());
        if (!store.hasRows()) {
            QMessageBox::information(parent, QApplication::applicationDisplayName(), nothingChosen());
            return;
        }
        // Rows of photos whose files have gone are not exported; their removal can be undone. The
        // folder is listed now: another counter may have chosen a photo copied in since our load.
        const QStringList vanished = store.vanishedKeys(context.session.listFolderNow());
        if (!vanished.isEmpty())
            context.session.applyChange(vanished, removeVanishedStep(),
                                        [&store, &vanished] { store.removeKeys(vanished); });
        opened = true;
        SelectionExportDialog dialog(
            [&context](QWidget* owner) {
                // The window is built and run modally inside the dialog's callback, with the
                // widget the dialog passes as its owner. It is destroyed when the callback
                // returns.
                ExportWindow window(context, owner);
                execFittedCentred(window);
            },
            parent);
        execFittedCentred(dialog);
    });
    // reloadAllPhotos is optional: an empty function is skipped. Its own errors go through the
    // same error box.
    if (opened && context.reloadAllPhotos)
        widgets::guarded(parent, context.reloadAllPhotos);
}

void exportRequirementSheet(QWidget* parent, ExportContext& context) {
    const auto answer = QMessageBox::question(parent, hint(), askSheet(), QMessageBox::Yes | QMessageBox::No,
                                              QMessageBox::Yes);
    if (answer != QMessageBox::Yes)
        return;
    widgets::guarded(parent, [&] {
        context.session.requireFolderAnswers();
        const ExportStore::SheetRows rows = ExportStore(context.session.selection()).sheetRows();
        const RequirementSheet sheet(context.customerNumber, context.customerName, rows.rows,
                                     rows.columnCount);
        // An empty documentsFolder in the context falls back to the user's standard documents
        // location.
        const QString folder = context.documentsFolder.isEmpty()
                                   ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                   : context.documentsFolder;
        const QString path = sheet.saveInto(folder);
        const QUrl url = QUrl::fromLocalFile(path);
        // A context-supplied open replaces the desktop opener. A false result from either one
        // shows where the workbook was saved, with native separators.
        const bool opened = context.open ? context.open(url) : openWithDesktop(url);
        if (!opened)
            QMessageBox::information(parent, hint(),
                                     noSpreadsheetProgram() + u'\n' + QDir::toNativeSeparators(path));
    });
}

} // namespace tarvolin::exporting
