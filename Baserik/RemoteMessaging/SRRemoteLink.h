#pragma once

#include "Baserik/Sockets/SRFileHandle.h"

#include <memory>
#include <mutex>

// Remote messaging writes each message as one frame and then waits for its answer, so frames are
// sent at once instead of being held back to be joined with later ones (TCP_NODELAY).
void sendFramesWithoutDelay(const SRFileHandle& handle);

// The client end of a connection as the connection and all proxies made over it share it: the
// handle, and the lock that keeps one exchange (a request and its answer) at a time on it. The
// wire carries no call numbers and a port answers in order of arrival, so holding the lock from
// sending until the answer is read is what keeps a call from reading the answer of another.
class SRRemoteLink {
public:
    explicit SRRemoteLink(Ref<SRFileHandle> handle)
        : handle_(std::move(handle)), exchangeLock_(std::make_shared<std::mutex>())
    {
        sendFramesWithoutDelay(*handle_);
    }

    SRFileHandle& handle() const noexcept { return *handle_; }
    bool isSameConnection(const SRRemoteLink& other) const noexcept { return handle_ == other.handle_; }

    // Sends the request and answers the next message; nil without reading for a one-way request.
    // A wait beyond the handle's time-out closes the connection and raises
    // SRFileHandleTimeoutException; socket failures raise the handle's exceptions.
    Ref<Data> exchange(const Data& request, bool oneway) const
    {
        std::lock_guard guard(*exchangeLock_);
        return handle_->responseForRequest(request, oneway);
    }

    // Runs the step (sending, switching compression) while no exchange is under way.
    template <class Step>
    auto withExchangeLock(Step&& step) const
    {
        std::lock_guard guard(*exchangeLock_);
        return step(*handle_);
    }

private:
    Ref<SRFileHandle> handle_;
    std::shared_ptr<std::mutex> exchangeLock_;
};
