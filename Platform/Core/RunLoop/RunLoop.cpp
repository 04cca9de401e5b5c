#include "Platform/Core/RunLoop/RunLoop.h"

#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

DEFINE_CLASS(RunLoop, Object);

namespace {

// Set while the platform library loads, which for programs linked against it is on the first thread.
std::atomic<std::thread::id> mainThreadId {std::this_thread::get_id()};

int pollTimeout(RunLoop::Clock::time_point wakeUp)
{
    auto remaining = wakeUp - RunLoop::Clock::now();
    if (remaining <= RunLoop::Clock::duration::zero())
        return 0;
    // Rounded up, so that a timer is due when poll returns.
    auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(remaining).count();
    return static_cast<int>(std::min<long long>(milliseconds, INT_MAX));
}

} // namespace

RunLoop::RunLoop() : wakeDescriptor_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (wakeDescriptor_ < 0)
        throw InternalInconsistencyException(std::string("run loop cannot create its wake-up descriptor: ") + strerror(errno));
}

RunLoop::~RunLoop()
{
    close(wakeDescriptor_);
}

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
    auto completion = std::make_shared<Completion>();
    main().enqueue([function = std::move(function), completion] {
        std::exception_ptr failure;
        try {
            function();
        } catch (...) {
            failure = std::current_exception();
        }
        {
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
        std::lock_guard guard(mutex_);
        queued_.push_back(std::move(function));
    }
    wake();
}

void RunLoop::wake()
{
    // The main thread is not waiting in poll() while it runs this, and its next pass sees what
    // changed: a write would only cost a pass.
    if (isMainThread())
        return;
    uint64_t one = 1;
    // A full counter already means a pending wake-up, so a failed write loses nothing.
    [[maybe_unused]] auto written = write(wakeDescriptor_, &one, sizeof one);
}

bool RunLoop::runOnce(double timeoutSeconds)
{
    auto timeout = std::chrono::duration<double>(std::max(0.0, timeoutSeconds));
    return runPass(Clock::now() + std::chrono::duration_cast<Clock::duration>(timeout), false);
}

void RunLoop::runUntilDate(double seconds)
{
    auto limit = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (Clock::now() < limit) {
        if (consumeStopRequest())
            return;
        runPass(limit, true);
    }
}

void RunLoop::run()
{
    while (!consumeStopRequest())
        runPass(Clock::time_point::max(), true);
}

void RunLoop::stop()
{
    {
        std::lock_guard guard(mutex_);
        stopRequested_ = true;
    }
    wake();
}

bool RunLoop::consumeStopRequest()
{
    std::lock_guard guard(mutex_);
    return std::exchange(stopRequested_, false);
}

void RunLoop::addFileDescriptor(int fd, std::function<void()> onReadable)
{
    {
        std::lock_guard guard(mutex_);
        sources_[fd] = std::make_shared<std::function<void()>>(std::move(onReadable));
    }
    wake();
}

void RunLoop::removeFileDescriptor(int fd)
{
    {
        std::lock_guard guard(mutex_);
        sources_.erase(fd);
    }
    wake();
}

void RunLoop::addTimer(Timer& timer)
{
    {
        std::lock_guard guard(mutex_);
        timers_.emplace_back(&timer);
    }
    wake();
}

bool RunLoop::runPass(Clock::time_point limit, bool endOnStop)
{
    if (!isMainThread())
        throw InternalInconsistencyException("the main run loop runs only on the main thread");
    for (;;) {
        std::vector<int> readable = waitForWork(limit);
        bool ran = runQueuedFunctions();
        ran = runDueTimers() || ran;
        ran = runReadableSources(readable) || ran;
        if (ran || Clock::now() >= limit)
            return ran;
        if (endOnStop) {
            std::lock_guard guard(mutex_);
            if (stopRequested_)
                return false;
        }
    }
}

std::vector<int> RunLoop::waitForWork(Clock::time_point limit)
{
    std::vector<pollfd> descriptors {{wakeDescriptor_, POLLIN, 0}};
    Clock::time_point wakeUp = limit;
    {
        std::lock_guard guard(mutex_);
        for (const auto& [fd, handler] : sources_)
            descriptors.push_back({fd, POLLIN, 0});
        if (!queued_.empty() || stopRequested_)
            wakeUp = Clock::now();
        for (const auto& timer : timers_) {
            if (timer->isValid())
                wakeUp = std::min(wakeUp, timer->fireDate());
        }
    }

    std::vector<int> readable;
    if (poll(descriptors.data(), descriptors.size(), pollTimeout(wakeUp)) <= 0)
        return readable;
    if (descriptors[0].revents & POLLIN) {
        uint64_t count;
        [[maybe_unused]] auto drained = read(wakeDescriptor_, &count, sizeof count);
    }
    std::vector<int> closed;
    for (size_t index = 1; index < descriptors.size(); ++index) {
        if (descriptors[index].revents & POLLNVAL)
            closed.push_back(descriptors[index].fd);
        else if (descriptors[index].revents & (POLLIN | POLLHUP | POLLERR))
            readable.push_back(descriptors[index].fd);
    }
    // A descriptor closed without being removed can never become readable again.
    if (!closed.empty()) {
        std::lock_guard guard(mutex_);
        for (int fd : closed)
            sources_.erase(fd);
    }
    return readable;
}

bool RunLoop::runQueuedFunctions()
{
    size_t count;
    {
        std::lock_guard guard(mutex_);
        count = queued_.size();
    }
    // Functions queued while these run wait for the next pass, so a function that queues itself
    // again cannot hold the loop.
    for (size_t index = 0; index < count; ++index) {
        std::function<void()> function;
        {
            std::lock_guard guard(mutex_);
            function = std::move(queued_.front());
            queued_.pop_front();
        }
        function();
    }
    return count > 0;
}

bool RunLoop::runDueTimers()
{
    auto now = Clock::now();
    std::vector<Ref<Timer>> due;
    {
        std::lock_guard guard(mutex_);
        std::erase_if(timers_, [](const Ref<Timer>& timer) { return !timer->isValid(); });
        for (const auto& timer : timers_) {
            if (timer->fireDate() <= now)
                due.push_back(timer);
        }
    }
    for (const auto& timer : due)
        timer->fireIfDue(now);
    return !due.empty();
}

bool RunLoop::runReadableSources(const std::vector<int>& readable)
{
    bool ran = false;
    for (int fd : readable) {
        Handler handler;
        {
            std::lock_guard guard(mutex_);
            auto found = sources_.find(fd);
            if (found == sources_.end())
                continue;
            handler = found->second;
        }
        (*handler)();
        ran = true;
    }
    return ran;
}
