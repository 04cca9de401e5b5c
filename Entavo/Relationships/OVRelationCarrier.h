#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>

class Array;
class MutableArray;

// What a to-many carrier tells each member of a fetch result when the relationship has an inverse
// to-one (the back key): that relationship of the member points at the owner. The members
// (enterprise objects) derive from it in place of Object, so the word costs neither a call by name
// nor a pointer per object; other members hear nothing. The default does nothing. Registered with
// `c.adopts<OVRelationCarrierMember>()`.
class OVRelationCarrierMember : public Object {
public:
    virtual void validateRelationCarrierForKey(const String* key, Object* value) {}

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("validateRelationCarrierForKey:withValue:", &OVRelationCarrierMember::validateRelationCarrierForKey);
    }
};

// One object's cached value of one of its relationships, with whether it reflects the stored
// state. A to-many carrier holds a mutable list created with it (the list object stays for the
// carrier's life); a to-one carrier holds the destination object or nil. The carrier owns its
// value.
class OVRelationCarrier : public Object {
    OBJECT_CLASS(OVRelationCarrier)
public:
    // initWithIsToMany:isDerived: — not valid.
    OVRelationCarrier(bool isToMany, bool isDerived);

    bool isToMany() const noexcept { return isToMany_; }
    bool isDerived() const noexcept { return isDerived_; }
    bool isValid() const noexcept { return isValid_; }
    // The list (to-many) or the destination object (to-one).
    const Ref<Object>& value() const noexcept { return value_; }

    void validate() { isValid_ = true; }
    // Empties the list or drops the value; not valid.
    void invalidate();
    // To-many: the list takes the result's elements, and with a back key every element that is a
    // carrier member is told validateRelationCarrierForKey with the key and the owner. To-one: the result's
    // first element or nil. Valid afterwards.
    void setFetchResult(const Array& result, Object* owner, const String* backKey);
    // To-one only: a to-many carrier ignores it.
    void setValue(Object* value);
    // To-many: appends unless an equal object is there; to-one: setValue. Valid afterwards.
    void addObject(Object* object);
    // To-many: removes every equal object; to-one: setValue nil. Valid afterwards.
    void removeObject(const Object* object);
    // To-many: an equal object is in the list; to-one: the value is this very object.
    bool containsObject(const Object* object) const;

    bool shouldNotBeCached() const noexcept { return shouldNotBeCached_; }
    // The flag only ever turns on: whatever is passed, the value is refreshed from now on.
    void setShouldNotBeCached(bool flag);
    uint32_t fetchIdent() const noexcept { return fetchIdent_; }
    void setFetchIdent(uint32_t ident) { fetchIdent_ = ident; }

private:
    MutableArray& list() const;

    Ref<Object> value_;
    bool isValid_ = false;
    bool isToMany_;
    bool isDerived_;
    uint32_t fetchIdent_ = 0;
    bool shouldNotBeCached_ = false;
};
