#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Threads/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Runs passes of the main run loop until the condition holds or a generous limit passes.
template <class Condition>
bool runLoopUntil(Condition condition)
{
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        RunLoop::main().runOnce(0.05);
    }
    return true;
}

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
    RunLoop::main().runOnce(0.03);
    EXPECT_EQ(fired, 1);
}

TEST(RunLoop, RepeatingTimerFiresUntilInvalidatedAndTheLoopLetsGoOfIt)
{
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

TEST(RunLoop, FireCallsTheBlockAtOnce)
{
    struct Case {
        bool repeats;
        bool validAfterFire;
    };
    for (auto testCase : {Case {false, false}, Case {true, true}}) {
        int fired = 0;
        auto timer = Timer::scheduledTimer(3600, testCase.repeats, [&](Timer&) { ++fired; });
        timer->fire();
        EXPECT_EQ(fired, 1);
        EXPECT_EQ(timer->isValid(), testCase.validAfterFire) << "repeats " << testCase.repeats;
        timer->invalidate();
        timer->fire();
        EXPECT_EQ(fired, 1) << "an invalid timer does not fire";
    }
}

TEST(RunLoop, RunOnceWithoutWorkWaitsAndAnswersFalse)
{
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
            RunLoop::performOnMainThread([&, index] {
                allOnMainThread = allOnMainThread && Thread::isMainThread();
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
    int seenByWorker = -1;
    std::thread worker([&] {
        RunLoop::performOnMainThread([&] { value = Thread::isMainThread() ? 42 : -42; }, true);
        seenByWorker = value;
        workerDone = true;
    });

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
            RunLoop::performOnMainThread([] { throw InvalidArgumentException("no such customer"); }, true);
        } catch (const InvalidArgumentException& exception) {
            caught = exception.reason();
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
    RunLoop::performOnMainThread([&] { ran = true; }, true);
    EXPECT_TRUE(ran);

    bool queued = false;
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
        ssize_t count = read(ends[0], buffer, sizeof buffer);
        if (count > 0)
            received.append(buffer, static_cast<size_t>(count));
    });

    std::thread writer([&] { ASSERT_EQ(write(ends[1], "ping", 4), 4); });
    writer.join();
    ASSERT_TRUE(runLoopUntil([&] { return received == "ping"; }));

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
            refused = true;
        }
    });
    worker.join();
    EXPECT_TRUE(refused);
    EXPECT_TRUE(Thread::isMainThread());
}
