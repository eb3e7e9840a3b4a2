/*
 * Parses an uncompressed SWF byte buffer into a SwfMovie. parse checks the header, then walks the
 * tags in order, giving each tag body its own bounded SwfBitReader. The helpers in the anonymous
 * namespace read the bit-packed rectangles, matrices, colour transforms, style tables and shape
 * records. They throw Refusal for content outside the supported subset, or let
 * SwfBitReader::Overrun escape when a body runs short, and parse turns both into an Error that
 * carries the tag's absolute byte offset. Display commands collect in a pending frame until a
 * ShowFrame tag, and shapes and bitmaps share one id space that is checked for duplicates.
 */
#include "tools/SwfParser.h"

#include "platform/Error.h"
#include "tools/SwfBitReader.h"
#include "tools/SwfTags.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace tarvolin::tools {

namespace {

// A refusal inside a tag; the caller adds where the tag starts.
struct Refusal {
    // The message without a position; parse wraps it with the tag's byte offset.
    QString reason;
};

// Reads three bytes for RGB and a fourth for alpha only when asked, so RGB records take 3 bytes
// and RGBA records take 4; without alpha the colour is opaque 255.
QColor readColour(SwfBitReader& in, bool alpha) {
    const int r = in.readU8();
    const int g = in.readU8();
    const int b = in.readU8();
    return QColor(r, g, b, alpha ? in.readU8() : 255);
}

// A 5-bit field gives the width of the four signed coordinates, read as xMin, xMax, yMin, yMax.
// The record starts and ends on a byte boundary, so with 15 bits it takes 5+60=65 bits, which
// rounds up to 9 bytes.
SwfRect readRect(SwfBitReader& in) {
    in.align();
    const int bits = int(in.readUB(5));
    SwfRect rect;
    rect.xMin = in.readSB(bits);
    rect.xMax = in.readSB(bits);
    rect.yMin = in.readSB(bits);
    rect.yMax = in.readSB(bits);
    in.align();
    return rect;
}

// The scale pair and the rotate/skew pair are each optional and each has its own bit width, while
// the translation is always present. Scale and rotate values are 16.16 fixed point, so 0x18000
// gives 1.5; translation stays in whole units. When both flags are clear the defaults give the
// identity, and the values map to QTransform as m11=sx, m12=r0, m21=r1, m22=sy.
QTransform readMatrix(SwfBitReader& in) {
    in.align();
    double sx = 1;
    double sy = 1;
    double r0 = 0;
    double r1 = 0;
    if (in.readUB(1)) {
        const int bits = int(in.readUB(5));
        sx = in.readSB(bits) / 65536.0;
        sy = in.readSB(bits) / 65536.0;
    }
    if (in.readUB(1)) {
        const int bits = int(in.readUB(5));
        r0 = in.readSB(bits) / 65536.0;
        r1 = in.readSB(bits) / 65536.0;
    }
    const int bits = int(in.readUB(5));
    const double tx = in.readSB(bits);
    const double ty = in.readSB(bits);
    in.align();
    return QTransform(sx, r0, r1, sy, tx, ty);
}

// The add flag precedes the mul flag in the bits, but the multiply values are read before the add
// values, and all eight share one 4-bit width. A part whose flag is clear keeps whatever
// SwfColorTransform initialises it to.
SwfColorTransform readColorTransform(SwfBitReader& in) {
    in.align();
    SwfColorTransform t;
    const bool hasAdd = in.readUB(1);
    const bool hasMul = in.readUB(1);
    const int bits = int(in.readUB(4));
    if (hasMul) {
        for (int& v : t.mul)
            v = in.readSB(bits);
    }
    if (hasAdd) {
        for (int& v : t.add)
            v = in.readSB(bits);
    }
    in.align();
    return t;
}

// A count byte of 0xFF means a 16-bit count follows, but only from version 2; in version 1 it is
// simply 255.
int readStyleCount(SwfBitReader& in, int version) {
    int count = in.readU8();
    if (count == 0xFF && version >= 2)
        count = in.readU16();
    return count;
}

// The type byte selects the payload that follows, and an unknown type refuses the whole shape.
// Colours carry alpha only in version 3 and above.
std::vector<SwfFillStyle> readFillStyles(SwfBitReader& in, int version) {
    const int count = readStyleCount(in, version);
    std::vector<SwfFillStyle> fills;
    for (int i = 0; i < count; ++i) {
        SwfFillStyle fill;
        const int type = in.readU8();
        switch (type) {
        case SwfFillStyle::Solid:
            fill.colour = readColour(in, version >= 3);
            break;
        case SwfFillStyle::LinearGradient:
        case SwfFillStyle::RadialGradient: {
            fill.matrix = readMatrix(in);
            // Only the low four bits hold the stop count, so 0x23 gives 3 stops and a gradient has
            // at most 15.
            const int stops = in.readU8() & 0x0F;
            if (stops == 0)
                throw Refusal{SwfParser::tr("渐变没有颜色")};
            for (int s = 0; s < stops; ++s) {
                SwfGradientStop stop;
                stop.ratio = in.readU8();
                stop.colour = readColour(in, version >= 3);
                fill.stops.push_back(stop);
            }
            break;
        }
        case SwfFillStyle::RepeatingBitmap:
        case SwfFillStyle::ClippedBitmap:
        case SwfFillStyle::RepeatingBitmapHard:
        case SwfFillStyle::ClippedBitmapHard:
            fill.bitmapId = in.readU16();
            fill.matrix = readMatrix(in);
            break;
        default:
            throw Refusal{SwfParser::tr("不支持的填充方式 0x%1").arg(type, 2, 16, QLatin1Char('0'))};
        }
        // The type is set only after its payload has been read, so the enum only ever holds the
        // values handled above.
        fill.type = SwfFillStyle::Type(type);
        fills.push_back(std::move(fill));
    }
    return fills;
}

std::vector<SwfLineStyle> readLineStyles(SwfBitReader& in, int version) {
    const int count = readStyleCount(in, version);
    std::vector<SwfLineStyle> lines;
    for (int i = 0; i < count; ++i) {
        SwfLineStyle line;
        line.width = in.readU16();
        line.colour = readColour(in, version >= 3);
        lines.push_back(line);
    }
    return lines;
}

// Reads the id, the bounds and the initial style tables, then the bit widths for style indices,
// then shape records until the end record, which is a non-edge record with all five flags clear.
// Style indices are 1-based against the current table (0 means none), so valid values run from 1
// to the table size. A new-styles record replaces both the bit widths and the table sizes used for
// every later record.
SwfShape readShape(SwfBitReader& in, int version) {
    SwfShape shape;
    shape.version = version;
    shape.id = in.readU16();
    shape.bounds = readRect(in);
    shape.fills = readFillStyles(in, version);
    shape.lines = readLineStyles(in, version);
    int fillBits = int(in.readUB(4));
    int lineBits = int(in.readUB(4));
    std::size_t fillCount = shape.fills.size();
    std::size_t lineCount = shape.lines.size();
    for (;;) {
        SwfShapeRecord record;
        // The first bit picks a style change or end (0) over an edge (1); for edges the next bit
        // picks straight (1) over curved (0).
        if (in.readUB(1) == 0) {
            const int flags = int(in.readUB(5));
            if (flags == 0)
                break;
            record.kind = SwfShapeRecord::StyleChange;
            // Flag bits: 0x01 move, 0x02 fill0, 0x04 fill1, 0x08 line, 0x10 new style tables; they
            // are read in this order.
            if (flags & 0x01) {
                const int bits = int(in.readUB(5));
                const int x = in.readSB(bits);
                // x is read in its own statement because the order in which constructor arguments
                // are evaluated is unspecified, so reading both inside QPoint(...) could swap
                // them.
                record.moveTo = QPoint(x, in.readSB(bits));
            }
            if (flags & 0x02)
                record.fill0 = int(in.readUB(fillBits));
            if (flags & 0x04)
                record.fill1 = int(in.readUB(fillBits));
            if (flags & 0x08)
                record.line = int(in.readUB(lineBits));
            // Version 1 shapes cannot replace their style tables; later shapes read new tables and
            // then new index widths right after them.
            if (flags & 0x10) {
                if (version < 2)
                    throw Refusal{SwfParser::tr("DefineShape 不能更换样式表")};
                record.newStyles = true;
                record.fills = readFillStyles(in, version);
                record.lines = readLineStyles(in, version);
                fillBits = int(in.readUB(4));
                lineBits = int(in.readUB(4));
                fillCount = record.fills.size();
                lineCount = record.lines.size();
            }
            // Checked against whichever table is current, including one read earlier in this same
            // record; only positive indices are range-checked.
            if ((record.fill0 > 0 && std::size_t(record.fill0) > fillCount) ||
                (record.fill1 > 0 && std::size_t(record.fill1) > fillCount))
                throw Refusal{SwfParser::tr("填充样式编号超出样式表")};
            if (record.line > 0 && std::size_t(record.line) > lineCount)
                throw Refusal{SwfParser::tr("线条样式编号超出样式表")};
        } else if (in.readUB(1) == 1) {
            record.kind = SwfShapeRecord::StraightEdge;
            // The stored width is two less than the real one, so a field of 0 means 2 bits per
            // value.
            const int bits = int(in.readUB(4)) + 2;
            // A general line carries both deltas; otherwise a vertical flag picks dy alone (set)
            // or dx alone (clear).
            if (in.readUB(1)) {
                const int dx = in.readSB(bits);
                record.anchor = QPoint(dx, in.readSB(bits));
            } else if (in.readUB(1)) {
                record.anchor = QPoint(0, in.readSB(bits));
            } else {
                record.anchor = QPoint(in.readSB(bits), 0);
            }
        } else {
            record.kind = SwfShapeRecord::CurvedEdge;
            const int bits = int(in.readUB(4)) + 2;
            // Read into locals in stream order for the same argument-order reason as the move
            // point.
            const int cx = in.readSB(bits);
            const int cy = in.readSB(bits);
            const int ax = in.readSB(bits);
            const int ay = in.readSB(bits);
            record.control = QPoint(cx, cy);
            record.anchor = QPoint(ax, ay);
        }
        shape.records.push_back(std::move(record));
    }
    // The end record may stop mid-byte; the reader is aligned before returning.
    in.align();
    return shape;
}

QImage decodeJpeg(QByteArrayView data) {
    // Old encoders put an empty JPEG stream (end, start marker) before the picture.
    if (data.size() >= 4 && data.first(4) == QByteArrayView("\xFF\xD9\xFF\xD8", 4))
        data = data.sliced(4);
    // Only data that begins with the JPEG start marker reaches QImage::fromData; anything else
    // gives a null image, which the caller refuses.
    if (data.size() < 2 || data.first(2) != QByteArrayView("\xFF\xD8", 2))
        return {};
    QImage image = QImage::fromData(data, "JPG");
    if (image.isNull())
        return {};
    // Returns premultiplied ARGB.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

SwfMovie SwfParser::parse(QByteArrayView file) {
    // Eight bytes is the signature (3), version (1) and declared length (4).
    if (file.size() < 8)
        throw Error(tr("这不是Flash动画文件：文件太短。"));
    const QByteArrayView signature = file.first(3);
    // Compressed signatures get their own message before the generic check below.
    if (signature == "CWS" || signature == "ZWS")
        throw Error(tr("这是压缩的Flash动画，本程序只能播放未压缩的效果动画。"));
    if (signature != "FWS")
        throw Error(tr("这不是Flash动画文件。"));

    SwfBitReader header(file);
    header.readBytes(3);
    SwfMovie movie;
    movie.version = header.readU8();
    const std::uint32_t declared = header.readU32();
    // The declared length covers the whole file, header included; widening to 64 bits keeps a file
    // larger than 4 GiB from wrapping to a match.
    if (declared != std::uint64_t(file.size()))
        throw Error(tr("动画文件不完整或已损坏：文件头记载 %1 字节，文件实有 %2 字节。")
                        .arg(declared)
                        .arg(file.size()));
    try {
        movie.frameRect = readRect(header);
        // The rate is 8.8 fixed point, so 6144 gives 24.0 frames per second.
        movie.frameRate = header.readU16() / 256.0;
        header.readU16(); // frame count: the frames are counted as they are read
    } catch (const SwfBitReader::Overrun&) {
        throw Error(tr("动画文件不完整：文件头被截断。"));
    }
    if (movie.frameRect.width() <= 0 || movie.frameRect.height() <= 0)
        throw Error(tr("动画的画面大小为零。"));
    if (movie.frameRate <= 0)
        throw Error(tr("动画的帧率为零。"));

    qint64 bitmapPixels = 0;
    SwfFrame pending;
    bool ended = false;
    // Tag offsets are relative to this reader, so base is added to report absolute file positions.
    SwfBitReader tags(file.sliced(header.position()));
    const qsizetype base = header.position();
    while (!ended) {
        const qsizetype tagStart = base + tags.position();
        int code = 0;
        QByteArrayView body;
        try {
            // The top 10 bits are the tag code and the low 6 bits the length, with 0x3F meaning a
            // 32-bit length follows; e.g. 0x0043 gives code 1 and length 3.
            const std::uint16_t codeAndLength = tags.readU16();
            code = codeAndLength >> 6;
            qsizetype length = codeAndLength & 0x3F;
            if (length == 0x3F)
                length = tags.readU32();
            // Checked before reading, so an oversized length gets its own message instead of the
            // generic missing-end message.
            if (length > tags.remaining())
                throw Error(tr("动画文件不完整或已损坏：第 %1 字节处的标签长度超出文件末尾。").arg(tagStart));
            body = tags.readBytes(length);
        } catch (const SwfBitReader::Overrun&) {
            throw Error(tr("动画文件不完整：在第 %1 字节处缺少结束标记。").arg(tagStart));
        }

        // Each body has its own reader, so an overrun stays inside the tag and is reported against
        // it; bytes left unread in a body are ignored.
        SwfBitReader in(body);
        try {
            switch (code) {
            case SwfTags::End:
                ended = true;
                break;
            case SwfTags::ShowFrame:
                // The commands gathered since the last ShowFrame become one frame, and the pending
                // frame restarts empty.
                movie.frames.push_back(std::move(pending));
                pending = {};
                break;
            case SwfTags::FileAttributes:
                // Accepted only as the very first tag, and only once.
                if (tagStart != base || movie.fileAttributes)
                    throw Refusal{tr("FileAttributes 不是第一个标签")};
                movie.fileAttributes = in.readU32();
                break;
            case SwfTags::SetBackgroundColor:
                movie.background = readColour(in, false);
                break;
            case SwfTags::DefineBitsJpeg2: {
                SwfBitmap bitmap;
                bitmap.id = in.readU16();
                // Bitmaps and shapes share one id space, so an id used by either is refused.
                if (movie.bitmaps.count(bitmap.id) || movie.shapes.count(bitmap.id))
                    throw Refusal{tr("图形编号 %1 重复").arg(bitmap.id)};
                // The rest of the body is the JPEG stream; the raw bytes are kept next to the
                // decoded image.
                const QByteArrayView data = in.readBytes(in.remaining());
                bitmap.jpeg = data.toByteArray();
                bitmap.image = decodeJpeg(data);
                if (bitmap.image.isNull())
                    throw Refusal{tr("图片 %1 不是可以解码的JPEG图片").arg(bitmap.id)};
                // A running total over all bitmaps; the 64-bit product keeps large dimensions from
                // overflowing.
                bitmapPixels += qint64(bitmap.image.width()) * bitmap.image.height();
                if (bitmapPixels > MaxBitmapPixels)
                    throw Refusal{tr("动画中的图片太大")};
                movie.bitmaps.emplace(bitmap.id, std::move(bitmap));
                break;
            }
            case SwfTags::DefineShape:
            case SwfTags::DefineShape2:
            case SwfTags::DefineShape3: {
                // The version selects alpha colours and whether style tables may be replaced.
                const int version = code == SwfTags::DefineShape ? 1 : code == SwfTags::DefineShape2 ? 2 : 3;
                SwfShape shape = readShape(in, version);
                // The duplicate check follows the shape parse, so a malformed body is reported
                // before a duplicate id.
                if (movie.bitmaps.count(shape.id) || movie.shapes.count(shape.id))
                    throw Refusal{tr("图形编号 %1 重复").arg(shape.id)};
                movie.shapes.emplace(shape.id, std::move(shape));
                break;
            }
            case SwfTags::PlaceObject2: {
                SwfDisplayCommand command;
                SwfPlace& place = command.place;
                // Flag bits: 0x01 move, 0x02 character id, 0x04 matrix, 0x08 colour transform,
                // 0x10 ratio, 0x20 name; 0x40 and 0x80 are refused. The fields follow the depth in
                // this order.
                const int flags = in.readU8();
                if (flags & 0xC0)
                    throw Refusal{tr("不支持遮罩或动作脚本")};
                place.move = flags & 0x01;
                place.depth = in.readU16();
                if (flags & 0x02) {
                    // Only shapes may be placed; a bitmap id fails this lookup too.
                    place.characterId = in.readU16();
                    if (!movie.shapes.count(*place.characterId))
                        throw Refusal{tr("放置了不存在的图形 %1").arg(*place.characterId)};
                } else if (!place.move) {
                    throw Refusal{tr("放置对象时缺少图形编号")};
                }
                if (flags & 0x04)
                    place.matrix = readMatrix(in);
                if (flags & 0x08)
                    place.colorTransform = readColorTransform(in);
                if (flags & 0x10)
                    in.readU16(); // ratio: only morph shapes use it
                if (flags & 0x20) {
                    // The name is zero-terminated, so it is skipped one byte at a time.
                    while (in.readU8() != 0) {
                    } // instance name: nothing refers to it
                }
                pending.commands.push_back(std::move(command));
                break;
            }
            case SwfTags::RemoveObject2: {
                SwfDisplayCommand command;
                command.remove = true;
                command.place.depth = in.readU16();
                pending.commands.push_back(std::move(command));
                break;
            }
            default:
                // Thrown as Error rather than Refusal, so it leaves the switch without passing
                // through the handlers below.
                throw Error(
                    tr("动画含有本程序不能播放的内容（第 %1 字节处的标签 %2）。").arg(tagStart).arg(code));
            }
        } catch (const SwfBitReader::Overrun&) {
            throw Error(tr("动画文件已损坏：第 %1 字节处的标签 %2 数据不完整。").arg(tagStart).arg(code));
        } catch (const Refusal& refusal) {
            throw Error(
                tr("动画含有本程序不能播放的内容（第 %1 字节处：%2）。").arg(tagStart).arg(refusal.reason));
        }
    }
    // Any bytes after the End tag are refused.
    if (tags.remaining() != 0)
        throw Error(tr("动画文件已损坏：结束标记之后还有数据。"));
    // Commands not followed by ShowFrame still form a last frame; an empty trailing frame is
    // dropped.
    if (!pending.commands.empty())
        movie.frames.push_back(std::move(pending));
    if (movie.frames.empty())
        throw Error(tr("动画没有任何画面。"));
    return movie;
}

SwfMovie SwfParser::parseFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(tr("无法打开动画文件“%1”：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
    // The size is checked before the whole file is read into memory.
    if (file.size() > MaxFileSize)
        throw Error(tr("动画文件“%1”太大。").arg(QDir::toNativeSeparators(path)));
    const QByteArray bytes = file.readAll();
    try {
        return parse(bytes);
    } catch (const Error& error) {
        // Only Error is rewrapped with the path; any other exception passes through unchanged.
        throw Error(tr("无法播放动画文件“%1”。\n%2").arg(QDir::toNativeSeparators(path), error.message()));
    }
}

} // namespace tarvolin::tools
