#pragma once

// The reading of one framed message, shared by the receives that wait on the caller's thread and
// the background receive on the main run loop. Only for the socket handle's own files.

#include "Baserik/Sockets/SRBytesInFlight.h"
#include "Baserik/Sockets/SRFileHandle.h"

#include <chrono>
#include <optional>

// The waits of one framed receive: until its first byte the wait for the frame to begin, then the
// waits of the reads inside it, cut short by the end of the frame's time.
class SRFileHandle::FrameClock {
public:
    using Clock = std::chrono::steady_clock;

    explicit FrameClock(const FrameWaits& waits);

    // Seconds the next wait may last, 0 without limit; raises SRFileHandleTimeoutException once
    // the frame's time is up.
    double nextWait() const;
    // The time the frame may take has passed (for the first byte: counted from the start).
    bool hasExpired(Clock::time_point now) const;
    // When that time is up; nothing without a limit.
    std::optional<Clock::time_point> deadline() const;
    // What ran out, for the log and the time-out exception.
    Ref<String> expiry() const;
    void noteFirstByte();

private:
    FrameWaits waits_;
    Clock::time_point started_;
    bool begun_ = false;
    Clock::time_point deadline_;
};

// Takes the bytes of one message by the handle's ticket length as they come: a length and that
// many bytes, exactly the ticket length of bytes, or (ticket length -1) what one read gives. The
// body of a frame is read only after its length has been reserved within the bytes in flight.
class SRFileHandle::FrameReader {
public:
    FrameReader(SRFileHandle& handle, const FrameWaits& waits);

    bool isComplete() const noexcept { return complete_; }
    // The frame's length is known and must be reserved before its body is read.
    bool awaitsReservation() const noexcept { return headerRead_ && !reserved_ && !complete_; }
    uint32_t frameLength() const noexcept { return frameLength_; }
    SRBytesInFlight::Reservation& reservation() noexcept { return reservation_; }
    void noteReserved() noexcept { reserved_ = true; }
    // At most this many bytes belong to the message.
    size_t wanted() const;
    // Reads may take bytes beyond the message, for the next read.
    bool mayReadAhead() const noexcept { return ticket_ >= 0; }
    const char* operation() const noexcept { return ticket_ == -1 ? "receiveData" : "readDataOfLength:timeout:"; }
    FrameClock& clock() noexcept { return clock_; }

    // Takes bytes that came, at most wanted(). A length beyond the maximum message length or the
    // limit of bytes in flight closes the handle and raises SRFileHandleReadException.
    void take(const Data& piece);
    // The complete message; nil when a compressed one cannot be decompressed.
    Ref<Data> message();

private:
    SRFileHandle& handle_;
    FrameClock clock_;
    int ticket_;
    Ref<MutableData> collected_;
    bool headerRead_ = false;
    bool reserved_ = false;
    bool complete_ = false;
    uint32_t frameLength_ = 0;
    SRBytesInFlight::Reservation reservation_;
};
