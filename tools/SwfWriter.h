#pragma once

#include "tools/SwfMovie.h"

#include <QByteArray>
#include <cstdint>

namespace tarvolin::tools {

class SwfBitWriter;

// Where a DefineBitsJPEG2 tag put its picture, in bytes from the start of the file.
struct SwfJpegSlot {
    qsizetype lengthField = 0; // the tag's 4-byte length
    qsizetype dataStart = 0;   // first byte of the JPEG data, after the character id
    qsizetype dataSize = 0;
};

// Writes an uncompressed SWF file tag by tag. Tags come out in the order they are called; the
// header's frame count and file length are filled in by finish().
class SwfWriter {
public:
    SwfWriter(int version, const SwfRect& frameRect, double frameRate);

    void fileAttributes(std::uint32_t flags); // first tag; needs version 8 or later
    void backgroundColor(const QColor& colour);
    // Always with the long tag header, so that the picture can be replaced in place.
    SwfJpegSlot defineBitsJpeg2(std::uint16_t id, const QByteArray& jpeg);
    void defineShape(const SwfShape& shape);
    void place(const SwfPlace& place);
    void remove(std::uint16_t depth);
    void showFrame();

    // Ends the movie and returns the whole file.
    QByteArray finish();

    static void writeRect(SwfBitWriter& out, const SwfRect& rect);
    static void writeMatrix(SwfBitWriter& out, const QTransform& matrix);
    static void writeColorTransform(SwfBitWriter& out, const SwfColorTransform& transform);

private:
    void tag(int code, const QByteArray& body, bool longHeader = false);

    QByteArray m_file;
    int m_version;
    int m_frames = 0;
    bool m_finished = false;
    bool m_anyTag = false;
};

} // namespace tarvolin::tools
