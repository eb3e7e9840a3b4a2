/*
 * Shows the standard error box and finds the text for any exception.
 */
#include "widgets/ErrorBox.h"

#include "platform/Error.h"

#include <QApplication>
#include <QMessageBox>

namespace tarvolin::widgets {

void showErrorBox(QWidget* parent, const QString& message) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), message, QMessageBox::Ok,
                    parent);
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.exec();
}

QString messageOf(const std::exception& error) {
    // The program's own Error supplies a ready QString; any other exception's what() bytes are
    // read in the local encoding.
    if (const auto* ours = dynamic_cast<const Error*>(&error))
        return ours->message();
    return QString::fromLocal8Bit(error.what());
}

} // namespace tarvolin::widgets
