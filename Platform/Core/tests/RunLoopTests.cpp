/*
 * Drives the process's main run loop through timers, file descriptors, queued functions, pass
 * observers and an exchangeable waiting backend. Most tests add work whose block records what
 * happened, run one or more passes on the main thread, and compare the record. The loop is shared
 * by all tests, so each has to take back what it added: blocks refer to locals of the test and
 * must not be called after it ends. Tests with worker threads depend on whether the worker waits
 * for the main thread, which decides if it can be joined before the loop runs.
 */
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/PollRunLoopBackend.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Threads/Thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Runs passes of the main run loop until the condition holds or a generous limit passes.
template <class Condition>
bool runLoopUntil(Condition condition)
{
    // The limit turns a missing event into a failed test instead of a hang. The condition is
    // checked before the first pass, so one that already holds costs no pass; otherwise it is
    // checked again after each pass of about 50 ms at most. It has to be called on the main
    // thread, as the loop refuses others.
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        RunLoop::main().runOnce(0.05);
    }
    return true;
}

// A pipe whose ends close with it.
struct Pipe {
    Pipe()
    {
        // If this throws, the destructor does not run, so the unset descriptors are not closed.
        // The non-blocking flag makes a read from an empty pipe return at once instead of stopping
        // the main thread.
        if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
            throw std::runtime_error("no pipe");
    }
    ~Pipe()
    {
        close(ends[0]);
        close(ends[1]);
    }
    int readEnd() const { return ends[0]; }
    void writeByte() const { EXPECT_EQ(write(ends[1], "x", 1), 1); }

    int ends[2];
};

} // namespace

TEST(RunLoop, TimerThatDoesNotRepeatFiresOnceAndIsInvalidated)
{
    int fired = 0;
    auto before = std::chrono::steady_clock::now();
    auto timer = Timer::scheduledTimer(0.01, false, [&](Timer&) { ++fired; });
    EXPECT_TRUE(timer->isValid());
    EXPECT_GE(timer->fireDate(), before + std::chrono::milliseconds(10));

    ASSERT_TRUE(runLoopUntil([&] { return fired > 0; }));
    EXPECT_FALSE(timer->isValid());
    // Three more intervals of 10 ms: a timer that wrongly repeated would have time to fire again
    // and raise the count above one.
    RunLoop::main().runOnce(0.03);
    EXPECT_EQ(fired, 1);
}

TEST(RunLoop, RepeatingTimerFiresUntilInvalidatedAndTheLoopLetsGoOfIt)
{
    // The weak pointer shows when the timer's block is destroyed. The block keeps its own copy of
    // the shared pointer, the timer handle ends with the inner scope, and `captured` is reset
    // below. After that just the loop keeps the timer, so expiry means that the loop has let go of
    // it.
    auto captured = std::make_shared<int>(0);
    std::weak_ptr<int> watch = captured;
    {
        auto timer = Timer::scheduledTimer(0.001, true, [captured](Timer& timer) {
            if (++*captured == 3)
                timer.invalidate();
        });
    }
    captured.reset();

    ASSERT_TRUE(runLoopUntil([&] { return watch.expired(); })) << "the invalidated timer was not released";
}

// A finished timer's block may hold the last reference to an object whose teardown runs the loop
// (a controller closing its database waits for its change thread so): the loop lets go of the
// timer outside its lock, so the teardown's pass neither deadlocks nor is refused.
TEST(RunLoop, ATimersBlockMayHoldTheLastReferenceToWhatRunsTheLoopWhenItGoes)
{
    struct RunsTheLoopWhenItGoes {
        explicit RunsTheLoopWhenItGoes(bool& passed) : passed(passed) {}
        ~RunsTheLoopWhenItGoes()
        {
            // Runs a nested pass from inside a destructor. If the loop held its lock while
            // destroying the timer's block, this call would wait for that lock forever.
            RunLoop::main().runOnce(0.001);
            passed = true;
        }
        bool& passed;
    };
    bool passed = false;
    bool fired = false;
    {
        auto holder = std::make_shared<RunsTheLoopWhenItGoes>(passed);
        // The returned reference is dropped at once, so the loop is the timer's owner. When the
        // scope ends, the block's copy of `holder` is the last one, and the destructor runs as the
        // finished timer is released.
        Timer::scheduledTimer(0, false, [holder, &fired](Timer&) { fired = true; });
    }
    ASSERT_TRUE(runLoopUntil([&] { return passed; })) << "fired " << fired;
}

TEST(RunLoop, FireCallsTheBlockAtOnce)
{
    struct Case {
        bool repeats;
        bool validAfterFire;
    };
    for (auto testCase : {Case {false, false}, Case {true, true}}) {
        int fired = 0;
        // An hour is far beyond the length of the test, so every count comes from the direct calls
        // to fire().
        auto timer = Timer::scheduledTimer(3600, testCase.repeats, [&](Timer&) { ++fired; });
        timer->fire();
        EXPECT_EQ(fired, 1);
        EXPECT_EQ(timer->isValid(), testCase.validAfterFire) << "repeats " << testCase.repeats;
        // The one-shot timer is already invalid here, so this also checks that invalidating twice
        // does no harm. For the repeating timer it is the step that makes the second fire() do
        // nothing.
        timer->invalidate();
        timer->fire();
        EXPECT_EQ(fired, 1) << "an invalid timer does not fire";
    }
}

TEST(RunLoop, RunOnceWithoutWorkWaitsAndAnswersFalse)
{
    // Takes up whatever is already due, so that the timed pass below finds no work and has to wait
    // its full 20 ms.
    RunLoop::main().runOnce(0);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(RunLoop::main().runOnce(0.02));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

TEST(RunLoop, PerformsQueuedFromAWorkerRunOnTheMainThreadInOrder)
{
    std::vector<int> order;
    std::atomic<bool> allOnMainThread {true};
    std::thread worker([&] {
        for (int index = 0; index < 3; ++index) {
            // Passing false queues the function without waiting for it. That is why the worker can
            // be joined before the loop runs; with true, the worker would wait for the main thread
            // while the main thread waited in join().
            RunLoop::performOnMainThread([&, index] {
                allOnMainThread = allOnMainThread && Thread::isMainThread();
                // The functions run on the main thread one after another, so the vector needs no
                // lock.
                order.push_back(index);
            }, false);
        }
    });
    worker.join();

    ASSERT_TRUE(runLoopUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int> {0, 1, 2}));
    EXPECT_TRUE(allOnMainThread);
}

TEST(RunLoop, WaitingPerformBlocksTheWorkerUntilTheMainThreadRanIt)
{
    int value = 0;
    std::atomic<bool> workerDone {false};
    // The values tell the failures apart: -1 means the worker never got past its call, 0 that the
    // call returned before the function ran, and -42 that it ran on the wrong thread.
    int seenByWorker = -1;
    std::thread worker([&] {
        RunLoop::performOnMainThread([&] { value = Thread::isMainThread() ? 42 : -42; }, true);
        seenByWorker = value;
        workerDone = true;
    });

    // The loop has to run before the join, since the worker stays blocked until the main thread
    // has performed its function.
    ASSERT_TRUE(runLoopUntil([&] { return workerDone.load(); }));
    worker.join();
    EXPECT_EQ(seenByWorker, 42);
}

TEST(RunLoop, ExceptionOfAWaitedPerformReachesTheWaitingWorker)
{
    std::atomic<bool> workerDone {false};
    std::string caught;
    std::thread worker([&] {
        try {
            // The function throws on the main thread, but the exception has to surface from this
            // call on the worker, with its type kept so that the catch below matches. The main
            // loop's pass must not throw it as well, or the test would end there.
            RunLoop::performOnMainThread([] { throw InvalidArgumentException("no such customer"); }, true);
        } catch (const InvalidArgumentException& exception) {
            caught = exception.reason().utf8();
        }
        workerDone = true;
    });

    ASSERT_TRUE(runLoopUntil([&] { return workerDone.load(); }));
    worker.join();
    EXPECT_EQ(caught, "no such customer");
}

TEST(RunLoop, WaitingPerformOnTheMainThreadRunsAtOnce)
{
    bool ran = false;
    // The main thread cannot wait for itself to reach the queue, so the function runs inside the
    // call.
    RunLoop::performOnMainThread([&] { ran = true; }, true);
    EXPECT_TRUE(ran);

    bool queued = false;
    // Without waiting, the function is queued even when the caller is the main thread, and runs in
    // the next pass.
    RunLoop::performOnMainThread([&] { queued = true; }, false);
    EXPECT_FALSE(queued);
    EXPECT_TRUE(RunLoop::main().runOnce(0.5));
    EXPECT_TRUE(queued);
}

TEST(RunLoop, FileDescriptorHandlerRunsWhenReadableUntilRemoved)
{
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    std::string received;
    RunLoop::main().addFileDescriptor(ends[0], [&] {
        char buffer[64];
        // Reading empties the pipe. Bytes left in it would keep the descriptor readable and bring
        // further calls.
        ssize_t count = read(ends[0], buffer, sizeof buffer);
        if (count > 0)
            received.append(buffer, static_cast<size_t>(count));
    });

    std::thread writer([&] { ASSERT_EQ(write(ends[1], "ping", 4), 4); });
    writer.join();
    ASSERT_TRUE(runLoopUntil([&] { return received == "ping"; }));

    // Removed while still open, so the loop does not watch a closed number that the system may
    // hand out again. The bytes written next stay unread, and the pass must neither call the
    // handler nor count them as work.
    RunLoop::main().removeFileDescriptor(ends[0]);
    ASSERT_EQ(write(ends[1], "more", 4), 4);
    EXPECT_FALSE(RunLoop::main().runOnce(0.02));
    EXPECT_EQ(received, "ping");
    close(ends[0]);
    close(ends[1]);
}

TEST(RunLoop, RunEndsWhenStopped)
{
    int fired = 0;
    auto timer = Timer::scheduledTimer(0.001, true, [&](Timer& timer) {
        if (++fired == 3) {
            timer.invalidate();
            // run() has no time limit of its own, so this stop is what lets the test go on. The
            // timer is invalidated first, so it cannot fire into later tests.
            RunLoop::main().stop();
        }
    });
    RunLoop::main().run();
    EXPECT_EQ(fired, 3);
}

TEST(RunLoop, RunUntilDateEndsAtTheDateOrWhenStoppedFromAnotherThread)
{
    auto start = std::chrono::steady_clock::now();
    RunLoop::main().runUntilDate(0.02);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));

    start = std::chrono::steady_clock::now();
    // The stop may arrive before or during the run below. Both end it, because a stop given early
    // is kept for the next run. The limit of 30 seconds, against a run of 60, leaves ample room
    // for a slow machine.
    std::thread stopper([] { RunLoop::main().stop(); });
    RunLoop::main().runUntilDate(60);
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST(RunLoop, OnlyTheMainThreadRunsTheLoop)
{
    bool refused = false;
    std::thread worker([&] {
        try {
            RunLoop::main().runOnce(0);
        } catch (const InternalInconsistencyException&) {
            // Caught on the worker itself, as an exception that leaves a thread's function ends
            // the process.
            refused = true;
        }
    });
    worker.join();
    EXPECT_TRUE(refused);
    EXPECT_TRUE(Thread::isMainThread());
}

TEST(RunLoop, ZeroDelayTimerIsDueInTheNextPass)
{
    int fired = 0;
    auto timer = Timer::scheduledTimer(0, false, [&](Timer&) { ++fired; });
    EXPECT_LE(timer->fireDate(), std::chrono::steady_clock::now());
    // A waiting time of zero is enough, because the timer is already due when the pass begins.
    EXPECT_TRUE(RunLoop::main().runOnce(0));
    EXPECT_EQ(fired, 1);
}

TEST(RunLoop, ARunFiresOnlyWhatBelongsToItsMode)
{
    enum class Work { Timer, Descriptor, QueuedFunction };
    struct Case {
        Work work;
        // A pointer, so that null can say that queued functions are added without a mode.
        const Key* addedIn;
        const Key& runIn;
        bool runs;
    };
    // Work added in one mode runs in that mode alone. Work added in the common modes runs in the
    // default, modal and tracking modes, but not in a private one such as the test's own key.
    // Queued functions run in whichever mode the pass has.
    const Case cases[] = {
        {Work::Timer, &DefaultRunLoopMode, DefaultRunLoopMode, true},
        {Work::Timer, &DefaultRunLoopMode, ModalPanelRunLoopMode, false},
        {Work::Timer, &DefaultRunLoopMode, EventTrackingRunLoopMode, false},
        {Work::Timer, &ModalPanelRunLoopMode, ModalPanelRunLoopMode, true},
        {Work::Timer, &ModalPanelRunLoopMode, DefaultRunLoopMode, false},
        {Work::Timer, &RunLoopCommonModes, DefaultRunLoopMode, true},
        {Work::Timer, &RunLoopCommonModes, ModalPanelRunLoopMode, true},
        {Work::Timer, &RunLoopCommonModes, EventTrackingRunLoopMode, true},
        {Work::Timer, &RunLoopCommonModes, Key::named("TestPrivateRunLoopMode"), false},
        {Work::Descriptor, &DefaultRunLoopMode, DefaultRunLoopMode, true},
        {Work::Descriptor, &DefaultRunLoopMode, ModalPanelRunLoopMode, false},
        {Work::Descriptor, &EventTrackingRunLoopMode, EventTrackingRunLoopMode, true},
        {Work::Descriptor, &RunLoopCommonModes, EventTrackingRunLoopMode, true},
        {Work::QueuedFunction, nullptr, ModalPanelRunLoopMode, true},
        {Work::QueuedFunction, nullptr, EventTrackingRunLoopMode, true},
        {Work::QueuedFunction, nullptr, Key::named("TestPrivateRunLoopMode"), true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.addedIn ? testCase.addedIn->utf8() : "queued") + " run in " + testCase.runIn.utf8());
        bool ran = false;
        Pipe pipe;
        Ref<Timer> timer;
        switch (testCase.work) {
        case Work::Timer:
            // Built without scheduling, because scheduledTimer() would put it in the default mode;
            // addTimer() then gives it the mode of the case.
            timer = make<Timer>(0, false, [&](Timer&) { ran = true; });
            RunLoop::main().addTimer(*timer, *testCase.addedIn);
            break;
        case Work::Descriptor:
            // The byte is there before the pass, so a pass with no waiting time finds the
            // descriptor readable if it looks at it.
            pipe.writeByte();
            RunLoop::main().addFileDescriptor(pipe.readEnd(), [&] { ran = true; }, *testCase.addedIn);
            break;
        case Work::QueuedFunction:
            RunLoop::performOnMainThread([&] { ran = true; }, false);
            break;
        }
        RunLoop::main().runOnce(0, testCase.runIn);
        EXPECT_EQ(ran, testCase.runs);

        ran = false;
        if (testCase.work == Work::Descriptor)
            RunLoop::main().removeFileDescriptor(pipe.readEnd());
        // A timer that was held back is still valid. A default timer that sat out a modal pass
        // fires in this default pass, while a modal timer that sat out a default pass is held back
        // again.
        if (timer && timer->isValid()) {
            RunLoop::main().runOnce(0);
            EXPECT_EQ(ran, testCase.addedIn == &DefaultRunLoopMode || testCase.addedIn == &RunLoopCommonModes)
                << "a timer held back by another mode fires in its own";
            // A modal timer can still be pending here. Its block refers to `ran` of this round, so
            // it must not live on into the next one.
            timer->invalidate();
        }
    }
}

TEST(RunLoop, CommonModesAreNoModeToRunIn)
{
    // The common modes name a set of modes to add work to. The loop has to refuse them as the mode
    // of a run before it starts to wait.
    EXPECT_THROW(RunLoop::main().runOnce(0, RunLoopCommonModes), InvalidArgumentException);
    EXPECT_THROW(RunLoop::main().run(RunLoopCommonModes), InvalidArgumentException);
}

TEST(RunLoop, NestedModalRunHoldsDefaultModeTimersUntilItReturns)
{
    std::vector<std::string> events;
    // Makes a timer block that records one name. The name is copied into the block, since the
    // parameter is gone by the time the timer fires; the list is shared by reference.
    auto note = [&](std::string event) { return [&events, event](Timer&) { events.push_back(event); }; };
    auto& loop = RunLoop::main();
    Ref<Timer> modal, common, waiting, afterwards;
    auto opener = Timer::scheduledTimer(0, false, [&](Timer&) {
        // Due at once, but in the default mode, so it must wait for the whole modal run although
        // the loop keeps turning.
        waiting = Timer::scheduledTimer(0, false, note("default timer"));
        common = make<Timer>(0, false, note("common timer"));
        loop.addTimer(*common, RunLoopCommonModes);
        // The delay of 20 ms gives the default timer ample time to fire too early if modes were
        // not respected. Its stop ends the modal run, not the run around it.
        modal = make<Timer>(0.02, false, [&](Timer&) {
            events.push_back("modal timer");
            loop.stop();
        });
        loop.addTimer(*modal, ModalPanelRunLoopMode);
        loop.run(ModalPanelRunLoopMode);
        events.push_back("modal run returned");
        // Scheduled after the waiting default timer and so due later, which lets that timer record
        // its name before the outer run is stopped.
        afterwards = Timer::scheduledTimer(0, false, [&](Timer&) { loop.stop(); });
    });
    loop.run();
    EXPECT_EQ(events, (std::vector<std::string> {"common timer", "modal timer", "modal run returned", "default timer"}));
}

TEST(RunLoop, StopEndsOnlyTheInnermostRun)
{
    struct Case {
        const char* stoppedBy;
        bool fromAnotherThread;
    };
    for (auto testCase : {Case {"a timer of the inner run", false}, Case {"another thread", true}}) {
        SCOPED_TRACE(testCase.stoppedBy);
        auto& loop = RunLoop::main();
        std::vector<std::string> events;
        std::thread stopper;
        Ref<Timer> inner, outer;
        auto opener = Timer::scheduledTimer(0, false, [&](Timer&) {
            // This timer belongs to the tracking mode, so it fires inside the inner run. The other
            // thread is started from here too, so its stop arrives while the inner run is the
            // innermost one.
            inner = make<Timer>(0, false, [&](Timer&) {
                if (testCase.fromAnotherThread)
                    stopper = std::thread([&] { loop.stop(); });
                else
                    loop.stop();
            });
            loop.addTimer(*inner, EventTrackingRunLoopMode);
            loop.run(EventTrackingRunLoopMode);
            events.push_back("inner run returned");
            // Fires only if the outer run survived the stop. Had both runs ended, its line would
            // be missing from the list.
            outer = Timer::scheduledTimer(0, false, [&](Timer&) {
                events.push_back("outer run goes on");
                loop.stop();
            });
        });
        loop.run();
        events.push_back("outer run returned");
        // A thread was started in the second case only, and destroying one that is still joinable
        // would end the process.
        if (stopper.joinable())
            stopper.join();
        EXPECT_EQ(events, (std::vector<std::string> {"inner run returned", "outer run goes on", "outer run returned"}));
    }
}

TEST(RunLoop, StopBeforeARunEndsThatRunAtOnceAndOnlyThatOne)
{
    auto& loop = RunLoop::main();
    int fired = 0;
    // Due in every default pass, so a count of zero shows that not even one pass took place.
    auto timer = Timer::scheduledTimer(0, true, [&](Timer&) { ++fired; });
    // The block refers to `fired`, so the repeating timer has to go before that variable does,
    // whichever way the test ends.
    ScopeGuard invalidated([&] { timer->invalidate(); });

    loop.stop();
    loop.run();
    EXPECT_EQ(fired, 0) << "the run ended before its first pass";

    // Were the stop still pending, this run would also end before its first pass and the count
    // would stay at zero.
    loop.runUntilDate(0.01);
    EXPECT_GT(fired, 0) << "the stop was used up by the run it ended";
}

TEST(RunLoop, PassObserversRunOnceAtTheEndOfEveryPass)
{
    auto& loop = RunLoop::main();
    // Clears work that is already due before the observer is added, so that it does not get into
    // the record.
    loop.runOnce(0);
    std::vector<std::string> events;
    // The observer stays registered as long as the token lives; resetting the token further down
    // removes it.
    auto token = loop.addPassObserver([&] { events.push_back("end of pass"); });

    loop.runOnce(0);
    EXPECT_EQ(events, (std::vector<std::string> {"end of pass"})) << "a pass without work";

    events.clear();
    for (const char* name : {"first", "second"})
        RunLoop::performOnMainThread([&events, name] { events.push_back(name); }, false);
    auto timer = Timer::scheduledTimer(0, false, [&](Timer&) { events.push_back("timer"); });
    // Both queued functions run in this one pass, with one call of the observer after them. The
    // timer is in the default mode and stays pending until the next pass.
    loop.runOnce(0, EventTrackingRunLoopMode);
    EXPECT_EQ(events, (std::vector<std::string> {"first", "second", "end of pass"})) << "a pass in another mode";
    events.clear();
    loop.runOnce(0);
    EXPECT_EQ(events, (std::vector<std::string> {"timer", "end of pass"}));

    events.clear();
    RunLoop::performOnMainThread([&] {
        events.push_back("outer work");
        // The nested pass ends first and calls the observer while the outer function is still
        // running; the outer pass calls it a second time.
        loop.runOnce(0, ModalPanelRunLoopMode);
    }, false);
    loop.runOnce(0);
    EXPECT_EQ(events, (std::vector<std::string> {"outer work", "end of pass", "end of pass"})) << "a nested pass ends on its own";

    events.clear();
    token.reset();
    loop.runOnce(0);
    EXPECT_TRUE(events.empty());
}

TEST(RunLoop, PassObserverRemovedDuringAPassIsNotCalledAfterwards)
{
    auto& loop = RunLoop::main();
    std::vector<std::string> events;
    // Declared before the first observer so that its block can reset it. Observers are called in
    // the order they were added, so the second is removed just before its turn. The second pass
    // checks that it stays away.
    PassObserverToken second;
    auto first = loop.addPassObserver([&] {
        events.push_back("first");
        second.reset();
    });
    second = loop.addPassObserver([&] { events.push_back("second"); });
    loop.runOnce(0);
    loop.runOnce(0);
    EXPECT_EQ(events, (std::vector<std::string> {"first", "first"}));
}

namespace {

// A backend with events of its own, the way a toolkit's dispatcher has them: other threads post
// them, and they are served on the main thread while the loop waits. The waiting itself is poll's.
class PostingRunLoopBackend final : public RunLoopBackend {
public:
    void post(std::function<void()> event)
    {
        {
            std::lock_guard guard(mutex_);
            posted_.push_back(std::move(event));
        }
        // Wakes the waiter directly and not through wake(), so `wakes` counts the loop's own
        // requests and not the backend's events.
        waiter_.wake();
    }

    void wait(const std::vector<int>& descriptors, Clock::time_point deadline, WaitResult& result) override
    {
        lastDescriptors = descriptors;
        waiter_.wait(descriptors, deadline, result);
        // Serves events until the queue is empty, including those posted by an event being served.
        // Each is taken out under the lock but called outside it, so that an event may itself call
        // post() without blocking on the mutex.
        for (;;) {
            std::function<void()> event;
            {
                std::lock_guard guard(mutex_);
                if (posted_.empty())
                    break;
                event = std::move(posted_.front());
                posted_.pop_front();
            }
            event();
            // Tells the loop that work was done here, which makes runOnce() answer true even if no
            // timer, descriptor or queued function ran.
            result.servedOwnEvents = true;
        }
    }

    void wake() override
    {
        ++wakes;
        waiter_.wake();
    }

    std::vector<int> lastDescriptors;
    // Atomic because the loop calls wake() from the thread that queues work, while the test reads
    // the count on the main thread.
    std::atomic<int> wakes {0};

private:
    PollRunLoopBackend waiter_;
    std::mutex mutex_;
    std::deque<std::function<void()>> posted_;
};

} // namespace

TEST(RunLoop, APluggedInBackendWaitsForTheLoopAndServesItsOwnEvents)
{
    auto& loop = RunLoop::main();
    auto owned = std::make_unique<PostingRunLoopBackend>();
    // Taken before the pointer is moved into the loop. It stays valid until the guard below
    // installs another backend.
    auto& backend = *owned;
    loop.setBackend(std::move(owned));
    // Declared before the guard that removes the descriptor, so it runs after it: first the
    // descriptor goes, then the backend.
    ScopeGuard restored([&] { loop.setBackend(std::make_unique<PollRunLoopBackend>()); });

    bool served = false;
    std::thread poster([&] { backend.post([&] { served = Thread::isMainThread(); }); });
    // The event is posted before the loop waits. The wake has to be remembered until then, or the
    // pass would sit out its ten seconds.
    poster.join();
    EXPECT_TRUE(loop.runOnce(10)) << "an event of the backend's own counts as work";
    EXPECT_TRUE(served);

    Pipe pipe;
    bool readable = false;
    loop.addFileDescriptor(pipe.readEnd(), [&] { readable = true; });
    ScopeGuard removed([&] { loop.removeFileDescriptor(pipe.readEnd()); });
    loop.runOnce(0, ModalPanelRunLoopMode);
    EXPECT_EQ(std::count(backend.lastDescriptors.begin(), backend.lastDescriptors.end(), pipe.readEnd()), 0)
        << "a run in another mode does not wait for the descriptor";
    // The byte is not read by the handler, so the pipe stays readable and later default passes may
    // call the handler again, which merely sets the flag once more.
    pipe.writeByte();
    EXPECT_TRUE(loop.runOnce(10));
    EXPECT_EQ(std::count(backend.lastDescriptors.begin(), backend.lastDescriptors.end(), pipe.readEnd()), 1);
    EXPECT_TRUE(readable);

    bool performed = false;
    std::thread worker([&] { RunLoop::performOnMainThread([&] { performed = true; }, false); });
    worker.join();
    EXPECT_GT(backend.wakes.load(), 0) << "work queued from another thread wakes the backend";
    EXPECT_TRUE(loop.runOnce(10));
    EXPECT_TRUE(performed);

    bool refused = false;
    // Queued so that the exchange is tried from inside a pass. The exception is caught within the
    // function and does not travel through the loop.
    RunLoop::performOnMainThread([&] {
        try {
            loop.setBackend(std::make_unique<PollRunLoopBackend>());
        } catch (const InternalInconsistencyException&) {
            refused = true;
        }
    }, false);
    loop.runOnce(0);
    EXPECT_TRUE(refused) << "the backend does not change under a running loop";
}

TEST(RunLoop, ANestedRunDoesNotCallTheTimerOrHandlerItRunsIn)
{
    enum class Work { Timer, Descriptor };
    for (auto work : {Work::Timer, Work::Descriptor}) {
        SCOPED_TRACE(work == Work::Timer ? "timer" : "descriptor");
        auto& loop = RunLoop::main();
        Pipe pipe;
        int calls = 0;
        bool nestedRunEnded = false;
        auto callback = [&] {
            // Returning on a second call keeps a loop that wrongly re-enters from nesting without
            // end; the count still shows the mistake.
            if (++calls > 1)
                return;
            // Long enough to see a spinning or re-entering nested run, short enough for a test.
            loop.runUntilDate(0.02);
            nestedRunEnded = true;
        };
        Ref<Timer> timer;
        if (work == Work::Timer) {
            timer = Timer::scheduledTimer(0, false, [&](Timer&) { callback(); });
        } else {
            pipe.writeByte();
            loop.addFileDescriptor(pipe.readEnd(), [&] {
                callback();
                char byte;
                // The byte is read after the nested run, so the descriptor is readable all through
                // it. The nested run has to leave it out while its handler is active.
                EXPECT_EQ(read(pipe.readEnd(), &byte, 1), 1);
            });
        }
        // In the timer round no descriptor was added, so removing an unknown one has to be
        // harmless.
        ScopeGuard removed([&] { loop.removeFileDescriptor(pipe.readEnd()); });
        loop.runOnce(0);
        EXPECT_TRUE(nestedRunEnded);
        EXPECT_EQ(calls, 1);
    }
}
