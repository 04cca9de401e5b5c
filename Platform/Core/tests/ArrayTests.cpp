/*
 * Tests Array and MutableArray: bounds and nil checks, element order, ownership, searching,
 * sorting, equality, copying, key-value access, calls by name and the printed form. Many tests
 * start from letters(), which builds a new three-element array on each call, and check the outcome
 * through joined(), which turns contents and order into one comparable string.
 */
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

Ref<Array> letters() { return Array::withObjects({"a"_s, "b"_s, "c"_s}); }

std::string joined(const Array& array) { return array.componentsJoinedByString(*","_s)->utf8(); }

} // namespace

TEST(Array, OutOfRangeAccessRaisesWithTheBoundsInTheReason)
{
    struct Case {
        const char* name;
        std::function<void()> access;
        std::string reason;
    };
    // The bounds in the reason are inclusive, so three elements give [0 .. 2], and an empty array
    // has a wording of its own because it has no last index. Inserting is tried at 4 rather than
    // 3, since an index equal to the count is a valid place to insert. The subarray {2, 2} starts
    // inside but would end at 4.
    const Case cases[] = {
        {"objectAtIndex", [] { letters()->objectAtIndex(5); }, "index 5 beyond bounds [0 .. 2]"},
        {"first index past the end", [] { letters()->objectAtIndex(3); }, "index 3 beyond bounds [0 .. 2]"},
        {"empty array", [] { Array::array()->objectAtIndex(0); }, "index 0 beyond bounds for empty array"},
        {"subarray", [] { letters()->subarrayWithRange({2, 2}); }, "range {2, 2} beyond bounds [0 .. 2]"},
        {"remove", [] { MutableArray::withArray(*letters())->removeObjectAtIndex(3); }, "index 3 beyond bounds [0 .. 2]"},
        {"replace", [] { MutableArray::withArray(*letters())->replaceObjectAtIndex(7, "x"_s.get()); },
            "index 7 beyond bounds [0 .. 2]"},
        {"insert past the end", [] { MutableArray::withArray(*letters())->insertObject("x"_s.get(), 4); },
            "index 4 beyond bounds [0 .. 2]"},
    };
    for (const Case& testCase : cases) {
        try {
            testCase.access();
            // Reached only if the access returned normally. An exception of another type is not
            // caught here and fails the whole test.
            ADD_FAILURE() << testCase.name << ": no exception";
        } catch (const RangeException& exception) {
            EXPECT_EQ(exception.reason().utf8(), testCase.reason) << testCase.name;
        }
    }
}

TEST(Array, NilIsRefusedEverywhereAnElementIsAdded)
{
    auto array = MutableArray::withArray(*letters());
    EXPECT_THROW(array->addObject(nullptr), InvalidArgumentException);
    EXPECT_THROW(array->insertObject(nullptr, 0), InvalidArgumentException);
    EXPECT_THROW(array->replaceObjectAtIndex(0, nullptr), InvalidArgumentException);
    EXPECT_THROW(letters()->arrayByAddingObject(nullptr), InvalidArgumentException);
    EXPECT_THROW(Array::withObjects({"a"_s, nullptr}), InvalidArgumentException);
    // The refused calls must leave the array as it was, not half changed.
    EXPECT_EQ(joined(*array), "a,b,c");
}

TEST(Array, MutationsKeepTheOrderOfTheRemainingElements)
{
    auto array = MutableArray::withArray(*letters());
    array->insertObject("start"_s.get(), 0);
    // An index equal to the count appends.
    array->insertObject("end"_s.get(), array->count());
    array->addObject("b"_s.get());
    EXPECT_EQ(joined(*array), "start,a,b,c,end,b");

    // Removes every equal element, not just the first: the "b" from letters() and the one added
    // last both go, although the argument is a third object.
    array->removeObject("b"_s.get());
    EXPECT_EQ(joined(*array), "start,a,c,end");
    // Step by step: "start,A,c,end", then "A,c,end", then "A,c".
    array->replaceObjectAtIndex(1, "A"_s.get());
    array->removeObjectAtIndex(0);
    array->removeLastObject();
    EXPECT_EQ(joined(*array), "A,c");
    EXPECT_EQ(joined(*letters()), "a,b,c");
}

// Removing by index moves the later elements down without counting their references: each
// removal must release exactly the removed element, wherever it stood.
TEST(Array, RemovingAtAnIndexReleasesOnlyThatElement)
{
    auto array = MutableArray::array();
    std::vector<WeakRef<Object>> watched;
    for (const char* text : {"a", "b", "c", "d", "e"}) {
        // Each element is an object of its own, and the loop variable lets go of it at the end of
        // the pass, so afterwards the array alone keeps it alive. The weak references only watch.
        auto element = MutableString::withString(*String::withUTF8(text));
        watched.emplace_back(element.get());
        array->addObject(element.get());
    }
    // One character per watched element in the original order, with a dash for one that has been
    // destroyed.
    auto alive = [&watched] {
        std::string letters;
        for (const auto& element : watched)
            letters += element.get() ? descriptionOf(element.get())->utf8() : "-";
        return letters;
    };
    array->removeObjectAtIndex(1);
    EXPECT_EQ(alive(), "a-cde");
    // After "b" is gone the array is a, c, d, e, so index 3 is "e".
    array->removeObjectAtIndex(3);
    EXPECT_EQ(alive(), "a-cd-");
    array->removeObjectAtIndex(0);
    EXPECT_EQ(alive(), "--cd-");
    EXPECT_EQ(joined(*array), "c,d");
    // Puts "c" in the array twice (c, d, c). Removing the first place must drop one reference
    // only, so "c" lives on through the second.
    array->addObject(array->objectAtIndex(0));
    array->removeObjectAtIndex(0);
    EXPECT_EQ(joined(*array), "d,c");
    EXPECT_EQ(alive(), "--cd-") << "still held at its second place";
    array = nullptr;
    EXPECT_EQ(alive(), "-----");
}

TEST(Array, SearchingComparesByValueOrByIdentity)
{
    // Keeps a handle on the very object stored at index 1, for the search by identity. An equal
    // "b" follows at index 2, so a search by value must return the first match.
    auto copyOfB = "b"_s;
    auto array = Array::withObjects({"a"_s, copyOfB, "b"_s});
    auto otherB = "b"_s;
    EXPECT_EQ(array->indexOfObject(otherB.get()), 1u);
    EXPECT_EQ(array->indexOfObjectIdenticalTo(otherB.get()), NotFound);
    EXPECT_EQ(array->indexOfObjectIdenticalTo(copyOfB.get()), 1u);
    EXPECT_TRUE(array->containsObject(otherB.get()));
    EXPECT_FALSE(array->containsObject("z"_s.get()));
}

TEST(Array, SortingIsStable)
{
    auto array = Array::withObjects({"b2"_s, "a1"_s, "b1"_s, "a2"_s});
    // Looks at the first letter only, so "b2" and "b1" count as the same and must keep their input
    // order. Comparing whole strings would give "b1,b2" instead.
    auto byFirstLetter = [](Object* left, Object* right) {
        const char16_t l = static_cast<String*>(left)->characterAtIndex(0);
        const char16_t r = static_cast<String*>(right)->characterAtIndex(0);
        return l < r ? ComparisonResult::Ascending : l > r ? ComparisonResult::Descending : ComparisonResult::Same;
    };
    EXPECT_EQ(joined(*array->sortedArrayUsingComparator(byFirstLetter)), "a1,a2,b2,b1");
    auto mutableArray = MutableArray::withArray(*array);
    mutableArray->sortUsingComparator(byFirstLetter);
    EXPECT_EQ(joined(*mutableArray), "a1,a2,b2,b1");
}

TEST(Array, EqualityFollowsElementsInOrderAcrossMutability)
{
    auto array = letters();
    auto same = MutableArray::withArray(*letters());
    EXPECT_TRUE(array->isEqual(same.get()));
    EXPECT_TRUE(same->isEqual(array.get()));
    // Equal objects must have equal hashes, or a mutable and an immutable array could not stand in
    // for each other as keys.
    EXPECT_EQ(array->hash(), same->hash());
    EXPECT_FALSE(array->isEqual(Array::withObjects({"c"_s, "b"_s, "a"_s}).get()));
    EXPECT_FALSE(array->isEqual(Array::withObjects({"a"_s, "b"_s}).get()));
    EXPECT_FALSE(array->isEqual("a"_s.get()));
}

TEST(Array, CopiesAreIndependentOfTheMutableOriginal)
{
    auto original = MutableArray::withArray(*letters());
    // copy of a mutable array gives an immutable Array, as the class name below confirms. Both
    // copies are taken before the original is emptied.
    Ref<Object> frozen = original->copy();
    Ref<Object> mutableCopy = original->mutableCopy();
    original->removeAllObjects();
    EXPECT_EQ(frozen->objectClass().name(), "Array");
    EXPECT_EQ(joined(static_cast<Array&>(*frozen)), "a,b,c");
    EXPECT_EQ(joined(static_cast<Array&>(*mutableCopy)), "a,b,c");
    auto immutable = letters();
    // Copying an immutable array returns the same object, since nobody can change it.
    EXPECT_EQ(immutable->copy().get(), immutable.get());
}

TEST(Array, ValueForKeyMapsTheKeyOverTheElements)
{
    auto named = MutableDictionary::dictionary();
    named->setObjectForKey("Anna"_s.get(), "name");
    auto array = Array::withObjects({named, Dictionary::dictionary()});

    Ref<Object> names = array->valueForKey(*"name"_s);
    auto* result = as<Array>(names.get());
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->count(), 2u);
    EXPECT_TRUE(result->objectAtIndex(0)->isEqual("Anna"_s.get()));
    // An element without a value for the key contributes the shared Null object, because an array
    // cannot hold nil. The result thus keeps one entry per element, in the same positions.
    EXPECT_EQ(result->objectAtIndex(1), Null::null());

    // "@" asks the array itself through its registered key accessors.
    Ref<Object> count = array->valueForKey(*"@count"_s);
    EXPECT_TRUE(isEqual(count, Number::numberWithInt(2)));
    EXPECT_EQ(array->valueForKey(*"@lastObject"_s).get(), array->lastObject());
}

TEST(Array, RegisteredOperationsAnswerByName)
{
    auto array = letters();
    // Arguments and results cross perform as objects: the index goes in as a Number, and a bool
    // comes back as one.
    Ref<Object> element = array->perform(Selector("objectAtIndex:"), {Number::numberWithInt(1)});
    EXPECT_TRUE(isEqual(element, "b"_s));
    Ref<Object> contained = array->perform(Selector("containsObject:"), {"c"_s});
    EXPECT_TRUE(isEqual(contained, Number::numberWithBool(true)));
    // The exception of the called method passes through perform with its type intact.
    EXPECT_THROW(array->perform(Selector("objectAtIndex:"), {Number::numberWithInt(3)}), RangeException);
}

TEST(Array, DescriptionIsThePropertyListText)
{
    auto array = Array::withObjects({"a"_s, "b c"_s, Array::array()});
    // Only the text with a space needs quotes, elements are indented by four spaces, and an empty
    // array stays on one line.
    EXPECT_EQ(array->description()->utf8(), "(\n    a,\n    \"b c\",\n    ()\n)");
}
