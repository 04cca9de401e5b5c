// Background threads that accept, read or receive once and report by notification on the main
// thread. None restarts itself: the owner starts the next one when it has handled the report.
// Each waits for the delivery of its report holding no lock, and nothing waits for these threads to end.

#include "Baserik/Sockets/SRFileHandle.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Threads/Thread.h"
#include "Platform/Core/Values/Number.h"

#include <cerrno>
#include <sys/socket.h>

namespace {

enum class AcceptFailure { Report, Retry, Ignore };

struct AcceptError {
    int error;
    const char* line;
    AcceptFailure then;
};

// What is logged for an accept error, and what follows. Errors not listed log "Undefined error %d"
// and are reported.
constexpr AcceptError acceptErrors[] = {
    {EINTR, "A signal interrupted the call", AcceptFailure::Report},
    {EBADF, nullptr, AcceptFailure::Report},
    {EFAULT, "addr or addrlen is an invalid pointer, or addrlen is too small", AcceptFailure::Report},
    {EINVAL, "listen() was not invoked prior to accept()", AcceptFailure::Report},
    {EMFILE, "Cannot open a file: OPEN_MAX file descriptors are currently open in the calling process", AcceptFailure::Report},
    {EAGAIN, "The socket is marked as non-blocking and no connections are present to be accepted", AcceptFailure::Retry},
    {ENOTSOCK, "The descriptor is not a socket", AcceptFailure::Report},
    {ENOPROTOOPT, "A bad option or level was specified when getting or setting options for a protocol", AcceptFailure::Report},
    {ENETDOWN, "The network subsystem has failed", AcceptFailure::Report},
    {ECONNABORTED, nullptr, AcceptFailure::Ignore},
    {ENOBUFS, "No buffer space is available", AcceptFailure::Report},
    {EOPNOTSUPP, "The referenced socket is not a type that supports connection-oriented service", AcceptFailure::Report},
};

const AcceptError* acceptErrorFor(int error)
{
    for (const auto& entry : acceptErrors) {
        if (entry.error == error)
            return &entry;
    }
    return nullptr;
}

} // namespace

bool SRFileHandle::startBackground(BackgroundFlag& flag)
{
    std::lock_guard guard(flag.lock);
    if (flag.running)
        return false;
    flag.running = true;
    return true;
}

void SRFileHandle::finishBackground(BackgroundFlag& flag)
{
    std::lock_guard guard(flag.lock);
    flag.running = false;
}

void SRFileHandle::acceptConnectionInBackgroundAndNotify()
{
    if (!startBackground(acceptThread_))
        return;
    Ref<SRFileHandle> self(this);
    Thread::detachNewThread([self] { self->acceptOnce(); });
}

void SRFileHandle::readInBackgroundAndNotify()
{
    if (!startBackground(readThread_))
        return;
    Ref<SRFileHandle> self(this);
    Thread::detachNewThread([self] { self->readOnce(); });
}

bool SRFileHandle::readInBackgroundAndNotifyThreadIsRunning()
{
    std::lock_guard guard(readThread_.lock);
    return readThread_.running;
}

void SRFileHandle::receiveDataInBackgroundAndNotify()
{
    if (!startBackground(receiveThread_))
        return;
    Ref<SRFileHandle> self(this);
    Thread::detachNewThread([self] { self->receiveOnce(); });
}

void SRFileHandle::acceptOnce()
{
    int accepted;
    int error = 0;
    {
        // Held so that closeFile does not close the descriptor under the waiting accept.
        std::lock_guard guard(readLock_);
        int socket = sock_.load();
        accepted = socket < 0 ? -1 : ::accept4(socket, nullptr, nullptr, SOCK_CLOEXEC);
        error = socket < 0 ? EBADF : errno;
    }
    finishBackground(acceptThread_);
    try {
        if (accepted >= 0)
            post(SRFileHandleConnectionAcceptedNotification, Dictionary::withEntries({{SRFileHandleNotificationSocketItem, Number::numberWithInt(accepted)}}), false);
        else
            reportAcceptError(error);
    } catch (const std::exception& exception) {
        SRLog("localException %s", exception.what());
    }
}

void SRFileHandle::reportAcceptError(int error)
{
    // Closing the handle ends the waiting accept: observers hear of it, the log does not.
    if (closing_) {
        post(SRFileHandleErrorNotification, Dictionary::withEntries({{"errno"_s, Number::numberWithInt(error)}}), true);
        return;
    }
    const AcceptError* known = acceptErrorFor(error);
    if (!known)
        SRLog("Undefined error %d", error);
    else if (error == EBADF)
        SRLog("%d is not a valid descript", sock_.load());
    else if (known->line)
        SRLog("%s", known->line);

    AcceptFailure then = known ? known->then : AcceptFailure::Report;
    if (then == AcceptFailure::Ignore)
        return;
    if (then == AcceptFailure::Retry) {
        Ref<SRFileHandle> self(this);
        RunLoop::performOnMainThread([self] { self->acceptConnectionInBackgroundAndNotify(); }, false);
        return;
    }
    SRLog("SOCKET ERROR in [%s %s] errno: %d", className(), "acceptConnectionInBackgroundAndNotify", error);
    post(SRFileHandleErrorNotification, Dictionary::withEntries({{"errno"_s, Number::numberWithInt(error)}}), true);
}

void SRFileHandle::readOnce()
{
    Ref<String> outcome;
    Ref<Dictionary> userInfo;
    bool peerClosed = false;
    try {
        auto data = readChunk(16384, 0, peerClosed, "availableData");
        if (data)
            userInfo = Dictionary::withEntries({{SRFileHandleNotificationDataItem, data}});
        outcome = SRFileHandleReadCompletionNotification;
    } catch (const SRFileHandleTimeoutException& exception) {
        SRLog("localException %s", exception.what());
        outcome = SRFileHandleTimeoutNotification;
    } catch (const std::exception& exception) {
        SRLog("localException %s", exception.what());
        outcome = SRFileHandleDisconnectNotification;
    }
    finishBackground(readThread_);
    try {
        if (peerClosed)
            post(SRFileHandleDisconnectNotification, nullptr, true);
        post(outcome, userInfo, true);
    } catch (const std::exception& exception) {
        SRLog("localException %s", exception.what());
    }
}

void SRFileHandle::receiveOnce()
{
    Ref<String> outcome;
    Ref<Dictionary> userInfo;
    try {
        bool peerClosed = false;
        auto message = receiveFrame(0, peerClosed);
        if (message) {
            userInfo = Dictionary::withEntries({{SRFileHandleNotificationDataItem, message}});
            outcome = SRFileHandleDataReadCompletionNotification;
        } else if (peerClosed) {
            outcome = SRFileHandleDisconnectNotification;
        } else {
            // A message that does not decompress leaves the stream unusable.
            closeFile();
            outcome = SRFileHandleDisconnectNotification;
        }
    } catch (const SRFileHandleTimeoutException&) {
        outcome = SRFileHandleTimeoutNotification;
    } catch (const std::exception& exception) {
        SRLog("localException %s", exception.what());
        SRLog("_receiveDataInBackgroundAndNotifyThread preparing SRFileHandleDisconnectNotification ...");
        outcome = SRFileHandleDisconnectNotification;
    }
    finishBackground(receiveThread_);
    try {
        post(outcome, userInfo, true);
    } catch (const std::exception& exception) {
        SRLog("localException %s", exception.what());
    }
}
