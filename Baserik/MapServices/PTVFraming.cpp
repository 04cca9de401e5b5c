/*
 * Puts a message's byte length in front of it and reads such a length back from received bytes.
 */
#include "Baserik/MapServices/PTVFraming.h"

#include "Baserik/Sockets/SRFileHandle.h"
#include "Platform/Core/Values/Data.h"

Ref<Data> ptvFramedMessage(const Data& message)
{
    auto length = static_cast<uint32_t>(message.length());
    auto framed = MutableData::data();
    // Shifting fixes the byte order whatever the host: 300 bytes give 2C 01 00 00.
    const uint8_t prefix[4] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
        static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
    framed->appendBytes(prefix, sizeof prefix);
    framed->appendData(message);
    return framed;
}

void sendPTVMessage(SRFileHandle& self, const Data& message) { self.writeData(*ptvFramedMessage(message)); }

int32_t messageLengthFromPTVData(const Data& self)
{
    if (self.length() < 4)
        return 0;
    const uint8_t* bytes = self.bytes();
    // Widening first keeps a top byte of 0x80 or more out of an int's sign bit.
    uint32_t length = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return static_cast<int32_t>(length);
}
