/*
 * Builds one effect template movie on a SwfWriter. The constructor opens a 960 x 540 stage in
 * twips and defines one placeholder JPEG per slot as bitmap ids 1..slotCount. Each building block
 * defines a shape under the next free id, and finish writes the animation frames and closes the
 * movie.
 */
#include "tools/EffectDesignKit.h"

#include "tools/PlaceholderPhoto.h"

namespace tarvolin::tools {

EffectDesignKit::EffectDesignKit(const QString& title, const QString& fileName, const QSize& slotSize,
                                 int slotCount, const QColor& background)
    : m_writer(std::make_unique<SwfWriter>(10, SwfRect{0, StageWidth * 20, 0, StageHeight * 20}, FrameRate))
    , m_nextId(std::uint16_t(slotCount + 1)) {
    m_movie.title = title;
    m_movie.fileName = fileName;
    m_movie.slotSize = slotSize;
    m_writer->fileAttributes(0); // no scripts, no network
    m_writer->backgroundColor(background);
    for (int slot = 0; slot < slotCount; ++slot) {
        QByteArray jpeg = PlaceholderPhoto::jpeg(slotSize, slot);
        m_movie.pictureSlots.push_back(m_writer->defineBitsJpeg2(slotBitmap(slot), jpeg));
        // The bytes kept here are the ones given to the writer, so each placeholder matches what
        // the movie holds for its slot.
        m_movie.placeholders.push_back(std::move(jpeg));
    }
}

EffectDesignKit::~EffectDesignKit() = default;

std::uint16_t EffectDesignKit::define(SwfShapeBuilder& builder) {
    SwfShape shape = builder.build();
    m_writer->defineShape(shape);
    // The counter moves past whatever id the builder was started with.
    m_nextId = std::uint16_t(shape.id + 1);
    return shape.id;
}

std::uint16_t EffectDesignKit::photoCard(int slot, const QSizeF& photo, qreal border, qreal bottom,
                                         const QColor& paper, const QPointF& offset) {
    SwfShapeBuilder card(m_nextId);
    // Places the picture so the whole card is centred on offset: a 200 x 150 photo with border 10
    // and bottom 30 gets its top at −85 and a card from −95 to 95.
    const QRectF picture(offset - QPointF(photo.width() / 2, (photo.height() + bottom - border) / 2), photo);
    const QRectF outer = picture.adjusted(-border, -border, border, bottom);
    const int paperFill = card.addFill(SwfShapeBuilder::linear(
        outer.topLeft(), outer.bottomRight(), stops({{0, paper}, {255, paper.darker(112)}})));
    const int photoFill = card.addFill(SwfShapeBuilder::picture(slotBitmap(slot), m_movie.slotSize, picture));
    const int edge = card.addLine(SwfShapeBuilder::line(1, QColor(0, 0, 0, 60)));
    // The paper is a ring around the picture, so that no two fills of the shape overlap.
    card.addOutline(SwfShapeBuilder::rectPath(outer), paperFill, edge);
    card.addOutline(SwfShapeBuilder::rectPath(picture), paperFill, 0, true);
    card.addOutline(SwfShapeBuilder::rectPath(picture), photoFill, edge);
    return define(card);
}

std::uint16_t EffectDesignKit::softShadow(const QSizeF& size, const QPointF& offset, qreal radius,
                                          int alpha) {
    SwfShapeBuilder shadow(m_nextId);
    const QRectF core(offset - QPointF(size.width() / 2, size.height() / 2), size);
    // Rings that fade outwards stand in for a blur.
    constexpr int Steps = 4;
    QRectF inner = core;
    for (int i = 0; i < Steps; ++i) {
        // Each ring is radius / 4 wide and fades outwards: alpha 100 gives 80, 60, 40 and 20 by
        // integer division, with the core at 100.
        const QRectF outer = inner.adjusted(-radius / Steps, -radius / Steps, radius / Steps, radius / Steps);
        const int fill =
            shadow.addFill(SwfShapeBuilder::solid(QColor(0, 0, 0, alpha * (Steps - i) / (Steps + 1))));
        // Corner radii grow ring by ring so each inner edge matches the previous outer edge; the
        // first inner edge is square like the core.
        shadow.addOutline(SwfShapeBuilder::roundedRectPath(outer, radius * (i + 1) / Steps), fill);
        shadow.addOutline(SwfShapeBuilder::roundedRectPath(inner, radius * i / Steps), fill, 0, true);
        inner = outer;
    }
    const int fill = shadow.addFill(SwfShapeBuilder::solid(QColor(0, 0, 0, alpha)));
    shadow.addOutline(SwfShapeBuilder::rectPath(core), fill);
    return define(shadow);
}

std::uint16_t EffectDesignKit::backdrop(const SwfFillStyle& fill) {
    SwfShapeBuilder shape(m_nextId);
    shape.addRect(QRectF(0, 0, StageWidth, StageHeight), shape.addFill(fill));
    return define(shape);
}

EffectTemplateMovie EffectDesignKit::finish(const std::vector<EffectTrack>& tracks, double seconds) {
    // The returned copy holds the finished movie bytes along with the slot data gathered at
    // construction.
    EffectAnimation::write(*m_writer, tracks, FrameRate, seconds);
    m_movie.movie = m_writer->finish();
    return m_movie;
}

std::vector<SwfGradientStop> EffectDesignKit::stops(std::initializer_list<std::pair<int, QColor>> list) {
    std::vector<SwfGradientStop> out;
    for (const auto& [ratio, colour] : list)
        out.push_back({ratio, colour});
    return out;
}

EffectKey EffectDesignKit::key(double time, QPointF position, double rotation, double scale, double alpha,
                               EffectKey::Easing easing) {
    return {time, position, rotation, scale, alpha, easing};
}

EffectTrack EffectDesignKit::still(std::uint16_t shape, double alpha) {
    EffectTrack track;
    track.shapeId = shape;
    // A single key at time 0 and the origin keeps the track at its base matrix from the first
    // frame.
    track.keys = {key(0, {0, 0}, 0, 1, alpha)};
    return track;
}

} // namespace tarvolin::tools
