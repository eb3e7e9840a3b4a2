/*
 * Builds an uncompressed SWF file in memory: the constructor writes the header with placeholders,
 * each public call appends one tag through tag(), and finish() appends the End tag and patches the
 * file length and frame count. Shapes, matrices and colour transforms are packed bit by bit,
 * taking the narrowest field widths their values allow and throwing std::logic_error for anything
 * the format or this subset can't hold. Nothing can be added after finish().
 */
#include "tools/SwfWriter.h"

#include "tools/SwfBitWriter.h"
#include "tools/SwfTags.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tarvolin::tools {

namespace {

std::int32_t fixed16(double value) {
    // 16.16 fixed point: 1.5 becomes 98304.
    return std::int32_t(std::lround(value * 65536.0));
}

void writeColour(SwfBitWriter& out, const QColor& colour, bool alpha) {
    out.writeU8(std::uint8_t(colour.red()));
    out.writeU8(std::uint8_t(colour.green()));
    out.writeU8(std::uint8_t(colour.blue()));
    if (alpha)
        out.writeU8(std::uint8_t(colour.alpha()));
}

void writeFillStyles(SwfBitWriter& out, const std::vector<SwfFillStyle>& fills, int version) {
    // Shape version 3 stores colours with alpha, earlier versions without.
    const bool alpha = version >= 3;
    // A count of 255 or more is written as the byte 0xFF followed by a 16-bit count, which version
    // 1 shapes can't hold; 300 fills become 0xFF, then 300.
    if (fills.size() >= 0xFF) {
        if (version < 2 || fills.size() > 0xFFFF)
            throw std::logic_error("too many fill styles for this shape version");
        out.writeU8(0xFF);
        out.writeU16(std::uint16_t(fills.size()));
    } else {
        out.writeU8(std::uint8_t(fills.size()));
    }
    for (const SwfFillStyle& fill : fills) {
        out.writeU8(fill.type);
        if (fill.type == SwfFillStyle::Solid) {
            writeColour(out, fill.colour, alpha);
        } else if (fill.isGradient()) {
            if (fill.stops.empty() || fill.stops.size() > 8)
                throw std::logic_error("a gradient takes 1 to 8 colours");
            SwfWriter::writeMatrix(out, fill.matrix);
            out.writeU8(std::uint8_t(fill.stops.size())); // pad spread, normal interpolation
            for (const SwfGradientStop& stop : fill.stops) {
                out.writeU8(std::uint8_t(stop.ratio));
                writeColour(out, stop.colour, alpha);
            }
        } else if (fill.isBitmap()) {
            out.writeU16(fill.bitmapId);
            SwfWriter::writeMatrix(out, fill.matrix);
        } else {
            throw std::logic_error("fill style outside the subset");
        }
    }
}

void writeLineStyles(SwfBitWriter& out, const std::vector<SwfLineStyle>& lines, int version) {
    if (lines.size() >= 0xFF) {
        if (version < 2 || lines.size() > 0xFFFF)
            throw std::logic_error("too many line styles for this shape version");
        out.writeU8(0xFF);
        out.writeU16(std::uint16_t(lines.size()));
    } else {
        out.writeU8(std::uint8_t(lines.size()));
    }
    for (const SwfLineStyle& line : lines) {
        out.writeU16(std::uint16_t(line.width));
        writeColour(out, line.colour, version >= 3);
    }
}

// Indices run 1..count with 0 meaning none, so the field has to hold the count itself.
int indexBits(std::size_t count) {
    return SwfBitWriter::unsignedBits(count);
}

} // namespace

SwfWriter::SwfWriter(int version, const SwfRect& frameRect, double frameRate)
    : m_version(version) {
    SwfBitWriter header;
    header.writeBytes("FWS");
    header.writeU8(std::uint8_t(version));
    header.writeU32(0); // file length, by finish()
    writeRect(header, frameRect);
    // Frame rate in 8.8 fixed point, clamped to 1..0xFFFF: 24 fps becomes 6144, and 0 fps becomes
    // 1.
    header.writeU16(std::uint16_t(std::clamp<long>(std::lround(frameRate * 256.0), 1, 0xFFFF)));
    header.writeU16(0); // frame count, by finish()
    m_file = header.bytes();
}

void SwfWriter::tag(int code, const QByteArray& body, bool longHeader) {
    if (m_finished)
        throw std::logic_error("SWF movie already finished");
    SwfBitWriter out;
    // The short header packs code and length into 16 bits when the body is under 63 bytes; a
    // length of 0x3F means a 32-bit length follows. ShowFrame's empty body gives 0x0040.
    if (body.size() < 0x3F && !longHeader) {
        out.writeU16(std::uint16_t(code << 6 | body.size()));
    } else {
        out.writeU16(std::uint16_t(code << 6 | 0x3F));
        out.writeU32(std::uint32_t(body.size()));
    }
    out.writeBytes(body);
    m_file.append(out.bytes());
    m_anyTag = true;
}

void SwfWriter::fileAttributes(std::uint32_t flags) {
    if (m_version < 8 || m_anyTag)
        throw std::logic_error("FileAttributes must be the first tag of a version 8 movie");
    SwfBitWriter body;
    body.writeU32(flags);
    tag(SwfTags::FileAttributes, body.bytes());
}

void SwfWriter::backgroundColor(const QColor& colour) {
    SwfBitWriter body;
    writeColour(body, colour, false);
    tag(SwfTags::SetBackgroundColor, body.bytes());
}

SwfJpegSlot SwfWriter::defineBitsJpeg2(std::uint16_t id, const QByteArray& jpeg) {
    SwfBitWriter body;
    body.writeU16(id);
    body.writeBytes(jpeg);
    SwfJpegSlot slot;
    // The 4-byte length follows the 2-byte tag word, and the JPEG bytes follow that length and the
    // 2-byte id, at +8; these offsets hold only because the long header is forced.
    slot.lengthField = m_file.size() + 2;
    slot.dataStart = m_file.size() + 8;
    slot.dataSize = jpeg.size();
    tag(SwfTags::DefineBitsJpeg2, body.bytes(), true);
    return slot;
}

void SwfWriter::defineShape(const SwfShape& shape) {
    if (shape.version < 1 || shape.version > 3)
        throw std::logic_error("shape version outside 1..3");
    SwfBitWriter out;
    out.writeU16(shape.id);
    writeRect(out, shape.bounds);
    writeFillStyles(out, shape.fills, shape.version);
    writeLineStyles(out, shape.lines, shape.version);
    int fillBits = indexBits(shape.fills.size());
    int lineBits = indexBits(shape.lines.size());
    out.writeUB(4, std::uint32_t(fillBits));
    out.writeUB(4, std::uint32_t(lineBits));
    for (const SwfShapeRecord& record : shape.records) {
        if (record.kind == SwfShapeRecord::StyleChange) {
            const bool newStyles = record.newStyles;
            if (newStyles && shape.version < 2)
                throw std::logic_error("new styles need DefineShape2 or later");
            // Fields holding a negative value are left out; a record with no flag set is skipped,
            // as a type bit followed by five zero flags marks the end of the shape.
            const bool anything = newStyles || record.line >= 0 || record.fill1 >= 0 || record.fill0 >= 0 ||
                                  record.moveTo.has_value();
            if (!anything)
                continue; // would read as the end of the shape
            out.writeUB(1, 0);
            out.writeUB(1, newStyles);
            out.writeUB(1, record.line >= 0);
            out.writeUB(1, record.fill1 >= 0);
            out.writeUB(1, record.fill0 >= 0);
            out.writeUB(1, record.moveTo.has_value());
            if (record.moveTo) {
                const int bits = std::max(SwfBitWriter::signedBits(record.moveTo->x()),
                                          SwfBitWriter::signedBits(record.moveTo->y()));
                out.writeUB(5, std::uint32_t(bits));
                out.writeSB(bits, record.moveTo->x());
                out.writeSB(bits, record.moveTo->y());
            }
            if (record.fill0 >= 0)
                out.writeUB(fillBits, std::uint32_t(record.fill0));
            if (record.fill1 >= 0)
                out.writeUB(fillBits, std::uint32_t(record.fill1));
            if (record.line >= 0)
                out.writeUB(lineBits, std::uint32_t(record.line));
            // New style arrays restart the indices, so the bit widths for the records after this
            // one come from the new counts.
            if (newStyles) {
                writeFillStyles(out, record.fills, shape.version);
                writeLineStyles(out, record.lines, shape.version);
                fillBits = indexBits(record.fills.size());
                lineBits = indexBits(record.lines.size());
                out.writeUB(4, std::uint32_t(fillBits));
                out.writeUB(4, std::uint32_t(lineBits));
            }
        } else if (record.kind == SwfShapeRecord::StraightEdge) {
            const QPoint d = record.anchor;
            // At least 2 bits, and the 4-bit field stores bits − 2, so at most 17 fit. When dx or
            // dy is zero only the other is written, behind a vertical flag.
            const int bits = std::max({SwfBitWriter::signedBits(d.x()), SwfBitWriter::signedBits(d.y()), 2});
            if (bits > 17)
                throw std::logic_error("edge too long");
            out.writeUB(1, 1);
            out.writeUB(1, 1);
            out.writeUB(4, std::uint32_t(bits - 2));
            if (d.x() != 0 && d.y() != 0) {
                out.writeUB(1, 1);
                out.writeSB(bits, d.x());
                out.writeSB(bits, d.y());
            } else {
                out.writeUB(1, 0);
                out.writeUB(1, d.x() == 0); // vertical
                out.writeSB(bits, d.x() == 0 ? d.y() : d.x());
            }
        } else {
            // One width serves all four values of a curve: the control delta, then the anchor
            // delta.
            const int bits = std::max({SwfBitWriter::signedBits(record.control.x()),
                                       SwfBitWriter::signedBits(record.control.y()),
                                       SwfBitWriter::signedBits(record.anchor.x()),
                                       SwfBitWriter::signedBits(record.anchor.y()), 2});
            if (bits > 17)
                throw std::logic_error("edge too long");
            out.writeUB(1, 1);
            out.writeUB(1, 0);
            out.writeUB(4, std::uint32_t(bits - 2));
            out.writeSB(bits, record.control.x());
            out.writeSB(bits, record.control.y());
            out.writeSB(bits, record.anchor.x());
            out.writeSB(bits, record.anchor.y());
        }
    }
    out.writeUB(6, 0); // end of shape
    out.align();
    // Indexed by shape version, already checked to be 1..3.
    static constexpr int codes[] = {0, SwfTags::DefineShape, SwfTags::DefineShape2, SwfTags::DefineShape3};
    tag(codes[shape.version], out.bytes());
}

void SwfWriter::place(const SwfPlace& place) {
    SwfBitWriter out;
    // PlaceObject2 flag bits; the optional fields follow the depth in the order character, matrix,
    // colour transform.
    std::uint8_t flags = 0;
    if (place.colorTransform)
        flags |= 0x08;
    if (place.matrix)
        flags |= 0x04;
    if (place.characterId)
        flags |= 0x02;
    if (place.move)
        flags |= 0x01;
    out.writeU8(flags);
    out.writeU16(place.depth);
    if (place.characterId)
        out.writeU16(*place.characterId);
    if (place.matrix)
        writeMatrix(out, *place.matrix);
    if (place.colorTransform)
        writeColorTransform(out, *place.colorTransform);
    tag(SwfTags::PlaceObject2, out.bytes());
}

void SwfWriter::remove(std::uint16_t depth) {
    SwfBitWriter out;
    out.writeU16(depth);
    tag(SwfTags::RemoveObject2, out.bytes());
}

void SwfWriter::showFrame() {
    tag(SwfTags::ShowFrame, {});
    ++m_frames;
}

QByteArray SwfWriter::finish() {
    // tag() runs before m_finished is set, so a second finish() throws there.
    tag(SwfTags::End, {});
    m_finished = true;
    // The rectangle starts at byte 8, after signature, version and length; its top 5 bits give the
    // width n of its four fields, so it takes ceil((5 + 4n)/8) bytes: n = 16 gives 9. The frame
    // count follows it and the 2-byte frame rate, at byte 19 then.
    const int rectBytes = (5 + 4 * ((std::uint8_t(m_file[8]) >> 3) & 0x1F) + 7) / 8;
    qToLittleEndian<quint32>(quint32(m_file.size()), m_file.data() + 4);
    qToLittleEndian<quint16>(quint16(m_frames), m_file.data() + 8 + rectBytes + 2);
    return m_file;
}

void SwfWriter::writeRect(SwfBitWriter& out, const SwfRect& rect) {
    // The widest of the four values sets the shared width, which must fit the 5-bit field.
    const int bits = std::max({SwfBitWriter::signedBits(rect.xMin), SwfBitWriter::signedBits(rect.xMax),
                               SwfBitWriter::signedBits(rect.yMin), SwfBitWriter::signedBits(rect.yMax)});
    if (bits > 31)
        throw std::logic_error("rectangle too large");
    out.align();
    out.writeUB(5, std::uint32_t(bits));
    out.writeSB(bits, rect.xMin);
    out.writeSB(bits, rect.xMax);
    out.writeSB(bits, rect.yMin);
    out.writeSB(bits, rect.yMax);
    out.align();
}

void SwfWriter::writeMatrix(SwfBitWriter& out, const QTransform& m) {
    out.align();
    const std::int32_t sx = fixed16(m.m11());
    const std::int32_t sy = fixed16(m.m22());
    const std::int32_t r0 = fixed16(m.m12());
    const std::int32_t r1 = fixed16(m.m21());
    // A scale of exactly 1.0 (65536) on both axes is left out, as are zero skew terms, written m12
    // then m21.
    const bool hasScale = sx != 65536 || sy != 65536;
    out.writeUB(1, hasScale);
    if (hasScale) {
        const int bits = std::max(SwfBitWriter::signedBits(sx), SwfBitWriter::signedBits(sy));
        out.writeUB(5, std::uint32_t(bits));
        out.writeSB(bits, sx);
        out.writeSB(bits, sy);
    }
    const bool hasRotate = r0 != 0 || r1 != 0;
    out.writeUB(1, hasRotate);
    if (hasRotate) {
        const int bits = std::max(SwfBitWriter::signedBits(r0), SwfBitWriter::signedBits(r1));
        out.writeUB(5, std::uint32_t(bits));
        out.writeSB(bits, r0);
        out.writeSB(bits, r1);
    }
    // Translation is rounded to whole twips; none at all writes a zero width and no values.
    const std::int32_t tx = std::int32_t(std::lround(m.dx()));
    const std::int32_t ty = std::int32_t(std::lround(m.dy()));
    const int bits =
        (tx == 0 && ty == 0) ? 0 : std::max(SwfBitWriter::signedBits(tx), SwfBitWriter::signedBits(ty));
    out.writeUB(5, std::uint32_t(bits));
    if (bits > 0) {
        out.writeSB(bits, tx);
        out.writeSB(bits, ty);
    }
    out.align();
}

void SwfWriter::writeColorTransform(SwfBitWriter& out, const SwfColorTransform& t) {
    out.align();
    // The identity multiplier is 256 per channel, 1.0 in 8.8; each array includes alpha as its
    // fourth term.
    const bool hasMul = t.mul != std::array<int, 4>{256, 256, 256, 256};
    const bool hasAdd = t.add != std::array<int, 4>{};
    // One width serves every written term, at least 1, and the 4-bit field caps it at 15.
    int bits = 1;
    for (int i = 0; i < 4; ++i) {
        if (hasMul)
            bits = std::max(bits, SwfBitWriter::signedBits(t.mul[i]));
        if (hasAdd)
            bits = std::max(bits, SwfBitWriter::signedBits(t.add[i]));
    }
    if (bits > 15)
        throw std::logic_error("colour transform term too large");
    // The add flag comes first, though multipliers are written before additions.
    out.writeUB(1, hasAdd);
    out.writeUB(1, hasMul);
    out.writeUB(4, std::uint32_t(bits));
    if (hasMul) {
        for (int v : t.mul)
            out.writeSB(bits, v);
    }
    if (hasAdd) {
        for (int v : t.add)
            out.writeSB(bits, v);
    }
    out.align();
}

} // namespace tarvolin::tools
