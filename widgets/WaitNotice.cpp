/*
 * Returns a callback: true sets a wait cursor and opens a busy box over the active window; false
 * restores the cursor and closes the box.
 */
#include "widgets/WaitNotice.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QProgressDialog>
#include <memory>

using namespace Qt::StringLiterals;

namespace tarvolin::widgets {

std::function<void(bool waiting)> waitNotice() {
    // Shared so every copy of the callback reaches one box; the QPointer turns null once the box
    // is deleted, so a later false skips it.
    auto box = std::make_shared<QPointer<QProgressDialog>>();
    return [box](bool waiting) {
        if (waiting) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            auto* dialog = new QProgressDialog(QApplication::activeWindow());
            dialog->setObjectName(u"waitNotice"_s);
            dialog->setWindowTitle(QApplication::applicationDisplayName());
            dialog->setLabelText(QCoreApplication::translate(
                "WaitNotice", "另一台选片电脑正在写入选片记录，请稍候……\n它写完后，这里的修改会马上保存。"));
            dialog->setCancelButton(nullptr);
            dialog->setRange(0, 0); // no end known: a busy bar
            // Shows the box at once rather than after the default delay.
            dialog->setMinimumDuration(0);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setWindowModality(Qt::WindowModal);
            dialog->show();
            *box = dialog;
            return;
        }
        QApplication::restoreOverrideCursor();
        if (*box)
            (*box)->close();
    };
}

} // namespace tarvolin::widgets
