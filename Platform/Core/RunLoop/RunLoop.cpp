/*
 * Runs the main thread's work in passes: each waits through the backend, then runs queued
 * functions, due timers, handlers of readable descriptors and finally the pass observers. Other
 * threads change the shared state under its mutex and then wake the backend; the main thread
 * copies or moves work out under that mutex and runs it with the mutex released, so that the work
 * can use the loop again. run() and runUntilDate() register a level that stop() marks, and repeat
 * passes until that level is stopped or the time is up.
 */
#include "Platform/Core/RunLoop/RunLoop.h"

#include "Platform/Core/RunLoop/PollRunLoopBackend.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Threads/MainThread.h"

#include <algorithm>
#include <iterator>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

DEFINE_CLASS(RunLoop, Object);

const Key& DefaultRunLoopMode = Key::named("NSDefaultRunLoopMode");
const Key& ModalPanelRunLoopMode = Key::named("NSModalPanelRunLoopMode");
const Key& EventTrackingRunLoopMode = Key::named("NSEventTrackingRunLoopMode");
const Key& RunLoopCommonModes = Key::named("NSRunLoopCommonModes");

namespace {

// Set while the platform library loads, which for programs linked against it is on the first thread.
std::atomic<std::thread::id> mainThreadId {std::this_thread::get_id()};

// Whether what was added for the mode `owner` belongs to a run in the mode `running`.
bool belongsToRun(const Key& owner, const Key& running)
{
    // Modes are compared by address, not by name. A timer added for the common modes belongs to a
    // modal-panel run, but not to a run in a mode outside the three listed below.
    if (&owner == &running)
        return true;
    return &owner == &RunLoopCommonModes
        && (&running == &DefaultRunLoopMode || &running == &ModalPanelRunLoopMode || &running == &EventTrackingRunLoopMode);
}

RunLoop::Clock::time_point deadlineAfter(double seconds)
{
    auto now = RunLoop::Clock::now();
    // Negated so that NaN, like zero and negative values, gives a deadline of now.
    if (!(seconds > 0))
        return now;
    std::chrono::duration<double> ahead(seconds);
    // Compared as floating point before the cast, since converting a span too long for the clock's
    // duration would overflow. Such a span, infinity included, means no deadline.
    if (ahead >= RunLoop::Clock::time_point::max() - now)
        return RunLoop::Clock::time_point::max();
    return now + std::chrono::duration_cast<RunLoop::Clock::duration>(ahead);
}

} // namespace

// Lives on the stack of run() or runUntilDate() while the state's levels point to it. runOnce()
// has none, so a stop during a lone runOnce() is kept for the next run.
struct RunLoop::RunLevel {
    // Under the state's mutex.
    bool stopRequested = false;
};

struct RunLoop::State {
    struct ScheduledTimer {
        Ref<Timer> timer;
        const Key* mode;
    };
    struct Source {
        // Shared, so that a handler that removes its own source is not destroyed while it runs.
        // The pointer also tells a replaced source from the original.
        std::shared_ptr<std::function<void()>> handler;
        const Key* mode;
        // While its handler runs, a nested run neither waits for the descriptor nor calls it.
        bool handling = false;
    };
    struct PassObserver {
        uint64_t identifier;
        std::function<void()> block;
        // Cleared on removal, because a pass in progress walks a copy of the list that still holds
        // the observer.
        bool registered = true;
    };

    // Guards everything but the members marked main thread only.
    mutable std::mutex mutex;
    std::deque<std::function<void()>> queued;
    std::vector<ScheduledTimer> timers;
    std::map<int, Source> sources;
    // The runs under way, the innermost last.
    std::vector<RunLevel*> levels;
    // A stop asked for while no run was under way: it ends the next one.
    bool stopPending = false;
    // Other threads use it only under the mutex, to wake it. The main thread waits on it without
    // the mutex, which works because setBackend() runs on that same thread and refuses while a
    // pass is under way.
    std::unique_ptr<RunLoopBackend> backend;

    // Main thread only.
    std::vector<std::shared_ptr<PassObserver>> passObservers;
    // Incremented before use, so the first identifier is 1 and 0 can mark an empty token.
    uint64_t lastPassObserver = 0;
    // Counts nested passes, those of runOnce() included, which have no level.
    int passDepth = 0;

    // Answers NO, consuming it, when a stop was asked for before the run began.
    bool enterLevel(RunLevel& level);
    void leaveLevel(RunLevel& level);
    bool isStopped(const RunLevel& level) const;
    void waitForWork(const Key& mode, Clock::time_point limit, const RunLevel* level, RunLoopBackend::WaitResult& waited);
    bool runQueuedFunctions();
    bool runDueTimers(const Key& mode);
    bool runReadableSources(const Key& mode, const std::vector<int>& readable);
    void runPassObservers();
    void removePassObserver(uint64_t identifier);
};

RunLoop::RunLoop() : state_(std::make_unique<State>())
{
    state_->backend = std::make_unique<PollRunLoopBackend>();
}

RunLoop::~RunLoop() = default;

RunLoop& RunLoop::main()
{
    // Retained for the life of the process: work may still be queued while statics are destroyed.
    static RunLoop* loop = new RunLoop();
    return *loop;
}

void RunLoop::markMainThread()
{
    mainThreadId = std::this_thread::get_id();
}

bool RunLoop::isMainThread()
{
    return mainThreadId.load() == std::this_thread::get_id();
}

void RunLoop::performOnMainThread(std::function<void()> function, bool waitUntilDone)
{
    // Queuing here would deadlock: the main thread would block waiting for a function that only it
    // can run.
    if (waitUntilDone && isMainThread()) {
        function();
        return;
    }
    if (!waitUntilDone) {
        main().enqueue(std::move(function));
        return;
    }

    struct Completion {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::exception_ptr failure;
    };
    // Shared by the waiting thread and the queued function, as the waiter may wake and return
    // before the main thread is done with notify_one().
    auto completion = std::make_shared<Completion>();
    main().enqueue([function = std::move(function), completion] {
        std::exception_ptr failure;
        // The exception is kept for the waiting thread, so it does not leave the loop on the main
        // thread.
        try {
            function();
        } catch (...) {
            failure = std::current_exception();
        }
        {
            // Set under the mutex, so that the waiter cannot test the flag, miss the notification
            // and then sleep for good.
            std::lock_guard guard(completion->mutex);
            completion->failure = failure;
            completion->finished = true;
        }
        completion->done.notify_one();
    });

    std::unique_lock held(completion->mutex);
    completion->done.wait(held, [&] { return completion->finished; });
    if (completion->failure)
        std::rethrow_exception(completion->failure);
}

void RunLoop::enqueue(std::function<void()> function)
{
    {
        std::lock_guard guard(state_->mutex);
        state_->queued.push_back(std::move(function));
    }
    // Called after the block above has released the mutex, which is not recursive and which wake()
    // locks itself.
    wake();
}

void RunLoop::wake()
{
    // The main thread is not waiting while it runs this, and its next pass sees what changed: a
    // wake-up would only cost a pass.
    if (isMainThread())
        return;
    // Held during the call so that setBackend() cannot replace the backend, and have it destroyed,
    // in the middle of it.
    std::lock_guard guard(state_->mutex);
    state_->backend->wake();
}

void RunLoop::checkRunnable(const Key& mode) const
{
    if (!isMainThread())
        throw InternalInconsistencyException("the main run loop runs only on the main thread");
    if (&mode == &RunLoopCommonModes)
        throw InvalidArgumentException("NSRunLoopCommonModes is a set of modes; a run needs one mode");
}

bool RunLoop::runOnce(double timeoutSeconds, const Key& mode)
{
    checkRunnable(mode);
    // Without a level the pass ignores stop() and ends only when something ran or the time is up.
    return runPass(mode, deadlineAfter(timeoutSeconds), nullptr);
}

void RunLoop::runUntilDate(double seconds)
{
    checkRunnable(DefaultRunLoopMode);
    auto limit = deadlineAfter(seconds);
    RunLevel level;
    if (!state_->enterLevel(level))
        return;
    // Also runs when a pass throws; otherwise the levels would keep a pointer into a stack frame
    // that is gone.
    ScopeGuard left([&] { state_->leaveLevel(level); });
    while (Clock::now() < limit && !state_->isStopped(level))
        runPass(DefaultRunLoopMode, limit, &level);
}

void RunLoop::run(const Key& mode)
{
    checkRunnable(mode);
    RunLevel level;
    if (!state_->enterLevel(level))
        return;
    ScopeGuard left([&] { state_->leaveLevel(level); });
    // With no time limit, a pass returns only after something ran or the level was stopped.
    while (!state_->isStopped(level))
        runPass(mode, Clock::time_point::max(), &level);
}

void RunLoop::stop()
{
    {
        std::lock_guard guard(state_->mutex);
        // With an outer and an inner run under way only the inner level, the last one, is marked;
        // the outer run goes on once the inner returns.
        if (state_->levels.empty())
            state_->stopPending = true;
        else
            state_->levels.back()->stopRequested = true;
    }
    wake();
}

bool RunLoop::State::enterLevel(RunLevel& level)
{
    std::lock_guard guard(mutex);
    // Reads and clears the flag in one step, so a stop asked for beforehand ends one run and not
    // the ones after it.
    if (std::exchange(stopPending, false))
        return false;
    levels.push_back(&level);
    return true;
}

void RunLoop::State::leaveLevel(RunLevel& level)
{
    std::lock_guard guard(mutex);
    std::erase(levels, &level);
}

bool RunLoop::State::isStopped(const RunLevel& level) const
{
    std::lock_guard guard(mutex);
    return level.stopRequested;
}

void RunLoop::addFileDescriptor(int fd, std::function<void()> onReadable, const Key& mode)
{
    {
        std::lock_guard guard(state_->mutex);
        // Replaces the whole entry, so its handling mark starts out false: a new handler can be
        // called even while the old one is still running.
        state_->sources[fd] = {std::make_shared<std::function<void()>>(std::move(onReadable)), &mode};
    }
    wake();
}

void RunLoop::removeFileDescriptor(int fd)
{
    {
        std::lock_guard guard(state_->mutex);
        state_->sources.erase(fd);
    }
    wake();
}

void RunLoop::addTimer(Timer& timer, const Key& mode)
{
    {
        std::lock_guard guard(state_->mutex);
        // A timer added in two modes has two entries here; runDueTimers() makes sure it fires once
        // per pass.
        state_->timers.push_back({Ref<Timer>(&timer), &mode});
    }
    wake();
}

PassObserverToken RunLoop::addPassObserver(std::function<void()> block)
{
    assertMainThread();
    auto identifier = ++state_->lastPassObserver;
    state_->passObservers.push_back(std::make_shared<State::PassObserver>(State::PassObserver {identifier, std::move(block)}));
    return PassObserverToken(identifier);
}

void RunLoop::setBackend(std::unique_ptr<RunLoopBackend> backend)
{
    assertMainThread();
    if (!backend)
        throw InvalidArgumentException("the run loop needs a backend, got none");
    if (state_->passDepth > 0)
        throw InternalInconsistencyException("the run loop's backend cannot change while the loop runs");
    std::lock_guard guard(state_->mutex);
    // Swapped, not assigned, so that the old backend is destroyed with the parameter, after the
    // mutex is released.
    state_->backend.swap(backend);
}

bool RunLoop::runPass(const Key& mode, Clock::time_point limit, const RunLevel* level)
{
    auto& state = *state_;
    ++state.passDepth;
    ScopeGuard left([&] { --state.passDepth; });
    for (;;) {
        RunLoopBackend::WaitResult waited;
        state.waitForWork(mode, limit, level, waited);
        bool ran = waited.servedOwnEvents;
        // The call stands left of the || so that it is made even when something has already run.
        // The same holds for the two steps below.
        ran = state.runQueuedFunctions() || ran;
        ran = state.runDueTimers(mode) || ran;
        ran = state.runReadableSources(mode, waited.readable) || ran;
        state.runPassObservers();
        // A wake-up alone does not end the pass. When another thread adds a timer due in 5
        // seconds, the wait ends, nothing runs, and the next round waits with the new fire date.
        if (ran || Clock::now() >= limit)
            return ran;
        // Checked after the work, so functions queued before the stop still get their turn in this
        // round.
        if (level && state.isStopped(*level))
            return false;
    }
}

void RunLoop::State::waitForWork(const Key& mode, Clock::time_point limit, const RunLevel* level, RunLoopBackend::WaitResult& waited)
{
    std::vector<int> descriptors;
    Clock::time_point wakeUp = limit;
    {
        std::lock_guard guard(mutex);
        for (const auto& [fd, source] : sources) {
            if (!source.handling && belongsToRun(*source.mode, mode))
                descriptors.push_back(fd);
        }
        // A deadline of now makes the backend look at the descriptors without waiting, so readable
        // ones are served in the same pass as queued work.
        if (!queued.empty() || (level && level->stopRequested))
            wakeUp = Clock::now();
        for (const auto& scheduled : timers) {
            const Timer& timer = *scheduled.timer;
            // A timer whose block is running the loop again is left out, or its fire date could
            // keep cutting the nested run's wait short.
            if (timer.isValid() && !timer.isFiring() && belongsToRun(*scheduled.mode, mode))
                wakeUp = std::min(wakeUp, timer.fireDate());
        }
    }

    // Waits without the mutex, so that other threads can queue work meanwhile. A wake-up that
    // comes between the unlock and the wait is not lost, as the backend keeps it for the next
    // wait.
    backend->wait(descriptors, wakeUp, waited);
    // A descriptor closed without being removed can never become readable again.
    if (!waited.closed.empty()) {
        std::lock_guard guard(mutex);
        for (int fd : waited.closed)
            sources.erase(fd);
    }
}

bool RunLoop::State::runQueuedFunctions()
{
    size_t count;
    {
        std::lock_guard guard(mutex);
        // With three functions queued, the first of which queues a fourth, three run now and the
        // fourth in the next pass.
        count = queued.size();
    }
    // Functions queued while these run wait for the next pass, so a function that queues itself
    // again cannot hold the loop. A nested run may take some of them meanwhile.
    size_t ran = 0;
    for (; ran < count; ++ran) {
        std::function<void()> function;
        {
            std::lock_guard guard(mutex);
            if (queued.empty())
                break;
            // Removed before it is called: if it throws, it is gone and the functions behind it
            // stay queued.
            function = std::move(queued.front());
            queued.pop_front();
        }
        function();
    }
    return ran > 0;
}

bool RunLoop::State::runDueTimers(const Key& mode)
{
    // One time for the whole batch: a timer that falls due while the others fire waits for the
    // next pass.
    auto now = Clock::now();
    // Released after the lock: a timer's block may hold the last reference to an object whose
    // teardown runs the loop (a controller closing its database), which takes the lock again.
    std::vector<ScheduledTimer> finished;
    std::vector<Ref<Timer>> due;
    {
        std::lock_guard guard(mutex);
        // The stable partition keeps the remaining timers in the order they were added, which the
        // stable sort below preserves for equal fire dates.
        auto firstFinished = std::stable_partition(timers.begin(), timers.end(), [](const ScheduledTimer& scheduled) { return scheduled.timer->isValid(); });
        std::move(firstFinished, timers.end(), std::back_inserter(finished));
        timers.erase(firstFinished, timers.end());
        for (const auto& scheduled : timers) {
            // The search through the timers already collected keeps one that was added both in
            // this mode and in the common modes from firing twice.
            if (scheduled.timer->fireDate() <= now && belongsToRun(*scheduled.mode, mode)
                && std::find(due.begin(), due.end(), scheduled.timer) == due.end())
                due.push_back(scheduled.timer);
        }
    }
    std::stable_sort(due.begin(), due.end(), [](const Ref<Timer>& left, const Ref<Timer>& right) {
        return left->fireDate() < right->fireDate();
    });
    // Fired without the mutex, since a block may add timers or run the loop. The references in
    // this list keep each timer alive even if a nested run drops it from the schedule.
    for (const auto& timer : due)
        timer->fireIfDue(now);
    return !due.empty();
}

bool RunLoop::State::runReadableSources(const Key& mode, const std::vector<int>& readable)
{
    bool ran = false;
    for (int fd : readable) {
        std::shared_ptr<std::function<void()>> handler;
        {
            std::lock_guard guard(mutex);
            auto found = sources.find(fd);
            // Looked up again, because the functions and timers that ran since the wait may have
            // removed the source, moved it to another mode or be handling it further out.
            if (found == sources.end() || found->second.handling || !belongsToRun(*found->second.mode, mode))
                continue;
            found->second.handling = true;
            handler = found->second.handler;
        }
        // Clears the mark even when the handler throws; otherwise the descriptor would never be
        // watched again.
        ScopeGuard handled([&] {
            std::lock_guard guard(mutex);
            // Unless the handler removed or replaced the source meanwhile.
            auto found = sources.find(fd);
            // Comparing the handler pointers leaves alone a new source registered for the same
            // descriptor number while the handler ran.
            if (found != sources.end() && found->second.handler == handler)
                found->second.handling = false;
        });
        (*handler)();
        ran = true;
    }
    return ran;
}

void RunLoop::State::runPassObservers()
{
    if (passObservers.empty())
        return;
    // Copied: observers may add and remove observers.
    auto observers = passObservers;
    for (const auto& observer : observers) {
        // The copied list still holds observers removed earlier in this walk, and this check skips
        // them.
        if (observer->registered)
            observer->block();
    }
}

void RunLoop::State::removePassObserver(uint64_t identifier)
{
    auto found = std::find_if(passObservers.begin(), passObservers.end(), [&](const auto& observer) { return observer->identifier == identifier; });
    if (found == passObservers.end())
        return;
    (*found)->registered = false;
    passObservers.erase(found);
}

PassObserverToken& PassObserverToken::operator=(PassObserverToken&& other) noexcept
{
    // Without this check, assigning a token to itself would end its own registration.
    if (this != &other) {
        reset();
        identifier_ = std::exchange(other.identifier_, 0);
    }
    return *this;
}

void PassObserverToken::reset()
{
    // Returns before the thread check, so an empty or moved-from token may be destroyed on any
    // thread.
    if (identifier_ == 0)
        return;
    assertMainThread();
    // The identifier is zeroed before the removal, so a second reset, such as the destructor's,
    // does nothing.
    RunLoop::main().state_->removePassObserver(std::exchange(identifier_, 0));
}
