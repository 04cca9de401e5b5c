#pragma once

#include "Platform/Core/Values/Data.h"

#include <cstdint>
#include <span>

// HDLC-like byte stuffing with a 16-bit frame check sequence, as serial devices expect it. The
// check sequence is the reflected CRC-16 of polynomial 0x1021 (table form 0x8408), started at 0xFFFF
// without a final complement, appended low byte first. Every 0x7D or 0x7E of the frame is sent as
// 0x7D followed by the byte XOR 0x10. No flag bytes are added around the frame.

uint16_t hdlcFrameCheckSequence(std::span<const uint8_t> bytes);

// The data followed by its check sequence, escaped.
Ref<Data> dataAfterAddingCRCAndInsertingHDLCEscapeSequences(const Data& self);
// The payload of an escaped frame whose check sequence is right; nil (and a log line saying why)
// for an empty frame, a frame too short to hold the check sequence, a frame ending in an escape
// byte, or a wrong check sequence ("CRC checksum failure").
Ref<Data> dataAfterRemovingHDLCEscapeSequencesAndCheckingCRC(const Data& self);

// The exclusive or of two bytes.
uint8_t bitXor(uint8_t byte, uint8_t mask);
