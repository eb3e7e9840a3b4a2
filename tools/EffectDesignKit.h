#pragma once

#include "tools/EffectAnimation.h"
#include "tools/SwfShapeBuilder.h"
#include "tools/SwfWriter.h"

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QString>
#include <memory>
#include <vector>

namespace tarvolin::tools {

// One shipped effect template before it is cut into pieces: the whole movie with its placeholder
// pictures, and where each picture lies in it.
struct EffectTemplateMovie {
    QString title;    // the catalogue's description
    QString fileName; // the template database under xiaoguotu
    QSize slotSize;   // every slot's picture, in pixels
    QByteArray movie;
    std::vector<SwfJpegSlot> pictureSlots;
    std::vector<QByteArray> placeholders; // slot i's JPEG, exactly as the movie holds it
};

// What the template designs share: a 960 x 540 stage at 24 frames a second, the slot pictures
// defined first, numbered shapes, and a few building blocks (photo cards, soft shadows).
class EffectDesignKit {
public:
    static constexpr int StageWidth = 960;
    static constexpr int StageHeight = 540;
    static constexpr double FrameRate = 24.0;

    EffectDesignKit(const QString& title, const QString& fileName, const QSize& slotSize, int slotCount,
                    const QColor& background);
    ~EffectDesignKit();

    std::uint16_t slotBitmap(int slot) const { return std::uint16_t(1 + slot); }
    QSize slotSize() const { return m_movie.slotSize; }

    // Defines a shape and returns its id.
    std::uint16_t define(SwfShapeBuilder& builder);
    std::uint16_t nextId() const { return m_nextId; }

    // A photo with a border of `border` pixels (`bottom` below), centred on the shape's origin.
    std::uint16_t photoCard(int slot, const QSizeF& photo, qreal border, qreal bottom, const QColor& paper,
                            const QPointF& offset = {});
    // A soft shadow under a rectangle centred on the origin, shifted by `offset`.
    std::uint16_t softShadow(const QSizeF& size, const QPointF& offset, qreal radius, int alpha);
    // A full-stage rectangle with the given fill.
    std::uint16_t backdrop(const SwfFillStyle& fill);

    EffectTemplateMovie finish(const std::vector<EffectTrack>& tracks, double seconds);

    static std::vector<SwfGradientStop> stops(std::initializer_list<std::pair<int, QColor>> list);
    static EffectKey key(double time, QPointF position, double rotation = 0, double scale = 1,
                         double alpha = 1, EffectKey::Easing easing = EffectKey::Out);
    // A track that holds still from the start.
    static EffectTrack still(std::uint16_t shape, double alpha = 1);

private:
    std::unique_ptr<SwfWriter> m_writer;
    EffectTemplateMovie m_movie;
    std::uint16_t m_nextId;
};

} // namespace tarvolin::tools
