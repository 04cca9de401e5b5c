// Background work that accepts or reads once per start and reports by notification on the main
// thread (background receives of framed messages run on the main run loop itself). Each kind runs
// on one thread of the handle, made on its first start. None restarts itself: the owner starts the
// next operation when it has handled the report. A read waits for the delivery of its report
// holding no lock. An accept only queues its report: closing the handle waits until the accept has
// reported (so that a closed server leaves no accept thread behind that could still be at work
// while the process exits), and the main thread may be the one closing.

#include "Baserik/Sockets/SRFileHandle.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <sys/socket.h>
#include <thread>

namespace {

enum class AcceptFailure { Report, RetryFromMainThread, RetryAtOnce, RetryAfterPause };

struct AcceptError {
    int error;
    const char* line;
    AcceptFailure then;
};

// What is logged for an accept error, and what follows. Errors not listed log "Undefined error %d"
// and are reported. An interruption and a client that gave up pass at once; a process out of
// descriptors waits until others are closed.
constexpr AcceptError acceptErrors[] = {
    {EINTR, "A signal interrupted the call", AcceptFailure::RetryAtOnce},
    {EBADF, nullptr, AcceptFailure::Report},
    {EFAULT, "addr or addrlen is an invalid pointer, or addrlen is too small", AcceptFailure::Report},
    {EINVAL, "listen() was not invoked prior to accept()", AcceptFailure::Report},
    {EMFILE, "Cannot open a file: OPEN_MAX file descriptors are currently open in the calling process", AcceptFailure::RetryAfterPause},
    {ENFILE, "Cannot open a file: the system's limit of open files is reached", AcceptFailure::RetryAfterPause},
    {EAGAIN, "The socket is marked as non-blocking and no connections are present to be accepted", AcceptFailure::RetryFromMainThread},
    {ENOTSOCK, "The descriptor is not a socket", AcceptFailure::Report},
    {ENOPROTOOPT, "A bad option or level was specified when getting or setting options for a protocol", AcceptFailure::Report},
    {ENETDOWN, "The network subsystem has failed", AcceptFailure::Report},
    {ECONNABORTED, nullptr, AcceptFailure::RetryAtOnce},
    {ENOBUFS, "No buffer space is available", AcceptFailure::Report},
    {EOPNOTSUPP, "The referenced socket is not a type that supports connection-oriented service", AcceptFailure::Report},
};

constexpr std::chrono::milliseconds FirstAcceptPause {10};
constexpr std::chrono::milliseconds LongestAcceptPause {1000};

const AcceptError* acceptErrorFor(int error)
{
    for (const auto& entry : acceptErrors) {
        if (entry.error == error)
            return &entry;
    }
    return nullptr;
}

AcceptFailure acceptFailureFor(int error)
{
    const AcceptError* known = acceptErrorFor(error);
    return known ? known->then : AcceptFailure::Report;
}

} // namespace

bool SRFileHandle::startBackground(BackgroundFlag& flag)
{
    std::lock_guard guard(flag.lock);
    if (flag.running)
        return false;
    flag.running = true;
    ++flag.unreported;
    return true;
}

void SRFileHandle::finishBackground(BackgroundFlag& flag)
{
    std::lock_guard guard(flag.lock);
    flag.running = false;
}

void SRFileHandle::endBackground(BackgroundFlag& flag)
{
    {
        std::lock_guard guard(flag.lock);
        --flag.unreported;
    }
    flag.reported.notify_all();
}

void SRFileHandle::waitUntilReported(BackgroundFlag& flag)
{
    std::unique_lock guard(flag.lock);
    flag.reported.wait(guard, [&] { return flag.unreported == 0; });
}

void SRFileHandle::acceptConnectionInBackgroundAndNotify()
{
    if (!startBackground(accepting_))
        return;
    Ref<SRFileHandle> self(this);
    acceptThread_.run([self] { self->acceptOnce(); });
}

void SRFileHandle::readInBackgroundAndNotify()
{
    if (!startBackground(reading_))
        return;
    Ref<SRFileHandle> self(this);
    readThread_.run([self] { self->readOnce(); });
}

bool SRFileHandle::readInBackgroundAndNotifyThreadIsRunning()
{
    std::lock_guard guard(reading_.lock);
    return reading_.running;
}

void SRFileHandle::acceptOnce()
{
    int accepted = -1;
    int error = 0;
    int failures = 0;
    auto pause = FirstAcceptPause;
    while (true) {
        {
            // Held so that closeFile does not close the descriptor under the waiting accept.
            std::lock_guard guard(readLock_);
            int socket = sock_.load();
            accepted = socket < 0 ? -1 : ::accept4(socket, nullptr, nullptr, SOCK_CLOEXEC);
            error = socket < 0 ? EBADF : errno;
        }
        AcceptFailure then = acceptFailureFor(error);
        bool passes = then == AcceptFailure::RetryAtOnce || then == AcceptFailure::RetryAfterPause;
        if (accepted >= 0 || closing_ || !passes)
            break;
        // Logged at the first failure only: a run of them lasts as long as descriptors are short.
        if (failures++ == 0) {
            if (const char* line = acceptErrorFor(error)->line)
                SRLog("%s", line);
        }
        if (then == AcceptFailure::RetryAfterPause) {
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, LongestAcceptPause);
        }
    }
    if (accepted >= 0 && failures > 0)
        SRLog("Accepting again after %d failed attempts", failures);
    finishBackground(accepting_);
    try {
        if (accepted >= 0)
            post(SRFileHandleConnectionAcceptedNotification, Dictionary::withEntries({{SRFileHandleNotificationSocketItem, Number::numberWithInt(accepted)}}), false);
        else
            reportAcceptError(error);
    } catch (const std::exception& exception) {
        SRLog("localException %s", exception.what());
    }
    endBackground(accepting_);
}

void SRFileHandle::reportAcceptError(int error)
{
    // Closing the handle ends the waiting accept: observers hear of it, the log does not.
    if (closing_) {
        post(SRFileHandleErrorNotification, Dictionary::withEntries({{"errno"_s, Number::numberWithInt(error)}}), false);
        return;
    }
    const AcceptError* known = acceptErrorFor(error);
    if (!known)
        SRLog("Undefined error %d", error);
    else if (error == EBADF)
        SRLog("%d is not a valid descript", sock_.load());
    else if (known->line)
        SRLog("%s", known->line);

    if (acceptFailureFor(error) == AcceptFailure::RetryFromMainThread) {
        Ref<SRFileHandle> self(this);
        RunLoop::performOnMainThread([self] { self->acceptConnectionInBackgroundAndNotify(); }, false);
        return;
    }
    SRLog("SOCKET ERROR in [%s %s] errno: %d", className(), "acceptConnectionInBackgroundAndNotify", error);
    post(SRFileHandleErrorNotification, Dictionary::withEntries({{"errno"_s, Number::numberWithInt(error)}}), false);
}

void SRFileHandle::readOnce()
{
    const Key* outcome = nullptr;
    Ref<Dictionary> userInfo;
    bool peerClosed = false;
    try {
        Ref<String> sender;
        auto data = datagramReceiver_ ? receiveDatagram(sender) : readChunk(16384, 0, peerClosed, "availableData");
        if (data && sender)
            userInfo = Dictionary::withEntries({{SRFileHandleNotificationDataItem, data}, {SRFileHandleNotificationSenderItem, sender}});
        else if (data)
            userInfo = Dictionary::withEntries({{SRFileHandleNotificationDataItem, data}});
        outcome = &SRFileHandleReadCompletionNotification;
    } catch (const SRFileHandleTimeoutException& exception) {
        SRLog("localException %s", exception.what());
        outcome = &SRFileHandleTimeoutNotification;
    } catch (const std::exception& exception) {
        SRLog("localException %s", exception.what());
        outcome = &SRFileHandleDisconnectNotification;
    }
    finishBackground(reading_);
    try {
        if (peerClosed)
            post(SRFileHandleDisconnectNotification, nullptr, true);
        post(*outcome, userInfo, true);
    } catch (const std::exception& exception) {
        SRLog("localException %s", exception.what());
    }
    endBackground(reading_);
}
