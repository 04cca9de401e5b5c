/*
 * Keeps an ordered list as a vector of references, with a mutable subclass working on the same
 * vector. The constructor and the methods that take a single object refuse nil, which lets the
 * rest of the code use elements without testing them. Methods that answer a changed list copy the
 * vector of references, so the new array shares its elements with the old one. Comparing and
 * hashing lean on the collection cycle helpers, so that arrays containing themselves do not
 * recurse without end.
 */
#include "Platform/Core/Collections/Array.h"

#include "Platform/Core/Collections/CollectionCycles.h"
#include "Platform/Core/PropertyLists/OpenStepPropertyListWriter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace {

void requireObject(const Object* object, const char* operation)
{
    if (!object)
        throw InvalidArgumentException(fmt::format("{}: nil cannot be added to an array", operation));
}

void requireIndex(size_t index, size_t count)
{
    if (index < count)
        return;
    // Handled apart because count - 1 would wrap round to a huge number. Index 3 in an array of
    // three reads "index 3 beyond bounds [0 .. 2]".
    if (count == 0)
        throw RangeException(fmt::format("index {} beyond bounds for empty array", index));
    throw RangeException(fmt::format("index {} beyond bounds [0 .. {}]", index, count - 1));
}

Object* arrayObjectAtIndex(Array& self, size_t index) { return self.objectAtIndex(index); }
bool arrayContainsObject(Array& self, Object* object) { return self.containsObject(object); }

} // namespace

DEFINE_CLASS(Array, Object,
    c.keyAccessor("count", &Array::count);
    c.keyAccessor("firstObject", &Array::firstObject);
    c.keyAccessor("lastObject", &Array::lastObject);
    c.keyAccessor("description", &Array::description);
    c.method("objectAtIndex:", &arrayObjectAtIndex);
    c.method("containsObject:", &arrayContainsObject););

DEFINE_CLASS(MutableArray, Array);

Ref<Object> Array::ownValueForKey(const String& key)
{
    // "@count" answers the array's own count, while "count" would be asked of each element. The
    // length test comes first because an empty key has no first character.
    if (key.length() > 0 && key.characterAtIndex(0) == u'@')
        return defaultValueForKey(*key.substringFromIndex(1));
    Elements values;
    values.reserve(count());
    for (const Ref<Object>& element : elements_) {
        Ref<Object> value = element->valueForKey(key);
        values.push_back(value ? value : Ref<Object>(Null::null()));
    }
    return Array::withElements(std::move(values));
}

Array::Array(Elements elements) : elements_(std::move(elements))
{
    // Walks the member, not the parameter, which has been moved from by now.
    for (const Ref<Object>& element : elements_)
        requireObject(element.get(), "Array");
}

Ref<Array> Array::array() { return make<Array>(); }

Ref<Array> Array::withObjects(std::initializer_list<Ref<Object>> objects) { return make<Array>(Elements(objects)); }

Ref<Array> Array::withElements(Elements elements) { return make<Array>(std::move(elements)); }

Object* Array::objectAtIndex(size_t index) const
{
    requireIndex(index, elements_.size());
    return elements_[index].get();
}

bool Array::containsObject(const Object* object) const { return indexOfObject(object) != NotFound; }

size_t Array::indexOfObject(const Object* object) const
{
    const auto found = std::find_if(elements_.begin(), elements_.end(),
        [object](const Ref<Object>& element) { return ::isEqual(element.get(), object); });
    return found == elements_.end() ? NotFound : static_cast<size_t>(found - elements_.begin());
}

// Compares pointers and never calls isEqual, so an equal but distinct object is not found.
size_t Array::indexOfObjectIdenticalTo(const Object* object) const
{
    const auto found = std::find(elements_.begin(), elements_.end(), object);
    return found == elements_.end() ? NotFound : static_cast<size_t>(found - elements_.begin());
}

Ref<Array> Array::arrayByAddingObject(Object* object) const
{
    requireObject(object, "arrayByAddingObject");
    Elements elements = elements_;
    elements.emplace_back(object);
    return withElements(std::move(elements));
}

Ref<Array> Array::arrayByAddingObjectsFromArray(const Array& other) const
{
    Elements elements = elements_;
    elements.insert(elements.end(), other.elements_.begin(), other.elements_.end());
    return withElements(std::move(elements));
}

Ref<Array> Array::subarrayWithRange(Range range) const
{
    // Subtracting instead of adding location and length keeps a huge length from overflowing. With
    // five elements, {3, 2} passes, {5, 0} gives an empty array and {3, 3} raises, as 3 is more
    // than the 2 left.
    if (range.location > elements_.size() || range.length > elements_.size() - range.location) {
        // The signed cast makes an empty array read "[0 .. -1]" instead of a wrapped number.
        throw RangeException(fmt::format("range {{{}, {}}} beyond bounds [0 .. {}]", range.location, range.length,
            static_cast<long long>(elements_.size()) - 1));
    }
    const auto first = elements_.begin() + static_cast<std::ptrdiff_t>(range.location);
    return withElements(Elements(first, first + static_cast<std::ptrdiff_t>(range.length)));
}

Ref<Array> Array::sortedArrayUsingComparator(Comparator comparator) const
{
    Elements elements = elements_;
    // Ascending means that left goes first; any other answer counts as "not before", and the
    // stable sort leaves equal elements in their present order. The comparator has to be a
    // consistent ordering, as std::stable_sort demands.
    std::stable_sort(elements.begin(), elements.end(), [&comparator](const Ref<Object>& left, const Ref<Object>& right) {
        return comparator(left.get(), right.get()) == ComparisonResult::Ascending;
    });
    return withElements(std::move(elements));
}

Ref<String> Array::componentsJoinedByString(const String& separator) const
{
    std::u16string joined;
    for (size_t index = 0; index < elements_.size(); ++index) {
        // The separator goes before each element but the first: a, b, c with "-" gives "a-b-c",
        // and an empty array gives an empty string.
        if (index > 0)
            joined += separator.characters();
        joined += descriptionOf(elements_[index].get())->characters();
    }
    return String::withCharacters(std::move(joined));
}

bool Array::isEqualToArray(const Array& other) const
{
    if (count() != other.count())
        return false;
    // Has to live until the elements are compared. If a and b each hold only themselves, comparing
    // their elements asks for a and b again; that inner call finds the pair marked and answers
    // true, which ends the walk.
    const CollectionComparison comparison(*this, other);
    if (comparison.isRepeated())
        return true;
    return std::equal(elements_.begin(), elements_.end(), other.elements_.begin(), other.elements_.end(),
        [](const Ref<Object>& left, const Ref<Object>& right) { return ::isEqual(left, right); });
}

bool Array::isEqual(const Object* other) const
{
    if (other == this)
        return true;
    const auto* array = as<const Array>(other);
    return array && isEqualToArray(*array);
}

size_t Array::hash() const
{
    // Depends on the order, as equality does. Two elements hashing to 5 and 7 give (2 * 31 + 5) *
    // 31 + 7 = 2084; overflow merely wraps.
    size_t result = elements_.size();
    for (const Ref<Object>& element : elements_)
        result = result * 31 + elementHash(*element);
    return result;
}

Ref<String> Array::description() const { return OpenStepPropertyListWriter::text(*this); }

// An immutable array can serve as its own copy. MutableArray overrides this, since its copy must
// not follow later changes.
Ref<Object> Array::copy() const { return Ref<Object>(const_cast<Array*>(this)); }

Ref<Object> Array::mutableCopy() const { return make<MutableArray>(elements_); }

Ref<MutableArray> MutableArray::array() { return make<MutableArray>(); }

Ref<MutableArray> MutableArray::withArray(const Array& array) { return make<MutableArray>(array.elements()); }

Ref<Object> MutableArray::copy() const { return make<Array>(elements_); }

void MutableArray::addObject(Object* object)
{
    requireObject(object, "addObject");
    elements_.emplace_back(object);
}

void MutableArray::addObjectsFromArray(const Array& array)
{
    elements_.insert(elements_.end(), array.elements().begin(), array.elements().end());
}

void MutableArray::insertObject(Object* object, size_t index)
{
    requireObject(object, "insertObject");
    // An index equal to the count is allowed and appends; requireIndex alone would refuse it.
    if (index != elements_.size())
        requireIndex(index, elements_.size());
    elements_.emplace(elements_.begin() + static_cast<std::ptrdiff_t>(index), object);
}

// A Ref is one pointer and refers to nothing of its own, so the elements after the removed one
// move down as bytes, several times quicker than moving each Ref; the last place then repeats the
// pointer moved below it and is given up without a release.
void MutableArray::removeObjectAtIndex(size_t index)
{
    requireIndex(index, elements_.size());
    static_assert(sizeof(Ref<Object>) == sizeof(Object*) && std::is_standard_layout_v<Ref<Object>>);
    // Keeps the removed object alive until the method returns, so a destructor it may set off
    // finds the array already in order. It also empties the place, which the byte move overwrites
    // without releasing anything.
    const Ref<Object> removed = std::move(elements_[index]);
    std::memmove(static_cast<void*>(elements_.data() + index), static_cast<const void*>(elements_.data() + index + 1),
        (elements_.size() - index - 1) * sizeof(Ref<Object>));
    // After removing index 1 of five, places 3 and 4 hold the same pointer; popping the last
    // without this would release an object the array still holds. When the last element itself is
    // removed, no bytes move and the place is already empty.
    elements_.back().leak();
    elements_.pop_back();
}

void MutableArray::removeLastObject()
{
    // Popping an empty vector is undefined behaviour, so it is ruled out first.
    if (elements_.empty())
        throw RangeException("removeLastObject: the array is empty");
    elements_.pop_back();
}

void MutableArray::removeObject(const Object* object)
{
    std::erase_if(elements_, [object](const Ref<Object>& element) { return ::isEqual(element.get(), object); });
}

void MutableArray::removeAllObjects() { elements_.clear(); }

void MutableArray::replaceObjectAtIndex(size_t index, Object* object)
{
    requireObject(object, "replaceObjectAtIndex");
    requireIndex(index, elements_.size());
    elements_[index] = object;
}

void MutableArray::sortUsingComparator(Comparator comparator)
{
    // Sorts a copy and takes it over at the end, so a comparator that throws leaves the array as
    // it was.
    Ref<Array> sorted = sortedArrayUsingComparator(comparator);
    elements_ = sorted->elements();
}
