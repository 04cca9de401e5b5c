/*
 * Checks that performSelector queues a message for a later pass of the main run loop, and that
 * cancelling, run loop modes and the target's lifetime decide whether it is delivered. Requests go
 * from the test into the loop, the loop sends them to a probe, and the probe writes to the
 * fixture's log, whose contents and order are then compared. Nothing happens until a test runs the
 * loop itself. The main loop is shared by all these tests, so requests must not be left behind in
 * it.
 */
#include "Platform/Core/RunLoop/DelayedPerforming.h"

#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

// Appends what it is sent to a shared log.
class DelayedPerformProbe : public Object {
    OBJECT_CLASS(DelayedPerformProbe)
public:
    // A probe made this way has no log, and note and tick write through the pointer unchecked;
    // tests pass a log instead.
    DelayedPerformProbe() = default;
    // The log is only borrowed and has to outlive the probe.
    explicit DelayedPerformProbe(std::vector<std::string>* log) : log_(log) {}

    void note(String* text) { log_->push_back(text ? text->utf8() : "nil"); }
    void tick() { log_->push_back("tick"); }
    // Gives the class a selector with two arguments, which scheduling has to refuse; its body
    // never matters.
    void noteTwice(String*, String*) {}

private:
    std::vector<std::string>* log_ = nullptr;
};

class DelayedPerformingTest : public ::testing::Test {
protected:
    // Withdraws what a failed or unfinished test left in the main loop, so that it cannot fire
    // during the next one.
    void TearDown() override { cancelPreviousPerformRequestsWithTarget(*probe); }

    // Must stay declared before the probe, which takes its address on construction and is
    // destroyed first.
    std::vector<std::string> log;
    Ref<DelayedPerformProbe> probe = make<DelayedPerformProbe>(&log);
    const Selector note {"note:"};
    const Selector tick {"tick"};
};

} // namespace

DEFINE_CLASS(DelayedPerformProbe, Object,
    c.method("note:", &DelayedPerformProbe::note);
    c.method("tick", &DelayedPerformProbe::tick);
    c.method("note:twice:", &DelayedPerformProbe::noteTwice););

TEST_F(DelayedPerformingTest, RequestsRunInTheNextPassInTheOrderTheyFallDue)
{
    // Delays far above the time the first pass takes, even in a sanitizer build on a busy machine.
    performSelector(*probe, note, "later"_s.get(), 0.4);
    // Scheduled after "later" but due before it, so the final order shows that due time decides,
    // not the order of the calls.
    performSelector(*probe, note, "sooner"_s.get(), 0.2);
    performSelector(*probe, tick, nullptr, 0);
    performSelector(*probe, note, nullptr, 0);
    EXPECT_TRUE(log.empty()) << "nothing runs before the loop does";

    RunLoop::main().runOnce(0);
    EXPECT_EQ(log, (std::vector<std::string> {"tick", "nil"}));

    // Taken after the scheduling, so 401 ms from here is past both delays. The thread spins
    // without running the loop, so both requests are due when one single pass picks them up.
    auto bothDue = std::chrono::steady_clock::now() + std::chrono::milliseconds(401);
    while (std::chrono::steady_clock::now() < bothDue) {
    }
    RunLoop::main().runOnce(0);
    EXPECT_EQ(log, (std::vector<std::string> {"tick", "nil", "sooner", "later"}));
}

TEST_F(DelayedPerformingTest, CancelledRequestsNeverRun)
{
    // Has no requests of its own but shares the log: cancelling for it must leave the probe's
    // requests alone.
    auto stranger = make<DelayedPerformProbe>(&log);
    struct Case {
        const char* cancelled;
        std::function<void()> cancel;
        std::vector<std::string> left;
    };
    // The argument is matched by equality, as a fresh string "a" cancels the one scheduled. A nil
    // argument matches only requests made with nil and is no wildcard, so "a" and "b" still
    // arrive.
    const Case cases[] = {
        {"all of the target", [&] { cancelPreviousPerformRequestsWithTarget(*probe); }, {}},
        {"note: with an equal argument", [&] { cancelPreviousPerformRequestsWithTarget(*probe, note, String::withUTF8("a").get()); }, {"b", "nil", "tick"}},
        {"note: with nil", [&] { cancelPreviousPerformRequestsWithTarget(*probe, note, nullptr); }, {"a", "b", "tick"}},
        {"tick", [&] { cancelPreviousPerformRequestsWithTarget(*probe, tick, nullptr); }, {"a", "b", "nil"}},
        {"all of another target", [&] { cancelPreviousPerformRequestsWithTarget(*stranger); }, {"a", "b", "nil", "tick"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.cancelled);
        log.clear();
        performSelector(*probe, note, "a"_s.get(), 0.01);
        performSelector(*probe, note, "b"_s.get(), 0.01);
        performSelector(*probe, note, nullptr, 0.01);
        performSelector(*probe, tick, nullptr, 0.01);
        testCase.cancel();
        // Past the requests' dates.
        RunLoop::main().runUntilDate(0.05);
        EXPECT_EQ(log, testCase.left);
    }
}

TEST_F(DelayedPerformingTest, ARequestDoesNotKeepItsTargetAndSkipsADeadOne)
{
    auto doomed = make<DelayedPerformProbe>(&log);
    WeakRef<DelayedPerformProbe> watch(doomed);
    performSelector(*doomed, tick, nullptr, 0);
    // Drops the only strong reference while the request is still queued; the pass below must then
    // skip it instead of sending to a dead object.
    doomed = nullptr;
    EXPECT_FALSE(watch) << "the request does not own its target";
    RunLoop::main().runOnce(0);
    EXPECT_TRUE(log.empty());
}

TEST_F(DelayedPerformingTest, ARunInAnotherModeHoldsRequestsBack)
{
    performSelector(*probe, tick, nullptr, 0);
    // Passes in these modes neither run the request nor discard it; it waits for a pass in the
    // default mode.
    RunLoop::main().runOnce(0, ModalPanelRunLoopMode);
    RunLoop::main().runOnce(0, EventTrackingRunLoopMode);
    EXPECT_TRUE(log.empty());
    RunLoop::main().runOnce(0);
    EXPECT_EQ(log, (std::vector<std::string> {"tick"}));
}

TEST_F(DelayedPerformingTest, SelectorsTheTargetCannotTakeAreRefusedWhenScheduled)
{
    EXPECT_THROW(performSelector(*probe, Selector("noSuchOperation"), nullptr, 0), UnrecognizedSelectorException);
    // The method exists but takes two arguments, and a request can carry only one, hence a
    // different exception from that for an unknown selector.
    EXPECT_THROW(performSelector(*probe, Selector("note:twice:"), nullptr, 0), InvalidArgumentException);
    // Running the loop shows that the refused calls left nothing queued.
    RunLoop::main().runOnce(0);
    EXPECT_TRUE(log.empty());
}
