#pragma once

#include "Platform/Core/Collections/Array.h"

class OVEntity;
class OVObjectID;
class OVQualifier;
class OVRelationship;

// Qualifiers that select given objects of an entity by its primary key.

// primary key = the object's key; OVFalseQualifier when the object has none yet; nil when the
// entity has no primary-key attribute.
Ref<OVQualifier> qualifierForObject(const OVEntity& self, Object* object);
// One object: qualifierForObject; otherwise primary key IN the objects' keys (no objects: the
// never-true comparison); nil without primary-key attribute.
Ref<OVQualifier> qualifierForObjects(const OVEntity& self, const Array& objects);
// primary key = the id's primary key as a signed 32-bit number; nil for no id.
Ref<OVQualifier> qualifierForObjectID(const OVEntity& self, const OVObjectID* objectID);

// Every qualifier of the list with a key of its own gets the key "<prefix>.<key>"; answers the
// list, changed in place.
const Array& qualifiersPrefixedWithKey(const Array& self, const String& prefix);

// The condition that the relationship's destinations of the owner satisfy: for a flattened
// relationship an OVIntermediateQualifier over the first relationship's source values; otherwise
// destination attribute = the owner's source value for each join (an and-qualifier for several).
// nil when a source value is missing (no destination exists) or the relationship has no joins.
Ref<OVQualifier> destinationQualifierForObject(const OVRelationship& self, Object* owner);
