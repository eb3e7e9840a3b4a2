#pragma once

#include "data/Connection.h"
#include "data/ProgramFolder.h"

#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QProgressBar;
class QPushButton;
class QSplitter;
class QToolButton;
class QUndoStack;

namespace tarvolin::data {
class WindowOptions;
}
namespace tarvolin::browse {
class CustomerSession;
class FolderTree;
class RotationRun;
class ThumbnailGrid;
enum class QuarterTurn;
} // namespace tarvolin::browse
namespace tarvolin::platform {
class GlobalHotKey;
}
namespace tarvolin::settings {
class SettingsWindow;
}
namespace tarvolin::tools {
class EffectPanel;
}
namespace tarvolin::exporting {
struct ExportContext;
}

namespace tarvolin::app {

class ButtonColumn;
class SidePanel;

// The main window: folder tree, button column, thumbnail grid and the menus of the grid. It
// owns the connection to the settings database and the customer session of the current folder.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Opens Set.dat and the settings database; throws Error when the settings database cannot
    // be opened, which the caller reports before it ends the program.
    MainWindow(const data::ProgramFolder& programFolder, const QStringList& arguments,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    const data::ProgramFolder& programFolder() const { return m_programFolder; }
    data::Connection& settingsConnection() { return m_settings; }

    int leftPanelWidth() const;
    browse::CustomerSession& session() { return *m_session; }
    browse::ThumbnailGrid* grid() const { return m_grid; }
    // The floating effect panel (panel2aa); its openPlayer plays the movies it builds.
    tools::EffectPanel* effectPanel() const { return m_effectPanel; }

    // Makes the folder the current photo folder and fills the grid with its photos.
    void loadFolder(const QString& folder);
    bool hotKeyShuffle() const { return m_hotKeyShuffle; }

    // Called once the print rows of 打印照片 are written, to show the order sheet.
    std::function<void()> openPreview;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createWidgets();
    QWidget* createTopBar();
    QWidget* createLeftPanel();
    QWidget* createCentre();
    void createMenus();
    QAction* addMenuItem(QMenu* menu, const char* objectName, const QString& caption);

    void openSettingsDatabase();
    void setUpShuffleHotKey();
    void selectFolderFromCommandLine();
    void writeOnClose();

    void showGridMenu(const QPoint& position);
    void showPhotoCount(int count);
    void createUndoActions();
    void chooseSelected();
    void dropSelected();
    void rotateSelected(browse::QuarterTurn turn);
    void rotationStopped();
    bool isRotating() const;
    void cropSelected();
    bool cropPhoto(QWidget* parent, const QString& photoKey);
    void renameSelected();
    void showView(int mode, bool shuffle);
    void shuffleView();
    void showSettings();
    void openViewer(int row);
    void shuffleByHotKey();
    exporting::ExportContext& exportContext();
    void showFolderNamingHelp();
    void showAbout();
    void printPhotos();
    void showPrintPreview();

    data::ProgramFolder m_programFolder;
    QStringList m_arguments;
    std::unique_ptr<data::WindowOptions> m_windowOptions;
    data::Connection m_settings;
    browse::CustomerSession* m_session = nullptr;
    // Created at its first opening and kept; it goes before the settings connection closes.
    std::unique_ptr<settings::SettingsWindow> m_settingsWindow;
    std::unique_ptr<exporting::ExportContext> m_exportContext;
    bool m_hotKeyShuffle = false;
    bool m_printing = false; // the print rows are being written
    bool m_shown = false;
    bool m_closeWritten = false;
    int m_expandedLeftWidth = 0;

    QLineEdit* m_customerName = nullptr;   // Edit2
    QLineEdit* m_customerNumber = nullptr; // Edit1
    QSplitter* m_splitter = nullptr;       // Splitter2
    SidePanel* m_leftPanel = nullptr;      // skinp1
    browse::FolderTree* m_folderTree = nullptr;
    ButtonColumn* m_buttonColumn = nullptr;      // ScrollBox1's content
    tools::EffectPanel* m_effectPanel = nullptr; // panel2aa
    QLabel* m_countLabel = nullptr;              // Label88a
    browse::ThumbnailGrid* m_grid = nullptr;     // ImageEnMView1
    QProgressBar* m_progress = nullptr;          // pb
    QMenu* m_gridMenu = nullptr;                 // PopupMenu1
    QMenu* m_viewMenu = nullptr;                 // PopupMenu3
    QMenu* m_exportMenu = nullptr;               // PopupMenu2
    QAction* m_shuffleAction = nullptr;          // N9
    QAction* m_compareAction = nullptr;
    platform::GlobalHotKey* m_hotKey = nullptr;
    browse::RotationRun* m_rotation = nullptr;
    QStringList m_rotatingKeys; // the photos of the running rotation, in its order
    QString m_rotationFailure;  // what stopped it, told when it has ended
};

} // namespace tarvolin::app
