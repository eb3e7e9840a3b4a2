#pragma once

#include "tools/SwfMovie.h"
#include "tools/SwfRenderer.h"
#include "tools/SwfTimeline.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

namespace tarvolin::tools {

// Plays a movie in a loop at its own frame rate, fitted with its proportions on black. The frame
// shown follows the clock, so a slow paint skips frames rather than slowing the movie down.
class MovieView : public QWidget {
    Q_OBJECT

public:
    explicit MovieView(SwfMovie movie, QWidget* parent = nullptr);

    void play();
    void stop();
    bool isPlaying() const { return m_timer.isActive(); }
    const SwfMovie& movie() const { return m_movie; }
    const SwfTimeline& timeline() const { return m_timeline; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void tick();

    SwfMovie m_movie;
    SwfRenderer m_renderer;
    SwfTimeline m_timeline;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_framesPlayed = 0; // since play(), across loops
};

} // namespace tarvolin::tools
