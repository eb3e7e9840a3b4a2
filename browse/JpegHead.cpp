/*
 * Walks a JPEG's marker segments from the start of a device up to the start of scan, reading
 * through a DeviceWindow. The window refills one chunk at a time, so a read costs device I/O only
 * when it falls outside the current window. The first frame header gives the stored size. The
 * first APP1 with an Exif signature is parsed as TIFF by TiffReader for orientation and the IFD1
 * thumbnail, and an APP14 "Adobe" segment marks inverted CMYK. Running out of bytes before the
 * scan data sets endsEarly.
 */
#include "browse/JpegHead.h"

#include <QIODevice>

namespace tarvolin::browse {

namespace {

// Covers the EXIF block of nearly every camera file in one read.
constexpr qint64 HeadChunk = 128 * 1024;
// A marker walk through a sane file takes a few dozen steps; this only stops corrupt ones.
constexpr int MaxSegments = 4096;

// Random access to the device through one window, so reading segment by segment stays cheap.
class DeviceWindow {
public:
    explicit DeviceWindow(QIODevice& device)
        : m_device(device) {}

    // Up to `length` bytes from `offset`; fewer when the file ends.
    QByteArray bytes(qint64 offset, qint64 length) {
        if (offset < 0 || length <= 0)
            return {};
        // The window is refilled when the requested span is not wholly inside it. At least
        // HeadChunk bytes are read, so the small reads that follow hit the window. Example:
        // bytes(0,2) loads the first 128 KiB, and an EXIF body at offset 20 then needs no further
        // read.
        if (offset < m_start || offset + length > m_start + m_window.size()) {
            // An offset at or past the end gives an empty result, which readJpegHead treats as the
            // file ending.
            if (offset >= m_device.size() || !m_device.seek(offset))
                return {};
            m_start = offset;
            m_window = m_device.read(std::max(length, HeadChunk));
        }
        // mid() clips at the window's end, so a span near the end of the file returns fewer bytes.
        return m_window.mid(offset - m_start, length);
    }

private:
    QIODevice& m_device;
    QByteArray m_window;
    qint64 m_start = 0;
};

class TiffReader {
public:
    explicit TiffReader(const QByteArray& data)
        : m_data(data) {}

    // A TIFF header is "II" (little-endian) or "MM" (big-endian), then 42 in that order, then the
    // IFD0 offset, which is why 8 bytes are required.
    bool readByteOrder() {
        if (m_data.size() < 8)
            return false;
        if (m_data.startsWith("II"))
            m_littleEndian = true;
        else if (m_data.startsWith("MM"))
            m_littleEndian = false;
        else
            return false;
        return u16(2) == 42;
    }

    bool has(qint64 offset, qint64 length) const {
        // u16 and u32 return 0 for any span that fails this check, so a bad offset yields zeros
        // instead of reading outside the data.
        return offset >= 0 && length >= 0 && offset + length <= m_data.size();
    }

    quint32 u16(qint64 offset) const {
        if (!has(offset, 2))
            return 0;
        const auto* p = reinterpret_cast<const uchar*>(m_data.constData() + offset);
        return m_littleEndian ? quint32(p[0] | p[1] << 8) : quint32(p[0] << 8 | p[1]);
    }

    quint32 u32(qint64 offset) const {
        if (!has(offset, 4))
            return 0;
        const auto* p = reinterpret_cast<const uchar*>(m_data.constData() + offset);
        return m_littleEndian
                   ? quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24
                   : quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
    }

    // A single SHORT or LONG value of a directory entry; writers differ in which they use.
    std::optional<quint32> number(qint64 entry) const {
        const quint32 type = u16(entry + 2);
        // Only a count of 1 is accepted. The value then sits in the entry's 4-byte value field at
        // entry+8: SHORT (type 3) in its first two bytes, LONG (type 4) in all four.
        if (u32(entry + 4) != 1)
            return std::nullopt;
        if (type == 3)
            return u16(entry + 8);
        if (type == 4)
            return u32(entry + 8);
        return std::nullopt;
    }

    const QByteArray& data() const { return m_data; }

private:
    // The reader keeps a reference, so the bytes must outlive it; readExif's tiff argument does.
    const QByteArray& m_data;
    bool m_littleEndian = true;
};

constexpr quint32 OrientationTag = 0x0112;
constexpr quint32 ThumbnailOffsetTag = 0x0201;
constexpr quint32 ThumbnailLengthTag = 0x0202;

// Orientation from IFD0 and the JPEG thumbnail from IFD1 of an APP1 "Exif" body.
void readExif(const QByteArray& tiff, JpegHead& head) {
    TiffReader reader(tiff);
    if (!reader.readByteOrder())
        return;
    // Offsets are relative to the start of the TIFF block. An IFD is a 2-byte count, then 12-byte
    // entries, then the 4-byte offset of the next IFD.
    const quint32 ifd0 = reader.u32(4);
    const quint32 ifd0Count = reader.u16(ifd0);
    // The whole entry table is checked once, so every read inside the loop stays in range.
    if (!reader.has(ifd0, 2 + qint64(ifd0Count) * 12))
        return;
    for (quint32 i = 0; i < ifd0Count; ++i) {
        const qint64 entry = ifd0 + 2 + qint64(i) * 12;
        if (reader.u16(entry) == OrientationTag) {
            const auto value = reader.number(entry);
            // Values outside 1-8 become 1; a later duplicate tag overrides an earlier one.
            head.orientation = value && *value >= 1 && *value <= 8 ? int(*value) : 1;
        }
    }

    // The next-IFD offset follows IFD0's last entry. Zero means none, as does a read beyond the
    // data; an offset equal to IFD0 would read the same table again.
    const quint32 ifd1 = reader.u32(ifd0 + 2 + qint64(ifd0Count) * 12);
    if (ifd1 == 0 || ifd1 == ifd0)
        return;
    const quint32 ifd1Count = reader.u16(ifd1);
    if (!reader.has(ifd1, 2 + qint64(ifd1Count) * 12))
        return;
    std::optional<quint32> offset;
    std::optional<quint32> length;
    for (quint32 i = 0; i < ifd1Count; ++i) {
        const qint64 entry = ifd1 + 2 + qint64(i) * 12;
        const quint32 tag = reader.u16(entry);
        if (tag == ThumbnailOffsetTag)
            offset = reader.number(entry);
        else if (tag == ThumbnailLengthTag)
            length = reader.number(entry);
    }
    // The thumbnail must lie wholly inside the TIFF block and hold at least 4 bytes; it is kept
    // only if it starts with the SOI marker.
    if (!offset || !length || *length < 4 || !reader.has(*offset, *length))
        return;
    const QByteArray thumbnail = tiff.mid(*offset, *length);
    if (thumbnail.startsWith("\xFF\xD8"))
        head.exifThumbnail = thumbnail;
}

bool isFrameHeader(uchar marker) {
    // SOF0-SOF15 except DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool hasNoLength(uchar marker) {
    // TEM, SOI and RST0-RST7 stand alone, without a length field.
    return marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7);
}

// Callers pass only arrays holding at least offset + 2 bytes.
quint32 bigEndian16(const QByteArray& bytes, int offset) {
    return quint32(uchar(bytes.at(offset))) << 8 | uchar(bytes.at(offset + 1));
}

} // namespace

std::optional<JpegHead> readJpegHead(QIODevice& device) {
    DeviceWindow window(device);
    if (!window.bytes(0, 2).startsWith("\xFF\xD8"))
        return std::nullopt;

    JpegHead head;
    bool exifSeen = false;
    qint64 position = 2;
    for (int segment = 0; segment < MaxSegments; ++segment) {
        const QByteArray marker = window.bytes(position, 2);
        if (marker.size() < 2) {
            head.endsEarly = true;
            break;
        }
        if (uchar(marker.at(0)) != 0xFF) {
            ++position; // stray bytes between segments: look further, as the decoder does
            continue;
        }
        const uchar code = uchar(marker.at(1));
        if (code == 0xFF) {
            ++position; // fill byte
            continue;
        }
        position += 2;
        // The two marker bytes are consumed; a standalone marker is followed directly by the next
        // one.
        if (hasNoLength(code))
            continue;
        // SOS starts the image data and EOI ends the file, so no header segments follow either.
        if (code == 0xDA || code == 0xD9)
            break;

        const QByteArray lengthBytes = window.bytes(position, 2);
        if (lengthBytes.size() < 2) {
            head.endsEarly = true;
            break;
        }
        // The length counts its own two bytes, so a value under 2 is malformed. A length of 16
        // means a body of 14 bytes starting at position + 2.
        const qint64 length = bigEndian16(lengthBytes, 0);
        if (length < 2)
            break;
        const qint64 body = position + 2;
        const qint64 bodyLength = length - 2;

        if (isFrameHeader(code) && !head.storedSize.isValid()) {
            // A frame header body starts with the sample precision byte, then the height and width
            // as big-endian 16-bit values, hence offsets 1 and 3.
            const QByteArray frame = window.bytes(body, 5);
            if (frame.size() == 5) {
                const int height = int(bigEndian16(frame, 1));
                const int width = int(bigEndian16(frame, 3));
                if (width > 0 && height > 0)
                    head.storedSize = QSize(width, height);
            }
        } else if (code == 0xE1 && !exifSeen) {
            const QByteArray signature = window.bytes(body, 6);
            // exifSeen is set only on the "Exif\0\0" signature, so an earlier APP1 of another
            // kind, such as XMP, does not block the real Exif block.
            if (bodyLength > 6 && signature == QByteArrayView("Exif\0\0", 6)) {
                exifSeen = true;
                readExif(window.bytes(body + 6, bodyLength - 6), head);
            }
        } else if (code == 0xEE) {
            if (window.bytes(body, 5) == "Adobe")
                head.adobeMarker = true;
        }
        // Bodies are skipped without reading; when the next marker lies beyond the window, the
        // next read seeks there.
        position = body + bodyLength;
    }
    return head;
}

} // namespace tarvolin::browse
