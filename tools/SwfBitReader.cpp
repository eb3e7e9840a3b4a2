/*
 * Reads SWF values from a byte view with a shared byte position and bit position. Bit fields are
 * taken most significant bit first, and every byte-level read first aligns, which drops the unread
 * rest of a partly read byte. Multi-byte integers are assembled low byte first.
 */
#include "tools/SwfBitReader.h"

namespace tarvolin::tools {

std::uint32_t SwfBitReader::readUB(int bits) {
    std::uint32_t value = 0;
    for (int i = 0; i < bits; ++i) {
        if (m_pos >= m_bytes.size())
            throw Overrun{};
        // Bit 7 - m_bitPos takes the bits of each byte from its top down.
        const std::uint32_t bit = (std::uint8_t(m_bytes[m_pos]) >> (7 - m_bitPos)) & 1u;
        value = (value << 1) | bit;
        if (++m_bitPos == 8) {
            m_bitPos = 0;
            ++m_pos;
        }
    }
    return value;
}

std::int32_t SwfBitReader::readSB(int bits) {
    if (bits == 0)
        return 0;
    const std::uint32_t raw = readUB(bits);
    // Sign extension, e.g. 3 bits holding 0b101 = 5 give 5 - 8 = -3; a 32-bit field needs no
    // adjustment.
    if (bits < 32 && (raw & (1u << (bits - 1))))
        return std::int32_t(std::int64_t(raw) - (std::int64_t(1) << bits));
    return std::int32_t(raw);
}

std::uint8_t SwfBitReader::readU8() {
    align();
    if (m_pos >= m_bytes.size())
        throw Overrun{};
    return std::uint8_t(m_bytes[m_pos++]);
}

std::uint16_t SwfBitReader::readU16() {
    const std::uint16_t low = readU8();
    return std::uint16_t(low | (readU8() << 8));
}

std::uint32_t SwfBitReader::readU32() {
    const std::uint32_t low = readU16();
    return low | (std::uint32_t(readU16()) << 16);
}

QByteArrayView SwfBitReader::readBytes(qsizetype count) {
    align();
    // A negative count or one beyond the remaining bytes throws; the returned view refers to the
    // reader's bytes, not a copy.
    if (count < 0 || count > remaining())
        throw Overrun{};
    const QByteArrayView part = m_bytes.sliced(m_pos, count);
    m_pos += count;
    return part;
}

} // namespace tarvolin::tools
