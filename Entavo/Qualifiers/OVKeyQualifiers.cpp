/*
 * Evaluates conditions that compare a key's value with a constant, with another key of the same
 * object, or with a list of related objects. Each evaluation first reads the values through
 * valueOf, then settles missing values itself, and only then calls a comparison on the receiver.
 * That order matters because the comparison operations take their receiver by reference and so
 * need an existing object.
 */
#include "Entavo/Qualifiers/OVQualifier.h"

#include "Baserik/Collections/SRArrayAccess.h"
#include "Entavo/Qualifiers/OVComparisonMethods.h"
#include "Entavo/Qualifiers/OVQualifierSupport.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"

using namespace qualifier_detail;

DEFINE_CLASS(OVSingleKeyQualifier, OVQualifier);
DEFINE_CLASS(OVKeyValueQualifier, OVSingleKeyQualifier);
DEFINE_CLASS(OVKeyComparisonQualifier, OVQualifier);
DEFINE_CLASS(OVKeyArrayQualifier, OVSingleKeyQualifier);

// A dotted key counts as complex; a plain attribute name does not.
bool OVSingleKeyQualifier::isComplexKeyQualifier() const
{
    return isKeyPath(*key());
}

OVKeyValueQualifier::OVKeyValueQualifier(Ref<String> key, Selector selector, Ref<Object> value, bool casesensitive, bool invert)
    : OVSingleKeyQualifier(std::move(key)), selector_(selector), value_(std::move(value)), casesensitive_(casesensitive), invert_(invert)
{
}

Ref<OVQualifier> OVKeyValueQualifier::qualifierWithKey(
    const String& key, const Selector& selector, Ref<Object> value, bool casesensitive, bool invert)
{
    if (!value && selector == isEqualToSelector())
        return OVKeyIsNullQualifier::qualifierWithKey(key);
    return make<OVKeyValueQualifier>(as<String>(key.copy()), selector, std::move(value), casesensitive, invert);
}

// Equality and inequality are decided here, since they have an answer for missing values; the
// other operators are passed on.
bool OVKeyValueQualifier::evaluateWithObject(Object* object) const
{
    // The null object as the value stands for nil, as it does in SQL.
    Ref<Object> own = valueOf(object, *key());
    Object* value = nilForNull(value_.get());
    if (selector_ == isEqualToSelector()) {
        // Two missing sides are equal, one missing side is not.
        if (!own || !value)
            return !own && !value;
        auto* text = as<String>(own.get());
        auto* pattern = as<String>(value);
        // Ignoring case makes sense only between two texts; other pairs, such as numbers, use
        // isEqual whatever the flag says.
        bool equal = !casesensitive_ && text && pattern ? text->caseInsensitiveCompare(*pattern) == ComparisonResult::Same
                                                        : own->isEqual(value);
        // Comparing with the flag flips the result only when invert is set: equal and inverted
        // gives NO, unequal and inverted gives YES.
        return equal != invert_;
    }
    if (selector_ == isNotEqualToSelector()) {
        // YES when exactly one side is missing, NO when both are.
        if (!own || !value)
            return own || value;
        return !own->isEqual(value);
    }
    // Returned before the inversion, so an inverted condition does not match a missing value
    // either, much as NOT over an unknown result selects no row in SQL.
    if (!own || !value)
        return false;
    bool result;
    // Called directly because sendOperator is not given the case flag.
    if (selector_ == isLikeSelector())
        result = casesensitive_ ? isLikeString(*own, value) : isCaseInsensitiveLikeString(*own, value);
    else
        result = sendOperator(*own, selector_, value);
    return result != invert_;
}

Ref<String> OVKeyValueQualifier::description() const
{
    Ref<String> text = String::format("%@ %@ %@", key(), operatorText(selector_), valueText(value_.get()));
    return invert_ ? String::format("NOT (%@)", text) : text;
}

OVKeyComparisonQualifier::OVKeyComparisonQualifier(Ref<String> leftKey, Selector selector, Ref<String> rightKey)
    : leftKey_(std::move(leftKey)), selector_(selector), rightKey_(std::move(rightKey))
{
}

Ref<OVKeyComparisonQualifier> OVKeyComparisonQualifier::qualifierWithLeftKey(
    const String& leftKey, const Selector& selector, const String& rightKey)
{
    return make<OVKeyComparisonQualifier>(as<String>(leftKey.copy()), selector, as<String>(rightKey.copy()));
}

bool OVKeyComparisonQualifier::isComplexKeyQualifier() const
{
    return isKeyPath(*leftKey_) || isKeyPath(*rightKey_);
}

// Recognises the condition that OVInQualifier makes for an empty list, from the key texts alone
// and without any object.
bool OVKeyComparisonQualifier::isNoResultQualifier() const
{
    return selector_ == isNotEqualToSelector() && leftKey_->isEqualToString(rightKey_.get());
}

bool OVKeyComparisonQualifier::evaluateWithObject(Object* object) const
{
    Ref<Object> left = valueOf(object, *leftKey_);
    Ref<Object> right = valueOf(object, *rightKey_);
    if (left && right)
        return sendOperator(*left, selector_, right.get());
    // With one side missing nothing holds; with both missing only equality does. So key <> key is
    // NO for an object without a value too.
    return !left && !right && selector_ == isEqualToSelector();
}

Ref<String> OVKeyComparisonQualifier::description() const
{
    return String::format("%@ %@ %@", leftKey_, operatorText(selector_), rightKey_);
}

OVKeyArrayQualifier::OVKeyArrayQualifier(Ref<String> key, bool all, Ref<Array> array)
    : OVSingleKeyQualifier(std::move(key)), all_(all), array_(std::move(array))
{
}

Ref<OVKeyArrayQualifier> OVKeyArrayQualifier::qualifierWithKey(const String& key, bool all, Ref<Array> array)
{
    if (!array || array->count() == 0)
        return nullptr;
    return make<OVKeyArrayQualifier>(as<String>(key.copy()), all, std::move(array));
}

namespace {

// Collects the IDs in list order and leaves out elements that have none.
Ref<Array> objectIDsOf(const Array& objects)
{
    static const Ref<String> objectIDKey = "objectID"_s;
    Array::Elements ids;
    for (const Ref<Object>& element : objects)
        if (Ref<Object> id = element->valueForKey(*objectIDKey))
            ids.push_back(id);
    return Array::withElements(std::move(ids));
}

} // namespace

// Objects are matched by ID, so different instances of the same stored object count as equal. With
// wanted IDs [1, 2] and related IDs [1, 3], "any" holds and "all" does not.
bool OVKeyArrayQualifier::evaluateWithObject(Object* object) const
{
    Ref<Array> related = as<Array>(valueOf(object, *key()));
    // Also the way out for a value that is not an array, such as that of a to-one relationship.
    if (!related)
        return false;
    Ref<Array> ownIDs = objectIDsOf(*related);
    Ref<Array> wantedIDs = objectIDsOf(*array_);
    return all_ ? containsAllObjectsFromArray(*ownIDs, *wantedIDs) : containsAtLeastOneObjectFromArray(*ownIDs, *wantedIDs);
}

Ref<String> OVKeyArrayQualifier::description() const
{
    return String::format("%@ %@ %@", key(), all_ ? "containsAll" : "containsAny", array_);
}
