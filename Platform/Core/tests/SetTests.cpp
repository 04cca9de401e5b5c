/*
 * Checks an insertion-ordered collection of unique objects, in its read-only and mutable forms.
 * Expected contents are written as one comma-joined text, so a single comparison covers both
 * membership and order. One test instead runs random adds and removals against a plain vector and
 * compares the two after each step. The fixtures are built mutable and handed out as read-only
 * sets.
 */
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Set.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Joins the texts of the elements, so numbers and strings are compared alike. A comma inside an
// element would make the result ambiguous.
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
    // Takes the first, a middle and the last element; the second 4 is already gone, and removing
    // it must change nothing.
    for (int index : {0, 4, 9, 4})
        set->removeObject(Number::numberWithInt(index).get());
    EXPECT_EQ(elementsInOrder(*set), "1,2,3,5,6,7,8");
    // Removals shift the later elements forward, so a lookup that still used their old positions
    // would fail here.
    for (const Ref<Object>& element : *set)
        EXPECT_EQ(set->member(element.get()), element.get());
    // A value that was removed and comes back counts as new: 0 goes to the end, not to its former
    // first place.
    set->addObject(Number::numberWithInt(0).get());
    EXPECT_EQ(elementsInOrder(*set), "1,2,3,5,6,7,8,0");
}

// Small sets compare their elements one by one, larger ones keep an index: through adds and
// removals that cross that size both ways the set answers as a plain list in insertion order does.
TEST(Set, AnswersAsAPlainListThroughGrowingAndShrinking)
{
    // The fixed seed repeats the same sequence, so a failure comes back at the same step.
    std::mt19937 random(128);
    auto set = MutableSet::set();
    std::vector<Ref<String>> list;
    // The model's lookup goes by value and returns an iterator, which serves both as a membership
    // test and as the place to erase.
    const auto listed = [&list](const String& text) {
        return std::find_if(list.begin(), list.end(), [&text](const Ref<String>& element) { return element->isEqual(&text); });
    };
    for (int step = 0; step < 2000; ++step) {
        // Equal texts made anew each time: the set must answer the instance it holds.
        const Ref<String> text = String::withUTF8(std::to_string(random() % 24));
        // Phases of 200 steps alternate: steps 0 to 199 add with a chance of 3 in 4, steps 200 to
        // 399 remove with that chance. With 24 possible texts the size swings up and down
        // repeatedly.
        const bool grows = (step / 200) % 2 == 0 ? random() % 4 != 0 : random() % 4 == 0;
        if (grows) {
            set->addObject(text.get());
            if (listed(*text) == list.end())
                list.push_back(text);
        } else {
            set->removeObject(text.get());
            if (auto found = listed(*text); found != list.end())
                list.erase(found);
        }
        ASSERT_EQ(set->count(), list.size()) << "step " << step;
        // Compares pointers, not values, so replacing a held element with an equal newcomer would
        // fail.
        for (size_t position = 0; position < list.size(); ++position)
            ASSERT_EQ(set->elements()[position].get(), list[position].get()) << "step " << step;
        // Drawn separately from the text just added or removed, so lookups meet both present and
        // absent values.
        const Ref<String> probe = String::withUTF8(std::to_string(random() % 24));
        const auto found = listed(*probe);
        ASSERT_EQ(set->member(probe.get()), found == list.end() ? nullptr : found->get()) << "step " << step;
        ASSERT_EQ(set->containsObject(probe.get()), found != list.end());
    }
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
        // A fresh copy per case keeps one operation's changes out of the next.
        auto set = MutableSet::withSet(*setOf({"a", "b", "c", "d"}));
        testCase.operation(*set);
        EXPECT_EQ(elementsInOrder(*set), testCase.expected) << testCase.name;
    }

    EXPECT_TRUE(setOf({"c", "d"})->isSubsetOfSet(*other));
    EXPECT_FALSE(setOf({"c", "x"})->isSubsetOfSet(*other));
    EXPECT_TRUE(setOf({"x", "e"})->intersectsSet(*other));
    EXPECT_FALSE(setOf({"x", "y"})->intersectsSet(*other));
    // Equality and hash ignore insertion order, though iteration follows it.
    EXPECT_TRUE(setOf({"e", "d", "c"})->isEqual(other.get()));
    EXPECT_EQ(setOf({"e", "d", "c"})->hash(), other->hash());
    EXPECT_FALSE(setOf({"c", "d"})->isEqual(other.get()));
    EXPECT_FALSE(other->isEqual(Array::withObjects({"c"_s, "d"_s, "e"_s}).get()));
}

TEST(Set, CopiesAndDescription)
{
    auto set = MutableSet::withSet(*setOf({"b", "a c"}));
    // Copying a mutable set gives a plain Set with its own elements: emptying the source
    // afterwards must not reach it.
    Ref<Object> frozen = set->copy();
    set->removeAllObjects();
    EXPECT_EQ(frozen->objectClass().name(), "Set");
    EXPECT_EQ(frozen->description()->utf8(), "(\n    b,\n    \"a c\"\n)");
    EXPECT_EQ(Set::set()->description()->utf8(), "()");
}
