#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Set.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

std::string elementsInOrder(const Set& set) { return set.allObjects()->componentsJoinedByString(*","_s)->utf8(); }

Ref<Set> setOf(std::initializer_list<const char*> texts)
{
    auto set = MutableSet::set();
    for (const char* text : texts)
        set->addObject(String::withUTF8(text).get());
    return set;
}

} // namespace

TEST(Set, HoldsEachValueOnceAndAnswersTheFirstInstance)
{
    auto first = "a"_s;
    auto set = MutableSet::set();
    set->addObject(first.get());
    set->addObject("b"_s.get());
    set->addObject("a"_s.get());
    EXPECT_EQ(set->count(), 2u);
    EXPECT_EQ(set->member("a"_s.get()), first.get());
    EXPECT_EQ(set->member("z"_s.get()), nullptr);
    EXPECT_FALSE(set->containsObject(Number::numberWithInt(1).get()));
    EXPECT_THROW(set->addObject(nullptr), InvalidArgumentException);
}

TEST(Set, KeepsInsertionOrderAndItsIndexThroughRemovals)
{
    auto set = MutableSet::set();
    for (int index = 0; index < 10; ++index)
        set->addObject(Number::numberWithInt(index).get());
    for (int index : {0, 4, 9, 4})
        set->removeObject(Number::numberWithInt(index).get());
    EXPECT_EQ(elementsInOrder(*set), "1,2,3,5,6,7,8");
    for (const Ref<Object>& element : *set)
        EXPECT_EQ(set->member(element.get()), element.get());
    set->addObject(Number::numberWithInt(0).get());
    EXPECT_EQ(elementsInOrder(*set), "1,2,3,5,6,7,8,0");
}

TEST(Set, AlgebraAndComparisons)
{
    struct Case {
        const char* name;
        std::function<void(MutableSet&)> operation;
        std::string expected;
    };
    const auto other = setOf({"c", "d", "e"});
    const Case cases[] = {
        {"union", [&](MutableSet& set) { set.unionSet(*other); }, "a,b,c,d,e"},
        {"intersection", [&](MutableSet& set) { set.intersectSet(*other); }, "c,d"},
        {"difference", [&](MutableSet& set) { set.minusSet(*other); }, "a,b"},
        {"array", [&](MutableSet& set) { set.addObjectsFromArray(*Array::withObjects({"e"_s, "a"_s, "e"_s})); },
            "a,b,c,d,e"},
    };
    for (const Case& testCase : cases) {
        auto set = MutableSet::withSet(*setOf({"a", "b", "c", "d"}));
        testCase.operation(*set);
        EXPECT_EQ(elementsInOrder(*set), testCase.expected) << testCase.name;
    }

    EXPECT_TRUE(setOf({"c", "d"})->isSubsetOfSet(*other));
    EXPECT_FALSE(setOf({"c", "x"})->isSubsetOfSet(*other));
    EXPECT_TRUE(setOf({"x", "e"})->intersectsSet(*other));
    EXPECT_FALSE(setOf({"x", "y"})->intersectsSet(*other));
    EXPECT_TRUE(setOf({"e", "d", "c"})->isEqual(other.get()));
    EXPECT_EQ(setOf({"e", "d", "c"})->hash(), other->hash());
    EXPECT_FALSE(setOf({"c", "d"})->isEqual(other.get()));
    EXPECT_FALSE(other->isEqual(Array::withObjects({"c"_s, "d"_s, "e"_s}).get()));
}

TEST(Set, CopiesAndDescription)
{
    auto set = MutableSet::withSet(*setOf({"b", "a c"}));
    Ref<Object> frozen = set->copy();
    set->removeAllObjects();
    EXPECT_EQ(frozen->objectClass().name(), "Set");
    EXPECT_EQ(frozen->description()->utf8(), "(\n    b,\n    \"a c\"\n)");
    EXPECT_EQ(Set::set()->description()->utf8(), "()");
}
