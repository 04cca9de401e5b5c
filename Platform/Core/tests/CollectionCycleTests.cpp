// Collections that contain themselves, as mutable collections can be made to: hashing and
// comparing them ends, and describing them raises instead of recursing without end.

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Collections/Set.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// An array holding itself and the tag.
Ref<MutableArray> selfContainingArray(const char* tag)
{
    auto array = MutableArray::array();
    array->addObject(array.get());
    array->addObject(String::withUTF8(tag).get());
    return array;
}

// A dictionary holding itself under "self" and the tag under "tag".
Ref<MutableDictionary> selfContainingDictionary(const char* tag)
{
    auto dictionary = MutableDictionary::dictionary();
    dictionary->setObjectForKey(String::withUTF8(tag).get(), "tag");
    dictionary->setObjectForKey(dictionary.get(), "self");
    return dictionary;
}

// A set holding the tag and an array that holds the set. The array's hash, taken when it is
// added, stays valid while the set grows.
Ref<MutableSet> setContainingItselfThroughAnArray(const char* tag)
{
    auto set = MutableSet::set();
    auto array = MutableArray::array();
    array->addObject(set.get());
    set->addObject(array.get());
    set->addObject(String::withUTF8(tag).get());
    return set;
}

// Ends the cycles, so that the collections can go.
void breakCycle(Object& collection)
{
    if (auto* array = as<MutableArray>(&collection))
        return array->removeAllObjects();
    if (auto* dictionary = as<MutableDictionary>(&collection))
        return dictionary->removeAllObjects();
    if (auto* set = as<MutableSet>(&collection)) {
        for (const Ref<Object>& element : set->elements())
            breakCycle(*element);
        set->removeAllObjects();
    }
}

} // namespace

TEST(CollectionCycles, HashingComparingAndDescribingEnd)
{
    struct Case {
        const char* label;
        std::function<Ref<Object>(const char* tag)> make;
    };
    const std::vector<Case> cases {
        {"array", [](const char* tag) { return Ref<Object>(selfContainingArray(tag)); }},
        {"dictionary", [](const char* tag) { return Ref<Object>(selfContainingDictionary(tag)); }},
        {"set through an array", [](const char* tag) { return Ref<Object>(setContainingItselfThroughAnArray(tag)); }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.label);
        Ref<Object> first = each.make("a");
        Ref<Object> sameShape = each.make("a");
        Ref<Object> otherTag = each.make("b");

        EXPECT_TRUE(first->isEqual(first.get()));
        EXPECT_TRUE(first->isEqual(sameShape.get())) << "no finite walk tells them apart";
        EXPECT_TRUE(sameShape->isEqual(first.get()));
        EXPECT_EQ(first->hash(), sameShape->hash());
        EXPECT_FALSE(first->isEqual(otherTag.get()));
        EXPECT_THROW(first->description(), InvalidArgumentException);

        for (Object* collection : {first.get(), sameShape.get(), otherTag.get()})
            breakCycle(*collection);
    }
}

TEST(CollectionCycles, NestedCollectionsStillCompareByContent)
{
    auto one = Array::withObjects({Array::withObjects({Number::numberWithInt(1)})});
    auto two = Array::withObjects({Array::withObjects({Number::numberWithInt(2)})});
    EXPECT_FALSE(one->isEqual(two.get()));
    EXPECT_TRUE(one->isEqual(Array::withObjects({Array::withObjects({Number::numberWithDouble(1.0)})}).get()));

    // Equal collections of collections hash alike, so they find each other as keys.
    auto dictionary = MutableDictionary::dictionary();
    dictionary->setObjectForKey("found"_s.get(), *Array::withObjects({Dictionary::withEntries({{"k"_s, "v"_s}}), "x"_s}));
    EXPECT_TRUE(isEqual(dictionary->objectForKey(*Array::withObjects({Dictionary::withEntries({{"k"_s, "v"_s}}), "x"_s})),
        "found"_s.get()));
    EXPECT_EQ(dictionary->objectForKey(*Array::withObjects({Dictionary::withEntries({{"k"_s, "w"_s}}), "x"_s})), nullptr);
}
