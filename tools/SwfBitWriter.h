#pragma once

#include <QByteArray>
#include <cstdint>

namespace tarvolin::tools {

// Writes SWF's bit fields (most significant bit first) and its little-endian byte values.
class SwfBitWriter {
public:
    void writeUB(int bits, std::uint32_t value);
    void writeSB(int bits, std::int32_t value);
    void align(); // pads the last byte with zero bits

    void writeU8(std::uint8_t value);
    void writeU16(std::uint16_t value);
    void writeU32(std::uint32_t value);
    void writeBytes(const QByteArray& bytes);

    const QByteArray& bytes() const { return m_bytes; }

    // Bits a signed field needs for `value` (at least 1), and an unsigned one.
    static int signedBits(std::int64_t value);
    static int unsignedBits(std::uint64_t value);

private:
    QByteArray m_bytes;
    int m_bitPos = 0; // bits used of the last byte; 0 when aligned
};

} // namespace tarvolin::tools
