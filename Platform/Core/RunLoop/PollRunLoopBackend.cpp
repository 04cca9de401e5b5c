/*
 * Waits in poll() on an eventfd together with the descriptors the caller passes. wake() makes the
 * eventfd readable from any thread, which ends the wait under way or the next one, and wait()
 * drains it and sorts the other descriptors into readable and closed.
 */
#include "Platform/Core/RunLoop/PollRunLoopBackend.h"

#include "Platform/Core/Runtime/Exception.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

int pollTimeout(RunLoopBackend::Clock::time_point deadline)
{
    auto remaining = deadline - RunLoopBackend::Clock::now();
    if (remaining <= RunLoopBackend::Clock::duration::zero())
        return 0;
    // Rounded up, so that what is due at the deadline is due when poll returns.
    auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(remaining).count();
    // poll() takes an int of milliseconds: 1.2 ms left becomes 2, and a far deadline is cut to
    // INT_MAX, about 24 days, after which the wait ends early with an empty result.
    return static_cast<int>(std::min<long long>(milliseconds, INT_MAX));
}

} // namespace

PollRunLoopBackend::PollRunLoopBackend() : wakeDescriptor_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (wakeDescriptor_ < 0)
        throw InternalInconsistencyException(std::string("run loop cannot create its wake-up descriptor: ") + strerror(errno));
}

PollRunLoopBackend::~PollRunLoopBackend()
{
    close(wakeDescriptor_);
}

void PollRunLoopBackend::wake()
{
    uint64_t one = 1;
    // A full counter already means a pending wake-up, so a failed write loses nothing.
    [[maybe_unused]] auto written = write(wakeDescriptor_, &one, sizeof one);
}

void PollRunLoopBackend::wait(const std::vector<int>& descriptors, Clock::time_point deadline, WaitResult& result)
{
    std::vector<pollfd> watched {{wakeDescriptor_, POLLIN, 0}};
    for (int fd : descriptors)
        watched.push_back({fd, POLLIN, 0});

    // A timeout and a failure such as an interrupting signal both leave the result empty.
    if (poll(watched.data(), watched.size(), pollTimeout(deadline)) <= 0)
        return;
    if (watched[0].revents & POLLIN) {
        // One read resets the counter, so several wakes end a single wait. Left unread, it would
        // make every later poll return at once.
        uint64_t count;
        [[maybe_unused]] auto drained = read(wakeDescriptor_, &count, sizeof count);
    }
    // Slot 0 is the wake-up descriptor and is not reported. A hang-up or error counts as readable,
    // so that the handler gets to see it.
    for (size_t index = 1; index < watched.size(); ++index) {
        if (watched[index].revents & POLLNVAL)
            result.closed.push_back(watched[index].fd);
        else if (watched[index].revents & (POLLIN | POLLHUP | POLLERR))
            result.readable.push_back(watched[index].fd);
    }
}
