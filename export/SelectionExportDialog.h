#pragma once

#include <QDialog>
#include <functional>

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;

namespace tarvolin::exporting {

// Says what the export will do and how the folder will be named, and leads to the export window.
class SelectionExportDialog : public QDialog {
    Q_OBJECT
public:
    // showExportWindow shows the export window modally, owned by the widget it is given.
    SelectionExportDialog(std::function<void(QWidget* owner)> showExportWindow, QWidget* parent = nullptr);

private:
    void setTexts();
    void exportToChosenPlace();

    std::function<void(QWidget*)> m_showExportWindow;
    QFrame* m_panel = nullptr; // Panel1
    QLabel* m_intro;
    QGroupBox* m_namingBox;
    QLabel* m_naming;
    QPushButton* m_exportButton; // BitBtn1
};

} // namespace tarvolin::exporting
