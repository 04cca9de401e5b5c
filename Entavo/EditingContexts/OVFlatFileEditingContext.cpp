/*
 * Serves fetches, lookups and relationships from dictionaries in memory. Saved objects are filed
 * by table and primary key, unsaved insertions separately by object id, while changed and deleted
 * objects are tracked in lists of their own. Inserting assigns a key from the table's counter
 * before the object is filed under its id. Lookups and fetches consult both stores and leave
 * deleted objects out, and relationship carriers are filled through the same fetch routine.
 */
#include "Entavo/EditingContexts/OVFlatFileEditingContext.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Objects/OVRuleConditions.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/Qualifiers/OVQualifierGeneration.h"
#include "Entavo/Qualifiers/OVQualifierSupport.h"
#include "Entavo/Relationships/OVRelationCarrier.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>
#include <vector>

DEFINE_CLASS(OVFlatFileEditingContext, OVEditingContext, );

namespace {

// The qualifier's primary key when it asks for the root entity's primary key by equality.
Object* primaryKeyAskedFor(const OVQualifier* qualifier, const OVEntity& root)
{
    // Only a single key-value qualifier counts. A compound one that contains the same key test
    // gives null, and the caller then filters the whole table.
    auto* keyValue = dynamic_cast<const OVKeyValueQualifier*>(qualifier);
    auto keyName = root.primaryKeyAttributeName();
    if (!keyValue || !keyName || keyValue->selector() != qualifier_detail::isEqualToSelector())
        return nullptr;
    return keyValue->key()->isEqualToString(keyName.get()) ? keyValue->value().get() : nullptr;
}

// The tables that hold objects of the entity and its sub-entities (for models without meta
// classes, the root entity's table).
std::vector<Ref<String>> tableNamesOfEntity(const OVEntity& entity)
{
    // Sub-entities can share a table, so each name is kept once; a repeated name would make a
    // fetch return the same objects twice.
    std::vector<Ref<String>> names;
    for (const auto& kind : entity.allSubEntitiesIncludingSelf()) {
        auto name = kind->objectIDEntityName();
        if (name && std::none_of(names.begin(), names.end(), [&](const Ref<String>& known) { return known->isEqualToString(name.get()); }))
            names.push_back(name);
    }
    return names;
}

bool acceptsFlatFileCandidate(Object* candidate, const OVEntity& entity, const OVQualifier* qualifier)
{
    auto* object = as<OVObject>(candidate);
    // The kind is checked even without a qualifier, because a table may also hold objects of
    // related entities that were not asked for.
    return object && object->isKindOfEntity(&entity) && (!qualifier || qualifier->evaluateWithObject(object));
}

} // namespace

OVFlatFileEditingContext::OVFlatFileEditingContext()
    : primKeyDic_(MutableDictionary::dictionary())
    , objectDic_(MutableDictionary::dictionary())
    , insertedObjects_(MutableDictionary::dictionary())
    , updatedObjects_(MutableSet::set())
{
}

// A context that ends without a shutdown (one shared by windows, whose shutdown leaves it as it is)
// still lets its objects go.
OVFlatFileEditingContext::~OVFlatFileEditingContext() { releaseObjects(); }

// Registry.

OVObject* OVFlatFileEditingContext::tableObject(const String& tableName, Object* primaryKey) const
{
    auto* table = as<Dictionary>(objectDic_->objectForKey(tableName));
    return table && primaryKey ? as<OVObject>(table->objectForKey(*primaryKey)) : nullptr;
}

Ref<OVObject> OVFlatFileEditingContext::objectForObjectIDFetchMode(const OVObjectID& objectID, int)
{
    // Insertions are filed by the object id itself, saved objects by table name and key number, so
    // the id is taken apart for the second lookup.
    Ref<OVObject> object(as<OVObject>(insertedObjects_->objectForKey(objectID)));
    if (!object) {
        auto tableName = objectID.entityName();
        object = tableName ? tableObject(*tableName, Number::numberWithUnsignedInt(objectID.primaryKey()).get()) : nullptr;
    }
    // A deleted object can still be filed in its table, so finding it is not enough.
    return object && !isDeletedObject(*object) ? object : nullptr;
}

Ref<OVObject> OVFlatFileEditingContext::objectWithPrimaryKeyFetchMode(Object* primaryKey, const String& entityName,
    bool, bool, int)
{
    auto entity = entityNamed(entityName, false);
    // Keys that are not numbers find nothing, since both the object id and the table lookup are
    // built from a number.
    auto* key = as<Number>(primaryKey);
    if (!entity || !key)
        return nullptr;
    auto objectID = OVObjectID::objectIDWithEntity(entity.get(), key->unsignedIntValue());
    auto tableName = objectID->entityName();
    Ref<OVObject> object(tableName ? tableObject(*tableName, key) : nullptr);
    // Not in its table, so it may be an insertion that has not been saved yet.
    if (!object)
        object = Ref<OVObject>(as<OVObject>(insertedObjects_->objectForKey(*objectID)));
    return object && !isDeletedObject(*object) ? object : nullptr;
}

bool OVFlatFileEditingContext::hasInsertedObjects() const { return !insertedObjects_->isEmpty(); }
bool OVFlatFileEditingContext::hasUpdatedObjects() const { return updatedObjects_->count() != 0; }
bool OVFlatFileEditingContext::hasDeletedObjects() const { return deletedObjects_->count() != 0; }

bool OVFlatFileEditingContext::isUpdatedObject(const OVObject& object) const
{
    return updatedObjects_->containsObject(&object);
}

bool OVFlatFileEditingContext::isInsertedObject(const OVObject& object) const
{
    auto* objectID = const_cast<OVObject&>(object).objectID();
    // Compares identity: another object with an equal id does not count as inserted, nor does an
    // object without an id.
    return objectID && insertedObjects_->objectForKey(*objectID) == &object;
}

// Inserting.

Ref<Object> OVFlatFileEditingContext::generatePrimaryKeyForObject(OVObject& object)
{
    // Counted per table, as the file's objects are filed and read back.
    const Ref<String> counterName = object.entity() ? object.entity()->objectIDEntityName() : nullptr;
    // The counter holds the last key used, not the next one. At 7, an object without a key gets 8;
    // one bringing 12 moves the counter to 12, so the next gets 13; one bringing 5 leaves it at 7.
    auto counter = counterName ? as<Number>(primKeyDic_->objectForKey(*counterName)) : nullptr;
    if (auto own = as<Number>(object.primaryKey())) {
        // A key of its own keeps the counter ahead of it, so no later key repeats it.
        if (counterName && (!counter || own->unsignedIntValue() > counter->unsignedIntValue()))
            primKeyDic_->setObjectForKey(own.get(), *counterName);
        return own;
    }
    // A table without a counter starts at key 0.
    auto key = Number::numberWithUnsignedInt(counter ? counter->unsignedIntValue() + 1 : 0);
    if (counterName)
        primKeyDic_->setObjectForKey(key.get(), *counterName);
    object.setPrimaryKey(key.get());
    return key;
}

bool OVFlatFileEditingContext::insertObject(OVObject& object)
{
    assertMainThread();
    // Inserting again into the same context succeeds without doing anything, so the object gets no
    // second awakening or notification. An object of another context raises instead of being
    // moved.
    if (object.editingContext() == this)
        return true;
    if (object.editingContext())
        throw Exception("*", String::format("%@ already inserted in %@", &object, object.editingContext()));
    if (!isInsertEnabled()) {
        SRErrorManager::inputMessage(*ruleMessage(33, {}));
        return false;
    }
    // Must come before filing: the object id used as the dictionary key identifies the object by
    // its primary key.
    generatePrimaryKeyForObject(object);
    if (auto* objectID = object.objectID())
        insertedObjects_->setObjectForKey(&object, *objectID);
    // Runs once the object is filed, so code called while it awakes can already find it through
    // this context.
    object.awakeFromInsertionInEditingContext(*this);
    if (!suppressDirectUpdateActivity() && object.entity())
        notifyObserversAboutChangesForEntity(*object.entity());
    // Read from the object at the end, because awakening and the observers run in between and the
    // object may have no context by then.
    return object.editingContext() != nullptr;
}

// An unsaved object leaves with its insertion; a saved one stays in its table, which is what the
// file is written from (forgetting it there would delete its row at the next save).
void OVFlatFileEditingContext::removeObjectForObjectIDNullifyReferences(const OVObjectID& objectID, bool nullifyReferences)
{
    // The reference keeps the object alive while its entry is removed. Objects marked deleted are
    // not found here and so are left alone.
    auto object = objectForObjectIDFetchMode(objectID, 0);
    if (!object || (nullifyReferences && !dropReferencesToLeavingObject(*object)))
        return;
    if (insertedObjects_->objectForKey(objectID) == object.get())
        insertedObjects_->removeObjectForKey(objectID);
}

// Changes.

void OVFlatFileEditingContext::objectDidChange(OVObject& object, const String* property)
{
    // An inserted object is written as a whole at the next save, so its ordinary changes are not
    // listed as updates. The exception is a change to a flattened relationship, which lists even
    // an inserted object.
    bool counts = !isInsertedObject(object);
    if (!counts && property && object.entity()) {
        auto relationship = object.entity()->findRelationshipNamed(*property);
        counts = relationship && relationship->isFlattened();
    }
    if (counts)
        updatedObjects_->addObject(&object);
    OVEditingContext::objectDidChange(object, property);
}

// Fetching.

Ref<Array> OVFlatFileEditingContext::objectsOfEntity(const OVEntity& entity, OVQualifier* qualifier, bool includeInsertion)
{
    auto result = MutableArray::array();
    OVEntity* root = entity.rootEntity();
    // The key name comes from the root entity, so a fetch on a sub-entity can use the direct
    // lookup too.
    Object* askedKey = root ? primaryKeyAskedFor(qualifier, *root) : nullptr;
    for (const auto& tableName : tableNamesOfEntity(entity)) {
        auto* table = as<Dictionary>(objectDic_->objectForKey(*tableName));
        if (!table)
            continue;
        if (askedKey) {
            // Finding the object under the key already answers the qualifier, so only the kind is
            // still checked. This replaces a walk through the table with one lookup.
            if (auto* object = table->objectForKey(*askedKey); acceptsFlatFileCandidate(object, entity, nullptr))
                result->addObject(object);
            continue;
        }
        for (const auto& [key, object] : *table)
            if (acceptsFlatFileCandidate(object.get(), entity, qualifier))
                result->addObject(object.get());
    }
    if (includeInsertion) {
        // Insertions are filed by object id, so the key shortcut does not apply and the full
        // qualifier is evaluated on each.
        for (const auto& [objectID, object] : *insertedObjects_)
            if (acceptsFlatFileCandidate(object.get(), entity, qualifier))
                result->addObject(object.get());
    }
    // Deleted objects are taken out last, whichever store they came from, and by identity, so an
    // equal but different object stays in the result.
    for (const auto& deleted : *deletedObjects_)
        if (auto index = result->indexOfObjectIdenticalTo(deleted.get()); index != NotFound)
            result->removeObjectAtIndex(index);
    return result;
}

Ref<Array> OVFlatFileEditingContext::objectsWithFetchSpecificationFetchMode(OVFetchSpecification& fetchSpecification,
    bool includeInsertion, int)
{
    assertMainThread();
    auto entity = fetchSpecification.entityName() ? entityNamed(*fetchSpecification.entityName(), false) : nullptr;
    // An unknown or missing entity name gives an empty array rather than null, so callers can loop
    // over the result directly.
    if (!entity)
        return Array::array();
    return objectsOfEntity(*entity, fetchSpecification.qualifier().get(), includeInsertion);
}

void OVFlatFileEditingContext::validateRelationCarrier(OVRelationCarrier& carrier, OVObject& object, const String& key)
{
    auto relationship = object.entity() ? object.entity()->findRelationshipNamed(key) : nullptr;
    OVEntity* destination = relationship ? relationship->destinationEntity() : nullptr;
    auto qualifier = relationship ? destinationQualifierForObject(*relationship, &object) : nullptr;
    // Without a destination or a qualifier the carrier is left as it was, not filled with an empty
    // result.
    if (!qualifier || !destination)
        return;
    // Only a to-many relationship passes on the name of its inverse; a to-one, or one without an
    // inverse, passes null.
    auto inverse = relationship->isToMany() ? relationship->inverseRelationship() : nullptr;
    Ref<String> backKey = inverse ? inverse->name() : nullptr;
    // Unsaved insertions are included, so a relationship also shows related objects that have not
    // reached the file yet.
    carrier.setFetchResult(*objectsOfEntity(*destination, qualifier.get(), true), &object, backKey.get());
}
