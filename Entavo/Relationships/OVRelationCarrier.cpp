/*
 * Holds the cached value of one relationship, a single object or a list, together with a flag that
 * says whether it is valid. A fetch result replaces the content, single changes adjust it, and
 * both set the flag, which invalidating clears again.
 */
#include "Entavo/Relationships/OVRelationCarrier.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(OVRelationCarrier, Object,
    c.keyAccessor("value", &OVRelationCarrier::value);
    c.keyAccessor("isValid", &OVRelationCarrier::isValid);
    c.keyAccessor("isToMany", &OVRelationCarrier::isToMany););

OVRelationCarrier::OVRelationCarrier(bool isToMany, bool isDerived)
    : isToMany_(isToMany)
    , isDerived_(isDerived)
{
    if (isToMany_)
        value_ = MutableArray::array();
}

// For to-many carriers only, as the cast is unchecked. It holds because the constructor creates
// the list and neither invalidate nor setValue replaces it.
MutableArray& OVRelationCarrier::list() const { return static_cast<MutableArray&>(*value_); }

void OVRelationCarrier::invalidate()
{
    if (isToMany_)
        list().removeAllObjects();
    else
        value_ = nullptr;
    isValid_ = false;
}

void OVRelationCarrier::setFetchResult(const Array& result, Object* owner, const String* backKey)
{
    isValid_ = true;
    if (!isToMany_) {
        value_ = result.firstObject();
        return;
    }
    // The result must be another array than the carrier's own list, which is emptied before the
    // copy.
    list().removeAllObjects();
    list().addObjectsFromArray(result);
    if (!backKey)
        return;
    // Passes the owner to each member under the back key. Elements of other classes are skipped,
    // and to-one results have returned earlier.
    for (const auto& element : result)
        if (auto* member = dynamic_cast<OVRelationCarrierMember*>(element.get()))
            member->validateRelationCarrierForKey(backKey, owner);
}

void OVRelationCarrier::setValue(Object* value)
{
    // A to-many carrier ignores the call, and its flag stays as it was.
    if (isToMany_)
        return;
    value_ = value;
    isValid_ = true;
}

void OVRelationCarrier::addObject(Object* object)
{
    if (!isToMany_) {
        setValue(object);
        return;
    }
    // A member already in the list is not added twice.
    if (!list().containsObject(object))
        list().addObject(object);
    isValid_ = true;
}

void OVRelationCarrier::removeObject(const Object* object)
{
    if (!isToMany_) {
        setValue(nullptr);
        return;
    }
    list().removeObject(object);
    isValid_ = true;
}

bool OVRelationCarrier::containsObject(const Object* object) const
{
    return isToMany_ ? list().containsObject(object) : value_.get() == object;
}

void OVRelationCarrier::setShouldNotBeCached(bool) { shouldNotBeCached_ = true; }
