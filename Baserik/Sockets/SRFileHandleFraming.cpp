// Length-prefixed messages: the framing of remote messaging and the message-with-payload form.

#include "Baserik/Sockets/SRFileHandle.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Sockets/SRCompression.h"
#include "Baserik/Sockets/SRFileHandleFrameReader.h"
#include "Baserik/Sockets/SRSocketSettings.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace {

constexpr size_t UDPResponseLength = 549;
// What a receive with the ticket length -1 takes at most.
constexpr size_t AvailableLength = 16384;

// Most significant byte first, so 300 goes out as 0, 0, 1, 44. Only the low 32 bits of the length
// are written.
void appendBigEndianLength(MutableData& frame, size_t length)
{
    uint8_t bytes[4] = {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)};
    frame.appendBytes(bytes, sizeof bytes);
}

// The bytes from the offset on, at most count of them.
Ref<Data> clippedSubdata(const Data& data, size_t offset, size_t count)
{
    // An offset past the end gives an empty range at the end instead of one out of bounds. With 10
    // bytes, offset 4 and count 20, the range is 4 with length 6.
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
    // The header has four bytes, so a larger configured maximum is cut to what they can express.
    // The limit applies to the body as sent, after compression.
    size_t limit = std::min<size_t>(SRSocketSettings::maximumMessageLength(), std::numeric_limits<uint32_t>::max());
    if (body->length() > limit)
        throw SRFileHandleWriteException(String::format("A message of %lu bytes exceeds the maximum message length of %lu bytes", body->length(), limit));
    auto frame = MutableData::data();
    frame->mutableVector().reserve(4 + body->length());
    appendBigEndianLength(*frame, body->length());
    frame->appendData(*body);
    writeData(*frame);
}

SRFileHandle::FrameClock::FrameClock(const FrameWaits& waits) : waits_(waits), started_(Clock::now()) {}

// Before the first byte this is the full wait for a frame to begin; after it, the shorter of the
// wait per read and what is left of the frame's time. With 30 seconds per read and 60 for the
// frame, a read 45 seconds after the first byte may wait 15.
double SRFileHandle::FrameClock::nextWait() const
{
    if (!begun_)
        return waits_.begin;
    if (waits_.whole <= 0)
        return waits_.eachRead;
    double left = std::chrono::duration<double>(deadline_ - Clock::now()).count();
    // Zero must not be returned here: it would mean a wait without limit.
    if (left <= 0)
        throw SRFileHandleTimeoutException(expiry());
    return waits_.eachRead > 0 ? std::min(waits_.eachRead, left) : left;
}

bool SRFileHandle::FrameClock::hasExpired(Clock::time_point now) const
{
    auto due = deadline();
    return due && now > *due;
}

std::optional<SRFileHandle::FrameClock::Clock::time_point> SRFileHandle::FrameClock::deadline() const
{
    if (begun_)
        return waits_.whole > 0 ? std::optional(deadline_) : std::nullopt;
    if (waits_.begin <= 0)
        return std::nullopt;
    return started_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(waits_.begin));
}

Ref<String> SRFileHandle::FrameClock::expiry() const
{
    if (!begun_)
        return String::format("No message began within %g seconds", waits_.begin);
    return String::format("A frame was not complete within %g seconds", waits_.whole);
}

void SRFileHandle::FrameClock::noteFirstByte()
{
    // Only the first piece sets the deadline. Later ones do not move it, so a frame that trickles
    // in cannot extend its own time.
    if (begun_)
        return;
    begun_ = true;
    deadline_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(waits_.whole));
}

SRFileHandle::FrameReader::FrameReader(SRFileHandle& handle, const FrameWaits& waits)
    : handle_(handle), clock_(waits), ticket_(handle.ticketLength()), collected_(MutableData::data())
{
}

// Four header bytes of which one has come leave 3; a body of 1000 with 400 collected leaves 600.
// The subtraction cannot wrap as long as take() gets no more than this.
size_t SRFileHandle::FrameReader::wanted() const
{
    if (ticket_ == -1)
        return AvailableLength;
    if (ticket_ > 0)
        return static_cast<size_t>(ticket_) - collected_->length();
    return (headerRead_ ? frameLength_ : 4) - collected_->length();
}

void SRFileHandle::FrameReader::take(const Data& piece)
{
    clock_.noteFirstByte();
    collected_->appendData(piece);
    if (ticket_ != 0) {
        complete_ = ticket_ == -1 || collected_->length() == static_cast<size_t>(ticket_);
        return;
    }
    // The header may come in several pieces. wanted() ends at its fourth byte, so no body byte is
    // mixed into it.
    if (!headerRead_ && collected_->length() == 4) {
        // The rest of the stream cannot be trusted after a frame that may not be read, and reading
        // on would mean taking that many bytes: the connection ends here.
        frameLength_ = messageLengthFromData(*collected_);
        if (size_t maximum = SRSocketSettings::maximumMessageLength(); frameLength_ > maximum)
            handle_.refuseInput(String::format("A frame of %u bytes was announced, more than the maximum message length of %lu bytes; the connection is closed", frameLength_, maximum));
        if (size_t inFlight = SRSocketSettings::bytesInFlightLimit(); frameLength_ > inFlight)
            handle_.refuseInput(String::format("A frame of %u bytes was announced, more than the limit of bytes in flight of %lu bytes; the connection is closed", frameLength_, inFlight));
        headerRead_ = true;
        // From here on only body bytes are counted against the frame's length. A length of 0 is
        // therefore complete at once, without a reservation.
        collected_ = MutableData::data();
    }
    complete_ = headerRead_ && collected_->length() == frameLength_;
}

Ref<Data> SRFileHandle::FrameReader::message()
{
    if (ticket_ != 0 || !handle_.useCompression())
        return collected_;
    auto message = unzippedData(*collected_);
    if (!message)
        SRLog("A message of %u bytes could not be decompressed", frameLength_);
    return message;
}

// Never returns normally: the exception keeps take() from going on with the refused length.
void SRFileHandle::refuseInput(const Ref<String>& reason)
{
    SRLog("%@", reason);
    closeFile();
    throw SRFileHandleReadException(reason);
}

// The read lock is held for the whole message, so that no other reader holding it takes bytes from
// the middle. Null means that the wait was abandoned on closing, that no more data came, or that
// the message did not decompress; peerClosed lets the caller report the peer's closing after the
// lock is released.
Ref<Data> SRFileHandle::receiveFrame(const FrameWaits& waits, bool& peerClosed)
{
    std::lock_guard guard(readLock_);
    FrameReader reader(*this, waits);
    while (!reader.isComplete()) {
        if (reader.awaitsReservation()) {
            // Waiting for room counts against the frame's time as a read does, and closing the
            // handle ends it.
            auto reserved = SRBytesInFlight::reserve(reader.frameLength(), reader.clock().nextWait(), [this] { return closing_.load(); }, reader.reservation());
            if (reserved == SRBytesInFlight::Outcome::TimedOut)
                throw SRFileHandleTimeoutException(String::format("The %u bytes of a frame did not fit within the limit of bytes in flight in time", reader.frameLength()));
            if (reserved == SRBytesInFlight::Outcome::Abandoned)
                return nullptr;
            reader.noteReserved();
            continue;
        }
        auto piece = readChunk(reader.wanted(), reader.clock().nextWait(), peerClosed, reader.operation(), reader.mayReadAhead());
        if (!piece)
            return nullptr;
        reader.take(*piece);
    }
    return reader.message();
}

Ref<Data> SRFileHandle::receiveData()
{
    bool peerClosed = false;
    auto message = receiveFrame(FrameWaits {}, peerClosed);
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
        // The timeout bounds the wait for the first byte and each later read, not the whole
        // response: with 10 seconds, pieces 9 seconds apart still pass.
        response = receiveFrame(FrameWaits {timeout(), timeout(), 0}, peerClosed);
    } catch (const SRFileHandleTimeoutException&) {
        // A response arriving late would otherwise be read as the answer to the next request.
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
    // Without a payload the second length is left out too; an empty payload still sends a length
    // of 0. A message of 5 bytes with a payload of 3 makes 4 + 5 + 4 + 3 = 16 bytes.
    if (payload) {
        SRLog("response data lengh vorher %d", static_cast<int>(frame->length()));
        appendBigEndianLength(*frame, payload->length());
        frame->appendData(*payload);
        SRLog("response data lengh nachher %d", static_cast<int>(frame->length()));
    }
    writeData(*frame);
}

// On false neither output is touched. On true the payload is set only if its length field came as
// well, so the caller's earlier value remains otherwise.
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
    // For 16 bytes with a message of 5, the payload's length stands at offset 9 and its bytes
    // begin at 13.
    if (received->length() >= payloadOffset + 4) {
        size_t payloadLength = messageLengthFromData(*clippedSubdata(*received, payloadOffset, 4));
        payload = clippedSubdata(*received, payloadOffset + 4, payloadLength);
    }
    return true;
}

Ref<Data> SRFileHandle::waitForUDPResponse()
{
    auto datagram = readDataOfLength(UDPResponseLength);
    // A missing datagram is logged as 0 bytes but returned as null, which keeps it distinct from
    // an empty one.
    SRLog("received count %ld UDP bytes", datagram ? static_cast<long>(datagram->length()) : 0L);
    return datagram;
}
