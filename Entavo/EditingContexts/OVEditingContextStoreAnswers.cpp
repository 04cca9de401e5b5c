// The base class's answers to the store operations that the database and form contexts
// override: nil, NO or nothing.

#include "Entavo/EditingContexts/OVEditingContext.h"

#include "Entavo/MetaModel/TXClassDescription.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Values/Number.h"

// Does nothing, so a caller can't take the return as proof that the object is gone.
void OVEditingContext::removeObjectForObjectIDNullifyReferences(const OVObjectID&, bool) {}
void OVEditingContext::setObjectForObjectID(OVObject*, const OVObjectID&) {}
Ref<Object> OVEditingContext::minForKey(const String&, OVEntity&, OVQualifier*) { return nullptr; }
Ref<Object> OVEditingContext::maxForKey(const String&, OVEntity&, OVQualifier*) { return nullptr; }
// Nil rather than a number of zero, so "no answer" stays distinct from "no objects".
Ref<Number> OVEditingContext::numberOfObjectsForEntity(OVEntity&, OVQualifier*) { return nullptr; }
Ref<OVObject> OVEditingContext::userNamed(const String&) { return nullptr; }
// Also false for a user that doesn't exist, so it says nothing about whether there is such a user.
bool OVEditingContext::userNamedHasPassword(const String&, const String*) { return false; }
Ref<OVObject> OVEditingContext::userForUserName(const String&) { return nullptr; }
TXClassDescription* OVEditingContext::classNamed(const String&, const String*) { return nullptr; }
Ref<String> OVEditingContext::entityNameForClassIdentification(const String&) const { return nullptr; }
Ref<String> OVEditingContext::entityNameForPropertyIdentification(const String&) const { return nullptr; }
Ref<String> OVEditingContext::entityNameForPropertyId(const Number&) const { return nullptr; }
// The operations here that return lists answer nil, not an empty array, so callers must check
// before iterating.
Ref<Array> OVEditingContext::loadedObjectsOfEntity(OVEntity&) { return nullptr; }
// Nothing is inserted, and the object ID passed in is left alone.
Ref<OVObject> OVEditingContext::insertObjectFromDic(const Dictionary&, OVEntity&, OVObjectID*) { return nullptr; }
Ref<OVObject> OVEditingContext::updatedObjectFromDic(const Dictionary&, OVEntity&) { return nullptr; }
Ref<Array> OVEditingContext::updatedKeysForObject(OVObject&) { return nullptr; }
Ref<Array> OVEditingContext::objectsForObjectIDsOfSameEntityWithoutDatabaseAccess(const Array&) { return nullptr; }
Ref<Dictionary> OVEditingContext::valueDicForKeys(const Array&, OVObject&) { return nullptr; }
Ref<Array> OVEditingContext::invalidationListDicEntryForOperandClass(TXClassDescription&, TXPropertyDescription&) { return nullptr; }
// The one answer here that isn't empty: the value comes back as it was given, without conversion
// for the attribute or use of the channel. An override that converts only some values can fall
// back on it for the rest.
Ref<Object> OVEditingContext::importValue(Object* value, OVAttribute&, OVDatabaseChannel&) { return Ref<Object>(value); }
Ref<OVObject> OVEditingContext::loadedApplication() { return nullptr; }
