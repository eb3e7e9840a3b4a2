#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

namespace tarvolin::tools {

// Reads SWF's bit fields and little-endian values from a byte range, never past its end: a read
// that would go past it throws SwfBitReader::Overrun.
class SwfBitReader {
public:
    struct Overrun {};

    explicit SwfBitReader(QByteArrayView bytes)
        : m_bytes(bytes) {}

    std::uint32_t readUB(int bits);
    std::int32_t readSB(int bits);
    void align() {
        if (m_bitPos != 0) {
            m_bitPos = 0;
            ++m_pos;
        }
    }

    std::uint8_t readU8();
    std::uint16_t readU16();
    std::uint32_t readU32();
    QByteArrayView readBytes(qsizetype count);

    qsizetype position() const { return m_pos; }
    qsizetype remaining() const { return m_bytes.size() - m_pos; }

private:
    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
    int m_bitPos = 0;
};

} // namespace tarvolin::tools
