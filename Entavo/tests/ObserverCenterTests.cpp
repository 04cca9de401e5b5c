/*
 * Exercises the process-wide observer center and, at the end, two free functions that register a
 * listener for several objects on a notification center. Observers write each notice as a line of
 * text into a journal owned by the fixture, and the tests compare it with the lines they expect,
 * so order and repetition count as well as content. Postponing makes the center merge changes per
 * object until a release delivers them. Since registrations and a postponement outlive a test
 * body, objects are made through the fixture, which clears both on teardown.
 */
#include "Baserik/tests/LogCapture.h"
#include "Entavo/Observing/NSNotificationCenterExtension.h"
#include "Entavo/Observing/OVDelayedObserver.h"
#include "Entavo/Observing/OVObserverCenter.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Journal = std::vector<std::string>;

// A missing description turns into "nil", which is how a notification posted without an object
// appears in a journal.
std::string labelOf(const Object* object)
{
    auto description = descriptionOf(object);
    return description ? description->utf8() : "nil";
}

// Writes each notice it receives into a journal shared by the test: "o1: did A 5 info".
class JournalObserver : public Object, public OVObserving {
    OBJECT_CLASS(JournalObserver)
public:
    // The journal is held by reference and must outlive the observer. The center can keep an
    // observer after the test body has ended, so the journal belongs to the fixture and is not a
    // local of the test.
    JournalObserver(std::string name, Journal& journal) : name_(std::move(name)), journal_(journal) {}

    // Each overload leaves a different shape of line, so the journal shows which one was called:
    // "will A", "will A 5" or "will A 5 info".
    void objectWillChange(Object* object) override { note("will " + labelOf(object)); }
    void objectWillChange(Object* object, uint32_t mask) override { note("will " + labelOf(object) + " " + std::to_string(mask)); }
    void objectWillChange(Object* object, uint32_t mask, Dictionary*) override { note("will " + labelOf(object) + " " + std::to_string(mask) + " info"); }
    void objectDidChange(Object* object) override { note("did " + labelOf(object)); }
    void objectDidChange(Object* object, uint32_t mask) override { note("did " + labelOf(object) + " " + std::to_string(mask)); }
    void objectDidChange(Object* object, uint32_t mask, Dictionary*) override { note("did " + labelOf(object) + " " + std::to_string(mask) + " info"); }
    void willSave() override { note("willSave"); }
    void didSave() override { note("didSave"); }

    // Runs after each change notice is written, so a test can act in the middle of a delivery.
    std::function<void(JournalObserver&)> afterNotice;

protected:
    // The save notices and the selector notice of the subclass pass through here too, so a hook
    // set by a test runs after those as well.
    void note(const std::string& entry)
    {
        // The entry is written before the hook runs, so notices that the hook sets off come after
        // it in the journal.
        journal_.push_back(name_ + ": " + entry);
        if (afterNotice)
            afterNotice(*this);
    }

private:
    std::string name_;
    Journal& journal_;
};

DEFINE_CLASS(JournalObserver, Object);

// An observer that also answers a selector the center may send by name.
class AnsweringObserver : public JournalObserver {
    OBJECT_CLASS(AnsweringObserver)
public:
    using JournalObserver::JournalObserver;
    void received(Object* argument) { note("received " + labelOf(argument)); }
};

// Binds the selector name to the method. JournalObserver has no such entry, which lets a test tell
// observers that answer the selector from those that don't.
DEFINE_CLASS(AnsweringObserver, JournalObserver, c.method("observerReceived:", &AnsweringObserver::received););

// Observed objects and observers of one test; the center is process-wide, so every registration
// and the postponement go when the test ends.
class ObserverCenterTest : public ::testing::Test {
protected:
    // Observers go first, and the pending mask of an object goes with its last observer. A release
    // before that could deliver leftover changes to hooks that refer to locals of the finished
    // test.
    void TearDown() override
    {
        for (const auto& object : observed_)
            OVObserverCenter::removeObserversForObject(object.get());
        OVObserverCenter::releaseNotifications();
    }

    // The fixture keeps a reference, so the object's address is still valid when teardown removes
    // its observers.
    Ref<Object> object(const char* label)
    {
        observed_.push_back(String::withUTF8(label));
        return observed_.back();
    }

    // Registers the new observer for the objects in the order given; the same object may be listed
    // twice. The center holds the observer as well, so dropping the returned reference doesn't end
    // its life.
    template <class Observer = JournalObserver>
    Ref<Observer> observer(const char* name, std::initializer_list<Object*> objects)
    {
        auto created = make<Observer>(name, journal);
        for (auto* object : objects)
            OVObserverCenter::addObserver(created.get(), object);
        return created;
    }

    Journal journal;

private:
    std::vector<Ref<Object>> observed_;
};

// A call without a mask arrives as mask 7, while an explicit mask 0 selects the form without a
// mask. Info travels only with a nonzero mask: 5 with info gives "will A 5 info", but 0 with info
// gives plain "will A".
TEST_F(ObserverCenterTest, EachNoticeFormReachesTheMatchingObserverOperation)
{
    auto a = object("A");
    auto o1 = observer("o1", {a.get()});
    auto info = Dictionary::dictionary();
    struct Case {
        const char* call;
        std::function<void()> notify;
        const char* expected;
    };
    const Case cases[] = {
        {"will, no mask", [&] { OVObserverCenter::notifyObserversObjectWillChange(a.get()); }, "o1: will A 7"},
        {"will, mask 0", [&] { OVObserverCenter::notifyObserversObjectWillChange(a.get(), 0); }, "o1: will A"},
        {"will, mask 5", [&] { OVObserverCenter::notifyObserversObjectWillChange(a.get(), 5); }, "o1: will A 5"},
        {"will, mask and info", [&] { OVObserverCenter::notifyObserversObjectWillChange(a.get(), 5, info.get()); }, "o1: will A 5 info"},
        {"will, mask 0 and info", [&] { OVObserverCenter::notifyObserversObjectWillChange(a.get(), 0, info.get()); }, "o1: will A"},
        {"did, no mask", [&] { OVObserverCenter::notifyObserversObjectDidChange(a.get()); }, "o1: did A 7"},
        {"did, mask 0", [&] { OVObserverCenter::notifyObserversObjectDidChange(a.get(), 0); }, "o1: did A"},
        {"did, mask 2", [&] { OVObserverCenter::notifyObserversObjectDidChange(a.get(), 2); }, "o1: did A 2"},
        {"did, mask and info", [&] { OVObserverCenter::notifyObserversObjectDidChange(a.get(), 2, info.get()); }, "o1: did A 2 info"},
        {"did, mask 0 and info", [&] { OVObserverCenter::notifyObserversObjectDidChange(a.get(), 0, info.get()); }, "o1: did A"},
    };
    for (const auto& testCase : cases) {
        // Clearing before each case lets the comparison prove that a call produced exactly one
        // line, not merely that the expected line is somewhere in the journal.
        journal.clear();
        testCase.notify();
        EXPECT_EQ(journal, Journal {testCase.expected}) << testCase.call;
    }

    // A null object and an object without observers are both accepted and reach nobody, o1
    // included.
    journal.clear();
    OVObserverCenter::notifyObserversObjectWillChange(nullptr);
    OVObserverCenter::notifyObserversObjectDidChange(nullptr, 3);
    OVObserverCenter::notifyObserversObjectWillChange(object("unobserved").get());
    EXPECT_TRUE(journal.empty());
}

TEST_F(ObserverCenterTest, AnObserverAddedTwiceIsHeldOnceAndNotifiedOncePerChange)
{
    auto a = object("A");
    // Together with the array call below, o1 is registered for A three times, through both ways of
    // adding.
    auto o1 = observer("o1", {a.get(), a.get()});
    OVObserverCenter::addObserverForObjects(o1.get(), Array::withObjects({a}).get());

    OVObserverCenter::notifyObserversObjectDidChange(a.get(), 2);

    EXPECT_EQ(journal, Journal {"o1: did A 2"});
    EXPECT_EQ(OVObserverCenter::observersForObject(a.get())->count(), 1u);
}

// Masks are combined bit by bit for each object: 1, 2 and 4 for A become 7. The info passed along
// with mask 2 is lost in the merge, so the line reads "did A 7" without "info".
TEST_F(ObserverCenterTest, PostponedChangesReachTheObserversAsOneWillAndDidChangeWithTheMergedMask)
{
    auto a = object("A");
    auto b = object("B");
    auto o1 = observer("o1", {a.get()});
    auto o2 = observer("o2", {b.get()});
    auto name = String::withUTF8("ObserverCenterTestNotification");
    auto token = NotificationCenter::defaultCenter().observe(name.get(), nullptr, [&](Notification& notification) {
        journal.push_back("posted " + labelOf(notification.object().get()) + (notification.userInfo() ? " with info" : ""));
    });

    OVObserverCenter::postponeNotifications();
    OVObserverCenter::notifyObserversObjectWillChange(a.get(), 1);
    OVObserverCenter::notifyObserversObjectDidChange(a.get(), 1);
    OVObserverCenter::notifyObserversObjectDidChange(a.get(), 2, Dictionary::dictionary().get());
    OVObserverCenter::notifyObserversObjectDidChange(a.get(), 4);
    // Mask 0 still counts as a pending change. B's observer gets it in the form without a mask.
    OVObserverCenter::notifyObserversObjectDidChange(b.get(), 0);
    // A named notification posted during the postponement is queued with its object and info,
    // unlike the change notices, which lose their info.
    OVObserverCenter::postNotificationName(*name, a.get(), Dictionary::dictionary().get());
    EXPECT_TRUE(journal.empty());

    OVObserverCenter::releaseNotifications();

    // Objects come in no particular order; each gets its will-change before its did-change, and
    // the queued notification follows all of them.
    ASSERT_EQ(journal.size(), 5u);
    // Sorting makes the comparison independent of whether A or B came first. The order of A's will
    // and did is then checked on the unsorted journal.
    Journal changes(journal.begin(), journal.begin() + 4);
    std::sort(changes.begin(), changes.end());
    EXPECT_EQ(changes, (Journal {"o1: did A 7", "o1: will A 7", "o2: did B", "o2: will B"}));
    EXPECT_LT(std::find(journal.begin(), journal.end(), "o1: will A 7"), std::find(journal.begin(), journal.end(), "o1: did A 7"));
    EXPECT_EQ(journal.back(), "posted A with info");

    journal.clear();
    // Nothing is pending now, so this release adds no line, and the post after it proves that the
    // center no longer queues.
    OVObserverCenter::releaseNotifications();
    OVObserverCenter::postNotificationName(*name, nullptr);
    EXPECT_EQ(journal, Journal {"posted nil"}) << "a release delivers once; unpostponed posts go at once";
}

// The pending mask belongs to the object, not to an observer. Taking o1 off A therefore leaves
// mask 2 in place for o2, and the one did-change sent while postponed comes out as a will and did
// pair.
TEST_F(ObserverCenterTest, RemovingOneObserverKeepsThePendingMaskForTheOthers)
{
    auto a = object("A");
    auto o1 = observer("o1", {a.get()});
    auto o2 = observer("o2", {a.get()});

    OVObserverCenter::postponeNotifications();
    OVObserverCenter::notifyObserversObjectDidChange(a.get(), 2);
    OVObserverCenter::removeObserver(o1.get(), a.get());
    OVObserverCenter::releaseNotifications();

    EXPECT_EQ(journal, (Journal {"o2: will A 2", "o2: did A 2"}));
}

TEST_F(ObserverCenterTest, ThePendingMaskGoesWithTheObjectsLastObserver)
{
    auto a = object("A");
    auto b = object("B");
    auto o1 = observer("o1", {a.get(), b.get()});

    OVObserverCenter::postponeNotifications();
    OVObserverCenter::notifyObserversObjectDidChange(a.get(), 2);
    OVObserverCenter::notifyObserversObjectDidChange(b.get(), 4);
    // A and B lose their last observer in two different ways, by removing the observer from the
    // object and by clearing the object. Both must discard the pending mask.
    OVObserverCenter::removeObserver(o1.get(), a.get());
    OVObserverCenter::removeObserversForObject(b.get());
    // Registering o1 again before the release must not bring back masks 2 and 4, which were
    // recorded for the earlier registration.
    OVObserverCenter::addObserverForObjects(o1.get(), Array::withObjects({a, b}).get());
    OVObserverCenter::releaseNotifications();

    EXPECT_TRUE(journal.empty());
}

// Observers are fixed when a delivery starts. Changing the registrations from within a notice is
// allowed and takes effect with the next delivery.
TEST_F(ObserverCenterTest, ADeliveryGoesToTheObserversRegisteredWhenItBegan)
{
    auto a = object("A");
    auto o1 = observer("o1", {a.get()});
    auto o2 = observer("o2", {a.get()});
    auto o3 = make<JournalObserver>("o3", journal);
    // Runs while o1 is being notified: o2 still gets the current notice although it has just been
    // removed, and o3, just added, doesn't.
    o1->afterNotice = [&](JournalObserver& self) {
        OVObserverCenter::removeObserver(&self, a.get());
        OVObserverCenter::removeObserver(o2.get(), a.get());
        OVObserverCenter::addObserver(o3.get(), a.get());
    };

    OVObserverCenter::notifyObserversObjectDidChange(a.get(), 1);
    EXPECT_EQ(journal, (Journal {"o1: did A 1", "o2: did A 1"}));

    journal.clear();
    // By now o3 is the sole observer, so o1's hook doesn't run again.
    OVObserverCenter::notifyObserversObjectDidChange(a.get(), 1);
    EXPECT_EQ(journal, Journal {"o3: did A 1"});
}

TEST_F(ObserverCenterTest, ReleaseDeliversTheMasksHeldBackWhenItBeganAndKeepsThoseThatComeMeanwhile)
{
    auto a = object("A");
    auto b = object("B");
    auto c = object("C");
    auto o1 = observer("o1", {a.get()});
    auto o2 = observer("o2", {b.get()});
    auto o3 = observer("o3", {b.get()});
    auto o4 = observer("o4", {c.get()});
    // Whichever of A and B comes first, o1 takes o2 off B (not B's last observer) and postpones
    // again for a change of C.
    o1->afterNotice = [&](JournalObserver&) {
        // The hook runs for both the will and the did notice of A, so each step has to bear
        // repetition: the second removal finds nothing, and C's mask stays 4.
        OVObserverCenter::removeObserver(o2.get(), b.get());
        OVObserverCenter::postponeNotifications();
        OVObserverCenter::notifyObserversObjectDidChange(c.get(), 4);
    };

    OVObserverCenter::postponeNotifications();
    OVObserverCenter::notifyObserversObjectDidChange(a.get(), 1);
    OVObserverCenter::notifyObserversObjectDidChange(b.get(), 2);
    OVObserverCenter::releaseNotifications();
    // Splits the journal by release, so the checks can tell what went out the first time from what
    // was kept for the second.
    Journal first = std::exchange(journal, {});
    // Without its hook, o1 can't start another postponement during the second release.
    o1->afterNotice = nullptr;
    OVObserverCenter::releaseNotifications();

    auto received = [](const Journal& entries, const char* entry) { return std::find(entries.begin(), entries.end(), entry) != entries.end(); };
    EXPECT_TRUE(received(first, "o1: will A 1"));
    EXPECT_FALSE(received(first, "o4: will C 4")) << "a change held back during the release went out with it";
    EXPECT_TRUE(received(journal, "o4: will C 4"));
    EXPECT_TRUE(received(journal, "o4: did C 4"));
    // A and B may come in either order, so o3's notice is accepted from either release. What
    // matters is that B's mask 2 survived the removal of o2.
    EXPECT_TRUE(received(first, "o3: did B 2") || received(journal, "o3: did B 2")) << "B's mask went with one of its observers";
    // Only the second journal is checked, because o2 may rightly have heard of B in the first
    // release if B came before A.
    EXPECT_FALSE(received(journal, "o2: did B 2"));
}

TEST_F(ObserverCenterTest, AnObjectThatDiedWithoutRemovingItsObserversIsNotPassedOn)
{
    auto o1 = make<JournalObserver>("o1", journal);
    const Object* dead = nullptr;
    {
        // Created directly and not through the fixture, which would keep it alive. It dies at the
        // end of this block while still registered and with mask 4 pending.
        auto doomed = String::withUTF8("doomed");
        OVObserverCenter::addObserver(o1.get(), doomed.get());
        OVObserverCenter::postponeNotifications();
        OVObserverCenter::notifyObserversObjectDidChange(doomed.get(), 4);
        dead = doomed.get();
    }

    OVObserverCenter::releaseNotifications();

    EXPECT_TRUE(journal.empty());
    // The dead object's address is only looked up, never followed.
    EXPECT_EQ(OVObserverCenter::observersForObject(const_cast<Object*>(dead))->count(), 0u);
    // Teardown knows just the objects made through the fixture, so this registration has to be
    // removed here, or it would remain in the center for later tests.
    OVObserverCenter::removeObserver(o1.get());
}

TEST_F(ObserverCenterTest, TheCenterHoldsItsObserversUntilTheyAreRemovedFromEveryObject)
{
    auto a = object("A");
    auto b = object("B");
    // Watches o1 without keeping it alive. Once the inner block has dropped the test's own
    // reference, the center's hold is what keeps the observer in existence.
    WeakRef<JournalObserver> watched;
    {
        auto o1 = observer("o1", {a.get(), b.get()});
        watched = WeakRef<JournalObserver>(o1);
    }
    ASSERT_TRUE(watched);

    // Taking o1 off A isn't enough to free it, because the registration for B still holds it.
    OVObserverCenter::removeObserver(watched.get(), a.get());
    ASSERT_TRUE(watched);
    EXPECT_EQ(OVObserverCenter::observersForObject(b.get())->count(), 1u);

    // Puts o1 back on A, so that the removal without an object has two registrations to clear. The
    // observer dies with the last of them.
    OVObserverCenter::addObserver(watched.get(), a.get());
    OVObserverCenter::removeObserver(watched.get());
    EXPECT_FALSE(watched);
    EXPECT_EQ(OVObserverCenter::observersForObject(a.get())->count(), 0u);
    EXPECT_EQ(OVObserverCenter::observersForObject(b.get())->count(), 0u);

    auto o2 = observer("o2", {a.get(), b.get()});
    OVObserverCenter::removeObserverForObjects(o2.get(), Array::withObjects({a, b}).get());
    // A count of 1 is the local reference alone, so the center has let go of o2 for both objects.
    EXPECT_EQ(o2->retainCount(), 1u);
}

TEST_F(ObserverCenterTest, ObserverForObjectMatchesTheExactClass)
{
    auto a = object("A");
    // The subclass instance is registered first on purpose of the check below: a lookup that
    // accepted subclasses would return it when asked for JournalObserver. For the same reason
    // asking for Object finds nothing, though both observers derive from it.
    auto answering = observer<AnsweringObserver>("answering", {a.get()});
    auto plain = observer("plain", {a.get()});

    EXPECT_EQ(OVObserverCenter::observerForObject(a.get(), JournalObserver::staticClass()), plain.get());
    EXPECT_EQ(OVObserverCenter::observerForObject(a.get(), AnsweringObserver::staticClass()), answering.get());
    EXPECT_EQ(OVObserverCenter::observerForObject(a.get(), Object::staticClass()), nullptr);
    EXPECT_EQ(OVObserverCenter::observerForObject(object("B").get(), JournalObserver::staticClass()), nullptr);
}

TEST_F(ObserverCenterTest, SaveNoticesAndNoticesByNameReachTheObserversThatAnswerThem)
{
    auto a = object("A");
    auto answering = observer<AnsweringObserver>("answering", {a.get()});
    auto plain = observer("plain", {a.get()});
    // Registered for A like the others but without a journal, it shows that an observer of another
    // class doesn't disturb the save notices or the selector call.
    auto quiet = make<OVDelayedObserver>();
    OVObserverCenter::addObserver(quiet.get(), a.get());

    OVObserverCenter::notifyObserversObjectWillSave(a.get());
    OVObserverCenter::notifyObserversOfObject(a.get(), Selector("observerReceived:"), String::withUTF8("news").get());
    OVObserverCenter::notifyObserversObjectDidSave(a.get());
    OVObserverCenter::notifyObserversObjectDidSave(nullptr);

    // Within each notice the observers are reached in the order they were added. The selector
    // notice yields one line, since just one of them answers it.
    EXPECT_EQ(journal, (Journal {"answering: willSave", "plain: willSave", "answering: received news", "answering: didSave", "plain: didSave"}));
}

// Two adds and two removals with a null observer produce a single log line in all, and none of
// them registers anything or throws.
TEST_F(ObserverCenterTest, ANilObserverIsRefusedWithALogLine)
{
    auto a = object("A");
    LogCapture log;

    OVObserverCenter::addObserver(nullptr, a.get());
    OVObserverCenter::addObserverForObjects(nullptr, Array::withObjects({a}).get());
    OVObserverCenter::removeObserver(nullptr, a.get());
    OVObserverCenter::removeObserver(nullptr);

    EXPECT_EQ(log.lines, std::vector<std::string> {"WARNING: Tried to add observer (null)"});
    EXPECT_EQ(OVObserverCenter::observersForObject(a.get())->count(), 0u);
}

TEST_F(ObserverCenterTest, AnObserverThatIsNoObjectIsRefused)
{
    // Implements the observer interface without deriving from Object. The two save notices need no
    // override here, as the interface doesn't leave them abstract.
    struct Detached : OVObserving {
        void objectWillChange(Object*) override {}
        void objectWillChange(Object*, uint32_t) override {}
        void objectWillChange(Object*, uint32_t, Dictionary*) override {}
        void objectDidChange(Object*) override {}
        void objectDidChange(Object*, uint32_t) override {}
        void objectDidChange(Object*, uint32_t, Dictionary*) override {}
    } detached;
    auto a = object("A");

    // The refusal is an exception, unlike the log line for a null observer, and it must leave A
    // without a registration.
    EXPECT_THROW(OVObserverCenter::addObserver(&detached, a.get()), InvalidArgumentException);
    EXPECT_EQ(OVObserverCenter::observersForObject(a.get())->count(), 0u);
}

// Receives notifications of a notification center by a registered selector.
class NotificationListener : public Object {
    OBJECT_CLASS(NotificationListener)
public:
    void noted(Notification* notification) { heard.push_back(labelOf(notification->object().get())); }
    std::vector<std::string> heard;
};

DEFINE_CLASS(NotificationListener, Object, c.method("noted:", &NotificationListener::noted););

TEST(NotificationCenterExtension, RegistersAndRemovesOneObserverForEachObject)
{
    // A center of its own keeps these registrations away from the default center, so the test has
    // nothing to clean up.
    auto center = make<NotificationCenter>();
    auto listener = make<NotificationListener>();
    auto name = String::withUTF8("Changed");
    auto a = String::withUTF8("A");
    auto b = String::withUTF8("B");
    auto c = String::withUTF8("C");
    // Posts to C as well, so a registration that went beyond the listed objects would show up as
    // an extra entry.
    auto postToAll = [&] {
        for (const auto& object : {a, b, c})
            center->postNotificationName(*name, object.get());
    };

    addObserver(*center, listener.get(), Selector("noted:"), name.get(), Array::withObjects({a, b}).get());
    // A null observer is ignored: the listener hears A and B from the first call, and C stays
    // silent.
    addObserver(*center, nullptr, Selector("noted:"), name.get(), Array::withObjects({c}).get());
    postToAll();
    EXPECT_EQ(listener->heard, (std::vector<std::string> {"A", "B"}));

    listener->heard.clear();
    removeObserver(*center, listener.get(), name.get(), Array::withObjects({a}).get());
    // Removing a null observer must not touch the listener's registration for B, so after A's
    // removal the list is just "B".
    removeObserver(*center, nullptr, name.get(), Array::withObjects({b}).get());
    postToAll();
    EXPECT_EQ(listener->heard, std::vector<std::string> {"B"});
}

} // namespace
