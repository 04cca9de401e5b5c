// Rows of other clients, given as row dictionaries (attribute name → value, the primary key under
// the entity's primary-key attribute name). Local unsaved changes always win over another
// client's update.

#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Identities/OVEntityManager.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Number.h"

namespace {

// Applies rows to the context's objects by first turning each row's primary key into an object
// identity. A row whose key is missing or no Number has no identity, and the methods then report
// failure through false or null. Validating and updating look the object up by that identity,
// while inserting creates and registers one if none is registered yet. updateObjectFromDicObject
// and insertObjectFromDicObjectID consult updatedObjects_ before they touch an object.
Ref<OVObjectID> identityOfRow(const Dictionary& row, const OVEntity& entity)
{
    auto keyName = entity.primaryKeyAttributeName();
    auto* key = keyName ? as<Number>(row.objectForKey(*keyName)) : nullptr;
    return key ? OVObjectID::objectIDWithEntity(&entity, key->unsignedIntValue()) : nullptr;
}

} // namespace

// Answers only whether an object was found; a caller that needs the object itself uses
// validateObjectFromDicObject.
bool OVDatabaseEditingContext::validateObjectFromDic(const Dictionary& row, OVEntity& entity, OVObject*, bool fetch)
{
    return validateObjectFromDicObject(row, entity, nullptr, fetch);
}

bool OVDatabaseEditingContext::updateObjectFromDic(const Dictionary& row, OVEntity& entity, OVObject*, bool fetch)
{
    return updateObjectFromDicObject(row, entity, nullptr, fetch);
}

bool OVDatabaseEditingContext::validateObjectFromDicObject(const Dictionary& row, OVEntity& entity, Ref<OVObject>* object, bool fetch)
{
    auto identity = identityOfRow(row, entity);
    Ref<OVObject> found = identity ? objectForObjectIDFetch(*identity, fetch) : nullptr;
    // Written before the check for null, so after a failure the caller holds null and not an older
    // object.
    if (object)
        *object = found;
    if (!found)
        return false;
    found->validateValuesFromDic(row);
    return true;
}

bool OVDatabaseEditingContext::updateObjectFromDicObject(const Dictionary& row, OVEntity& entity, Ref<OVObject>* object, bool fetch)
{
    auto identity = identityOfRow(row, entity);
    if (!identity) {
        SRLog("updateObjectFromDic failed with entity %@", entity.name());
        return false;
    }
    // Tested before the lookup, so a row that would be refused causes no fetch. On this return and
    // the one above, *object keeps what the caller had in it, so go by the returned bool first.
    if (updatedObjects_->objectForKey(*identity))
        return false;
    Ref<OVObject> found = objectForObjectIDFetch(*identity, fetch);
    if (object)
        *object = found;
    if (!found)
        return false;
    found->setValuesFromDic(row);
    return true;
}

Ref<OVObject> OVDatabaseEditingContext::updatedObjectFromDic(const Dictionary& row, OVEntity& entity)
{
    auto identity = identityOfRow(row, entity);
    Ref<OVObject> found = identity ? objectForObjectIDFetch(*identity, true) : nullptr;
    if (found)
        found->setValuesFromDic(row);
    return found;
}

Ref<OVObject> OVDatabaseEditingContext::insertObjectFromDic(const Dictionary& row, OVEntity& entity, OVObjectID*)
{
    return insertObjectFromDicObjectID(row, entity, nullptr);
}

Ref<OVObject> OVDatabaseEditingContext::insertObjectFromDicObjectID(const Dictionary& row, OVEntity& entity, Ref<OVObjectID>* objectID)
{
    // Cleared first and set only on creation, so a non-null identity tells the caller that the
    // object is new. For key 42, a first call creates the object and hands back its identity; a
    // second call refreshes the same object and leaves null here.
    if (objectID)
        *objectID = nullptr;
    auto identity = identityOfRow(row, entity);
    if (!identity)
        return nullptr;
    if (auto* changes = updatedObjects_->objectForKey(*identity)) {
        SRLog("We try to insert object from dic %@", &row);
        SRLog("But we have _updatedObjects for this object with %@", changes);
        return nullptr;
    }
    Ref<OVObject> object(registeredObject(*identity));
    if (!object) {
        object = createObjectForEntity(&entity);
        if (!object)
            return nullptr;
        // Registered under its identity before it takes values, so a later row with the same key
        // finds this object and makes no second one.
        setObjectForObjectID(object.get(), *identity);
        object->setValid();
        object->setEditingContext(this);
        if (isUDPing())
            object->validateToManyRelations();
        // A lookup that found no such row is out of date now.
        forgetKeyValueLookupsOfEntity(*entity.name(), true);
        if (objectID)
            *objectID = identity;
    }
    // Reached by new and already registered objects alike; for the latter this is the whole effect
    // of the insert.
    object->setValuesFromDic(row);
    return object;
}

// Narrows the keys to those whose objects are registered here. With keys 5 and 9 and only 9
// registered, the request gets just 9; entries that are no Number are dropped.
void OVDatabaseEditingContext::collectPrimKeys(const String& entityName, const Array& keys)
{
    auto entity = model()->entityNamed(entityName);
    auto registered = MutableArray::array();
    if (entity) {
        const int32_t identifier = OVEntityManager::manager().identifierForEntity(entity.get());
        for (const auto& key : keys)
            if (auto* number = as<Number>(key.get()); number && registeredObject(identifier, number->unsignedIntValue()))
                registered->addObject(number);
    }
    // Also runs for an unknown entity, which passes on an empty array.
    setRequestPrimKeys(*registered);
}
