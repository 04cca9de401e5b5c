#pragma once

#include "Platform/Core/Collections/Array.h"

// Operations added to arrays, and the key-value lookup that arrays answer: one value per element.
// Results are new arrays; the receiver is never changed.

// A mutable copy without the last element; an empty receiver gives an empty copy.
Ref<MutableArray> arrayByRemovingLastObject(const Array& self);
Ref<MutableArray> arrayByDeletingLastObject(const Array& self);
// A mutable copy without every element equal to the object; nil gives an unchanged copy.
Ref<MutableArray> arrayByRemovingObject(const Array& self, const Object* object);
Ref<MutableArray> arrayByRemovingObjectsInArray(const Array& self, const Array& objects);

// The receiver's elements, in its order and with its repetitions, that the objects contain.
Ref<Array> unionArrayWithObjects(const Array& self, const Array& objects);
Ref<Array> arrayContainingObjects(const Array& self, const Array& objects);

// The first elements not contained in excluded, at most length of them.
Ref<Array> subArrayOfLength(const Array& self, long length, const Array& excluded);
// Empty for a range not found or of length 0; otherwise the range must lie inside the array.
Ref<Array> objectsInRange(const Array& self, Range range);
// The elements before the index (at most all of them).
Ref<Array> arrayByExtractingObjectsToIndex(const Array& self, size_t index);
// The elements from the index on; empty when the index is not below the count.
Ref<Array> arrayByExtractingObjectsFromIndex(const Array& self, size_t index);
// The elements at the positions given as numbers (or texts), in that order. Raises
// InternalInconsistencyException for a position outside the array.
Ref<Array> arrayForIndexes(const Array& self, const Array& indexes);
// For each object that the receiver contains, its first position as a number.
Ref<Array> indexesOfObjects(const Array& self, const Array& objects);

bool containsAllObjectsFromArray(const Array& self, const Array& objects);
bool containsAtLeastOneObjectFromArray(const Array& self, const Array& objects);

// The first element whose text value for the key equals the value: a dictionary's entry, or what
// another element's key accessor of that name answers.
Ref<Object> objectWithStringValue(const Array& self, const String& value, const String& key, bool caseSensitive = true);

// For each element, a dictionary of the keys to its non-nil values; elements without any value
// give no dictionary.
Ref<Array> dictionaryArrayWithKeys(const Array& self, const Array& keys);

// Sends the selector with both objects to each element of a snapshot taken before the first send.
void makeObjectsPerformSelector(const Array& self, const Selector& selector, Object* first, Object* second);

// Maps the key over the elements: an element's key accessor of that name (dictionaries excepted),
// else its objectForKey:, else its own valueForKey:. A nil value becomes the null value, or is
// left out with ignoreNulls; with allowArray the elements of array values are appended instead
// (one level). This is what arrays answer to "valueForKey:" (both flags off).
Ref<MutableArray> valueForKey(const Array& self, const String& key, bool allowArray, bool ignoreNulls = false);
