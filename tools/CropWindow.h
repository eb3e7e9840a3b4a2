#pragma once

#include "tools/CropHistory.h"
#include "tools/CropPhoto.h"

#include <QDialog>
#include <QFutureWatcher>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;

namespace tarvolin::tools {

class CropView;

// The crop window: the photo fitted on black, a selection drawn freely or in a proportion, a
// double click crops to it (again and again, with one step to undo), "重来" reads the file again
// and "保存" writes the crops over the file after asking. The file changes only on that save.
class CropWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr int PanelHeight = 86;

    explicit CropWindow(const QString& filePath, QWidget* parent = nullptr);
    ~CropWindow() override;

    QString filePath() const;
    // Whether the photo is read (false while reading and after a failed read), and why not.
    bool isLoaded() const { return m_photo.isLoaded(); }
    bool isLoading() const { return m_reading; }
    QString loadError() const { return m_photo.error; }
    bool saved() const { return m_saved; }
    QRect region() const { return m_history.region(); }

public slots:
    // Closes only through the window's own buttons.
    void reject() override {}

private:
    struct Texts {
        QString caption, freeCrop, proportionalCrop, width, height, undo, restart, save, close;
        QString hint, noSelection, enterWidth, enterHeight, badWidth, badHeight, question;
        QString notLoaded, cannotShow, loading, viewName, panelName, frameName;
    };
    static Texts makeTexts();

    void createWidgets();
    QWidget* createPanel();
    void load();
    void loaded();
    bool prepareSelection();
    std::optional<int> readPart(QComboBox* box, const QString& empty, const QString& invalid);
    void cropToSelection();
    void undo();
    void save();
    void information(const QString& message);

    const Texts m_texts;
    CropPhoto m_photo;
    CropHistory m_history;
    QFutureWatcher<CropPhoto> m_loading;
    bool m_reading = false; // until the read's result is taken
    bool m_saved = false;

    CropView* m_view = nullptr;             // cen1
    QRadioButton* m_free = nullptr;         // RadioButton1
    QRadioButton* m_proportional = nullptr; // RadioButton2
    QComboBox* m_widthPart = nullptr;       // ComboBox1
    QComboBox* m_heightPart = nullptr;      // ComboBox2
    QPushButton* m_save = nullptr;          // Button2
    QLineEdit* m_path = nullptr;            // Edit1
    QMenu* m_menu = nullptr;                // PopupMenu1
};

} // namespace tarvolin::tools
