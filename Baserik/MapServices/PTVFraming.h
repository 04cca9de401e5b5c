#pragma once

// The framing of the map&guide server: every text (and a map's picture after it) goes with its
// byte length in front, four bytes little-endian on every host.

#include "Platform/Core/Runtime/Ref.h"

#include <cstdint>

class Data;
class SRFileHandle;

// The message as it goes on the wire: its length, then its bytes.
Ref<Data> ptvFramedMessage(const Data& message);
// Writes one framed message.
void sendPTVMessage(SRFileHandle& self, const Data& message);
// The first four bytes as an unsigned little-endian length, answered as a signed number; 0 for
// fewer than four bytes.
int32_t messageLengthFromPTVData(const Data& self);
