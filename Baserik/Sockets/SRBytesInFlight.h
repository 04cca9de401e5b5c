#pragma once

#include <cstddef>
#include <functional>

// The bytes of the framed messages being received, over all handles of the process, kept within
// SRSocketSettings::bytesInFlightLimit(): a receive reserves a frame's announced length before it
// reads the body and gives it back once the frame has been read, so that peers announcing large
// frames at once cannot make the process hold more than the limit.
class SRBytesInFlight {
public:
    // Holds a reservation while it lives.
    class Reservation {
    public:
        Reservation() = default;
        ~Reservation() { release(); }
        Reservation(Reservation&& other) noexcept : bytes_(other.bytes_) { other.bytes_ = 0; }
        Reservation& operator=(Reservation&&) = delete;
        Reservation(const Reservation&) = delete;
        Reservation& operator=(const Reservation&) = delete;

    private:
        friend class SRBytesInFlight;
        void release();
        size_t bytes_ = 0;
    };

    enum class Outcome { Reserved, TimedOut, Abandoned };

    // Reserves the bytes if they fit beside those reserved now. The reservation, which must hold
    // none yet, takes them.
    static bool tryReserve(size_t bytes, Reservation& reservation);
    // Waits until the bytes fit beside those reserved, at most the seconds (0: without limit) and
    // only while abandon() answers NO; abandon is asked again whenever wakeWaiters() is called.
    static Outcome reserve(size_t bytes, double seconds, const std::function<bool()>& abandon, Reservation& reservation);
    // Makes the waiting receives ask their abandon() again (a handle is closing).
    static void wakeWaiters();
};
