/*
 * Builds the shipped effect templates in code, each with one EffectDesignKit. Each design first
 * defines its shapes: gradient backdrops, SwfShapeBuilder outlines, and photo cards and shadows
 * from the kit. It keeps the ids the kit returns and then lays out tracks of timed keys that
 * place, turn and scale those shapes. It ends with kit.finish and the movie length in seconds.
 * Shapes that move together get one key list through group(), and all() gathers the six designs in
 * a fixed order.
 */
#include "tools/EffectTemplateDesigns.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace tarvolin::tools {

namespace {

using Kit = EffectDesignKit;

// Wraps one shape id and its keys in a track; the other track fields keep their defaults.
EffectTrack track(std::uint16_t shape, std::vector<EffectKey> keys) {
    EffectTrack t;
    t.shapeId = shape;
    t.keys = std::move(keys);
    return t;
}

// The same movement for a group of shapes drawn around one origin (shadow, card, tape).
std::vector<EffectTrack> group(std::initializer_list<std::uint16_t> shapes,
                               const std::vector<EffectKey>& keys) {
    // One track per shape, each with its own copy of the same keys, so shapes drawn around a
    // shared origin stay aligned; the tracks follow the order of the shapes.
    std::vector<EffectTrack> tracks;
    for (std::uint16_t shape : shapes)
        tracks.push_back(track(shape, keys));
    return tracks;
}

// Appends the new tracks after those already in `to`, keeping their order.
void append(std::vector<EffectTrack>& to, const std::vector<EffectTrack>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// A four-pointed sparkle of curved edges.
QPainterPath sparklePath(qreal r) {
    // Starts at the top tip and runs through the right, bottom and left tips back to the start.
    // Each curve's control point is the origin, so the edges bow inwards and the four tips lie r
    // from the centre.
    QPainterPath path;
    path.moveTo(0, -r);
    path.quadTo(0, 0, r, 0);
    path.quadTo(0, 0, 0, r);
    path.quadTo(0, 0, -r, 0);
    path.quadTo(0, 0, 0, -r);
    return path;
}

} // namespace

// The six designs in this order, which is also the order install writes their catalogue rows.
std::vector<EffectTemplateMovie> EffectTemplateDesigns::all() {
    return {albumPage(), wallFrame(), crystalBlock(), slideInCollage(), filmStrip(), scatteredSnapshots()};
}

EffectTemplateMovie EffectTemplateDesigns::albumPage() {
    // The QSize gives the photo proportions used below (photo is 0.9 of 300 by 400), and the 2
    // matches the two cards on slots 0 and 1.
    Kit kit(tr("相册页"), u"xiangceye.dll"_s, QSize(300, 400), 2, QColor(42, 26, 20));
    const auto bg = kit.backdrop(SwfShapeBuilder::radial(
        {480, 250}, 620,
        Kit::stops({{0, QColor(120, 84, 62)}, {180, QColor(58, 36, 27)}, {255, QColor(30, 18, 13)}})));

    SwfShapeBuilder cover(kit.nextId());
    // The cover is 15 larger than the pages on every side (810 by 480 against 780 by 450), leaving
    // a leather border round the open book.
    const QRectF coverRect(-405, -240, 810, 480);
    const int leather = cover.addFill(SwfShapeBuilder::linear(
        coverRect.topLeft(), coverRect.bottomRight(),
        Kit::stops({{0, QColor(110, 30, 34)}, {128, QColor(80, 18, 24)}, {255, QColor(58, 12, 18)}})));
    cover.addOutline(SwfShapeBuilder::roundedRectPath(coverRect, 14), leather,
                     cover.addLine(SwfShapeBuilder::line(2, QColor(196, 150, 80))));
    const auto coverId = kit.define(cover);

    SwfShapeBuilder pages(kit.nextId());
    // The pages meet a 14-wide spine: left runs from -390 to -7 and right from 7 to 390, so their
    // centres are at -198.5 and 198.5.
    const QRectF left(-390, -225, 383, 450);
    const QRectF right(7, -225, 383, 450);
    const int leftFill = pages.addFill(SwfShapeBuilder::linear(
        left.topLeft(), left.topRight(),
        Kit::stops(
            {{0, QColor(246, 239, 224)}, {200, QColor(236, 226, 204)}, {255, QColor(205, 190, 160)}})));
    // The right page's stops mirror the left's, so both pages darken towards the spine.
    const int rightFill = pages.addFill(SwfShapeBuilder::linear(
        right.topLeft(), right.topRight(),
        Kit::stops({{0, QColor(205, 190, 160)}, {55, QColor(236, 226, 204)}, {255, QColor(246, 239, 224)}})));
    const int spine = pages.addFill(SwfShapeBuilder::linear(
        {-7, 0}, {7, 0},
        Kit::stops({{0, QColor(150, 130, 100)}, {128, QColor(90, 70, 50)}, {255, QColor(150, 130, 100)}})));
    pages.addOutline(SwfShapeBuilder::rectPath(left), leftFill);
    pages.addOutline(SwfShapeBuilder::rectPath(right), rightFill);
    pages.addOutline(SwfShapeBuilder::rectPath(QRectF(-7, -225, 14, 450)), spine);
    // A thin gilt flourish under each page's photo.
    const int gilt = pages.addLine(SwfShapeBuilder::line(1.5, QColor(176, 136, 70)));
    // The flourishes are centred on the two page centres, each 180 wide.
    for (qreal cx : {-198.5, 198.5}) {
        QPainterPath flourish;
        flourish.moveTo(cx - 90, 212);
        flourish.quadTo(cx - 45, 196, cx, 210);
        flourish.quadTo(cx + 45, 224, cx + 90, 208);
        pages.addOutline(flourish, 0, gilt);
    }
    const auto pagesId = kit.define(pages);

    // 0.9 of the 300 by 400 slot size: 270 by 360.
    const QSizeF photo(300 * 0.9, 400 * 0.9);
    // One shadow 16 larger than the photo, used under both cards through two tracks.
    const auto shadow = kit.softShadow(photo + QSizeF(16, 16), {5, 7}, 10, 70);
    const auto card1 = kit.photoCard(0, photo, 8, 8, QColor(255, 255, 252));
    const auto card2 = kit.photoCard(1, photo, 8, 8, QColor(255, 255, 252));

    std::vector<EffectTrack> tracks{track(bg, {Kit::key(0, {0, 0})})};
    // The book grows from scale 0.92 to 1 and rises 10 in 0.7 s while its fifth key value goes
    // from 0 to 1.
    const std::vector<EffectKey> book{Kit::key(0, {480, 280}, 0, 0.92, 0),
                                      Kit::key(0.7, {480, 270}, 0, 1, 1)};
    append(tracks, group({coverId, pagesId}, book));
    // Each card drops from scale 1.25, tilted, onto its page: 282 and 678 are the book's x of 480
    // plus the page centres of ±198.5, rounded. The second card starts at 1.3 s, just before the
    // first lands at 1.4 s.
    const std::vector<EffectKey> first{Kit::key(0.6, {282, 260}, -7, 1.25, 0),
                                       Kit::key(1.4, {282, 262}, -1.5, 1, 1)};
    const std::vector<EffectKey> second{Kit::key(1.3, {678, 260}, 7, 1.25, 0),
                                        Kit::key(2.1, {678, 262}, 1.5, 1, 1)};
    append(tracks, group({shadow, card1}, first));
    append(tracks, group({shadow, card2}, second));
    // The movie runs 4 s; the last key is at 2.1 s.
    return kit.finish(tracks, 4.0);
}

EffectTemplateMovie EffectTemplateDesigns::wallFrame() {
    // A single 480 by 360 slot, which is also the size of the picture rect inside the frame.
    Kit kit(tr("挂墙相框"), u"guaqiangxiangkuang.dll"_s, QSize(480, 360), 1, QColor(200, 188, 165));
    const auto wall = kit.backdrop(SwfShapeBuilder::linear(
        {0, 0}, {0, 540},
        Kit::stops(
            {{0, QColor(226, 214, 192)}, {200, QColor(196, 180, 152)}, {255, QColor(170, 152, 124)}})));

    SwfShapeBuilder panel(kit.nextId());
    // A wooden strip 960 wide from y 482 to 540.
    const int wood = panel.addFill(SwfShapeBuilder::linear(
        {0, 482}, {0, 540}, Kit::stops({{0, QColor(120, 86, 58)}, {255, QColor(76, 52, 34)}})));
    panel.addOutline(SwfShapeBuilder::rectPath(QRectF(0, 482, 960, 58)), wood,
                     panel.addLine(SwfShapeBuilder::line(3, QColor(150, 112, 78))));
    const auto panelId = kit.define(panel);

    SwfShapeBuilder light(kit.nextId());
    // The radial gradient shares the ellipse's centre (480, 80) and reaches transparency at radius
    // 420, half the ellipse's width.
    light.addOutline(
        SwfShapeBuilder::ellipsePath(QRectF(60, -300, 840, 760)),
        light.addFill(SwfShapeBuilder::radial(
            {480, 80}, 420, Kit::stops({{0, QColor(255, 250, 230, 110)}, {255, QColor(255, 250, 230, 0)}}))));
    const auto lightId = kit.define(light);

    // The frame hangs from its nail: the shape's origin is the nail, so that it swings about it.
    const QPointF centre(0, 330);
    // The picture is 480 by 360, centred 330 below the nail. The mat adds 40 and the outer edge
    // another 34 on each side, giving 628 by 508, so outer.top() is 330 - 254 = 76.
    const QRectF picture(centre - QPointF(240, 180), QSizeF(480, 360));
    const QRectF mat = picture.adjusted(-40, -40, 40, 40);
    const QRectF outer = mat.adjusted(-34, -34, 34, 34);
    // The shadow is placed at the frame centre plus (8, 14), measured from the nail because it
    // shares the frame's keys.
    const auto shadow = kit.softShadow(outer.size(), centre + QPointF(8, 14), 16, 80);

    SwfShapeBuilder frame(kit.nextId());
    const int woodFill = frame.addFill(SwfShapeBuilder::linear(outer.topLeft(), outer.bottomRight(),
                                                               Kit::stops({{0, QColor(120, 74, 38)},
                                                                           {90, QColor(176, 122, 66)},
                                                                           {170, QColor(110, 66, 32)},
                                                                           {255, QColor(82, 46, 22)}})));
    const int matFill = frame.addFill(SwfShapeBuilder::solid(QColor(246, 243, 235)));
    const int photoFill = frame.addFill(SwfShapeBuilder::picture(kit.slotBitmap(0), kit.slotSize(), picture));
    const int bevel = frame.addLine(SwfShapeBuilder::line(1, QColor(60, 36, 18)));
    const int wire = frame.addLine(SwfShapeBuilder::line(1.5, QColor(70, 70, 70)));
    // Layers alternate with holes: wood, then the mat rect cut from it with the true flag, as the
    // film's windows are, then the mat; likewise the picture hole, then the photo.
    frame.addOutline(SwfShapeBuilder::rectPath(outer), woodFill, bevel);
    frame.addOutline(SwfShapeBuilder::rectPath(mat), woodFill, 0, true);
    frame.addOutline(SwfShapeBuilder::rectPath(mat), matFill, bevel);
    frame.addOutline(SwfShapeBuilder::rectPath(picture), matFill, 0, true);
    frame.addOutline(SwfShapeBuilder::rectPath(picture), photoFill, bevel);
    // The cord runs from 60 inside each top corner up to the nail at the origin: from (-254, 76)
    // to (0, 0) to (254, 76).
    QPainterPath cord;
    cord.moveTo(outer.left() + 60, outer.top());
    cord.lineTo(0, 0);
    cord.lineTo(outer.right() - 60, outer.top());
    frame.addOutline(cord, 0, wire);
    // A brass nail head 12 across, centred on the origin, with the gradient's highlight offset up
    // and left to (-2, -2).
    const int brass = frame.addFill(SwfShapeBuilder::radial(
        {-2, -2}, 7, Kit::stops({{0, QColor(250, 220, 150)}, {255, QColor(140, 100, 40)}})));
    frame.addOutline(SwfShapeBuilder::ellipsePath(QRectF(-6, -6, 12, 12)), brass);
    const auto frameId = kit.define(frame);

    std::vector<EffectTrack> tracks{track(wall, {Kit::key(0, {0, 0})}),
                                    track(panelId, {Kit::key(0, {0, 0})})};
    // The frame falls from y -560 to its nail at (480, 42) in 0.9 s at scale 0.72. It then swings
    // about the nail through 5, -3.5, 2 and -0.8 degrees and rests at 0 by 3.2 s. Its bottom edge,
    // 584 below the nail, lands at 42 + 420.5 = 462.5, above the panel top at 482.
    const std::vector<EffectKey> hang{Kit::key(0, {480, -560}, 0, 0.72),
                                      Kit::key(0.9, {480, 42}, 0, 0.72),
                                      Kit::key(1.3, {480, 42}, 5, 0.72, 1, EffectKey::Smooth),
                                      Kit::key(1.8, {480, 42}, -3.5, 0.72, 1, EffectKey::Smooth),
                                      Kit::key(2.3, {480, 42}, 2, 0.72, 1, EffectKey::Smooth),
                                      Kit::key(2.8, {480, 42}, -0.8, 0.72, 1, EffectKey::Smooth),
                                      Kit::key(3.2, {480, 42}, 0, 0.72, 1, EffectKey::Smooth)};
    append(tracks, group({shadow, frameId}, hang));
    // The light's fifth key value rises from 0 at 2.2 s to 1 at 3.4 s, as the swing dies away.
    tracks.push_back(
        track(lightId, {Kit::key(2.2, {0, 0}, 0, 1, 0), Kit::key(3.4, {0, 0}, 0, 1, 1, EffectKey::Smooth)}));
    return kit.finish(tracks, 4.5);
}

EffectTemplateMovie EffectTemplateDesigns::crystalBlock() {
    // One 360 by 360 slot, matching the picture square centred on the origin below.
    Kit kit(tr("水晶"), u"shuijing.dll"_s, QSize(360, 360), 1, QColor(6, 12, 30));
    const auto bg = kit.backdrop(SwfShapeBuilder::radial(
        {480, 220}, 600,
        Kit::stops({{0, QColor(34, 70, 128)}, {150, QColor(14, 30, 66)}, {255, QColor(5, 10, 26)}})));

    SwfShapeBuilder glow(kit.nextId());
    glow.addOutline(
        SwfShapeBuilder::ellipsePath(QRectF(-260, -40, 520, 80)),
        glow.addFill(SwfShapeBuilder::radial(
            {0, 0}, 260, Kit::stops({{0, QColor(120, 180, 255, 120)}, {255, QColor(120, 180, 255, 0)}}))));
    const auto glowId = kit.define(glow);

    const QRectF picture(-180, -180, 360, 360);
    // The glass is 12 larger than the picture on every side, 384 by 384; the 192 and 384 in the
    // mirror keys come from this.
    const QRectF glass = picture.adjusted(-12, -12, 12, 12);
    SwfShapeBuilder block(kit.nextId());
    const int rim = block.addFill(SwfShapeBuilder::linear(glass.topLeft(), glass.bottomRight(),
                                                          Kit::stops({{0, QColor(235, 245, 255, 235)},
                                                                      {120, QColor(150, 200, 240, 170)},
                                                                      {255, QColor(90, 140, 200, 200)}})));
    const int photoFill = block.addFill(SwfShapeBuilder::picture(kit.slotBitmap(0), kit.slotSize(), picture));
    const int edge = block.addLine(SwfShapeBuilder::line(1.5, QColor(220, 240, 255, 220)));
    // A rounded glass rim, then the picture rect cut from it with the true flag and filled with
    // the photo.
    block.addOutline(SwfShapeBuilder::roundedRectPath(glass, 16), rim, edge);
    block.addOutline(SwfShapeBuilder::rectPath(picture), rim, 0, true);
    block.addOutline(SwfShapeBuilder::rectPath(picture), photoFill);
    const auto blockId = kit.define(block);

    // The glare over the upper part of the glass.
    SwfShapeBuilder glare(kit.nextId());
    QPainterPath glarePath;
    // The glare covers the top edge, runs 90 down the right side and curves through (0, top + 170)
    // to top + 210 on the left. The gradient runs down the same 210, so the glare is clear at its
    // lowest point.
    glarePath.moveTo(picture.topLeft());
    glarePath.lineTo(picture.topRight());
    glarePath.lineTo(picture.right(), picture.top() + 90);
    glarePath.quadTo(0, picture.top() + 170, picture.left(), picture.top() + 210);
    glarePath.closeSubpath();
    glare.addOutline(glarePath,
                     glare.addFill(SwfShapeBuilder::linear(
                         picture.topLeft(), {picture.left(), picture.top() + 210},
                         Kit::stops({{0, QColor(255, 255, 255, 120)}, {255, QColor(255, 255, 255, 0)}}))));
    const auto glareId = kit.define(glare);

    // A light that sweeps across the block: one shape per step, shown one after another.
    std::vector<std::uint16_t> sweep;
    // Fourteen bands, each covering the whole picture with a 120-wide diagonal gradient. The
    // bright centre x moves from -330 to 320 in steps of 50, from left of the picture's left edge
    // (-180) to beyond its right edge (180).
    for (int step = 0; step < 14; ++step) {
        SwfShapeBuilder band(kit.nextId());
        const qreal x = -330 + step * 50.0;
        band.addRect(picture,
                     band.addFill(SwfShapeBuilder::linear({x - 60, -40}, {x + 60, 40},
                                                          Kit::stops({{0, QColor(255, 255, 255, 0)},
                                                                      {128, QColor(255, 255, 255, 120)},
                                                                      {255, QColor(255, 255, 255, 0)}}))));
        sweep.push_back(kit.define(band));
    }

    SwfShapeBuilder star(kit.nextId());
    // A sparkle of radius 14, white at the centre and fading to clear blue at the tips.
    star.addOutline(sparklePath(14),
                    star.addFill(SwfShapeBuilder::radial(
                        {0, 0}, 14, Kit::stops({{0, Qt::white}, {255, QColor(190, 225, 255, 0)}}))));
    const auto starId = kit.define(star);

    const QPointF at(480, 240);
    std::vector<EffectTrack> tracks{track(bg, {Kit::key(0, {0, 0})})};
    // The glow's 80-tall ellipse at y 448 spans 408 to 488, around the block's lower edge at 432
    // (240 + 192). Its scale grows from 0.6 to 1 between 0.6 s and 1.6 s.
    tracks.push_back(
        track(glowId, {Kit::key(0.6, {480, 448}, 0, 0.6, 0), Kit::key(1.6, {480, 448}, 0, 1, 1)}));
    // Mirrored about the block's lower edge (192 pixels below its centre at full size).
    EffectTrack mirror =
        track(blockId, {Kit::key(0, at + QPointF(0, 30 + 384 * 0.3), 10, 0.3, 0),
                        Kit::key(1.3, at + QPointF(0, 384), 0, 1, 0.22),
                        Kit::key(4.5, at + QPointF(0, 384 * 1.03), 0, 1.03, 0.22, EffectKey::Linear)});
    // The base flip mirrors the block. Its keys sit 384 × scale below the upright block's, twice
    // the 192 × scale from centre to lower edge, so the two lower edges meet. At scale 0.3 the
    // upright edge is at 30 + 57.6 = 87.6 below `at`, and the mirror's origin is at 30 + 115.2 =
    // 145.2, its edge 57.6 above, also at 87.6. Its +10 turn matches the upright's -10 under the
    // flip.
    mirror.base = QTransform::fromScale(1, -1);
    tracks.push_back(mirror);
    // The block and glare share keys: they rise 30, turn back from -10 and grow from 0.3 to full
    // size by 1.3 s. They then grow linearly to 1.03 by 4.5 s, matching the mirror's last key of
    // 384 × 1.03.
    append(tracks, group({blockId, glareId},
                         {Kit::key(0, at + QPointF(0, 30), -10, 0.3, 0), Kit::key(1.3, at, 0, 1, 1),
                          Kit::key(4.5, at, 0, 1.03, 1, EffectKey::Linear)}));
    // The track has no shapeId; shapeCycle lists the bands in step order. The keys hold it at `at`
    // from 1.8 s for sweep.size() / Kit::FrameRate seconds; a key 0.01 s later sets the fifth
    // value to 0.
    EffectTrack shine;
    shine.shapeCycle = sweep;
    shine.keys = {Kit::key(1.8, at, 0, 1, 1), Kit::key(1.8 + sweep.size() / Kit::FrameRate, at, 0, 1.0, 1),
                  Kit::key(1.8 + sweep.size() / Kit::FrameRate + 0.01, at, 0, 1.0, 0)};
    tracks.push_back(shine);
    // One starId is reused for three tracks. Each sparkle grows from 0.2 to 1.2 while turning 45
    // degrees in 0.35 s, then shrinks to 0.3 at 90 degrees by 0.8 s with its fifth value back at
    // 0.
    for (const auto& [time, where] : {std::pair{1.6, QPointF(330, 100)}, std::pair{2.2, QPointF(640, 380)},
                                      std::pair{2.8, QPointF(650, 105)}}) {
        tracks.push_back(
            track(starId, {Kit::key(time, where, 0, 0.2, 0), Kit::key(time + 0.35, where, 45, 1.2, 1),
                           Kit::key(time + 0.8, where, 90, 0.3, 0, EffectKey::Smooth)}));
    }
    return kit.finish(tracks, 4.5);
}

EffectTemplateMovie EffectTemplateDesigns::slideInCollage() {
    // Four 320 by 240 slots, one per card.
    Kit kit(tr("滑入拼贴"), u"huarupintie.dll"_s, QSize(320, 240), 4, QColor(16, 40, 60));
    const auto bg = kit.backdrop(SwfShapeBuilder::linear(
        {0, 0}, {960, 540},
        Kit::stops({{0, QColor(15, 76, 92)}, {128, QColor(27, 42, 73)}, {255, QColor(59, 31, 71)}})));
    SwfShapeBuilder bokeh(kit.nextId());
    // Five soft circles in one shape, each with its own radial fill centred on it and clear at its
    // radius.
    for (const auto& [x, y, r] :
         {std::tuple{120.0, 90.0, 70.0}, std::tuple{830.0, 460.0, 110.0}, std::tuple{520.0, 40.0, 45.0},
          std::tuple{60.0, 470.0, 55.0}, std::tuple{900.0, 80.0, 38.0}}) {
        bokeh.addOutline(
            SwfShapeBuilder::ellipsePath(QRectF(x - r, y - r, 2 * r, 2 * r)),
            bokeh.addFill(SwfShapeBuilder::radial({x, y}, r,
                                                  Kit::stops({{0, QColor(255, 255, 255, 40)},
                                                              {200, QColor(255, 255, 255, 22)},
                                                              {255, QColor(255, 255, 255, 0)}}))));
    }
    const auto bokehId = kit.define(bokeh);

    // 0.88 of the slot size: 281.6 by 211.2.
    const QSizeF photo(320 * 0.88, 240 * 0.88);
    const auto shadow = kit.softShadow(photo + QSizeF(20, 20), {6, 8}, 10, 90);
    std::vector<EffectTrack> tracks{track(bg, {Kit::key(0, {0, 0})})};
    // The bokeh's fifth value goes from 0 to 1 by 1.5 s, then the whole layer drifts 20 left and
    // 10 down by 5 s.
    tracks.push_back(
        track(bokehId, {Kit::key(0, {0, 0}, 0, 1, 0), Kit::key(1.5, {0, 0}, 0, 1, 1, EffectKey::Smooth),
                        Kit::key(5, {-20, 10}, 0, 1, 1, EffectKey::Linear)}));
    // Resting centres in a two-by-two grid. The start points lie off to the sides (x below 0 or
    // above 960), and turns gives each card's resting angle.
    const QPointF places[] = {{262, 148}, {698, 150}, {266, 392}, {694, 390}};
    const QPointF from[] = {{-300, 80}, {1260, 60}, {-260, 640}, {1240, 620}};
    const double turns[] = {-3.5, 2.5, 2, -2.8};
    // Card i starts at 0.3 + 0.45 i (0.3, 0.75, 1.2 and 1.65 s), turned six times its resting
    // angle. It lands 0.9 s later at scale 1, then drifts 4 up and grows to 1.02 by 5 s.
    for (int i = 0; i < 4; ++i) {
        const auto card = kit.photoCard(i, photo, 10, 10, QColor(252, 252, 250));
        const double start = 0.3 + i * 0.45;
        append(tracks, group({shadow, card}, {Kit::key(start, from[i], turns[i] * 6, 0.9, 1),
                                              Kit::key(start + 0.9, places[i], turns[i], 1, 1),
                                              Kit::key(5, places[i] + QPointF(0, -4), turns[i], 1.02, 1,
                                                       EffectKey::Linear)}));
    }
    return kit.finish(tracks, 5.0);
}

EffectTemplateMovie EffectTemplateDesigns::filmStrip() {
    // Three 320 by 240 slots, each the size of one film window.
    Kit kit(tr("胶片"), u"jiaopian.dll"_s, QSize(320, 240), 3, QColor(13, 13, 13));
    const auto bg = kit.backdrop(SwfShapeBuilder::radial(
        {480, 270}, 560,
        Kit::stops({{0, QColor(70, 66, 60)}, {160, QColor(32, 30, 28)}, {255, QColor(10, 10, 10)}})));

    const qreal frameW = 320, frameH = 240, gap = 36;
    // Three windows and four gaps: 3 × 320 + 4 × 36 = 1104 wide. The strip is 240 + 104 = 344
    // tall, leaving 52 above and below the windows for the sprocket holes.
    const qreal stripW = 3 * frameW + 4 * gap;
    const QRectF strip(-stripW / 2, -frameH / 2 - 52, stripW, frameH + 104);
    SwfShapeBuilder photos(kit.nextId());
    std::vector<QRectF> windows;
    for (int i = 0; i < 3; ++i) {
        // The windows start one gap in from the strip's left edge at -552 and lie 356 apart: x =
        // -516, -160 and 196.
        const QRectF window(strip.left() + gap + i * (frameW + gap), -frameH / 2, frameW, frameH);
        windows.push_back(window);
        photos.addRect(window,
                       photos.addFill(SwfShapeBuilder::picture(kit.slotBitmap(i), kit.slotSize(), window)));
    }
    const auto photosId = kit.define(photos);

    // The film lies over the photos; its windows are slightly smaller so that no seam shows.
    SwfShapeBuilder film(kit.nextId());
    const int base = film.addFill(SwfShapeBuilder::linear(strip.topLeft(), strip.bottomLeft(),
                                                          Kit::stops({{0, QColor(34, 28, 22)},
                                                                      {40, QColor(12, 10, 8)},
                                                                      {215, QColor(12, 10, 8)},
                                                                      {255, QColor(34, 28, 22)}})));
    film.addOutline(SwfShapeBuilder::rectPath(strip), base,
                    film.addLine(SwfShapeBuilder::line(1, QColor(90, 70, 40))));
    for (const QRectF& window : windows)
        film.addOutline(SwfShapeBuilder::roundedRectPath(window.adjusted(3, 3, -3, -3), 6), base, 0, true);
    // Sprocket holes are 18 by 22, every 38 from 14 inside the left edge, in one row 14 from the
    // top and one 14 from the bottom. With the strip ending at 552, the last x is 526 (ending at
    // 544), giving 29 columns and 58 holes.
    for (qreal x = strip.left() + 14; x + 18 < strip.right(); x += 38) {
        for (qreal y : {strip.top() + 14, strip.bottom() - 14 - 22})
            film.addOutline(SwfShapeBuilder::roundedRectPath(QRectF(x, y, 18, 22), 4), base, 0, true);
    }
    const auto filmId = kit.define(film);

    SwfShapeBuilder leak(kit.nextId());
    // A warm glow of radius 300, clear at its rim.
    leak.addOutline(
        SwfShapeBuilder::ellipsePath(QRectF(-300, -300, 600, 600)),
        leak.addFill(SwfShapeBuilder::radial(
            {0, 0}, 300, Kit::stops({{0, QColor(255, 170, 80, 90)}, {255, QColor(255, 120, 40, 0)}}))));
    const auto leakId = kit.define(leak);

    std::vector<EffectTrack> tracks{track(bg, {Kit::key(0, {0, 0})})};
    // Photos and film share keys, so the windows stay over their pictures. The strip slides in
    // from x 1500 to 492 by 2 s at scale 0.8 (about 883 wide), then creeps to 468 by 5 s.
    append(tracks,
           group({photosId, filmId}, {Kit::key(0, {1500, 280}, -2.5, 0.8), Kit::key(2.0, {492, 270}, -2, 0.8),
                                      Kit::key(5.0, {468, 268}, -1.5, 0.8, 1, EffectKey::Linear)}));
    // The leak drifts right and down; its fifth value peaks at 2.8 s and is back at 0 by 4.2 s.
    tracks.push_back(track(leakId, {Kit::key(1.8, {120, 120}, 0, 0.8, 0),
                                    Kit::key(2.8, {260, 160}, 0, 1.1, 1, EffectKey::Smooth),
                                    Kit::key(4.2, {420, 200}, 0, 1.3, 0, EffectKey::Smooth)}));
    return kit.finish(tracks, 5.0);
}

EffectTemplateMovie EffectTemplateDesigns::scatteredSnapshots() {
    // Six 240 by 240 slots, one per snapshot.
    Kit kit(tr("六格回忆"), u"liugehuiyi.dll"_s, QSize(240, 240), 6, QColor(90, 60, 40));
    const auto table = kit.backdrop(SwfShapeBuilder::linear(
        {0, 0}, {0, 540},
        Kit::stops({{0, QColor(140, 98, 64)}, {128, QColor(118, 80, 50)}, {255, QColor(86, 56, 34)}})));
    SwfShapeBuilder grain(kit.nextId());
    const int line = grain.addLine(SwfShapeBuilder::line(1.2, QColor(60, 36, 20, 70)));
    for (int i = 0; i < 9; ++i) {
        const qreal y = 30 + i * 62;
        QPainterPath path;
        path.moveTo(-10, y);
        path.quadTo(240, y - 14 + (i % 3) * 9, 480, y + 6);
        path.quadTo(720, y + 20 - (i % 2) * 16, 970, y - 4);
        grain.addOutline(path, 0, line);
    }
    const auto grainId = kit.define(grain);

    const QSizeF photo(240, 240);
    const qreal border = 12, bottom = 46;
    // A print with a 12 border and a 46 bottom: 264 by 298.
    const QSizeF card(photo.width() + 2 * border, photo.height() + border + bottom);
    const auto shadow = kit.softShadow(card, {6, 9}, 12, 90);
    SwfShapeBuilder tape(kit.nextId());
    // The 90 by 28 tape is centred on the card's top edge at -149, reaching 14 above and 14 below
    // it.
    tape.addRect(QRectF(-45, -card.height() / 2 - 14, 90, 28),
                 tape.addFill(SwfShapeBuilder::solid(QColor(240, 230, 200, 150))));
    const auto tapeId = kit.define(tape);

    std::vector<EffectTrack> tracks{track(table, {Kit::key(0, {0, 0})}),
                                    track(grainId, {Kit::key(0, {0, 0})})};
    const double turns[] = {-6, 3, -2, 4, -4, 5};
    for (int i = 0; i < 6; ++i) {
        const auto cardId = kit.photoCard(i, photo, border, bottom, QColor(253, 252, 246));
        // Three columns 290 apart and two rows 262 apart; the second row shifts 12 right and odd i
        // move 8 down. For example, i = 4 gives x = 190 + 290 + 12 = 492 and y = 142 + 262 = 404.
        const QPointF at(190 + (i % 3) * 290 + (i / 3) * 12, 142 + (i / 3) * 262 + (i % 2) * 8);
        // Snapshots start 0.55 s apart. Each falls from 30 above at scale 1.7, turned three times
        // its final angle, and lands at 0.72 in 0.55 s. At that scale the card is about 190 by
        // 215, within the 290 by 262 spacing.
        const double start = 0.3 + i * 0.55;
        append(tracks,
               group({shadow, cardId, tapeId}, {Kit::key(start, at + QPointF(0, -30), turns[i] * 3, 1.7, 0),
                                                Kit::key(start + 0.55, at, turns[i], 0.72, 1),
                                                Kit::key(6.0, at, turns[i], 0.73, 1, EffectKey::Linear)}));
    }
    return kit.finish(tracks, 6.0);
}

} // namespace tarvolin::tools
