#pragma once

#include "Platform/Core/Collections/KeyPositionIndex.h"
#include "Platform/Core/Runtime/Class.h"

#include <initializer_list>
#include <vector>

class Array;

// An immutable set of distinct objects (by isEqual and hash). Enumeration follows insertion order.
class Set : public Object {
    OBJECT_CLASS(Set)
public:
    Set() = default;
    static Ref<Set> set();
    static Ref<Set> withObjects(std::initializer_list<Ref<Object>> objects);
    static Ref<Set> withArray(const Array& array);

    size_t count() const noexcept { return elements_.size(); }
    bool containsObject(const Object* object) const;
    // The set's own element equal to the object, or nil.
    Object* member(const Object* object) const;
    Ref<Array> allObjects() const;
    const std::vector<Ref<Object>>& elements() const noexcept { return elements_; }
    std::vector<Ref<Object>>::const_iterator begin() const noexcept { return elements_.begin(); }
    std::vector<Ref<Object>>::const_iterator end() const noexcept { return elements_.end(); }

    bool isSubsetOfSet(const Set& other) const;
    bool intersectsSet(const Set& other) const;
    bool isEqual(const Object* other) const override;
    size_t hash() const override;
    Ref<String> description() const override;
    Ref<Object> copy() const override;
    Ref<Object> mutableCopy() const override;

protected:
    bool insert(Ref<Object> object);
    bool remove(const Object* object);
    void clear();

private:
    // Up to this many elements an object is found by comparing it with each, which is quicker than
    // hashing it and saves the index's allocations for the many small sets (as Dictionary does).
    static constexpr size_t UnindexedElementLimit = 8;
    // The object's position in the elements; the count of elements when it is not there.
    size_t positionOf(const Object& object) const;
    size_t indexedPositionOf(const Object& object, uint32_t hash) const;

    std::vector<Ref<Object>> elements_;
    // The positions of the elements, for more than UnindexedElementLimit elements; empty below.
    KeyPositionIndex index_;
};

class MutableSet : public Set {
    OBJECT_CLASS(MutableSet)
public:
    MutableSet() = default;
    static Ref<MutableSet> set();
    static Ref<MutableSet> withSet(const Set& set);

    Ref<Object> copy() const override;

    // Raises InvalidArgumentException for nil. Mutable strings are copied, as dictionary keys are.
    void addObject(Object* object);
    void addObjectsFromArray(const Array& array);
    void removeObject(const Object* object);
    void removeAllObjects();
    void unionSet(const Set& other);
    void intersectSet(const Set& other);
    void minusSet(const Set& other);
};
