#pragma once

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QListWidget;
class QRadioButton;

namespace tarvolin::browse {

class CustomerSession;

// The batch rename window: the selected files in the order they were selected, number or prefix
// naming, and one button that renames them all.
class RenameDialog : public QDialog {
    Q_OBJECT
public:
    RenameDialog(CustomerSession& session, const QStringList& names, QWidget* parent = nullptr);

private:
    void startRenaming();

    CustomerSession& m_session;
    QListWidget* m_names;     // lbb
    QRadioButton* m_numbers;  // RB1
    QRadioButton* m_prefixed; // RB2
    QLineEdit* m_prefix;      // Edit1
};

} // namespace tarvolin::browse
