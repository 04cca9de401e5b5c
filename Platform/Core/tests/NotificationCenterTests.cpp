/*
 * Checks how a notification center matches, orders and ends registrations, made with a selector or
 * with a block. Recorders and logging blocks append to the fixture's one log, and joined turns it
 * into a single string, so one comparison shows who was called, in which order, and that nobody
 * else was. Tests that compare the log after several posts either clear it in between or expect
 * the entries of all posts together. The later tests count calls and references instead, to see
 * when a block is released and what a token's lifetime does to its registration.
 */
#include "Platform/Core/Notifications/NotificationCenter.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Appends "<label>:<notification name>" to a shared log when its selector is performed.
class NotificationTestRecorder : public Object {
    OBJECT_CLASS(NotificationTestRecorder)
public:
    // A recorder made this way has a null log, so noteChange must not be performed on it.
    NotificationTestRecorder() = default;
    NotificationTestRecorder(std::string label, std::vector<std::string>* log) : label_(std::move(label)), log_(log) {}

    void noteChange(Notification& notification)
    {
        log_->push_back(label_ + ":" + notification.name()->utf8());
        // Kept so that a test can look at the notification after the post has returned.
        lastNotification_ = &notification;
    }
    Ref<Notification> lastNotification_;

private:
    std::string label_;
    // Not owned: the fixture's log has to outlive every call of noteChange.
    std::vector<std::string>* log_ = nullptr;
};

// Puts one space between entries, so "a:X" and "b:X" give "a:X b:X"; an empty log gives an empty
// string, which is how a test sees that nobody was called.
std::string joined(const std::vector<std::string>& log)
{
    std::string text;
    for (const auto& entry : log)
        text += (text.empty() ? "" : " ") + entry;
    return text;
}

class NotificationCenterTest : public ::testing::Test {
protected:
    Ref<NotificationTestRecorder> recorder(const std::string& label)
    {
        return make<NotificationTestRecorder>(label, &log);
    }
    // A block observer that logs like a recorder.
    NotificationCenter::Block logging(const std::string& label)
    {
        // The label is copied but the log is reached through the fixture, so the block may only
        // run while the fixture exists.
        return [this, label](Notification& notification) { log.push_back(label + ":" + notification.name()->utf8()); };
    }

    Ref<NotificationCenter> center = make<NotificationCenter>();
    // Has to be spelled, colon included, like the method name given to DEFINE_CLASS below, which
    // ties it to the member function.
    Selector noteChange {"noteChange:"};
    std::vector<std::string> log;
};

} // namespace

DEFINE_CLASS(NotificationTestRecorder, Object, c.method("noteChange:", &NotificationTestRecorder::noteChange););

TEST_F(NotificationCenterTest, DeliversInRegistrationOrderToMatchingNamesAndObjects)
{
    auto first = make<Object>();
    auto second = make<Object>();
    auto nameOnly = recorder("nameOnly");
    auto objectOnly = recorder("objectOnly");
    auto both = recorder("both");
    auto anything = recorder("anything");
    // A null name or object in a registration matches any. The five registrations cover name only,
    // object only, both, a block by name, and neither; their order here is the order expected in
    // the log.
    center->addObserver(nameOnly.get(), noteChange, "Changed"_s.get(), nullptr);
    center->addObserver(objectOnly.get(), noteChange, nullptr, first.get());
    center->addObserver(both.get(), noteChange, "Changed"_s.get(), second.get());
    // The returned token is dropped and the registration still stands, unlike one made with
    // observe, which ends with its token.
    center->addObserverForName("Saved"_s.get(), nullptr, logging("block"));
    center->addObserver(anything.get(), noteChange, nullptr, nullptr);

    struct Case {
        const char* name;
        Object* object;
        const char* expected;
    };
    // A post without an object reaches only registrations that ask for none: in the third row
    // "objectOnly" and "both" stay silent, although "both" has the right name.
    const Case cases[] = {
        {"Changed", first.get(), "nameOnly:Changed objectOnly:Changed anything:Changed"},
        {"Changed", second.get(), "nameOnly:Changed both:Changed anything:Changed"},
        {"Changed", nullptr, "nameOnly:Changed anything:Changed"},
        {"Saved", first.get(), "objectOnly:Saved block:Saved anything:Saved"},
        {"Other", nullptr, "anything:Other"},
    };
    for (const auto& testCase : cases) {
        log.clear();
        center->postNotificationName(*String::withUTF8(testCase.name), testCase.object);
        EXPECT_EQ(joined(log), testCase.expected) << testCase.name;
    }
}

TEST_F(NotificationCenterTest, ObserverReceivesTheNotificationWithObjectAndUserInfo)
{
    auto observer = recorder("observer");
    auto subject = make<Object>();
    auto info = Dictionary::withEntries({{"count"_s, Number::numberWithInt(2)}});
    center->addObserver(observer.get(), noteChange, "Changed"_s.get(), nullptr);

    center->postNotificationName(*"Changed"_s, subject.get(), info.get());

    ASSERT_TRUE(observer->lastNotification_);
    EXPECT_EQ(observer->lastNotification_->object(), subject);
    EXPECT_EQ(observer->lastNotification_->userInfo(), info);
}

TEST_F(NotificationCenterTest, ObserverRemovedDuringAPostIsNotCalledAndOneAddedWaitsForTheNextPost)
{
    auto removed = recorder("removed");
    auto added = recorder("added");
    // Registered before "removed", so it runs first in the post and can take that one out before
    // its turn. It captures the locals by reference, which holds because every post happens inside
    // this test.
    center->addObserverForName(nullptr, nullptr, [&](Notification& notification) {
        log.push_back("remover:" + notification.name()->utf8());
        center->removeObserver(removed.get());
        center->addObserver(added.get(), noteChange, nullptr, nullptr);
    });
    center->addObserver(removed.get(), noteChange, nullptr, nullptr);

    center->postNotificationName(*"First"_s, nullptr);
    EXPECT_EQ(joined(log), "remover:First");

    log.clear();
    // "added" was registered during the first post and would be called in the second, giving
    // "remover:Second added:Second"; taking it out first leaves only the registration made during
    // the second post to be tested.
    center->removeObserver(added.get());
    center->postNotificationName(*"Second"_s, nullptr);
    // The remover adds "added" again during this post; it is called from the next post on.
    EXPECT_EQ(joined(log), "remover:Second");
}

TEST_F(NotificationCenterTest, RemovalByNameAndObjectEndsOnlyMatchingRegistrations)
{
    auto subject = make<Object>();
    auto observer = recorder("observer");
    // The first two registrations both match a "Changed" post with the subject, so which of them
    // is left shows as the number of entries in the log.
    center->addObserver(observer.get(), noteChange, "Changed"_s.get(), subject.get());
    center->addObserver(observer.get(), noteChange, "Changed"_s.get(), nullptr);
    center->addObserver(observer.get(), noteChange, "Saved"_s.get(), nullptr);

    // With an object given, only the registration for that object ends; the one for any object
    // does not count as a match, so the next post logs one entry rather than two.
    center->removeObserver(observer.get(), "Changed"_s.get(), subject.get());
    center->postNotificationName(*"Changed"_s, subject.get());
    EXPECT_EQ(joined(log), "observer:Changed") << "the registration without object remains";

    log.clear();
    // A null object does not restrict the removal, so the remaining "Changed" registration ends,
    // while "Saved" stays because its name differs.
    center->removeObserver(observer.get(), "Changed"_s.get(), nullptr);
    center->postNotificationName(*"Changed"_s, subject.get());
    center->postNotificationName(*"Saved"_s, subject.get());
    EXPECT_EQ(joined(log), "observer:Saved");

    log.clear();
    center->removeObserver(observer.get());
    center->postNotificationName(*"Saved"_s, nullptr);
    EXPECT_EQ(joined(log), "");
}

TEST_F(NotificationCenterTest, HasObserverForAnswersWhetherAPostWouldReachAnyone)
{
    auto subject = make<Object>();
    auto other = make<Object>();
    auto observer = recorder("observer");
    center->addObserver(observer.get(), noteChange, "Changed"_s.get(), subject.get());
    center->addObserver(observer.get(), noteChange, "Saved"_s.get(), nullptr);
    EXPECT_TRUE(center->hasObserverFor(*"Changed"_s, subject.get()));
    EXPECT_FALSE(center->hasObserverFor(*"Changed"_s, other.get()));
    // A post without an object does not satisfy a registration that asks for a certain one.
    EXPECT_FALSE(center->hasObserverFor(*"Changed"_s, nullptr));
    EXPECT_TRUE(center->hasObserverFor(*"Saved"_s, other.get()));
    EXPECT_TRUE(center->hasObserverFor(*"Saved"_s, nullptr));

    // The null name covers all names, but the object still has to match: "Changed" for the subject
    // ends, "Saved" without an object stays.
    center->removeObserver(observer.get(), nullptr, subject.get());
    EXPECT_FALSE(center->hasObserverFor(*"Changed"_s, subject.get()));
    EXPECT_TRUE(center->hasObserverFor(*"Saved"_s, subject.get())) << "the registration for any object remains";
    center->removeObserver(observer.get());
    EXPECT_FALSE(center->hasObserverFor(*"Saved"_s, subject.get()));
}

TEST_F(NotificationCenterTest, BlockTokenEndsTheBlockRegistrationAndReleasesItsCaptures)
{
    // The reference count serves as a probe: the block's capture holds a second reference, so a
    // count of 1 at the end means that the block has been destroyed.
    auto captured = std::make_shared<int>(0);
    auto token = center->addObserverForName("Tick"_s.get(), nullptr, [captured](Notification&) { ++*captured; });
    center->postNotificationName(*"Tick"_s, nullptr);
    EXPECT_EQ(*captured, 1);

    center->removeObserver(token.get());
    center->postNotificationName(*"Tick"_s, nullptr);
    EXPECT_EQ(*captured, 1);
    EXPECT_EQ(captured.use_count(), 1) << "the center let go of the block";
}

TEST_F(NotificationCenterTest, ExceptionOfAnObserverReachesThePoster)
{
    center->addObserverForName(nullptr, nullptr, [](Notification&) { throw GenericException("observer failed"); });
    center->addObserverForName(nullptr, nullptr, logging("later"));

    // The throwing block comes first, and its exception ends the post before "later" gets its
    // turn, hence the empty log.
    EXPECT_THROW(center->postNotificationName(*"Changed"_s, nullptr), GenericException);
    EXPECT_TRUE(log.empty());
}

TEST_F(NotificationCenterTest, RegistrationFromOtherThreadsWhilePosting)
{
    std::atomic<int> delivered {0};
    std::vector<std::thread> workers;
    for (int worker = 0; worker < 4; ++worker) {
        workers.emplace_back([&] {
            for (int round = 0; round < 200; ++round) {
                auto token = center->addObserverForName("Tick"_s.get(), nullptr, [&](Notification&) { ++delivered; });
                center->removeObserver(token.get());
            }
        });
    }
    // Registered before the first post and never removed, so it alone accounts for 500 deliveries.
    auto steady = center->addObserverForName("Tick"_s.get(), nullptr, [&](Notification&) { ++delivered; });
    const int posts = 500;
    for (int post = 0; post < posts; ++post)
        center->postNotificationName(*"Tick"_s, nullptr);
    // The workers use locals of this test by reference and must end before it returns.
    for (auto& worker : workers)
        worker.join();

    // Only a lower bound is certain, since how many posts catch a worker's short-lived
    // registration depends on timing.
    EXPECT_GE(delivered.load(), posts) << "the steady observer saw every post";
}

TEST_F(NotificationCenterTest, ObserverTokenEndsItsRegistrationWhenItDies)
{
    auto captured = std::make_shared<int>(0);
    {
        // The token lives only in this block; its destruction must end the registration without a
        // call to removeObserver.
        ObserverToken token = center->observe("Tick"_s.get(), nullptr, [captured](Notification&) { ++*captured; });
        center->postNotificationName(*"Tick"_s, nullptr);
        EXPECT_EQ(*captured, 1);
    }
    center->postNotificationName(*"Tick"_s, nullptr);
    EXPECT_EQ(*captured, 1);
    EXPECT_EQ(captured.use_count(), 1) << "the center let go of the block";
}

TEST_F(NotificationCenterTest, ObserverTokensMoveAndReset)
{
    std::vector<ObserverToken> tokens;
    tokens.push_back(center->observe(nullptr, nullptr, logging("first")));
    // Growing the vector may move the first token, and its registration has to survive that:
    // "first:A" in the log shows it.
    tokens.push_back(center->observe(nullptr, nullptr, logging("second")));
    center->postNotificationName(*"A"_s, nullptr);
    // Ends the first registration while its token stays in the vector, so B reaches only "second";
    // clear then destroys both tokens and C reaches nobody.
    tokens[0].reset();
    center->postNotificationName(*"B"_s, nullptr);
    tokens.clear();
    center->postNotificationName(*"C"_s, nullptr);
    EXPECT_EQ(joined(log), "first:A second:A second:B");
}

TEST(ObserverToken, DoesNotKeepItsCenterAlive)
{
    // Declared outside the inner scope so that it outlives the center it is registered with.
    ObserverToken token;
    WeakRef<NotificationCenter> gone;
    {
        auto shortLived = make<NotificationCenter>();
        gone = shortLived.get();
        token = shortLived->observe(nullptr, nullptr, [](Notification&) {});
    }
    EXPECT_EQ(gone.get(), nullptr);
    // The center is already gone here, so the reset has to cope with having nothing to unregister
    // from.
    token.reset();
}
