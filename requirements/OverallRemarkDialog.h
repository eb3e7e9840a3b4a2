#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tarvolin::requirements {

class RequirementStore;

// One free remark for the whole order; stored only by "保 存", any other close discards it.
class OverallRemarkDialog : public QDialog {
    Q_OBJECT
public:
    // Runs a write to the selection file; the session's waits for a file another counter holds.
    using Write = std::function<void(const std::function<void()>&)>;

    OverallRemarkDialog(RequirementStore& store, Write write, QWidget* parent = nullptr);

private:
    void setTexts();
    void save();

    RequirementStore& m_store;
    Write m_write;

    QLabel* m_hint;
    QLabel* m_remarkLabel;
    QPlainTextEdit* m_remark;
    QPushButton* m_save; // Button1
};

} // namespace tarvolin::requirements
