/*
 * Keeps distinct objects in a vector in insertion order and finds them by equality: by comparing
 * one after another while the set is small, through a table of hashed positions from the ninth
 * element on. Lookups go through positionOf or its indexed half, and insert, remove and clear
 * change the vector and the index together so that their positions agree. The immutable factories
 * fill a MutableSet first and then copy it into a plain Set.
 */
#include "Platform/Core/Collections/Set.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/CollectionCycles.h"
#include "Platform/Core/Collections/ObjectKeyLookup.h"
#include "Platform/Core/PropertyLists/OpenStepPropertyListWriter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <algorithm>

namespace {

bool setContainsObject(Set& self, Object* object) { return self.containsObject(object); }

} // namespace

DEFINE_CLASS(Set, Object,
    c.keyAccessor("count", &Set::count);
    c.keyAccessor("description", &Set::description);
    c.method("containsObject:", &setContainsObject););

DEFINE_CLASS(MutableSet, Set);

Ref<Set> Set::set() { return make<Set>(); }

Ref<Set> Set::withObjects(std::initializer_list<Ref<Object>> objects)
{
    // Filling goes through addObject, so repeated objects are dropped and mutable strings are
    // copied here too.
    auto result = make<MutableSet>();
    for (const Ref<Object>& object : objects)
        result->addObject(object.get());
    // The cast selects Set's copy constructor, which takes over elements and index; the result is
    // a plain Set without the mutating methods.
    return make<Set>(static_cast<const Set&>(*result));
}

Ref<Set> Set::withArray(const Array& array)
{
    auto result = make<MutableSet>();
    result->addObjectsFromArray(array);
    return make<Set>(static_cast<const Set&>(*result));
}

size_t Set::positionOf(const Object& object) const
{
    // An empty index means that the elements are not indexed, not that there are none. Once built,
    // the index stays in use when removals bring the set back to eight elements or fewer, until
    // the last one goes.
    if (index_.isEmpty()) {
        const ObjectKeyEqual equal;
        for (size_t position = 0; position < elements_.size(); ++position)
            if (equal(elements_[position], &object))
                return position;
        return elements_.size();
    }
    return indexedPositionOf(object, KeyPositionIndex::hashOf(object));
}

// Takes the hash from the caller so that insert can hash an object once for both the search and
// the new index entry.
size_t Set::indexedPositionOf(const Object& object, uint32_t hash) const
{
    return index_.find(object, hash, [this](size_t position) { return elements_[position].get(); }, elements_.size());
}

bool Set::containsObject(const Object* object) const { return object && positionOf(*object) < elements_.size(); }

Object* Set::member(const Object* object) const
{
    const size_t position = object ? positionOf(*object) : elements_.size();
    return position < elements_.size() ? elements_[position].get() : nullptr;
}

Ref<Array> Set::allObjects() const { return Array::withElements(elements_); }

bool Set::isSubsetOfSet(const Set& other) const
{
    // Holds for an empty set, whatever the other contains.
    return std::all_of(elements_.begin(), elements_.end(),
        [&other](const Ref<Object>& element) { return other.containsObject(element.get()); });
}

bool Set::intersectsSet(const Set& other) const
{
    return std::any_of(elements_.begin(), elements_.end(),
        [&other](const Ref<Object>& element) { return other.containsObject(element.get()); });
}

bool Set::isEqual(const Object* other) const
{
    if (other == this)
        return true;
    const auto* set = as<const Set>(other);
    if (!set || set->count() != count())
        return false;
    // A comparison that reports itself repeated counts as equal without visiting the elements.
    // Otherwise the subset test in one direction is enough, because both sets have the same count
    // and neither holds an element twice.
    const CollectionComparison comparison(*this, *set);
    return comparison.isRepeated() || isSubsetOfSet(*set);
}

// Summed element hashes keep the hash independent of the insertion order, as equality is.
size_t Set::hash() const
{
    size_t result = elements_.size();
    for (const Ref<Object>& element : elements_)
        result += elementHash(*element);
    return result;
}

Ref<String> Set::description() const { return OpenStepPropertyListWriter::text(*this); }

// An immutable set can stand for its own copy, so this returns another reference to the same
// object. MutableSet overrides it to make a separate Set.
Ref<Object> Set::copy() const { return Ref<Object>(const_cast<Set*>(this)); }

Ref<Object> Set::mutableCopy() const { return MutableSet::withSet(*this); }

bool Set::insert(Ref<Object> object)
{
    if (!object)
        throw InvalidArgumentException("nil cannot be added to a set");
    if (!index_.isEmpty()) {
        const uint32_t hash = KeyPositionIndex::hashOf(*object);
        if (indexedPositionOf(*object, hash) < elements_.size())
            return false;
        // The element's position is the present count, since push_back below places it there.
        index_.add(hash, elements_.size());
    } else if (positionOf(*object) < elements_.size()) {
        return false;
    } else if (elements_.size() == UnindexedElementLimit) {
        // The ninth element starts the index: the eight present ones are entered at positions 0 to
        // 7 and the new one at 8. Reserving for nine makes the table of 16 slots at once.
        index_.reserve(UnindexedElementLimit + 1);
        for (size_t position = 0; position < elements_.size(); ++position)
            index_.add(KeyPositionIndex::hashOf(*elements_[position]), position);
        index_.add(KeyPositionIndex::hashOf(*object), elements_.size());
    }
    elements_.push_back(std::move(object));
    return true;
}

bool Set::remove(const Object* object)
{
    const size_t position = object ? positionOf(*object) : elements_.size();
    if (position == elements_.size())
        return false;
    // Must come before the erase, while the element can still be hashed at its position. Both
    // steps move later elements down by one: after removing position 2, the element at 3 is found
    // at 2.
    if (!index_.isEmpty())
        index_.removePosition(KeyPositionIndex::hashOf(*elements_[position]), position);
    elements_.erase(elements_.begin() + static_cast<std::ptrdiff_t>(position));
    return true;
}

void Set::clear()
{
    elements_.clear();
    // Dropped along with the elements, or it would still name positions that no longer exist. The
    // set starts again with plain comparison.
    index_ = KeyPositionIndex();
}

Ref<MutableSet> MutableSet::set() { return make<MutableSet>(); }

Ref<MutableSet> MutableSet::withSet(const Set& set)
{
    auto result = make<MutableSet>();
    // Copies the elements and the index as they stand, with no need to search or hash them again.
    static_cast<Set&>(*result) = set;
    return result;
}

Ref<Object> MutableSet::copy() const { return make<Set>(static_cast<const Set&>(*this)); }

// A string changed after it was added would no longer match its hash in the index, so the set
// keeps a copy of its own.
void MutableSet::addObject(Object* object) { insert(Ref<Object>(as<MutableString>(object) ? object->copy() : object)); }

void MutableSet::addObjectsFromArray(const Array& array)
{
    for (const Ref<Object>& object : array)
        addObject(object.get());
}

void MutableSet::removeObject(const Object* object) { remove(object); }

void MutableSet::removeAllObjects() { clear(); }

void MutableSet::unionSet(const Set& other)
{
    for (const Ref<Object>& object : other)
        insert(object);
}

void MutableSet::intersectSet(const Set& other)
{
    // A copy, not a reference, because clear empties the vector. It keeps the elements alive until
    // they are inserted again, in their old order.
    const std::vector<Ref<Object>> kept = elements();
    clear();
    for (const Ref<Object>& object : kept) {
        if (other.containsObject(object.get()))
            insert(object);
    }
}

void MutableSet::minusSet(const Set& other)
{
    const std::vector<Ref<Object>> current = elements();
    clear();
    for (const Ref<Object>& object : current) {
        if (!other.containsObject(object.get()))
            insert(object);
    }
}
