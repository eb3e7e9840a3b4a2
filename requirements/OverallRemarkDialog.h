#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tarvolin::requirements {

class RequirementStore;

// One free remark for the whole order; stored only by "保 存", any other close discards it.
class OverallRemarkDialog : public QDialog {
    Q_OBJECT
public:
    OverallRemarkDialog(RequirementStore& store, QWidget* parent = nullptr);

private:
    void setTexts();
    void save();

    RequirementStore& m_store;

    QLabel* m_hint;
    QLabel* m_remarkLabel;
    QPlainTextEdit* m_remark;
    QPushButton* m_save; // Button1
};

} // namespace tarvolin::requirements
