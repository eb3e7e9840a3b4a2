#pragma once

#include "browse/PhotoPlacement.h"
#include "viewer/CommentRecord.h"
#include "viewer/PhotoDecoding.h"
#include "viewer/ShowViewer.h"

#include <QDialog>
#include <QHash>
#include <QTimer>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace tarvolin::browse {
class CustomerSession;
}

namespace tarvolin::viewer {

class ActualSizeView;
class FittedView;
class LookAheadDecoder;
class PhotoWriteQueue;

// The full-screen viewer: one photo of the list at a time on black, with its caption, stepping by
// keys, wheel and slide show, the actual-size view while a button is held, the context menu and
// the photographer's comment in the bottom panel.
class ViewerWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr int PanelHeight = 169;
    static constexpr int BottomEdge = 10;
    static constexpr int SlideIntervalMs = 1500;
    // How long a photo stays on screen before its full resolution is decoded.
    static constexpr int FullResolutionDelayMs = 250;

    ViewerWindow(browse::CustomerSession& session, const ViewerOptions& options, int startRow,
                 QWidget* parent = nullptr);
    ~ViewerWindow() override;

    int currentIndex() const { return m_index; }
    // Turns or mirrors the photo on screen at once, from the pixels at hand, and has its file
    // written in the background. Nothing happens while the photo is not decoded.
    void adjustPhoto(const browse::PhotoPlacement& step);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    enum class Pointer { Photo, Panel, Hidden };

    // Every text of the window, in one place.
    struct Texts {
        QString commented;
        QString lastPhoto;
        QString firstPhoto;
        QString commentHelp;
        QString choose, drop, addRequirement, rotateClockwise, rotateCounterClockwise, flipHorizontal,
            flipVertical, crop, slideShow, stopSlideShow, comment, close;
        QString commentPage, save, closePanel;
        QString photoName, actualSizeName, panelName, commentBoxName;
        QString missing, cannotOpen, notAPhoto, damaged, tooLarge;
        QString notWritten;
    };
    // A photo turned or flipped on screen: the images it was decoded as, and the change since.
    struct Adjusted {
        PhotoImage fitted;
        std::optional<PhotoImage> full;
        browse::PhotoPlacement placement;
    };
    static Texts makeTexts();

    void createViews();
    void createPanel();
    void createMenu();

    QString currentName() const;
    QString currentPath() const;
    QString pathAt(int row) const;

    void showPhoto(int row);
    void next();
    void previous();
    void slideTick();
    QStringList lookAheadPaths() const;
    void showDecoded();
    void showAdjusted(const Adjusted& adjusted);
    void settleAdjusted(const QString& path);
    void photoWritten(const QString& path);
    void photoNotWritten(const QString& path);
    void showCaption();
    void fittedReady(const QString& path);
    void fullReady(const QString& path);

    bool handleViewEvent(QObject* view, QEvent* event);
    void beginActualSize(const QPointF& position);
    void followPointer(const QPointF& position);
    void endActualSize();
    void pointerMoved(const QPointF& globalPosition);

    void openMenu(const QPoint& globalPosition);
    void choose();
    void drop();
    void addRequirement();
    void showCommentHelp();
    void cropPhoto();

    void showPanel();
    void hidePanel();
    void fetchComment();
    void saveComment();

    void setPointer(Pointer pointer);
    void information(const QString& message);

    const Texts m_texts;
    browse::CustomerSession& m_session;
    const ViewerOptions m_options;
    const QString m_folder;
    const QStringList m_keys; // grid order at opening
    int m_index = 0;
    LookAheadDecoder* m_decoder = nullptr;
    CommentRecord m_comment;
    bool m_holding = false;
    bool m_opened = false;
    bool m_pointerSet = false;

    FittedView* m_fitted = nullptr;         // en2
    ActualSizeView* m_actual = nullptr;     // en1
    QLabel* m_caption = nullptr;            // Label300
    QWidget* m_panel = nullptr;             // Panel1
    QPlainTextEdit* m_commentBox = nullptr; // DBMemo1
    QMenu* m_menu = nullptr;                // pp1
    QAction* m_chooseAction = nullptr;      // N7
    QAction* m_dropAction = nullptr;        // N8
    QList<QAction*> m_adjustActions;        // N901, N1801, N1, N2
    PhotoWriteQueue* m_writes = nullptr;
    QHash<QString, Adjusted> m_adjusted;
    QString m_captionText;
    bool m_notWritten = false;      // the last write of the photo on screen failed
    QTimer* m_slideTimer = nullptr; // Timer1
    QTimer m_fullTimer;
};

} // namespace tarvolin::viewer
