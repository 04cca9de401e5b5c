// The background receive of framed messages on the main run loop. The main thread reads what has
// come whenever the socket is readable, without waiting, and posts the message when it is
// complete; a connection thus costs no thread, and its message reaches the main thread without
// passing another. One sweep over all receives of the process checks their time limits and retries
// those waiting for their bytes in flight. It is due at the nearest time limit or retry, so a
// process whose connections wait for messages sleeps until one comes or a limit is up.

#include "Baserik/Sockets/SRFileHandle.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Sockets/SRFileHandleFrameReader.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Threads/MainThread.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

namespace {

// How often a receive waiting for its frame's bytes in flight tries again.
constexpr std::chrono::milliseconds ReservationRetryInterval {100};

// The handles with a background receive under way, and the timer of their sweep: due at the
// nearest check of a receive, none while no receive has a time limit or a retry. Main thread only;
// never destroyed, so that no handle outlives the run loop at exit.
struct MainLoopReceives {
    std::vector<Ref<SRFileHandle>> handles;
    Ref<Timer> sweep;
};

MainLoopReceives& mainLoopReceives()
{
    static auto* receives = new MainLoopReceives();
    return *receives;
}

} // namespace

struct SRFileHandle::MainLoopReceive {
    MainLoopReceive(SRFileHandle& handle, const FrameWaits& waits) : reader(handle, waits) {}

    // When the sweep must look at the receive next: its retry of the bytes in flight or its time
    // limit, whichever comes first; nothing when it has neither.
    std::optional<Timer::Clock::time_point> nextCheck()
    {
        auto due = reader.clock().deadline();
        if (reader.awaitsReservation()) {
            auto retry = Timer::Clock::now() + ReservationRetryInterval;
            return due ? std::min(*due, retry) : retry;
        }
        return due;
    }

    FrameReader reader;
};

void SRFileHandle::receiveDataInBackgroundAndNotify()
{
    if (!startBackground(receiving_))
        return;
    receivesOnMainLoop_ = true;
    if (RunLoop::isMainThread())
        return beginMainLoopReceive();
    Ref<SRFileHandle> self(this);
    RunLoop::performOnMainThread([self] { self->beginMainLoopReceive(); }, false);
}

void SRFileHandle::beginMainLoopReceive()
{
    assertMainThread();
    mainLoopReceive_ = std::make_shared<MainLoopReceive>(*this, FrameWaits {idleTimeout_.load(), 0, frameTimeout_.load()});
    mainLoopReceives().handles.emplace_back(this);
    {
        std::lock_guard guard(readLock_);
        if (!hasReadAhead() && sock_.load() >= 0)
            return awaitMainLoopReceive(*mainLoopReceive_, true);
    }
    // The bytes read ahead may hold the whole message; a closed socket ends the receive.
    continueMainLoopReceive();
}

void SRFileHandle::continueMainLoopReceive()
{
    assertMainThread();
    auto receive = mainLoopReceive_;
    if (!receive)
        return;
    Ref<SRFileHandle> keepAlive(this);
    auto& reader = receive->reader;
    const Key* outcome = nullptr;
    Ref<Dictionary> userInfo;
    try {
        std::lock_guard guard(readLock_);
        while (!reader.isComplete()) {
            if (reader.awaitsReservation()) {
                // The sweep tries again; meanwhile the socket's readiness is of no use.
                if (!SRBytesInFlight::tryReserve(reader.frameLength(), reader.reservation()))
                    return awaitMainLoopReceive(*receive, false);
                reader.noteReserved();
                continue;
            }
            bool peerClosed = false;
            auto piece = readAvailable(reader.wanted(), peerClosed, reader.mayReadAhead());
            if (peerClosed || sock_.load() < 0)
                break;
            if (!piece)
                return awaitMainLoopReceive(*receive, true);
            reader.take(*piece);
        }
        outcome = &SRFileHandleDisconnectNotification;
        if (reader.isComplete()) {
            if (auto message = reader.message()) {
                outcome = &SRFileHandleDataReadCompletionNotification;
                userInfo = Dictionary::withEntries({{SRFileHandleNotificationDataItem, message}});
            } else {
                // A message that does not decompress leaves the stream unusable.
                closeFile();
            }
        }
    } catch (const std::exception& exception) {
        SRLog("localException %s", exception.what());
        SRLog("_receiveDataInBackgroundAndNotifyThread preparing SRFileHandleDisconnectNotification ...");
        outcome = &SRFileHandleDisconnectNotification;
    }
    finishMainLoopReceive(*outcome, userInfo);
}

void SRFileHandle::awaitMainLoopReceive(MainLoopReceive& receive, bool watchingSocket)
{
    watchSocket(watchingSocket);
    scheduleSweep(receive);
}

void SRFileHandle::scheduleSweep(MainLoopReceive& receive)
{
    auto due = receive.nextCheck();
    auto& sweep = mainLoopReceives().sweep;
    if (!due || (sweep && sweep->isValid() && sweep->fireDate() <= *due))
        return;
    if (sweep)
        sweep->invalidate();
    sweep = make<Timer>(std::chrono::duration<double>(*due - Timer::Clock::now()).count(), false, [](Timer&) { sweepMainLoopReceives(); });
    // Messages keep coming while a modal panel runs or the mouse is tracked.
    RunLoop::main().addTimer(*sweep, RunLoopCommonModes);
}

void SRFileHandle::sweepMainLoopReceives()
{
    auto& receives = mainLoopReceives();
    // The timer, due once, lets go of itself after this.
    receives.sweep = nullptr;
    // Copied: finishing a receive removes its handle.
    auto handles = receives.handles;
    for (const auto& handle : handles)
        handle->checkMainLoopReceive();
    for (const auto& handle : receives.handles)
        scheduleSweep(*handle->mainLoopReceive_);
}

void SRFileHandle::checkMainLoopReceive()
{
    auto receive = mainLoopReceive_;
    if (!receive)
        return;
    if (receive->reader.clock().hasExpired(std::chrono::steady_clock::now())) {
        SRLog("%@; the connection's receive times out", receive->reader.clock().expiry());
        return finishMainLoopReceive(SRFileHandleTimeoutNotification);
    }
    if (receive->reader.awaitsReservation())
        continueMainLoopReceive();
}

void SRFileHandle::finishMainLoopReceive(const Key& outcome, Ref<Dictionary> userInfo)
{
    if (!mainLoopReceive_)
        return;
    Ref<SRFileHandle> keepAlive(this);
    mainLoopReceive_ = nullptr;
    {
        std::lock_guard guard(readLock_);
        watchSocket(false);
    }
    auto& receives = mainLoopReceives();
    receives.handles.erase(std::find(receives.handles.begin(), receives.handles.end(), this));
    if (receives.handles.empty() && receives.sweep) {
        receives.sweep->invalidate();
        receives.sweep = nullptr;
    }
    finishBackground(receiving_);
    // An observer's exception passes on to the run loop.
    ScopeGuard reported([this] { endBackground(receiving_); });
    post(outcome, std::move(userInfo), true);
}

void SRFileHandle::watchSocket(bool watching)
{
    int socket = sock_.load();
    if (watching && watchedSocket_ < 0 && socket >= 0 && !closing_) {
        Ref<SRFileHandle> self(this);
        RunLoop::main().addFileDescriptor(socket, [self] { self->continueMainLoopReceive(); }, RunLoopCommonModes);
        watchedSocket_ = socket;
    } else if (!watching && watchedSocket_ >= 0) {
        RunLoop::main().removeFileDescriptor(watchedSocket_);
        watchedSocket_ = -1;
    }
}
