#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Support/FunctionRef.h"
#include "Platform/Core/Values/Range.h"
#include "Platform/Core/Values/String.h"

#include <initializer_list>
#include <vector>

// An immutable ordered list of objects. Elements are never nil: the null value stands in.
class Array : public Object {
    OBJECT_CLASS(Array)
public:
    using Elements = std::vector<Ref<Object>>;
    using Comparator = FunctionRef<ComparisonResult(Object* left, Object* right)>;

    Array() = default;
    explicit Array(Elements elements);

    static Ref<Array> array();
    static Ref<Array> withObjects(std::initializer_list<Ref<Object>> objects);
    static Ref<Array> withElements(Elements elements);

    size_t count() const noexcept { return elements_.size(); }
    bool isEmpty() const noexcept { return elements_.empty(); }
    // Raises RangeException for an index beyond the end.
    Object* objectAtIndex(size_t index) const;
    Object* operator[](size_t index) const { return objectAtIndex(index); }
    Object* firstObject() const noexcept { return elements_.empty() ? nullptr : elements_.front().get(); }
    Object* lastObject() const noexcept { return elements_.empty() ? nullptr : elements_.back().get(); }
    const Elements& elements() const noexcept { return elements_; }
    Elements::const_iterator begin() const noexcept { return elements_.begin(); }
    Elements::const_iterator end() const noexcept { return elements_.end(); }

    bool containsObject(const Object* object) const;
    size_t indexOfObject(const Object* object) const;
    size_t indexOfObjectIdenticalTo(const Object* object) const;

    Ref<Array> arrayByAddingObject(Object* object) const;
    Ref<Array> arrayByAddingObjectsFromArray(const Array& other) const;
    Ref<Array> subarrayWithRange(Range range) const;
    Ref<Array> sortedArrayUsingComparator(Comparator comparator) const;
    Ref<String> componentsJoinedByString(const String& separator) const;

    bool isEqualToArray(const Array& other) const;
    bool isEqual(const Object* other) const override;
    size_t hash() const override;
    // The OpenStep property-list text of the array.
    Ref<String> description() const override;
    Ref<Object> copy() const override;
    Ref<Object> mutableCopy() const override;

protected:
    // A key starting with "@" asks the array itself (its key accessors); any other key is asked of
    // every element, answering the array of their values with the null value for nil.
    Ref<Object> ownValueForKey(const String& key) override;

    Elements elements_;
};

class MutableArray : public Array {
    OBJECT_CLASS(MutableArray)
public:
    MutableArray() = default;
    explicit MutableArray(Elements elements) : Array(std::move(elements)) {}
    static Ref<MutableArray> array();
    static Ref<MutableArray> withArray(const Array& array);

    Ref<Object> copy() const override;

    // Adding nil raises InvalidArgumentException.
    void addObject(Object* object);
    void addObjectsFromArray(const Array& array);
    void insertObject(Object* object, size_t index);
    void removeObjectAtIndex(size_t index);
    void removeLastObject();
    // Removes every element equal to the object.
    void removeObject(const Object* object);
    void removeAllObjects();
    void replaceObjectAtIndex(size_t index, Object* object);
    void sortUsingComparator(Comparator comparator);
    Elements& mutableElements() noexcept { return elements_; }
};
