/*
 * Centres a dialog on the screen of its parent's top window, or on the primary screen, then runs
 * it modally.
 */
#include "widgets/ModalDialog.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

namespace tarvolin::widgets {

int execCentred(QDialog& dialog) {
    const QWidget* anchor = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
    QScreen* screen = anchor ? anchor->screen() : QGuiApplication::primaryScreen();
    // With no screen at all, the dialog opens wherever Qt places it.
    if (screen) {
        QRect frame = dialog.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        dialog.move(frame.topLeft());
    }
    return dialog.exec();
}

} // namespace tarvolin::widgets
