#pragma once

#include <QDialog>
#include <QString>
#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace tarvolin::browse {
class FolderTree;
}

namespace tarvolin::exporting {

class ExportJob;
struct ExportContext;

// Where the chosen photos go: the user picks a folder in the tree, 确 定 exports into a new
// folder there while the window shows the progress, 关 闭 offers to open the result.
class ExportWindow : public QDialog {
    Q_OBJECT
public:
    enum class State { Choosing, Exporting, Done };

    // The export folder's name takes the time of this moment.
    ExportWindow(ExportContext& context, QWidget* parent = nullptr);
    ~ExportWindow() override;

    State state() const { return m_state; }
    QString exportFolderName() const { return m_exportFolderName; }
    browse::FolderTree* folderTree() const { return m_tree; }

    // The progress line for the photo the export has started to copy.
    void showPhotoStarted(const QString& groupName, const QString& photoKey, qint64 size, int number);

public slots:
    // Only the window's own buttons close it.
    void reject() override {}

protected:
    bool event(QEvent* event) override;

private:
    void setTexts();
    void setState(State state);
    QString exportPathFor(const QString& target) const;
    void startExport();
    void showBytesCopied(qint64 copied, qint64 size);
    void finishExport(const QString& error);
    void closeWindow();
    // 关 闭 while the export copies: asks, then stops it after the photo being copied.
    void askToStop();

    // The texts set later than the window's own, taken once in setTexts().
    struct Texts {
        QString copying;
        QString exportedTo;
        QString copyingDone;
        QString noFolder;
        QString chooseWritable;
        QString openFolder;
        QString stopExport;
        QString stopping;
    };

    ExportContext& m_context;
    Texts m_texts;
    QString m_exportFolderName;
    QString m_exportPath;
    State m_state = State::Choosing;
    bool m_stopping = false; // the export was asked to stop; the window closes when it has
    std::unique_ptr<ExportJob> m_job;

    QStackedWidget* m_pages;
    QFrame* m_helpPanel; // Panel1
    QLabel* m_help;
    browse::FolderTree* m_tree;   // ShellTreeView1
    QLineEdit* m_target;          // Edit1, hidden
    QLabel* m_waitLabel;          // Label4
    QLabel* m_progressLabel;      // Label5
    QLabel* m_fileProgressLabel;  // Label7
    QProgressBar* m_fileProgress; // Pb1
    QPushButton* m_okButton;      // Button2
    QPushButton* m_closeButton;   // Button1
};

} // namespace tarvolin::exporting
