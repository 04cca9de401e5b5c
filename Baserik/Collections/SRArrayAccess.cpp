/*
 * Derives new arrays from existing ones by filtering, slicing, picking positions and collecting a
 * key's value from each element, and leaves the source array itself unchanged. Filters and
 * containment tests first put one array into a Set, so that the other is walked once with a lookup
 * per element. Key lookups treat dictionaries apart from other objects. The category makes the
 * valueForKey family reachable as messages by name, through thin adapters that end in the same
 * valueForKey function.
 */
#include "Baserik/Collections/SRArrayAccess.h"

#include "Baserik/Collections/ScalarValues.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Collections/Set.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>
#include <string>

namespace {

// A dictionary answers its entry; another element its registered key accessor (keys come from
// forms and templates and reach no other method), else "objectForKey:", else its own rule.
Ref<Object> elementValueForKey(Object& element, const String& key)
{
    // Static, so the selector is built once and not for each element.
    static const Selector objectForKey("objectForKey:");
    if (auto* dictionary = as<Dictionary>(&element))
        return Ref<Object>(dictionary->objectForKey(key));
    if (const Method* accessor = element.objectClass().keyAccessor(key))
        return accessor->invoke(element, {});
    if (element.respondsToSelector(objectForKey))
        return element.perform(objectForKey, {Ref<Object>(const_cast<String*>(&key))});
    return element.valueForKey(key);
}

// The short forms fill in the missing flags with false: arrays stay nested, and a missing value
// appears as Null.
Ref<Object> arrayValueForKey(Array& self, const String& key) { return valueForKey(self, key, false, false); }

Ref<Object> arrayValueForKeyAllowArray(Array& self, const String& key, bool allowArray)
{
    return valueForKey(self, key, allowArray, false);
}

Ref<Object> arrayValueForKeyAllowArrayIgnoreNulls(Array& self, const String& key, bool allowArray, bool ignoreNulls)
{
    return valueForKey(self, key, allowArray, ignoreNulls);
}

// Nil and non-numeric objects both end in the exception, which names the class found, or "nil".
int positionInArray(const Object* indexObject)
{
    if (auto index = intValueOf(indexObject))
        return *index;
    std::string found = indexObject ? indexObject->className() : "nil";
    throw InvalidArgumentException("an array position must be a number, found " + found);
}

// An empty array gives an empty copy; the check is needed because pop_back on an empty vector is
// undefined.
Ref<MutableArray> copyWithoutLast(const Array& self)
{
    Array::Elements elements = self.elements();
    if (!elements.empty())
        elements.pop_back();
    return make<MutableArray>(std::move(elements));
}

} // namespace

DEFINE_CATEGORY(Array, SRArrayAccess,
    c.method("valueForKey:", &arrayValueForKey);
    c.method("valueForKey:allowArray:", &arrayValueForKeyAllowArray);
    c.method("valueForKey:allowArray:ignoreNulls:", &arrayValueForKeyAllowArrayIgnoreNulls););

Ref<MutableArray> arrayByRemovingLastObject(const Array& self) { return copyWithoutLast(self); }

Ref<MutableArray> arrayByDeletingLastObject(const Array& self) { return copyWithoutLast(self); }

// A null object removes nothing, but the caller still gets a copy of its own to change.
Ref<MutableArray> arrayByRemovingObject(const Array& self, const Object* object)
{
    auto copy = MutableArray::withArray(self);
    if (object)
        copy->removeObject(object);
    return copy;
}

// The remaining elements keep their order, and duplicates among them are kept too.
Ref<MutableArray> arrayByRemovingObjectsInArray(const Array& self, const Array& objects)
{
    auto removed = Set::withArray(objects);
    auto result = MutableArray::array();
    for (const Ref<Object>& element : self) {
        if (!removed->containsObject(element.get()))
            result->addObject(element.get());
    }
    return result;
}

// Keeps those elements of self that also occur in objects, in self's order and with its
// duplicates; nothing is added from objects.
Ref<Array> unionArrayWithObjects(const Array& self, const Array& objects)
{
    auto wanted = Set::withArray(objects);
    Array::Elements kept;
    std::copy_if(self.begin(), self.end(), std::back_inserter(kept),
        [&](const Ref<Object>& element) { return wanted->containsObject(element.get()); });
    return Array::withElements(std::move(kept));
}

Ref<Array> arrayContainingObjects(const Array& self, const Array& objects) { return unionArrayWithObjects(self, objects); }

// The length counts kept elements, not visited ones: from a, b, c, d with length 2 and b excluded,
// the result is a, c. Fewer come back when self runs out.
Ref<Array> subArrayOfLength(const Array& self, long length, const Array& excluded)
{
    Array::Elements kept;
    // Has to precede the cast in the loop, where a negative length would turn into a huge size_t.
    if (length <= 0)
        return Array::withElements(std::move(kept));
    auto excludedSet = Set::withArray(excluded);
    for (const Ref<Object>& element : self) {
        if (kept.size() >= static_cast<size_t>(length))
            break;
        if (!excludedSet->containsObject(element.get()))
            kept.push_back(element);
    }
    return Array::withElements(std::move(kept));
}

// A range that was not found gives an empty array, so the result of a failed search can be passed
// straight in.
Ref<Array> objectsInRange(const Array& self, Range range)
{
    if (!range.found() || range.length == 0)
        return Array::array();
    return self.subarrayWithRange(range);
}

// The index itself is excluded and is capped at the count: with 3 elements, index 2 gives the
// first two and index 5 gives all three.
Ref<Array> arrayByExtractingObjectsToIndex(const Array& self, size_t index)
{
    return self.subarrayWithRange(Range {0, std::min(index, self.count())});
}

Ref<Array> arrayByExtractingObjectsFromIndex(const Array& self, size_t index)
{
    // Also keeps the unsigned subtraction below from wrapping round. With 5 elements, index 2
    // gives the range {2, 3}, and index 5 gives an empty array.
    if (index >= self.count())
        return Array::array();
    return self.subarrayWithRange(Range {index, self.count() - index});
}

// The result follows the order of indexes, and a repeated index picks its element again. One bad
// position throws, so no partial result is returned.
Ref<Array> arrayForIndexes(const Array& self, const Array& indexes)
{
    Array::Elements picked;
    picked.reserve(indexes.count());
    for (const Ref<Object>& indexObject : indexes) {
        int index = positionInArray(indexObject.get());
        // The sign is tested before the cast, since a negative int would become a large size_t.
        if (index < 0 || static_cast<size_t>(index) >= self.count())
            throw InternalInconsistencyException("Invalid parameter not satisfying: index >= 0 && index < [self count]");
        picked.push_back(self.elements()[static_cast<size_t>(index)]);
    }
    return Array::withElements(std::move(picked));
}

// Objects not found are left out, so positions need not line up with objects: looking up c, x, a
// in a, b, c gives 2, 0.
Ref<Array> indexesOfObjects(const Array& self, const Array& objects)
{
    Array::Elements positions;
    for (const Ref<Object>& object : objects) {
        size_t index = self.indexOfObject(object.get());
        if (index != NotFound)
            positions.push_back(Number::numberWithUnsignedLongLong(index));
    }
    return Array::withElements(std::move(positions));
}

// True for empty objects, as nothing is missing. Repeats do not matter: one occurrence in self
// satisfies several in objects.
bool containsAllObjectsFromArray(const Array& self, const Array& objects)
{
    auto contained = Set::withArray(self);
    return std::all_of(objects.begin(), objects.end(),
        [&](const Ref<Object>& object) { return contained->containsObject(object.get()); });
}

// False for empty objects, unlike containsAllObjectsFromArray.
bool containsAtLeastOneObjectFromArray(const Array& self, const Array& objects)
{
    auto contained = Set::withArray(self);
    return std::any_of(objects.begin(), objects.end(),
        [&](const Ref<Object>& object) { return contained->containsObject(object.get()); });
}

// Returns the first match in array order, or null. Values come only from dictionary entries and
// registered key accessors; unlike elementValueForKey, there is no further fallback, and an
// element without a String value is passed over.
Ref<Object> objectWithStringValue(const Array& self, const String& value, const String& key, bool caseSensitive)
{
    for (const Ref<Object>& element : self) {
        Ref<Object> elementValue;
        if (auto* dictionary = as<Dictionary>(element.get()))
            elementValue = Ref<Object>(dictionary->objectForKey(key));
        else if (const Method* accessor = element->objectClass().keyAccessor(key))
            elementValue = accessor->invoke(*element, {});
        auto* text = as<String>(elementValue.get());
        if (!text)
            continue;
        bool matches = caseSensitive ? text->isEqualToString(&value)
                                     : text->caseInsensitiveCompare(value) == ComparisonResult::Same;
        if (matches)
            return element;
    }
    return nullptr;
}

// Keys that are not Strings are ignored and missing values leave no entry. An element without a
// single value yields no dictionary, so the result may be shorter than self.
Ref<Array> dictionaryArrayWithKeys(const Array& self, const Array& keys)
{
    Array::Elements dictionaries;
    for (const Ref<Object>& element : self) {
        auto dictionary = MutableDictionary::dictionary();
        for (const Ref<Object>& key : keys) {
            auto* keyText = as<String>(key.get());
            if (!keyText)
                continue;
            if (Ref<Object> value = element->valueForKey(*keyText))
                dictionary->setObjectForKey(value.get(), *keyText);
        }
        if (!dictionary->isEmpty())
            dictionaries.push_back(dictionary);
    }
    return Array::withElements(std::move(dictionaries));
}

void makeObjectsPerformSelector(const Array& self, const Selector& selector, Object* first, Object* second)
{
    // The copy holds its own references, so a called method may change the array without
    // disturbing the loop or releasing an element still to come.
    const Array::Elements snapshot = self.elements();
    for (const Ref<Object>& element : snapshot)
        element->perform(selector, {Ref<Object>(first), Ref<Object>(second)});
}

// With both flags false the result has one entry per element, so positions match those of self.
// Either flag can break that. For the values 1, an array of 2 and 3, and nil, allowArray alone
// gives 1, 2, 3, Null; with ignoreNulls as well, the Null is gone.
Ref<MutableArray> valueForKey(const Array& self, const String& key, bool allowArray, bool ignoreNulls)
{
    auto result = MutableArray::array();
    auto& values = result->mutableElements();
    values.reserve(self.count());
    for (const Ref<Object>& element : self) {
        Ref<Object> value = elementValueForKey(*element, key);
        if (allowArray) {
            // Flattens one level only: arrays inside the nested array are added as they are, and
            // an empty one adds nothing, not even a Null.
            if (auto* nested = as<Array>(value.get())) {
                values.insert(values.end(), nested->begin(), nested->end());
                continue;
            }
        }
        if (value)
            values.push_back(std::move(value));
        else if (!ignoreNulls)
            values.push_back(Ref<Object>(Null::null()));
    }
    return result;
}
