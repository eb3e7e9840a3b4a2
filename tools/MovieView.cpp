/*
 * Plays the movie by driving an SwfTimeline from a precise QTimer and painting the timeline's
 * current frame with SwfRenderer. tick() ignores how many timer ticks have arrived; instead it
 * works out from the clock started by play() how many frames are due and advances the timeline
 * until it catches up.
 */
#include "tools/MovieView.h"

#include <QPainter>
#include <cmath>

namespace tarvolin::tools {

MovieView::MovieView(SwfMovie movie, QWidget* parent)
    : QWidget(parent)
    , m_movie(std::move(movie))
    , m_renderer(m_movie)
    , m_timeline(m_movie) {
    setObjectName(QStringLiteral("Flash2"));
    setAccessibleName(tr("效果动画"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_timer.setTimerType(Qt::PreciseTimer);
    // The nominal gap between frames, e.g. 24 fps gives 41 ms; rates above 1000 fps are held at 1
    // ms.
    m_timer.setInterval(std::max(1, int(1000.0 / m_movie.frameRate)));
    connect(&m_timer, &QTimer::timeout, this, &MovieView::tick);
    // Advanced once so there is a frame to paint even before play().
    m_timeline.advance();
}

void MovieView::play() {
    m_timeline.rewind();
    m_timeline.advance();
    m_framesPlayed = 0;
    m_clock.start();
    m_timer.start();
    update();
}

void MovieView::stop() {
    m_timer.stop();
}

void MovieView::tick() {
    // Frames due since play(), e.g. 1250 ms at 24 fps gives floor(30.0) = 30.
    const qint64 due = qint64(std::floor(m_clock.elapsed() * m_movie.frameRate / 1000.0));
    if (due <= m_framesPlayed)
        return;
    const int count = m_timeline.frameCount();
    // Whole loops that were missed need not be played through.
    if (due - m_framesPlayed > count)
        m_framesPlayed = due - (due - m_framesPlayed) % count;
    while (m_framesPlayed < due) {
        m_timeline.advance();
        ++m_framesPlayed;
    }
    update();
}

void MovieView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_renderer.render(painter, rect(), m_timeline);
}

} // namespace tarvolin::tools
