/*
 * Checks how OVDelayedObserver gathers notices about changed objects into deliveries, both called
 * directly and through OVObserverCenter. A recording subclass turns each subjectChanged call into
 * a list of object-and-mask strings, and the tests compare these lists whole, so that order, masks
 * and number of calls are checked together. A delayed observer delivers from a later pass of the
 * main run loop, an immediate one from inside objectDidChange. The run loop and the center are
 * shared by all tests, so a test that registers an observer with the center also removes it.
 */
#include "Entavo/Observing/OVDelayedObserver.h"
#include "Entavo/Observing/OVObserverCenter.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// What one subjectChanged saw: each changed object with its mask, as "A 7".
using Delivery = std::vector<std::string>;

std::string delayedLabelOf(const Object* object)
{
    return descriptionOf(object)->utf8();
}

// Keeps what every subjectChanged reported; the list is shared so that it outlives the observer.
class BurstRecorder : public OVDelayedObserver {
    OBJECT_CLASS(BurstRecorder)
public:
    explicit BurstRecorder(std::shared_ptr<std::vector<Delivery>> deliveries = std::make_shared<std::vector<Delivery>>())
        : deliveries(std::move(deliveries))
    {
    }

    void subjectChanged() override
    {
        // The flag is cleared before the throw, so one delivery fails without adding an entry and
        // the next one is recorded.
        if (raiseOnce) {
            raiseOnce = false;
            throw InternalInconsistencyException("refresh failed");
        }
        Delivery delivery;
        // The records must be read inside the hook, because they are cleared once the delivery
        // ends.
        auto changed = changedObjects();
        for (const auto& object : *changed)
            delivery.push_back(delayedLabelOf(object.get()) + " " + std::to_string(notificationMaskForObject(object.get())));
        EXPECT_EQ(firstChangedObject(), changed->firstObject());
        // One entry is added per call, even for an empty change list, so the size of the list
        // counts the deliveries.
        deliveries->push_back(std::move(delivery));
    }

    std::shared_ptr<std::vector<Delivery>> deliveries;
    bool raiseOnce = false;
};

DEFINE_CLASS(BurstRecorder, OVDelayedObserver);

void runOnePass()
{
    RunLoop::main().runOnce(0);
}

class DelayedObserverTest : public ::testing::Test {
protected:
    // Sets the mode explicitly, so that a test does not depend on the mode a new observer starts
    // in.
    Ref<BurstRecorder> recorder(bool delayed)
    {
        auto created = make<BurstRecorder>();
        created->setDelayed(delayed);
        return created;
    }

    // Strings serve as the changed objects because their description is their text, which gives
    // readable labels such as "A 7".
    Ref<Object> a = String::withUTF8("A");
    Ref<Object> b = String::withUTF8("B");
    Ref<Object> c = String::withUTF8("C");
};

TEST_F(DelayedObserverTest, MasksOneTwoAndFourOfABurstReachOneDeliveryAsSeven)
{
    auto observer = recorder(true);
    OVObserverCenter::addObserver(observer.get(), a.get());

    // Each notice carries a different bit, so a lost one would show in the merged mask: 1 | 2 | 4
    // = 7.
    OVObserverCenter::notifyObserversObjectWillChange(a.get(), 1);
    OVObserverCenter::notifyObserversObjectWillChange(a.get(), 2);
    OVObserverCenter::notifyObserversObjectWillChange(a.get(), 4);
    EXPECT_TRUE(observer->deliveries->empty()) << "delivered before the run loop turned";
    EXPECT_EQ(observer->notificationMaskForObject(a.get()), 7u);

    runOnePass();
    // The second pass would expose a delivery scheduled per notice instead of per burst.
    runOnePass();

    EXPECT_EQ(*observer->deliveries, (std::vector<Delivery> {{"A 7"}}));
    EXPECT_EQ(observer->notificationMaskForObject(a.get()), 0u);
    EXPECT_EQ(observer->firstChangedObject(), nullptr);
    OVObserverCenter::removeObserversForObject(a.get());
}

TEST_F(DelayedObserverTest, ChangesHeldBackByTheCenterReachTheObserverAsOneDeliveryAfterTheRelease)
{
    auto observer = recorder(true);
    OVObserverCenter::addObserver(observer.get(), a.get());

    // While notifications are postponed the center keeps the notices to itself, so the pass in
    // between finds nothing to deliver. The postponement is static state and has to be matched by
    // the release, or it would carry over into later tests.
    OVObserverCenter::postponeNotifications();
    for (uint32_t mask : {1u, 2u, 4u}) {
        OVObserverCenter::notifyObserversObjectWillChange(a.get(), mask);
        OVObserverCenter::notifyObserversObjectDidChange(a.get(), mask);
    }
    runOnePass();
    EXPECT_TRUE(observer->deliveries->empty()) << "delivered while postponed";

    OVObserverCenter::releaseNotifications();
    runOnePass();
    runOnePass();

    EXPECT_EQ(*observer->deliveries, (std::vector<Delivery> {{"A 7"}}));
    OVObserverCenter::removeObserversForObject(a.get());
}

TEST_F(DelayedObserverTest, ADelayedObserverDeliversOnTheNextPassWithoutTheDidChangeNotices)
{
    auto observer = recorder(true);
    // No did-change follows, so these records can only come from the will-changes. B is announced
    // twice, with mask 0 and then 1, and still appears once, after A, which was announced first.
    observer->objectWillChange(a.get(), 2);
    observer->objectWillChange(b.get());
    observer->objectWillChange(b.get(), 1, Dictionary::dictionary().get());

    runOnePass();

    EXPECT_EQ(*observer->deliveries, (std::vector<Delivery> {{"A 2", "B 1"}}));
}

TEST_F(DelayedObserverTest, ADelayedDeliveryWaitsOutModalRunsAndTrackingLoops)
{
    auto observer = recorder(true);
    observer->objectWillChange(a.get(), 2);
    // Running the loop in these two modes leaves the delivery pending; it is neither performed nor
    // dropped.
    RunLoop::main().runOnce(0, ModalPanelRunLoopMode);
    RunLoop::main().runOnce(0, EventTrackingRunLoopMode);
    EXPECT_TRUE(observer->deliveries->empty());

    runOnePass();

    EXPECT_EQ(*observer->deliveries, (std::vector<Delivery> {{"A 2"}}));
}

TEST_F(DelayedObserverTest, AnImmediateObserverDeliversWhenTheOutermostPairCloses)
{
    auto observer = recorder(false);
    // The count goes 1, 2, 1, 0, and the delivery comes at 0. B is recorded first because its
    // did-change comes first, and the will-change masks 1 and 2 appear nowhere.
    observer->objectWillChange(a.get(), 1);
    observer->objectWillChange(b.get(), 2);
    observer->objectDidChange(b.get(), 4);
    EXPECT_TRUE(observer->deliveries->empty());

    observer->objectDidChange(a.get());

    EXPECT_EQ(*observer->deliveries, (std::vector<Delivery> {{"B 4", "A 0"}})) << "an immediate observer records at did-change only";
    runOnePass();
    EXPECT_EQ(observer->deliveries->size(), 1u);
}

TEST_F(DelayedObserverTest, AnImmediateObserverDeliversOnlyWhenItsCountIsBackAtZero)
{
    auto observer = recorder(false);
    // The unmatched did-change records A and takes the count to -1. The will-change of B brings it
    // to 0, but only a did-change tests for that. C then moves it to 1 and back to 0, which
    // delivers A and C; B is missing because its did-change never came.
    observer->objectDidChange(a.get(), 1);
    observer->objectWillChange(b.get(), 2);
    EXPECT_TRUE(observer->deliveries->empty()) << "delivered at a count of 0 reached by a will-change";

    observer->objectWillChange(c.get());
    observer->objectDidChange(c.get());

    EXPECT_EQ(*observer->deliveries, (std::vector<Delivery> {{"A 1", "C 0"}}));
}

TEST_F(DelayedObserverTest, ADisabledObserverIgnoresNoticesAndDoesNotCountThem)
{
    auto immediate = recorder(false);
    immediate->setEnabled(false);
    // Had this notice been counted, the pair for B would end at 1 instead of 0 and nothing would
    // be delivered.
    immediate->objectWillChange(a.get(), 1);
    immediate->setEnabled(true);
    immediate->objectWillChange(b.get(), 2);
    immediate->objectDidChange(b.get(), 2);
    EXPECT_EQ(*immediate->deliveries, (std::vector<Delivery> {{"B 2"}}));

    auto delayed = recorder(true);
    EXPECT_TRUE(delayed->delayed());
    delayed->setEnabled(false);
    delayed->objectWillChange(a.get(), 1);
    runOnePass();
    EXPECT_TRUE(delayed->deliveries->empty());
}

TEST_F(DelayedObserverTest, AScheduledDeliveryThatFindsNothingRecordedDoesNotCallTheHook)
{
    auto observer = recorder(true);
    // This will-change is recorded, scheduled and also counted. After the switch to immediate the
    // count goes 2, 1, 0, so the did-change of B does not deliver yet and that of A does, with 1 |
    // 4 = 5. The pass scheduled at the start then finds no records.
    observer->objectWillChange(a.get(), 1);
    observer->setDelayed(false);
    observer->objectWillChange(b.get(), 2);
    observer->objectDidChange(b.get(), 2);
    observer->objectDidChange(a.get(), 4);
    EXPECT_EQ(*observer->deliveries, (std::vector<Delivery> {{"A 5", "B 2"}}));

    runOnePass();

    EXPECT_EQ(observer->deliveries->size(), 1u);
}

TEST_F(DelayedObserverTest, DestroyingAnObserverCancelsItsScheduledDelivery)
{
    auto deliveries = std::make_shared<std::vector<Delivery>>();
    {
        // The closing brace releases the observer while its delivery is still pending, so the pass
        // below must not reach it any more.
        auto observer = make<BurstRecorder>(deliveries);
        observer->objectWillChange(a.get(), 1);
    }

    runOnePass();

    EXPECT_TRUE(deliveries->empty());
}

TEST_F(DelayedObserverTest, AHookThatRaisesStillEndsTheBurst)
{
    auto observer = recorder(true);
    observer->raiseOnce = true;
    observer->objectWillChange(a.get(), 1);
    // The exception leaves through the run loop, yet the records are gone afterwards. The notice
    // for B must be able to schedule a new delivery, and A must not turn up in it again.
    EXPECT_THROW(runOnePass(), InternalInconsistencyException);
    EXPECT_EQ(observer->notificationMaskForObject(a.get()), 0u);

    observer->objectWillChange(b.get(), 2);
    runOnePass();

    EXPECT_EQ(*observer->deliveries, (std::vector<Delivery> {{"B 2"}}));
}

TEST_F(DelayedObserverTest, ANoticeWithoutAnObjectIsRefusedAndNotCounted)
{
    auto observer = recorder(false);
    EXPECT_THROW(observer->objectWillChange(nullptr, 1), InvalidArgumentException);
    EXPECT_THROW(observer->objectDidChange(nullptr), InvalidArgumentException);

    // If just one of the refused notices had changed the count, this pair would not end at 0 and
    // would deliver nothing.
    observer->objectWillChange(a.get(), 1);
    observer->objectDidChange(a.get(), 1);

    EXPECT_EQ(*observer->deliveries, (std::vector<Delivery> {{"A 1"}}));
}

// Sees every notice through the three-argument forms, as subclasses that filter notices do.
class NoticeFilter : public OVDelayedObserver {
    OBJECT_CLASS(NoticeFilter)
public:
    using OVDelayedObserver::objectDidChange;
    using OVDelayedObserver::objectWillChange;

    // Overriding one overload hides the others of that name, which is why the using declarations
    // above are needed. Calling the base keeps its recording and counting in place.
    void objectWillChange(Object* object, uint32_t mask, Dictionary* userInfo) override
    {
        seen.push_back("will " + std::to_string(mask) + (userInfo ? " info" : ""));
        OVDelayedObserver::objectWillChange(object, mask, userInfo);
    }
    void objectDidChange(Object* object, uint32_t mask, Dictionary* userInfo) override
    {
        seen.push_back("did " + std::to_string(mask) + (userInfo ? " info" : ""));
        OVDelayedObserver::objectDidChange(object, mask, userInfo);
    }

    std::vector<std::string> seen;
};

DEFINE_CLASS(NoticeFilter, OVDelayedObserver);

TEST_F(DelayedObserverTest, TheShorterFormsPassTheirNoticesToTheThreeArgumentForms)
{
    auto filter = make<NoticeFilter>();
    auto info = Dictionary::dictionary();
    // A missing mask arrives as 0 and a missing dictionary as null. Six calls must give exactly
    // six entries, so no form may pass through an override twice.
    filter->objectWillChange(a.get());
    filter->objectWillChange(a.get(), 3);
    filter->objectWillChange(a.get(), 3, info.get());
    filter->objectDidChange(a.get());
    filter->objectDidChange(a.get(), 5);
    filter->objectDidChange(a.get(), 5, info.get());

    EXPECT_EQ(filter->seen, (std::vector<std::string> {"will 0", "will 3", "will 3 info", "did 0", "did 5", "did 5 info"}));
}

} // namespace
