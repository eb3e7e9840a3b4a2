/*
 * Appends SWF values to m_bytes. Bit fields fill each byte from its most significant bit, starting
 * a fresh zero byte whenever the previous one is full or the writer was aligned. Byte values align
 * first and are written low byte first. signedBits and unsignedBits give the smallest field width
 * for a value.
 */
#include "tools/SwfBitWriter.h"

#include <stdexcept>

namespace tarvolin::tools {

void SwfBitWriter::writeUB(int bits, std::uint32_t value) {
    // Widths outside 0 to 32 and values that do not fit throw, e.g. writeUB(3, 8) throws because 8
    // >> 3 is 1.
    if (bits < 0 || bits > 32 || (bits < 32 && (value >> bits) != 0))
        throw std::logic_error("SWF bit field too narrow for its value");
    for (int i = bits - 1; i >= 0; --i) {
        // A new zero byte is appended at each byte start, so only the one bits need to be set.
        if (m_bitPos == 0)
            m_bytes.append('\0');
        if ((value >> i) & 1u)
            m_bytes[m_bytes.size() - 1] = char(m_bytes.back() | char(0x80 >> m_bitPos));
        m_bitPos = (m_bitPos + 1) % 8;
    }
}

void SwfBitWriter::writeSB(int bits, std::int32_t value) {
    if (bits < 1 || bits > 32 || signedBits(value) > bits)
        throw std::logic_error("SWF signed bit field too narrow for its value");
    // Keeps the two's-complement low bits, e.g. -3 in 3 bits gives 0xFFFFFFFD & 7 = 5, which is
    // 0b101.
    const std::uint32_t mask = bits == 32 ? 0xFFFFFFFFu : ((1u << bits) - 1);
    writeUB(bits, std::uint32_t(value) & mask);
}

void SwfBitWriter::align() {
    // Resetting the position is enough because the unused bits of the last byte were appended as
    // zeros.
    m_bitPos = 0;
}

void SwfBitWriter::writeU8(std::uint8_t value) {
    align();
    m_bytes.append(char(value));
}

void SwfBitWriter::writeU16(std::uint16_t value) {
    writeU8(std::uint8_t(value & 0xFF));
    writeU8(std::uint8_t(value >> 8));
}

void SwfBitWriter::writeU32(std::uint32_t value) {
    writeU16(std::uint16_t(value & 0xFFFF));
    writeU16(std::uint16_t(value >> 16));
}

void SwfBitWriter::writeBytes(const QByteArray& bytes) {
    align();
    m_bytes.append(bytes);
}

int SwfBitWriter::signedBits(std::int64_t value) {
    // One sign bit plus the magnitude bits of the value or of its complement.
    return unsignedBits(std::uint64_t(value < 0 ? ~value : value)) + 1;
}

int SwfBitWriter::unsignedBits(std::uint64_t value) {
    // Zero needs 0 bits; each other value takes the position of its highest set bit, e.g. 5 needs
    // 3.
    int bits = 0;
    while (value != 0) {
        ++bits;
        value >>= 1;
    }
    return bits;
}

} // namespace tarvolin::tools
