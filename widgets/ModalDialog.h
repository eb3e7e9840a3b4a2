#pragma once

class QDialog;

namespace tarvolin::widgets {

// Shows a dialog modally in the middle of its screen, where the counter staff expect it.
int execCentred(QDialog& dialog);

} // namespace tarvolin::widgets
