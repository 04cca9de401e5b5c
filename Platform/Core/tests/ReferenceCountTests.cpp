/*
 * Follows an object's reference count from construction to destruction, for objects on the heap,
 * on the stack and inside another object. The registrant makes the hard case: its constructor
 * already takes and drops a reference to itself, keeps a weak one and may enter an array. The
 * tests then compare exact counts, and use weak references to see when an object really goes. The
 * last test checks the per-class tally of live objects, if the build keeps one.
 */
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/WeakRef.h"

#include <gtest/gtest.h>

namespace {

// Hands references to itself out while it is being built, as objects that register with a
// centre or an owner from their constructor do.
class ReferenceCountTestRegistrant : public Object {
    OBJECT_CLASS(ReferenceCountTestRegistrant)
public:
    ReferenceCountTestRegistrant() = default;
    explicit ReferenceCountTestRegistrant(MutableArray* registry)
    {
        // This reference is dropped when the constructor ends, before the creator holds one. That
        // drop must not destroy the half-built object.
        const Ref<Object> self(this);
        backLink_ = WeakRef<Object>(self);
        if (registry)
            registry->addObject(this);
    }
    int answer() const { return answer_; }
    Object* backLink() const { return backLink_.get(); }

private:
    int answer_ = 42;
    WeakRef<Object> backLink_;
};

// Holds another object as a plain member, not through a Ref.
class ReferenceCountTestHolder : public Object {
    OBJECT_CLASS(ReferenceCountTestHolder)
public:
    ReferenceCountTestRegistrant& member() { return member_; }

private:
    ReferenceCountTestRegistrant member_;
};

} // namespace

DEFINE_CLASS(ReferenceCountTestRegistrant, Object);
DEFINE_CLASS(ReferenceCountTestHolder, Object);

TEST(ReferenceCount, ANewObjectIsAdoptedByItsFirstReference)
{
    auto lone = make<ReferenceCountTestRegistrant>(nullptr);
    EXPECT_EQ(lone->retainCount(), 1u) << "the reference taken in the constructor is given back";
    EXPECT_EQ(lone->answer(), 42);
    EXPECT_EQ(lone->backLink(), lone.get());

    auto registry = make<MutableArray>();
    auto registered = make<ReferenceCountTestRegistrant>(registry.get());
    // One reference is held by `registered` and one by the array. Clearing the variable leaves 1,
    // emptying the array leaves 0, and the weak reference then reads as empty.
    EXPECT_EQ(registered->retainCount(), 2u);
    WeakRef<ReferenceCountTestRegistrant> watched(registered);
    registered = nullptr;
    ASSERT_TRUE(watched) << "the registry still owns it";
    registry->removeAllObjects();
    EXPECT_FALSE(watched);

    auto adopted = adopt(new ReferenceCountTestRegistrant(nullptr));
    EXPECT_EQ(adopted->retainCount(), 1u);
    auto fromFactory = ReferenceCountTestRegistrant::staticClass().createInstance();
    EXPECT_EQ(fromFactory->retainCount(), 1u);
}

TEST(ReferenceCount, ObjectsOnTheStackAndAsMembersOutliveTheirReferences)
{
    ReferenceCountTestRegistrant onStack(nullptr);
    {
        Ref<Object> wrapped(&onStack);
        auto registry = make<MutableArray>();
        registry->addObject(&onStack);
        // The object's own starting count of 1, plus `wrapped`, plus the array's reference.
        // Leaving the block takes away two, so the count never reaches zero while the stack still
        // owns the object.
        EXPECT_EQ(onStack.retainCount(), 3u);
    }
    EXPECT_EQ(onStack.retainCount(), 1u);
    EXPECT_EQ(onStack.answer(), 42);

    auto holder = make<ReferenceCountTestHolder>();
    WeakRef<ReferenceCountTestRegistrant> member(&holder->member());
    { Ref<ReferenceCountTestRegistrant> wrapped(&holder->member()); }
    EXPECT_EQ(member.get(), &holder->member());
    holder = nullptr;
    EXPECT_FALSE(member) << "a member dies with its holder";
}

TEST(ReferenceCount, LiveObjectsAreCountedPerClass)
{
    if (!Class::liveCountsKept())
        GTEST_SKIP() << "this build keeps no live counts";
    const Class& registrants = ReferenceCountTestRegistrant::staticClass();
    const Class& holders = ReferenceCountTestHolder::staticClass();
    // Registrants are compared with this starting value, so any still alive from elsewhere do not
    // disturb the sums.
    const long before = registrants.liveCount();
    {
        auto first = make<ReferenceCountTestRegistrant>(nullptr);
        auto second = registrants.createInstance();
        auto holder = make<ReferenceCountTestHolder>();
        ReferenceCountTestRegistrant onStack(nullptr);
        EXPECT_EQ(registrants.liveCount(), before + 2) << "members and stack objects are not counted";
        EXPECT_EQ(holders.liveCount(), 1);
        // A second reference to the same object: clearing `first` then leaves it alive, so the
        // tally must stay at two.
        Ref<Object> again = first;
        first = nullptr;
        EXPECT_EQ(registrants.liveCount(), before + 2);
    }
    EXPECT_EQ(registrants.liveCount(), before);
    EXPECT_EQ(holders.liveCount(), 0);
}
