/*
 * Checks that a key reaches a method only when that method is registered as a key accessor or key
 * setter, whichever way the lookup starts. Each row of the main table names a receiver factory, an
 * operation, a key and the expected text; keyLookupAnswer runs the operation and turns the result
 * or the exception into text that can be compared. A counter in the polygon class shows whether a
 * key has run its operation. The second test asks the class objects directly, without an instance.
 */
#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/tests/ObjectAssertions.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

namespace {

// "sides" is a key accessor, "setSides:" its key setter; "reset" is an operation with a side
// effect that no key may reach.
class KeyLookupPolygon : public Object {
    OBJECT_CLASS(KeyLookupPolygon)
public:
    explicit KeyLookupPolygon(int sides = 3) : sides_(sides) {}
    int sides() const { return sides_; }
    void setSides(int sides) { sides_ = sides; }
    Ref<Object> reset()
    {
        ++resets;
        sides_ = 0;
        return nullptr;
    }

    // Static, because each round makes its polygons anew inside the factories and the test keeps
    // no hold on single elements.
    static inline int resets = 0;

private:
    int sides_;
};

} // namespace

DEFINE_CLASS(KeyLookupPolygon, Object,
    c.keyAccessor("sides", &KeyLookupPolygon::sides);
    c.keySetter("setSides:", &KeyLookupPolygon::setSides);
    c.method("reset", &KeyLookupPolygon::reset););

namespace {

Ref<Object> polygon() { return make<KeyLookupPolygon>(5); }

Ref<Object> polygons()
{
    return Array::withObjects({make<KeyLookupPolygon>(5), make<KeyLookupPolygon>(3), make<KeyLookupPolygon>(4)});
}

Ref<Object> sidesEntry() { return MutableDictionary::withDictionary(*Dictionary::withEntries({{"sides"_s, Number::numberWithInt(7)}})); }

// Dictionaries whose "count" entries run the other way round than their counts of entries.
Ref<Object> countedEntries()
{
    // The first dictionary has two entries and a "count" entry of 1, the second has one entry and
    // a "count" entry of 2. Sorting by the accessor puts the second first, and reading the entries
    // then gives "(2, 1)"; sorting by the entries would give "(1, 2)".
    return Array::withObjects({
        Dictionary::withEntries({{"count"_s, Number::numberWithInt(1)}, {"tag"_s, "b"_s}}),
        Dictionary::withEntries({{"count"_s, Number::numberWithInt(2)}}),
    });
}

enum class KeyOperation { Read, WriteEightThenRead, SortAscendingThenRead };

// An array as "(a, b)" on one line.
std::string oneLineText(const Ref<Object>& value)
{
    // Anything that is not an array, a null answer included, goes on to describe, which gives
    // "nil" for null.
    if (auto array = as<Array>(value))
        return "(" + array->componentsJoinedByString(*", "_s)->utf8() + ")";
    return describe(value.get());
}

// The description of the answer, or the name of the exception raised.
std::string keyLookupAnswer(Object& receiver, KeyOperation operation, const String& key)
{
    try {
        switch (operation) {
        case KeyOperation::Read:
            return oneLineText(receiver.valueForKey(key));
        case KeyOperation::WriteEightThenRead:
            // The write comes first, so a key without a setter raises here and the read is not
            // reached. For "sides" the read proves that the 8 was stored.
            receiver.takeValueForKey(Number::numberWithInt(8).get(), key);
            return oneLineText(receiver.valueForKey(key));
        case KeyOperation::SortAscendingThenRead: {
            auto orderings = Array::withObjects({SRSortOrdering::sortOrderingWithKey(key, true)});
            // The cast is not checked at run time, so only rows whose receiver is an array may use
            // this operation; here these are polygons and countedEntries.
            auto sorted = sortedArrayUsingSortOrderings(static_cast<Array&>(receiver), orderings.get());
            return oneLineText(sorted->valueForKey(key));
        }
        }
    } catch (const Exception& exception) {
        return exception.name();
    }
    // Every enumerator returns or throws above; this line only gives the function a value on the
    // path after the switch.
    return "unreachable";
}

} // namespace

// Objects, dictionaries, arrays and sort keys reach methods through Class::keyAccessor and
// Class::keySetter alone: the same answers for a plain string and for the interned key, and no
// key ever runs an operation.
TEST(KeyLookup, EveryWayFromAKeyToAMethodTakesTheSameRoad)
{
    struct Case {
        const char* what;
        Ref<Object> (*receiver)();
        KeyOperation operation;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"object: key accessor", polygon, KeyOperation::Read, "sides", "5"},
        {"object: operation refused", polygon, KeyOperation::Read, "reset", "UndefinedKeyException"},
        {"object: undefined key", polygon, KeyOperation::Read, "colour", "UndefinedKeyException"},
        {"object: key setter", polygon, KeyOperation::WriteEightThenRead, "sides", "8"},
        {"object: no setter for an operation", polygon, KeyOperation::WriteEightThenRead, "reset", "UndefinedKeyException"},
        {"dictionary: entry", sidesEntry, KeyOperation::Read, "sides", "7"},
        {"dictionary: undefined key", sidesEntry, KeyOperation::Read, "colour", "nil"},
        {"dictionary: entry set", sidesEntry, KeyOperation::WriteEightThenRead, "sides", "8"},
        {"array: each element's key accessor", polygons, KeyOperation::Read, "sides", "(5, 3, 4)"},
        {"array: operation refused", polygons, KeyOperation::Read, "reset", "UndefinedKeyException"},
        {"array: undefined key", polygons, KeyOperation::Read, "colour", "UndefinedKeyException"},
        {"sort key: key accessor", polygons, KeyOperation::SortAscendingThenRead, "sides", "(3, 4, 5)"},
        {"sort key: operation refused", polygons, KeyOperation::SortAscendingThenRead, "reset", "UndefinedKeyException"},
        {"sort key: undefined key", polygons, KeyOperation::SortAscendingThenRead, "colour", "UndefinedKeyException"},
        {"sort key: a dictionary's key accessor before its entry", countedEntries, KeyOperation::SortAscendingThenRead,
            "count", "(2, 1)"},
    };
    for (const Case& c : cases) {
        for (bool interned : {false, true}) {
            // The counter is shared by all rounds, so it starts from zero for each one and a
            // failure points at its own row.
            KeyLookupPolygon::resets = 0;
            // Held in a local because key may refer to this string for the rest of the round.
            Ref<String> plain = String::withUTF8(c.key);
            const String& key = interned ? static_cast<const String&>(Key::named(c.key)) : *plain;
            // A new receiver for each round: the write rows change it, and the second pass would
            // otherwise start with the 8 of the first.
            Ref<Object> receiver = c.receiver();
            EXPECT_EQ(keyLookupAnswer(*receiver, c.operation, key), c.expected) << c.what << (interned ? " (interned key)" : "");
            EXPECT_EQ(KeyLookupPolygon::resets, 0) << c.what;
        }
    }
}

TEST(KeyLookup, ClassesAnswerOnlyKeyAccessorsAndKeySetters)
{
    const Class& polygonClass = KeyLookupPolygon::staticClass();
    EXPECT_NE(polygonClass.keyAccessor("sides"_key), nullptr);
    // Pointers are compared, so the interned key and the plain string must lead to the same method
    // entry, not just to equal ones.
    EXPECT_EQ(polygonClass.keyAccessor("sides"_key), polygonClass.keyAccessor(*"sides"_s));
    EXPECT_EQ(polygonClass.keyAccessor("sides"_key)->kind, MethodKind::KeyAccessor);
    // The setter is looked up by the bare key "sides", yet it is the entry registered under the
    // selector "setSides:".
    EXPECT_EQ(polygonClass.keySetter("sides"_key), polygonClass.method(Selector("setSides:")));
    EXPECT_EQ(polygonClass.keyAccessor("reset"_key), nullptr) << "an operation is no key accessor";
    EXPECT_EQ(polygonClass.keySetter("reset"_key), nullptr);
    EXPECT_EQ(polygonClass.keyAccessor(*"neverNamedByAnyone"_s), nullptr);
    // The order matters: the lookup just above has already used this text, so a null here shows
    // that asking for an accessor did not create a key.
    EXPECT_EQ(Key::existing(*"neverNamedByAnyone"_s), nullptr) << "a text from outside does not grow the keys";
    // The subclass answers the very entry of its base class, so a mutable dictionary treats
    // "count" as a plain one does.
    EXPECT_EQ(Dictionary::staticClass().keyAccessor("count"_key), MutableDictionary::staticClass().keyAccessor("count"_key));
}
