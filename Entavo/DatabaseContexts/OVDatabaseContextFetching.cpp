// The fetch road of the database editing context: what memory can answer is answered without SQL
// (the primary-key shortcut, preloaded meta entities, registered objects), an OR inside an AND
// becomes one select per member, and what the database answers is completed by the unsaved
// objects, filtered by read rights and sorted (by primary key unless asked otherwise).

#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"

#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Identities/OVEntityManager.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/Qualifiers/OVQualifierGeneration.h"
#include "Entavo/Qualifiers/OVQualifierSupport.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// The distinct non-nil values of the key over the objects (order lost).
Ref<Array> distinctDetailValues(const Array& objects, const String& key)
{
    // The set drops equal values: details 3, 5, 3 give 3 and 5.
    auto values = MutableSet::set();
    for (const auto& object : objects)
        if (auto value = object->valueForKey(key))
            values->addObject(value.get());
    return values->allObjects();
}

// The one primary key an equality qualifier on the entity's primary-key attribute asks for.
const OVKeyValueQualifier* primaryKeyEquality(const OVQualifier* qualifier, const OVEntity& entity)
{
    // The cast gives null for a null qualifier as well as for another kind, so callers may pass a
    // fetch without qualifier. The result points into the caller's qualifier and lives no longer
    // than that.
    auto* keyValue = dynamic_cast<const OVKeyValueQualifier*>(qualifier);
    auto keyName = entity.primaryKeyAttributeName();
    if (!keyValue || !keyName || keyValue->selector() != qualifier_detail::isEqualToSelector())
        return nullptr;
    return keyValue->key()->isEqualToString(keyName.get()) ? keyValue : nullptr;
}

// The OR member of an AND that is worth one select per alternative: the first OR member, unless
// a second OR member or a second IN on a key path makes the split pointless.
long splittableOrMember(const OVQualifier* qualifier)
{
    // Returns an index into the AND's members, or -1 for no split. For the members [a = 1, (b = 2
    // OR b = 3)] the answer is 1.
    auto* conjunction = dynamic_cast<const OVAndQualifier*>(qualifier);
    if (!conjunction || conjunction->qualifiers()->count() == 0)
        return -1;
    long candidate = -1;
    int pathInMembers = 0;
    const auto& members = *conjunction->qualifiers();
    for (size_t index = 0; index < members.count(); ++index) {
        Object* member = members.objectAtIndex(index);
        if (dynamic_cast<OVOrQualifier*>(member)) {
            // Splitting one OR would leave the other inside every part, so two of them rule the
            // split out.
            if (candidate >= 0)
                return -1;
            candidate = static_cast<long>(index);
        } else if (auto* in = dynamic_cast<OVInQualifier*>(member); in && in->key()->rangeOfString(*"."_s).location != NotFound) {
            if (++pathInMembers == 2)
                break;
        }
    }
    return candidate;
}

// An empty list of orderings counts like none.
bool isDefaultOrdering(const OVFetchSpecification& specification)
{
    return !specification.sortOrderings() || specification.sortOrderings()->isEmpty();
}

// Objects by ascending primary key: the default order, each key looked up once. Fetched rows come
// in that order mostly, and then are answered as they are.
Ref<Array> sortedByPrimaryKey(const Array& objects)
{
    // The key is compared as a signed 32-bit number, so 4294967295 sorts as -1, before 1. Elements
    // that are no objects, such as detail values, or have no object ID get INT64_MIN: they come
    // first and, being equal, keep their order.
    auto keyOf = [](Object* element) -> int64_t {
        auto* object = as<OVObject>(element);
        auto* objectID = object ? object->objectID() : nullptr;
        return objectID ? static_cast<int32_t>(objectID->primaryKey()) : INT64_MIN;
    };
    // The pairs borrow their pointers from objects, which must stay unchanged until elements has
    // taken its own references.
    std::vector<std::pair<int64_t, Object*>> keyed;
    keyed.reserve(objects.count());
    for (const auto& element : objects)
        keyed.emplace_back(keyOf(element.get()), element.get());
    auto byKey = [](const auto& left, const auto& right) { return left.first < right.first; };
    // The check is a single pass and spares the sort for rows already in order; a stable sort
    // keeps elements with equal keys as they came.
    if (!std::is_sorted(keyed.begin(), keyed.end(), byKey))
        std::stable_sort(keyed.begin(), keyed.end(), byKey);
    Array::Elements elements;
    elements.reserve(keyed.size());
    for (const auto& [key, element] : keyed)
        elements.emplace_back(element);
    return Array::withElements(std::move(elements));
}

} // namespace

// Runs from the cheapest answer to the dearest, each step returning when it can answer. A
// fetchMode of 0 keeps an ordinary fetch to loaded objects, and 2 skips the primary-key shortcut.
// An unknown entity gives null, whereas a fetch that finds nothing gives an empty array.
Ref<Array> OVDatabaseEditingContext::objectsWithFetchSpecificationFetchMode(OVFetchSpecification& fetchSpecification,
    bool includeInsertion, int fetchMode)
{
    // The registry and the lists of inserted, updated and deleted objects are read and changed
    // below without a lock.
    assertMainThread();
    // Each member is fetched on its own and the set joins the answers, so an object found by two
    // members comes once. The set has no order to rely on, which is why the union's own orderings
    // are applied at the end.
    if (auto* united = dynamic_cast<OVUnionFetchSpecification*>(&fetchSpecification)) {
        auto all = MutableSet::set();
        for (const auto& member : *united->fetchSpecifications())
            if (auto found = objectsWithFetchSpecification(*static_cast<OVFetchSpecification*>(member.get()), includeInsertion, 1))
                all->addObjectsFromArray(*found);
        auto objects = all->allObjects();
        return united->sortOrderings() ? sortedArrayUsingSortOrderings(*objects, united->sortOrderings().get()) : objects;
    }

    Ref<OVQualifier> qualifier = fetchSpecification.qualifier();
    // Comes before the entity lookup because the parts come back through the fetch and do that
    // themselves. An alternative that is itself an OR is split again there.
    if (long orIndex = splittableOrMember(qualifier.get()); orIndex >= 0)
        return splitFetch(fetchSpecification, *static_cast<OVAndQualifier*>(qualifier.get())->qualifiers(), static_cast<size_t>(orIndex),
            includeInsertion);

    auto entity = fetchSpecification.entityName() ? model()->entityNamed(*fetchSpecification.entityName()) : nullptr;
    if (!entity) {
        SRLog("_model does not know entity %@", fetchSpecification.entityName());
        return nullptr;
    }
    // Without orderings the answer is sorted by primary key, so equal fetches list their objects
    // alike.
    const bool defaultOrder = isDefaultOrdering(fetchSpecification);
    Ref<Array> orderings = fetchSpecification.sortOrderings();
    auto sorted = [&](const Array& objects) {
        return defaultOrder ? sortedByPrimaryKey(objects) : sortedArrayUsingSortOrderings(objects, orderings.get());
    };
    // Memory answers a detail key with its values unsorted.
    auto answerFromMemory = [&](const Array& objects) {
        return fetchSpecification.detailKey() ? distinctDetailValues(objects, *fetchSpecification.detailKey()) : sorted(objects);
    };

    // Answers from memory pass the read rights like fetched ones.
    auto readable = [&](Ref<Array> objects) {
        return entity->isMetaEntity() || objects->isEmpty() ? objects : filteredByReadRights(*objects);
    };
    // A validating object does not count as known: its attributes are just being read again, and
    // an answer from memory would keep validateAttributesOfObject from reaching the database.
    if (auto* asked = primaryKeyEquality(qualifier.get(), *entity); asked && fetchMode != 2) {
        auto known = objectForEntityName(*fetchSpecification.entityName(), *asked->key(), asked->value().get(), false);
        if (known && !known->isValidating())
            return answerFromMemory(*readable(Array::withObjects({known})));
    }
    // A preloaded entity is answered from its loaded objects in every fetch mode, and the
    // qualifier is evaluated in memory.
    if (isPreloadedEntity(*entity))
        return answerFromMemory(*readable(preloadedObjects(*entity, qualifier.get())));

    auto result = MutableArray::array();
    // Without a select, the loaded objects of the entity and of its subentities are tested one by
    // one against the qualifier.
    if (fetchMode == 0 || (qualifier && qualifier->isNoResultQualifier())) {
        for (const auto& kind : entity->allSubEntitiesIncludingSelf()) {
            auto loaded = loadedObjectsOfEntity(*kind);
            for (const auto& object : *loaded)
                if (!qualifier || qualifier->evaluateWithObject(object.get()))
                    result->addObject(object.get());
        }
    } else {
        initiateAutoRollback();
        // The number is taken and the counter moved on before any row is read, so a further fetch
        // started while this one runs gets a number of its own.
        const uint32_t fetchIdent = fetchCounter();
        advanceFetchCounter();
        fetchRowsForEntity(*entity, fetchSpecification, *result, fetchIdent);
        // Records which objects came together; validateRelationCarrier later finds its other
        // owners by this number.
        setObjectsForFetchIdent(*result, fetchIdent, *entity);
        // Loops over a copy, so a change to result during an awake call cannot upset the loop.
        for (const Ref<Array> fetched = Array::withElements(result->elements()); const auto& object : *fetched)
            static_cast<OVObject*>(object.get())->awakeFromFetchInEditingContextCall(*this);
        // A single hit for an equality is remembered under entity, key and value for later
        // lookups. This has to happen before unsaved objects are added, while the count still
        // speaks for the database's answer alone.
        auto* keyValue = dynamic_cast<OVKeyValueQualifier*>(qualifier.get());
        if (keyValue && keyValue->selector() == qualifier_detail::isEqualToSelector() && result->count() == 1)
            setObject(static_cast<OVObject*>(result->objectAtIndex(0)), *fetchSpecification.entityName(), keyValue->key().get(),
                keyValue->value().get());
    }
    if (includeInsertion)
        appendInsertedAndUpdated(*result, *entity, qualifier.get());
    // Objects marked as deleted may still have their rows until the save, so the select can return
    // them. They are taken out after the unsaved objects were added, as an updated object can be
    // deleted too.
    for (const auto& deleted : *deletedObjects_)
        result->removeObject(deleted.get());

    return sorted(*readable(fetchSpecification.detailKey() ? distinctDetailValues(*result, *fetchSpecification.detailKey()) : Ref<Array>(result)));
}

// Spreads the OR over the AND: a AND (b OR c) becomes one fetch for a AND b and one for a AND c.
// Every part keeps the other members and gets one alternative.
Ref<Array> OVDatabaseEditingContext::splitFetch(OVFetchSpecification& fetchSpecification, const Array& members, size_t orIndex,
    bool includeInsertion)
{
    // An object that meets both b and c is returned by both parts but kept once.
    auto all = MutableSet::set();
    auto* alternatives = static_cast<OVOrQualifier*>(members.objectAtIndex(orIndex));
    for (const auto& alternative : *alternatives->qualifiers()) {
        auto parts = MutableArray::array();
        for (size_t index = 0; index < members.count(); ++index)
            if (index != orIndex)
                parts->addObject(members.objectAtIndex(index));
        parts->addObject(alternative.get());
        auto part = OVFetchSpecification::fetchSpecificationWithEntityName(fetchSpecification.entityName().get(),
            OVAndQualifier::qualifierWithQualifierArray(*parts), fetchSpecification.sortOrderings().get(), fetchSpecification.detailKey().get());
        part->setUsePrimKeyConfinement(fetchSpecification.usesPrimKeyConfinement());
        part->setFetchLimit(fetchSpecification.fetchLimit());
        if (auto found = objectsWithFetchSpecification(*part, includeInsertion, 1))
            all->addObjectsFromArray(*found);
    }
    auto objects = all->allObjects();
    // The parts were sorted singly and the set lost that order, so the orderings are applied again
    // to the whole.
    return fetchSpecification.sortOrderings() ? sortedArrayUsingSortOrderings(*objects, fetchSpecification.sortOrderings().get()) : objects;
}

Ref<Array> OVDatabaseEditingContext::preloadedObjects(const OVEntity& entity, OVQualifier* qualifier)
{
    auto loaded = loadedObjectsOfEntity(const_cast<OVEntity&>(entity));
    return qualifier ? filteredArrayUsingQualifier(loaded, qualifier) : loaded;
}

// Adds what the select cannot see: inserted objects have no row yet, and an updated one may match
// by its new values alone. If a status was changed from 1 to 2 and not saved, a fetch for status 2
// misses the row and the object is added here.
void OVDatabaseEditingContext::appendInsertedAndUpdated(MutableArray& result, const OVEntity& entity, OVQualifier* qualifier)
{
    if (insertedObjects_->isEmpty() && updatedObjects_->isEmpty())
        return;
    // Compares by address, not by value. insert reports whether the object was new, so one call
    // both tests and records it.
    std::unordered_set<const Object*> answered;
    for (const auto& object : result)
        answered.insert(object.get());
    auto accepts = [&](OVObject* object) {
        return object && object->isKindOfEntity(&entity) && (!qualifier || qualifier->evaluateWithObject(object));
    };
    for (const auto& [objectID, object] : *insertedObjects_)
        if (accepts(static_cast<OVObject*>(object.get())) && answered.insert(object.get()).second)
            result.addObject(object.get());
    // This dictionary maps object IDs to changed keys, so the object itself comes from the
    // registry. One no longer registered gives null, which accepts turns down before it reaches
    // the set.
    for (const auto& [objectID, keys] : *updatedObjects_) {
        OVObject* object = registeredObject(*static_cast<OVObjectID*>(objectID.get()));
        if (accepts(object) && answered.insert(object).second)
            result.addObject(object);
    }
}

// A requesting user set from outside takes precedence over the current user.
Ref<OVObject> OVDatabaseEditingContext::readingUser()
{
    if (requestingUser_)
        return Ref<OVObject>(requestingUser_);
    // Looking the current user up fetches too; that fetch is not filtered by the user it finds.
    if (lookingUpReadingUser_)
        return nullptr;
    // Without the flag, currentUser() would fetch, the fetch would filter, and the filter would
    // ask for the user again without end. The flag is restored when the scope is left.
    TemporaryChange lookingUp(lookingUpReadingUser_, true);
    return currentUser();
}

Ref<Array> OVDatabaseEditingContext::filteredByReadRights(Array& objects)
{
    auto user = readingUser();
    if (!user)
        return Ref<Array>(&objects);
    // The privilege rows the check reads are filled for the whole list in a few selects, not a
    // hundred objects a select (the IN list stays well below SQLite's limit of bound values).
    constexpr size_t mostObjectsPerSelect = 3000;
    // The limit holds for this check alone and is restored on leaving. For 40 objects it is 40,
    // and the larger normal batch limits win; for 5000 it is 3000.
    TemporaryChange wideBatches(readFilterBatchLimit_, std::min(objects.count(), mostObjectsPerSelect));
    // A fetch's objects mostly share their entity: one outside the protected ones is told once.
    const OVEntity* unprotected = nullptr;
    auto readable = MutableArray::array();
    for (const auto& element : objects) {
        auto* object = as<OVObject>(element.get());
        if (object && object->entity() != unprotected) {
            // The last unprotected entity is remembered, so a run of its objects is tested once.
            // For a list A, A, B, A with both entities unprotected, mayBeProtected is asked three
            // times.
            if (!mayBeProtected(*object))
                unprotected = object->entity();
            else if (!readAccessGranted(*object, user.get()))
                continue;
        }
        readable->addObject(element.get());
    }
    return readable;
}

bool OVDatabaseEditingContext::isPreloadedEntity(const OVEntity& entity) const
{
    return preloadedEntities_ && entity.name() && preloadedEntities_->containsObject(entity.name().get());
}

void OVDatabaseEditingContext::setApplicationID(OVObjectID* applicationID) { applicationID_ = applicationID; }
// Null switches preloading off: isPreloadedEntity then answers false for all entities. The cast
// only drops const for the member.
void OVDatabaseEditingContext::setPreloadedEntities(const Array* entityNames) { preloadedEntities_ = const_cast<Array*>(entityNames); }

// Single objects and the registry.

OVObject* OVDatabaseEditingContext::registeredObject(int32_t identifier, uint32_t primaryKey) const
{
    auto byKey = registry_.find(identifier);
    if (byKey == registry_.end())
        return nullptr;
    auto object = byKey->second.find(primaryKey);
    return object == byKey->second.end() ? nullptr : object->second.get();
}

OVObject* OVDatabaseEditingContext::registeredObject(const OVObjectID& objectID) const
{
    return registeredObject(objectID.identifier(), objectID.primaryKey());
}

OVObject* OVDatabaseEditingContext::insertedObject(const OVObjectID& objectID) const
{
    // Asked for every fetched row that is not registered, mostly while nothing is inserted.
    return insertedObjects_->count() ? static_cast<OVObject*>(insertedObjects_->objectForKey(objectID)) : nullptr;
}

// Mode 0 looks in memory only, 1 goes on to a fetch when memory has nothing, and 2 goes straight
// to the fetch. Other modes give null.
Ref<OVObject> OVDatabaseEditingContext::objectForObjectIDFetchMode(const OVObjectID& objectID, int fetchMode)
{
    if (fetchMode < 0 || fetchMode > 2)
        return nullptr;
    if (fetchMode != 2) {
        OVObject* found = registeredObject(objectID);
        if (!found)
            found = insertedObject(objectID);
        if (found || fetchMode == 0)
            return Ref<OVObject>(found);
    }
    // The entity has to be known by name before a qualifier can be built; a failure at any of
    // these steps ends in null.
    auto entityName = objectID.entityNameWithEditingContext(this);
    auto entity = entityName ? model()->entityNamed(*entityName) : nullptr;
    auto qualifier = entity ? qualifierForObjectID(*entity, &objectID) : nullptr;
    if (!qualifier)
        return nullptr;
    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(entityName.get(), qualifier, nullptr);
    auto found = objectsWithFetchSpecification(*specification);
    // Anything but exactly one match counts as not found.
    return found && found->count() == 1 ? Ref<OVObject>(as<OVObject>(found->objectAtIndex(0))) : nullptr;
}

Ref<Array> OVDatabaseEditingContext::objectsForObjectIDsOfSameEntityWithoutDatabaseAccess(const Array& objectIDs)
{
    // The last ID stands for the entity of the whole list: registered objects are looked up with
    // its identifier and each element's own primary key. An empty list gives null, while a list
    // with no hits gives an empty array.
    auto* last = as<OVObjectID>(objectIDs.lastObject());
    if (!last)
        return nullptr;
    auto objects = MutableArray::array();
    // IDs without an object are logged and left out, so the result can be shorter than the list
    // and positions need not match.
    for (const auto& element : objectIDs) {
        auto* objectID = as<OVObjectID>(element.get());
        OVObject* found = objectID ? registeredObject(last->identifier(), objectID->primaryKey()) : nullptr;
        if (!found && objectID)
            found = insertedObject(*objectID);
        if (found)
            objects->addObject(found);
        else
            SRLog("No object for %@ without database access", element.get());
    }
    return objects;
}

void OVDatabaseEditingContext::unregisterObject(OVObject& object)
{
    if (!invalidationDependencies_.empty())
        removeOccurancesOfObjectInInvalidationDependencyDic(object);
    // Erases the entry only if it holds this very object, as another copy may be registered under
    // the same ID. The erase can drop the last reference, so the callers here hold one of their
    // own.
    if (auto* objectID = object.objectID(); objectID && registeredObject(*objectID) == &object)
        registry_[objectID->identifier()].erase(objectID->primaryKey());
}

// Forgets an object by its ID. Unlike removeObject, it does not itself touch the lists of
// inserted, updated and deleted objects.
void OVDatabaseEditingContext::removeObjectForObjectIDNullifyReferences(const OVObjectID& objectID, bool nullifyReferences)
{
    Ref<OVObject> object(registeredObject(objectID));
    if (!object)
        object = insertedObject(objectID);
    if (!object)
        return;
    // If the references cannot be dropped, the object stays registered and nothing below runs.
    if (nullifyReferences && !dropReferencesToLeavingObject(*object))
        return;
    if (!object->primaryKey()) {
        SRLog("ATTENTION: %@ has no primKey - objectID primaryKey %d!!", object.get(), static_cast<long long>(objectID.primaryKey()));
        return;
    }
    unregisterObject(*object);
    // Nothing may answer the forgotten copy any more: a later read makes the row's object anew.
    forgetKeyValueLookupsOfObject(*object);
    // Also takes the object out of the recorded fetches, so later batches do not pick it as an
    // owner to fill.
    removeObjectsFromFetchIdentsAndValidatedMasters(*Array::withObjects({Ref<Object>(object)}));
}

// Replaces an object already registered under the ID. Null is ignored and does not clear the
// entry; unregisterObject is the way to do that.
void OVDatabaseEditingContext::setObjectForObjectID(OVObject* object, const OVObjectID& objectID)
{
    if (object)
        registry_[objectID.identifier()][objectID.primaryKey()] = object;
}

void OVDatabaseEditingContext::removeObject(OVObject& object)
{
    // The collections below may hold the last references, and the object is still used after each
    // removal.
    Ref<OVObject> keepAlive(&object);
    unregisterObject(object);
    if (auto* objectID = object.objectID()) {
        // The inserted entry goes only if it is this same object, whereas the updated entry goes
        // by ID alone.
        if (insertedObject(*objectID) == &object)
            insertedObjects_->removeObjectForKey(*objectID);
        updatedObjects_->removeObjectForKey(*objectID);
    }
    // Stands outside the ID test, because deleted objects are listed by themselves and not under
    // an ID.
    deletedObjects_->removeObject(&object);
}
