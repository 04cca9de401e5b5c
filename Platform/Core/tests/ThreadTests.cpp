#include "Platform/Core/Threads/Condition.h"
#include "Platform/Core/Threads/ConditionLock.h"
#include "Platform/Core/Threads/Lock.h"
#include "Platform/Core/Threads/RecursiveLock.h"
#include "Platform/Core/Threads/Thread.h"
#include "Platform/Core/Threads/WorkerThread.h"

#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

auto soon()
{
    return std::chrono::steady_clock::now() + std::chrono::seconds(10);
}

// A body blocked reading a pipe until the test writes to it.
class PipeBlockedBody {
public:
    PipeBlockedBody() { EXPECT_EQ(::pipe(ends_), 0); }
    ~PipeBlockedBody()
    {
        ::close(ends_[0]);
        ::close(ends_[1]);
    }
    std::function<void()> body() const
    {
        return [readEnd = ends_[0], finished = finished_] {
            char byte;
            (void)::read(readEnd, &byte, 1);
            *finished = true;
        };
    }
    bool finished() const { return *finished_; }
    // Lets the body end and waits until it has.
    bool release()
    {
        if (::write(ends_[1], "x", 1) != 1)
            return false;
        auto deadline = soon();
        while (!*finished_ && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return *finished_;
    }

private:
    int ends_[2] = {-1, -1};
    std::shared_ptr<std::atomic<bool>> finished_ = std::make_shared<std::atomic<bool>>(false);
};

} // namespace

TEST(Thread, DetachedThreadIsNotTheMainThreadAndHasItsOwnName)
{
    Thread::setCurrentThreadName(*"tests-main"_s);
    auto seen = std::make_shared<std::promise<std::pair<bool, std::string>>>();
    auto result = seen->get_future();
    Thread::detachNewThread([seen] {
        std::string before = Thread::currentThreadName()->utf8();
        Thread::setCurrentThreadName(*"worker"_s);
        seen->set_value({Thread::isMainThread(), before + "/" + Thread::currentThreadName()->utf8()});
    });
    ASSERT_EQ(result.wait_until(soon()), std::future_status::ready);
    auto [workerIsMain, names] = result.get();
    EXPECT_FALSE(workerIsMain);
    EXPECT_EQ(names, "/worker");
    EXPECT_TRUE(Thread::isMainThread());
    EXPECT_EQ(Thread::currentThreadName()->utf8(), "tests-main");
}

TEST(Thread, LocksExcludeOtherThreadsAndWorkWithStandardGuards)
{
    auto lock = make<Lock>();
    auto recursive = make<RecursiveLock>();
    std::lock_guard guard(*lock);
    std::lock_guard outer(*recursive);
    EXPECT_TRUE(recursive->tryLock()) << "the holding thread may take a recursive lock again";
    recursive->unlock();

    bool lockTaken = true;
    bool recursiveTaken = true;
    std::thread other([&] {
        lockTaken = lock->tryLock();
        recursiveTaken = recursive->tryLock();
    });
    other.join();
    EXPECT_FALSE(lockTaken);
    EXPECT_FALSE(recursiveTaken);
}

TEST(Thread, ConditionHandsAValueToAWaitingThread)
{
    auto condition = make<Condition>();
    int value = 0;
    bool ready = false;
    std::thread producer([&] {
        std::lock_guard guard(*condition);
        value = 7;
        ready = true;
        condition->signal();
    });

    condition->lock();
    bool signalled = true;
    auto limit = soon();
    while (!ready && signalled)
        signalled = condition->waitUntil(limit);
    int received = value;
    condition->unlock();
    producer.join();

    EXPECT_TRUE(ready);
    EXPECT_EQ(received, 7);
}

TEST(Thread, ConditionWaitUntilAnswersFalseAtTheLimit)
{
    auto condition = make<Condition>();
    condition->lock();
    EXPECT_FALSE(condition->waitUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(10)));
    EXPECT_FALSE(condition->tryLock()) << "the lock is held again after the wait";
    condition->unlock();
}

TEST(Thread, ConditionLockAlternatesProducerAndConsumer)
{
    enum { Empty = 0, Full = 1 };
    auto slot = make<ConditionLock>(Empty);
    int item = 0;
    std::vector<int> consumed;
    std::thread producer([&] {
        for (int next = 1; next <= 20; ++next) {
            if (!slot->lockWhenConditionBeforeDate(Empty, soon()))
                return;
            item = next;
            slot->unlockWithCondition(Full);
        }
    });
    for (int count = 0; count < 20; ++count) {
        ASSERT_TRUE(slot->lockWhenConditionBeforeDate(Full, soon()));
        consumed.push_back(item);
        slot->unlockWithCondition(Empty);
    }
    producer.join();

    std::vector<int> expected;
    for (int next = 1; next <= 20; ++next)
        expected.push_back(next);
    EXPECT_EQ(consumed, expected);
    EXPECT_EQ(slot->condition(), Empty);
}

TEST(Thread, ConditionLockMayBeUnlockedByAnotherThread)
{
    auto handOff = make<ConditionLock>(0);
    handOff->lock();
    EXPECT_FALSE(handOff->tryLock());
    EXPECT_FALSE(handOff->lockWhenConditionBeforeDate(0, std::chrono::steady_clock::now() + std::chrono::milliseconds(10)));

    std::thread other([&] { handOff->unlockWithCondition(5); });
    other.join();
    EXPECT_TRUE(handOff->lockWhenConditionBeforeDate(5, soon()));
    handOff->unlock();
}

TEST(Thread, RunWithinTimeLimitWaitsForTheBodyOrGivesUp)
{
    EXPECT_TRUE(Thread::runWithinTimeLimit([] {}, 10));
    EXPECT_TRUE(Thread::runWithinTimeLimit([] { throw std::runtime_error("dropped"); }, 10));

    // A body blocked on a pipe outlasts the limit and ends once the pipe delivers.
    PipeBlockedBody blocked;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Thread::runWithinTimeLimit(blocked.body(), 0.2));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_FALSE(blocked.finished());
    EXPECT_TRUE(blocked.release());
}

TEST(Thread, AWorkerThreadServesBodiesInTurnUntilOneIsLate)
{
    WorkerThread worker;
    auto ran = std::make_shared<std::vector<std::thread::id>>();
    auto record = [ran] { ran->push_back(std::this_thread::get_id()); };
    EXPECT_TRUE(worker.runWithinTimeLimit(record, 10));
    EXPECT_TRUE(worker.runWithinTimeLimit([] { throw std::runtime_error("dropped"); }, 10));
    EXPECT_TRUE(worker.runWithinTimeLimit(record, 10));
    ASSERT_EQ(ran->size(), 2u);
    EXPECT_EQ((*ran)[0], (*ran)[1]) << "the same thread serves the next body";
    EXPECT_NE((*ran)[0], std::this_thread::get_id());

    // A late body keeps its thread; the next one runs on another at once.
    PipeBlockedBody blocked;
    EXPECT_FALSE(worker.runWithinTimeLimit(blocked.body(), 0.2));
    EXPECT_TRUE(worker.runWithinTimeLimit(record, 10));
    ASSERT_EQ(ran->size(), 3u);
    EXPECT_NE((*ran)[2], (*ran)[0]);
    EXPECT_FALSE(blocked.finished());
    EXPECT_TRUE(blocked.release());
}
