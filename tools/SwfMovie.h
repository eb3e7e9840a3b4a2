#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QTransform>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace tarvolin::tools {

// The subset of the SWF format that our effect templates use. Coordinates are in twips
// (1/20 pixel), as the file stores them.

struct SwfRect {
    int xMin = 0;
    int xMax = 0;
    int yMin = 0;
    int yMax = 0;
    int width() const { return xMax - xMin; }
    int height() const { return yMax - yMin; }
    friend bool operator==(const SwfRect&, const SwfRect&) = default;
};

// Colour transform with alpha: each channel becomes channel * mul / 256 + add.
struct SwfColorTransform {
    std::array<int, 4> mul{256, 256, 256, 256}; // red, green, blue, alpha
    std::array<int, 4> add{0, 0, 0, 0};

    bool isIdentity() const {
        return mul == std::array<int, 4>{256, 256, 256, 256} && add == std::array<int, 4>{};
    }
    bool touchesColour() const;
    QColor apply(const QColor& colour) const;
    friend bool operator==(const SwfColorTransform&, const SwfColorTransform&) = default;
};

struct SwfGradientStop {
    int ratio = 0; // 0..255 along the gradient square
    QColor colour;
    friend bool operator==(const SwfGradientStop&, const SwfGradientStop&) = default;
};

struct SwfFillStyle {
    enum Type : std::uint8_t {
        Solid = 0x00,
        LinearGradient = 0x10,
        RadialGradient = 0x12,
        RepeatingBitmap = 0x40,
        ClippedBitmap = 0x41,
        RepeatingBitmapHard = 0x42,
        ClippedBitmapHard = 0x43,
    };
    Type type = Solid;
    QColor colour;                      // Solid
    QTransform matrix;                  // gradients and bitmaps
    std::vector<SwfGradientStop> stops; // gradients
    std::uint16_t bitmapId = 0;         // bitmaps

    bool isGradient() const { return type == LinearGradient || type == RadialGradient; }
    bool isBitmap() const { return type >= RepeatingBitmap && type <= ClippedBitmapHard; }
    bool isClipped() const { return type == ClippedBitmap || type == ClippedBitmapHard; }
    friend bool operator==(const SwfFillStyle&, const SwfFillStyle&) = default;
};

struct SwfLineStyle {
    int width = 20; // twips
    QColor colour;
    friend bool operator==(const SwfLineStyle&, const SwfLineStyle&) = default;
};

// One record of a shape: a style change (move, style indices, new style arrays) or an edge.
// Style indices count from 1 in the current arrays; 0 means none, -1 unchanged.
struct SwfShapeRecord {
    enum Kind { StyleChange, StraightEdge, CurvedEdge };
    Kind kind = StyleChange;
    // StyleChange
    std::optional<QPoint> moveTo;
    int fill0 = -1;
    int fill1 = -1;
    int line = -1;
    bool newStyles = false;
    std::vector<SwfFillStyle> fills;
    std::vector<SwfLineStyle> lines;
    // Edges: deltas from the current point (control, then anchor for curves)
    QPoint control;
    QPoint anchor;
    friend bool operator==(const SwfShapeRecord&, const SwfShapeRecord&) = default;
};

struct SwfShape {
    std::uint16_t id = 0;
    int version = 3; // DefineShape, DefineShape2 or DefineShape3
    SwfRect bounds;
    std::vector<SwfFillStyle> fills;
    std::vector<SwfLineStyle> lines;
    std::vector<SwfShapeRecord> records;
};

struct SwfBitmap {
    std::uint16_t id = 0;
    QByteArray jpeg;
    QImage image; // decoded once, when the movie is read
};

struct SwfPlace {
    std::uint16_t depth = 1;
    bool move = false;
    std::optional<std::uint16_t> characterId;
    std::optional<QTransform> matrix;
    std::optional<SwfColorTransform> colorTransform;
};

struct SwfDisplayCommand {
    bool remove = false; // RemoveObject2 of place.depth, otherwise PlaceObject2
    SwfPlace place;
};

struct SwfFrame {
    std::vector<SwfDisplayCommand> commands;
};

struct SwfMovie {
    int version = 10;
    SwfRect frameRect;
    double frameRate = 24.0;
    QColor background = Qt::white;
    std::optional<std::uint32_t> fileAttributes;
    std::map<std::uint16_t, SwfShape> shapes;
    std::map<std::uint16_t, SwfBitmap> bitmaps;
    std::vector<SwfFrame> frames;
};

} // namespace tarvolin::tools
