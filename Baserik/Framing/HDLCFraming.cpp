/*
 * Packs a payload for a serial line and unpacks it again. Packing computes the check sequence over
 * the raw payload, appends it and escapes the whole; unpacking goes the other way, removing the
 * escapes before it checks. Both directions share the table, the escape byte and the mask, so a
 * change to one of these changes both.
 */
#include "Baserik/Framing/HDLCFraming.h"

#include "Baserik/Logging/SRLog.h"

#include <array>
#include <span>
#include <vector>

namespace {

constexpr uint8_t escapeByte = 0x7D;
constexpr uint8_t flagByte = 0x7E;
constexpr uint8_t escapeMask = 0x10;

// Entry n is byte n after eight shifts, low bit first: 1 passes through 0x8408, 0x4204, 0x2102,
// 0x1081, 0x8C48, 0x4624 and 0x2312 to 0x1189.
constexpr std::array<uint16_t, 256> makeCRCTable()
{
    std::array<uint16_t, 256> table {};
    for (unsigned index = 0; index < 256; ++index) {
        uint16_t value = uint16_t(index);
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? uint16_t((value >> 1) ^ 0x8408) : uint16_t(value >> 1);
        table[index] = value;
    }
    return table;
}

constexpr std::array<uint16_t, 256> crcTable = makeCRCTable();

bool needsEscape(uint8_t byte) { return byte == escapeByte || byte == flagByte; }

} // namespace

uint16_t hdlcFrameCheckSequence(std::span<const uint8_t> bytes)
{
    uint16_t crc = 0xFFFF;
    for (uint8_t byte : bytes)
        crc = uint16_t((crc >> 8) ^ crcTable[(crc ^ byte) & 0xFF]);
    return crc;
}

uint8_t bitXor(uint8_t byte, uint8_t mask) { return uint8_t(byte ^ mask); }

Ref<Data> dataAfterAddingCRCAndInsertingHDLCEscapeSequences(const Data& self)
{
    uint16_t crc = hdlcFrameCheckSequence(self.span());
    std::vector<uint8_t> unescaped(self.vector());
    unescaped.push_back(uint8_t(crc & 0xFF));
    unescaped.push_back(uint8_t(crc >> 8));

    std::vector<uint8_t> frame;
    // Room for about one escape in eight bytes; with more, the vector grows.
    frame.reserve(unescaped.size() + unescaped.size() / 8 + 2);
    for (uint8_t byte : unescaped) {
        if (needsEscape(byte)) {
            frame.push_back(escapeByte);
            // 0x7D goes out as 7D 6D and 0x7E as 7D 6E, so 0x7E never occurs inside a frame.
            frame.push_back(bitXor(byte, escapeMask));
        } else {
            frame.push_back(byte);
        }
    }
    return Data::withBytes(std::move(frame));
}

Ref<Data> dataAfterRemovingHDLCEscapeSequencesAndCheckingCRC(const Data& self)
{
    if (self.length() == 0) {
        SRLog("CRC checksum failure");
        return nullptr;
    }
    const std::span<const uint8_t> frame = self.span();
    std::vector<uint8_t> unescaped;
    unescaped.reserve(frame.size());
    for (size_t index = 0; index < frame.size(); ++index) {
        if (frame[index] != escapeByte) {
            unescaped.push_back(frame[index]);
            continue;
        }
        if (index + 1 == frame.size()) {
            SRLog("HDLC frame of %lu bytes ends with an escape byte and no byte after it", frame.size());
            return nullptr;
        }
        // Stepping the index here keeps the escaped byte from being read as an escape itself.
        unescaped.push_back(bitXor(frame[++index], escapeMask));
    }
    if (unescaped.size() < 2) {
        SRLog("HDLC frame holds %lu bytes, too few for its 2-byte check sequence", unescaped.size());
        return nullptr;
    }
    // Running the check over the payload and its own check sequence, low byte first, brings the
    // register to 0. The frame FF FF therefore passes as an empty payload.
    if (hdlcFrameCheckSequence(unescaped) != 0) {
        SRLog("CRC checksum failure");
        return nullptr;
    }
    unescaped.resize(unescaped.size() - 2);
    return Data::withBytes(std::move(unescaped));
}
