// Length-prefixed messages: the framing of remote messaging and the message-with-payload form.

#include "Baserik/Sockets/SRFileHandle.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Sockets/SRCompression.h"

#include <limits>

namespace {

constexpr size_t UDPResponseLength = 549;

void appendBigEndianLength(MutableData& frame, size_t length)
{
    uint8_t bytes[4] = {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)};
    frame.appendBytes(bytes, sizeof bytes);
}

// The bytes from the offset on, at most count of them.
Ref<Data> clippedSubdata(const Data& data, size_t offset, size_t count)
{
    size_t available = offset < data.length() ? data.length() - offset : 0;
    return data.subdataWithRange(Range {std::min(offset, data.length()), std::min(count, available)});
}

} // namespace

void SRFileHandle::sendMessage(const Data& message)
{
    const Data* body = &message;
    Ref<Data> compressed;
    if (useCompression()) {
        compressed = zippedData(message);
        if (!compressed)
            throw SRFileHandleWriteException("The message could not be compressed: data objects do not answer zippedData");
        body = compressed.get();
    }
    size_t limit = std::min<size_t>(maximumMessageLength(), std::numeric_limits<uint32_t>::max());
    if (body->length() > limit)
        throw SRFileHandleWriteException(String::format("A message of %lu bytes exceeds the maximum message length of %lu bytes", body->length(), limit)->utf8());
    auto frame = MutableData::data();
    frame->mutableVector().reserve(4 + body->length());
    appendBigEndianLength(*frame, body->length());
    frame->appendData(*body);
    writeData(*frame);
}

Ref<Data> SRFileHandle::receiveFrame(double timeout, bool& peerClosed)
{
    std::lock_guard guard(readLock_);
    int ticket = ticketLength();
    if (ticket == -1)
        return readChunk(16384, timeout, peerClosed, "receiveData");
    if (ticket > 0)
        return readExactly(static_cast<size_t>(ticket), timeout, peerClosed);

    auto header = readExactly(4, timeout, peerClosed);
    if (!header)
        return nullptr;
    uint32_t length = messageLengthFromData(*header);
    if (length > maximumMessageLength()) {
        // The rest of the stream cannot be trusted, and reading on would mean taking that many
        // bytes: the connection ends here.
        auto reason = String::format("A frame of %u bytes was announced, more than the maximum message length of %lu bytes; the connection is closed", length, maximumMessageLength());
        SRLog("%@", reason);
        closeFile();
        throw SRFileHandleReadException(reason->utf8());
    }
    auto body = readExactly(length, timeout, peerClosed);
    if (!body || !useCompression())
        return body;
    auto message = unzippedData(*body);
    if (!message)
        SRLog("A message of %u bytes could not be decompressed", length);
    return message;
}

Ref<Data> SRFileHandle::receiveData()
{
    bool peerClosed = false;
    auto message = receiveFrame(0, peerClosed);
    if (peerClosed)
        postPeerClosed();
    return message;
}

Ref<Data> SRFileHandle::responseForRequest(const Data& request, bool onewayMessage)
{
    sendMessage(request);
    if (onewayMessage)
        return nullptr;
    bool peerClosed = false;
    Ref<Data> response;
    try {
        response = receiveFrame(timeout(), peerClosed);
    } catch (const SRFileHandleTimeoutException&) {
        closeFile();
        throw;
    }
    if (peerClosed)
        postPeerClosed();
    return response;
}

void SRFileHandle::sendLengthPrefixedMessage(const Data& message, const Data* payload)
{
    auto frame = MutableData::data();
    appendBigEndianLength(*frame, message.length());
    frame->appendData(message);
    if (payload) {
        SRLog("response data lengh vorher %d", static_cast<int>(frame->length()));
        appendBigEndianLength(*frame, payload->length());
        frame->appendData(*payload);
        SRLog("response data lengh nachher %d", static_cast<int>(frame->length()));
    }
    writeData(*frame);
}

bool SRFileHandle::receiveLengthPrefixedResponse(Ref<Data>& message, Ref<Data>& payload)
{
    auto received = availableData();
    if (!received || received->length() < 4) {
        SRLog("Warning: Invalid data ignored!");
        return false;
    }
    size_t messageLength = messageLengthFromData(*received);
    message = clippedSubdata(*received, 4, messageLength);
    size_t payloadOffset = 4 + messageLength;
    if (received->length() >= payloadOffset + 4) {
        size_t payloadLength = messageLengthFromData(*clippedSubdata(*received, payloadOffset, 4));
        payload = clippedSubdata(*received, payloadOffset + 4, payloadLength);
    }
    return true;
}

Ref<Data> SRFileHandle::waitForUDPResponse()
{
    auto datagram = readDataOfLength(UDPResponseLength);
    SRLog("received count %ld UDP bytes", datagram ? static_cast<long>(datagram->length()) : 0L);
    return datagram;
}
