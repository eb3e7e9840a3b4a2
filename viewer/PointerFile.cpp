/*
 * Reads a whole .cur file into memory, parses its directory and picks the widest entry. A PNG
 * entry or an uncompressed 32-bit bitmap entry is decoded here; any other picture goes through
 * Qt's ICO reader on the same bytes. The hot spot comes from the chosen directory entry and is
 * clamped into whichever picture was returned.
 */
#include "viewer/PointerFile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtEndian>
#include <algorithm>

namespace tarvolin::viewer {

namespace {

// Files over 1 MiB (1 << 20 bytes) are refused by size alone, before anything is read.
constexpr qint64 MaxFileSize = 1 << 20;
constexpr int DirectoryHeaderSize = 6;
constexpr int EntrySize = 16;
constexpr int BitmapHeaderSize = 40;
// The directory's type word must be 2, which marks a cursor; an icon file has 1 there and is
// refused.
constexpr quint16 CursorType = 2;

// Reads a little-endian value at a byte offset with no bounds check, so each caller checks the
// size of `bytes` first.
quint16 word(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 dword(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

struct Entry {
    int width = 0;
    int height = 0;
    QPoint hotSpot;
    qsizetype offset = 0;
    qsizetype size = 0;
};

// A 32-bit top-down picture from a bottom-up BGRA bitmap; alpha from the AND mask when the file
// leaves the alpha channel empty, as older cursor editors do.
QImage readBitmap32(const QByteArray& data, int width, int height) {
    // Mask rows are padded to whole 32-bit words: width 32 gives (32 + 31) / 32 * 4 = 4 bytes per
    // row, and width 48 gives 8.
    const qsizetype colourBytes = qsizetype(width) * 4 * height;
    const qsizetype maskStride = ((width + 31) / 32) * 4;
    if (data.size() < BitmapHeaderSize + colourBytes)
        return {};
    // The mask is optional: without it the colour rows alone are enough to build the picture.
    const bool hasMask = data.size() >= BitmapHeaderSize + colourBytes + maskStride * height;
    QImage image(width, height, QImage::Format_ARGB32);
    bool anyAlpha = false;
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom-up, so screen row y reads stored row height - 1 - y.
        const uchar* in = reinterpret_cast<const uchar*>(data.constData()) + BitmapHeaderSize +
                          qsizetype(height - 1 - y) * width * 4;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Stored bytes are in B, G, R, A order and are swapped into a QRgb.
            out[x] = qRgba(in[x * 4 + 2], in[x * 4 + 1], in[x * 4], in[x * 4 + 3]);
            anyAlpha = anyAlpha || in[x * 4 + 3] != 0;
        }
    }
    if (anyAlpha || !hasMask)
        return image;
    for (int y = 0; y < height; ++y) {
        const uchar* mask = reinterpret_cast<const uchar*>(data.constData()) + BitmapHeaderSize +
                            colourBytes + qsizetype(height - 1 - y) * maskStride;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // One bit per pixel, most significant bit first: x = 10 reads byte 1 under mask 0x80
            // >> 2 = 0x20.
            const bool transparent = mask[x / 8] & (0x80 >> (x % 8));
            // Masked pixels become fully transparent; every other pixel keeps its colour and is
            // made fully opaque.
            out[x] = transparent ? 0 : (out[x] | 0xff000000u);
        }
    }
    return image;
}

QImage readPicture(const QByteArray& file, const Entry& entry) {
    const QByteArray data = file.mid(entry.offset, entry.size);
    if (data.startsWith("\x89PNG"))
        return QImage::fromData(data, "PNG").convertToFormat(QImage::Format_ARGB32);
    // A 40-byte info header with a bit count of 32 at offset 14 and compression 0 at offset 16;
    // any other kind is left to the ICO reader.
    if (data.size() >= BitmapHeaderSize && dword(data, 0) == BitmapHeaderSize && word(data, 14) == 32 &&
        dword(data, 16) == 0) {
        const int width = int(dword(data, 4));
        // For example, a header height of 64 gives a 32-pixel picture, because the colour rows and
        // the mask rows share that height.
        const int height = int(dword(data, 8)) / 2; // colour bitmap and mask stacked
        if (width > 0 && height > 0 && width <= 256 && height <= 256)
            return readBitmap32(data, width, height);
    }
    return {};
}

} // namespace

std::optional<PointerImage> readPointerFile(const QString& filePath) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileSize)
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < DirectoryHeaderSize || word(bytes, 0) != 0 || word(bytes, 2) != CursorType)
        return std::nullopt;
    const int count = word(bytes, 4);
    if (count == 0 || bytes.size() < DirectoryHeaderSize + count * EntrySize)
        return std::nullopt;

    std::optional<Entry> best;
    for (int i = 0; i < count; ++i) {
        const qsizetype at = DirectoryHeaderSize + qsizetype(i) * EntrySize;
        Entry entry;
        // A size byte of 0 stands for 256.
        entry.width = bytes[at] ? uchar(bytes[at]) : 256;
        entry.height = bytes[at + 1] ? uchar(bytes[at + 1]) : 256;
        entry.hotSpot = QPoint(word(bytes, at + 4), word(bytes, at + 6));
        entry.size = dword(bytes, at + 8);
        entry.offset = dword(bytes, at + 12);
        // Entries whose data would reach past the end of the file are skipped, not trusted.
        if (entry.offset <= 0 || entry.size <= 0 || entry.offset + entry.size > bytes.size())
            continue;
        // The widest entry wins, and on a tie the earlier one is kept.
        if (!best || entry.width > best->width)
            best = entry;
    }
    if (!best)
        return std::nullopt;

    QImage image = readPicture(bytes, *best);
    if (image.isNull()) {
        // Palette pictures, through Qt's ICO reader, which reads cursors too.
        QBuffer buffer;
        buffer.setData(bytes);
        QImageReader reader(&buffer, "ico");
        image = reader.read().convertToFormat(QImage::Format_ARGB32);
    }
    if (image.isNull())
        return std::nullopt;
    // Clamped so the hot spot always lies inside the picture, whichever reader produced it.
    const QPoint hotSpot(std::clamp(best->hotSpot.x(), 0, image.width() - 1),
                         std::clamp(best->hotSpot.y(), 0, image.height() - 1));
    return PointerImage{image, hotSpot};
}

} // namespace tarvolin::viewer
