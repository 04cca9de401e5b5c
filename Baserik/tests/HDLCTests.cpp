/*
 * These tests take payloads through framing and back. Framing appends a 16-bit check sequence, low
 * byte first, and then escapes the result; reading removes the escapes first and checks the
 * sequence afterwards. A frame that fails gives nil and one log line with the reason.
 */
#include "Baserik/Framing/HDLCFraming.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes byteVector(std::string_view text) { return Bytes(text.begin(), text.end()); }

TEST(HDLCFraming, CheckSequenceOfTheNineDigitsIsTheCatalogueCheckValue)
{
    EXPECT_EQ(hdlcFrameCheckSequence(byteVector("123456789")), 0x6F91);
}

// Expected frames come from a bitwise CRC written independently of the table-driven one.
TEST(HDLCFraming, FramesAreEscapedWithTheirCheckSequenceAndReadBack)
{
    struct Case {
        const char* name;
        Bytes payload;
        Bytes frame;
    };
    // An escaped byte becomes 0x7D followed by the byte XOR 0x10, so 0x7E turns into 0x7D 0x6E.
    // The check sequence is computed from the unescaped payload and is escaped as well: for 0x61
    // it is 0x7D08, written as 0x08 0x7D 0x6D.
    const std::vector<Case> cases = {
        {"nine digits", byteVector("123456789"), {'1', '2', '3', '4', '5', '6', '7', '8', '9', 0x91, 0x6F}},
        {"empty payload", {}, {0xFF, 0xFF}},
        {"flag byte in payload", {0x7E}, {0x7D, 0x6E, 0x7D, 0x6E, 0x95}},
        {"escape byte in payload", {0x7D}, {0x7D, 0x6D, 0xE5, 0xA7}},
        {"escape bytes next to each other", {0x7D, 0x7E, 0x00, 0xFF}, {0x7D, 0x6D, 0x7D, 0x6E, 0x00, 0xFF, 0x50, 0x4D}},
        {"check sequence holds 0x7D", {0x61}, {0x61, 0x08, 0x7D, 0x6D}},
        {"check sequence holds 0x7E", {0xEF}, {0xEF, 0x7D, 0x6E, 0x10}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Ref<Data> frame = dataAfterAddingCRCAndInsertingHDLCEscapeSequences(*Data::withBytes(test.payload));
        EXPECT_EQ(frame->vector(), test.frame);
        Ref<Data> payload = dataAfterRemovingHDLCEscapeSequencesAndCheckingCRC(*frame);
        // The empty payload must come back as empty data, not as nil, which would mean a damaged
        // frame.
        ASSERT_TRUE(payload);
        EXPECT_EQ(payload->vector(), test.payload);
    }
}

TEST(HDLCFraming, DamagedFramesAnswerNilWithTheReasonLogged)
{
    struct Case {
        const char* name;
        Bytes frame;
        std::string logLine;
    };
    // Length is judged after the escapes are removed, so 0x7D 0x6E counts as one byte. A frame
    // with no bytes at all is reported as a checksum failure instead.
    const std::vector<Case> cases = {
        {"empty frame", {}, "CRC checksum failure"},
        {"payload byte changed", {'1', '2', '3', '4', '5', '6', '7', '8', '8', 0x91, 0x6F}, "CRC checksum failure"},
        {"check sequence changed", {'1', '2', '3', '4', '5', '6', '7', '8', '9', 0x91, 0x6E}, "CRC checksum failure"},
        {"last byte lost", {'1', '2', '3', '4', '5', '6', '7', '8', '9', 0x91}, "CRC checksum failure"},
        {"escape pair cut in half", {0x61, 0x08, 0x7D}, "HDLC frame of 3 bytes ends with an escape byte and no byte after it"},
        {"one byte only", {0xFF}, "HDLC frame holds 1 bytes, too few for its 2-byte check sequence"},
        {"only an escaped byte", {0x7D, 0x6E}, "HDLC frame holds 1 bytes, too few for its 2-byte check sequence"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Made anew for each case, because the whole list of lines is compared and must hold just
        // this one.
        LogCapture log;
        EXPECT_FALSE(dataAfterRemovingHDLCEscapeSequencesAndCheckingCRC(*Data::withBytes(test.frame)));
        EXPECT_EQ(log.lines, std::vector<std::string> {test.logLine});
    }
}

} // namespace
