#pragma once

#include <QDialog>
#include <QList>
#include <QPointF>
#include <QStringList>
#include <atomic>
#include <memory>

class QAction;
class QMenu;

namespace tarvolin::browse {
class CustomerSession;
}

namespace tarvolin::viewer {

class ComparePane;
struct PhotoImage;

// Two to four photos side by side on black, each fitted, for a customer who hesitates between
// near-identical shots. Zoom and pan move all of them together: the wheel zooms around the
// pointer, a press shows actual size around the pressed point until released, a drag moves a
// zoomed view. Choosing and dropping act on the photo under the pointer, each an undo step of the
// session. Escape closes.
class CompareWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr int MinPhotos = 2;
    static constexpr int MaxPhotos = 4;
    static constexpr qreal WheelStep = 1.25;  // zoom factor per wheel notch
    static constexpr qreal MaxActualSize = 4; // furthest zoom, in photo pixels per device pixel

    CompareWindow(browse::CustomerSession& session, const QStringList& photoKeys, QWidget* parent = nullptr);
    ~CompareWindow() override;

    static bool canCompare(qsizetype photoCount) {
        return photoCount >= MinPhotos && photoCount <= MaxPhotos;
    }

    QList<ComparePane*> panes() const { return m_panes; }
    qreal zoom() const { return m_zoom; }
    QPointF centre() const { return m_centre; }
    // Whether every photo has come at full resolution or failed.
    bool isComplete() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Texts {
        QString choose, drop, close, chosen;
        QString missing, cannotOpen, notAPhoto, damaged, tooLarge;
    };
    static Texts makeTexts();

    void layoutPanes();
    void startDecoding();
    void fittedDecoded(int index, const PhotoImage& photo);
    void fullDecoded(int index, const QImage& upright);
    void refreshCaptions();
    void setView(qreal zoom, const QPointF& centre);
    QPointF clampedCentre(const ComparePane* pane, qreal zoom, const QPointF& centre) const;

    bool handlePaneEvent(ComparePane* pane, QEvent* event);
    void zoomAt(ComparePane* pane, const QPointF& position, qreal factor);
    void beginActualSize(ComparePane* pane, const QPointF& position);
    void followPointer(ComparePane* pane, const QPointF& position);
    void openMenu(const QPoint& globalPosition);
    void choose();
    void drop();

    const Texts m_texts;
    browse::CustomerSession& m_session;
    QList<ComparePane*> m_panes;
    ComparePane* m_pointed = nullptr; // the pane under the pointer
    qreal m_zoom = 1;
    QPointF m_centre{0.5, 0.5};
    bool m_holding = false;  // actual size while the button is held
    bool m_dragging = false; // moving a zoomed view
    QPointF m_dragFrom;
    bool m_decodingStarted = false;
    int m_complete = 0;
    std::shared_ptr<std::atomic<bool>> m_wanted = std::make_shared<std::atomic<bool>>(true);
    QMenu* m_menu = nullptr;
    QAction* m_chooseAction = nullptr;
    QAction* m_dropAction = nullptr;
};

// Opens the comparison of `photoKeys` modally; nothing opens for fewer than two or more than four.
void showCompare(QWidget* parent, browse::CustomerSession& session, const QStringList& photoKeys);

} // namespace tarvolin::viewer
