#pragma once

// Included only by the display group's sources.

#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Platform/Core/Collections/ObjectKeyLookup.h"
#include "Platform/Core/Runtime/Ref.h"

#include <unordered_map>
#include <vector>

// Which objects a display group holds, by identity and by primary key. Keys are taken when an
// object joins; objects that had none then (inserted, not yet keyed) are keyed at the next lookup
// by key. A hit is checked against the object's current key, so a stale entry never answers.
class OVDisplayGroup::ObjectIndex {
public:
    void rebuild(const Array& objects);
    void add(Object* object);
    void remove(const Object* object);
    bool contains(const Object* object) const { return keys_.contains(object); }
    OVObject* objectWithPrimaryKey(Object* primaryKey);

private:
    void keyUnkeyedObjects();

    // member → the primary key it is filed under (nil while it has none)
    std::unordered_map<const Object*, Ref<Object>> keys_;
    std::unordered_map<Ref<Object>, OVObject*, ObjectKeyHash, ObjectKeyEqual> objectsByKey_;
    std::vector<OVObject*> unkeyed_;
};
