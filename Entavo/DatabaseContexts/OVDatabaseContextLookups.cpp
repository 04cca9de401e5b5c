// Single objects by primary key, the objects already in the context, and the aggregates the
// database computes (smallest, largest value, row count).

#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"

#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Identities/OVEntityManager.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/Qualifiers/OVQualifierSupport.h"
#include "Entavo/SQL/OVSQLExpression.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <string_view>

namespace {

// The key's integer value, given as a number or as the text of one.
bool integerPrimaryKey(Object* primaryKey, uint32_t& value)
{
    // Both forms lead to the same unsigned 32-bit value, so the number 1000000 and the text
    // "1000000" find the same object.
    if (auto* number = as<Number>(primaryKey)) {
        value = number->unsignedIntValue();
        return true;
    }
    if (auto* text = as<String>(primaryKey)) {
        value = static_cast<uint32_t>(text->longLongValue());
        return true;
    }
    // Any other type is refused, and the caller logs it and answers null.
    return false;
}

} // namespace

// Mode 0 looks only in memory, mode 1 asks the database if memory has nothing, and mode 2 asks it
// in any case. The inserted objects are searched in memory only if the caller wants them.
Ref<OVObject> OVDatabaseEditingContext::objectWithPrimaryKeyFetchMode(Object* primaryKey, const String& entityName,
    bool includeInsertedObjects, bool excludeDeletedObjects, int fetchMode)
{
    uint32_t key = 0;
    if (!primaryKey || !integerPrimaryKey(primaryKey, key)) {
        SRLog("Warning: objectWithPrimaryKey %@ entityName %@", primaryKey, &entityName);
        return nullptr;
    }
    auto entity = model()->entityNamed(entityName);
    if (!entity)
        return nullptr;
    auto objectID = OVObjectID::objectIDWithEntity(entity.get(), key);
    Ref<OVObject> found;
    // Mode 2 passes over the registered object, since its answer has to come from a fetch.
    if (fetchMode == 0 || fetchMode == 1)
        found = registeredObject(*objectID);
    if (!found && includeInsertedObjects)
        found = insertedObject(*objectID);
    if (fetchMode == 2 || (fetchMode == 1 && !found)) {
        auto qualifier = OVKeyValueQualifier::qualifierWithKey(*entity->primaryKeyAttributeName(), qualifier_detail::isEqualToSelector(),
            Number::numberWithUnsignedInt(key));
        auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(&entityName, qualifier, nullptr);
        // The flag for inserted objects is handed on, as the result of the fetch replaces whatever
        // was found before: in mode 2 an empty fetch gives null even if an inserted object
        // matched.
        auto fetched = objectsWithFetchSpecification(*specification, includeInsertedObjects, fetchMode);
        found = fetched ? Ref<OVObject>(as<OVObject>(fetched->lastObject())) : nullptr;
    }
    // Checked last, so it covers registered, inserted and fetched objects alike.
    if (found && excludeDeletedObjects && isDeletedObject(*found))
        return nullptr;
    return found;
}

Ref<Array> OVDatabaseEditingContext::objectsInContextWithFetchSpecification(OVFetchSpecification& fetchSpecification)
{
    // An absent or unknown entity name gives an empty array rather than null, so callers can
    // iterate without a check.
    auto entity = fetchSpecification.entityName() ? model()->entityNamed(*fetchSpecification.entityName()) : nullptr;
    if (!entity)
        return Array::array();
    Ref<OVQualifier> qualifier = fetchSpecification.qualifier();
    // The inserted objects of all entities share one dictionary, hence the entity test. The
    // qualifier is evaluated in memory, and without one every object of the entity is accepted.
    auto accepts = [&](OVObject* object) {
        return object && object->isKindOfEntity(entity.get()) && (!qualifier || qualifier->evaluateWithObject(object));
    };
    auto found = MutableArray::array();
    for (const auto& [objectID, object] : *insertedObjects_)
        if (accepts(static_cast<OVObject*>(object.get())))
            found->addObject(object.get());
    // The list is held: a range over *loadedObjectsOfEntity(...) would outlive its temporary.
    for (const Ref<Array> loaded = loadedObjectsOfEntity(*entity); const auto& object : *loaded)
        if (accepts(static_cast<OVObject*>(object.get())))
            found->addObject(object.get());
    // Without sort orderings the inserted objects come first, followed by the loaded ones.
    return fetchSpecification.sortOrderings() ? sortedArrayUsingSortOrderings(*found, fetchSpecification.sortOrderings().get())
                                              : Ref<Array>(found);
}

Ref<Array> OVDatabaseEditingContext::loadedObjectsOfEntity(OVEntity& entity)
{
    auto objects = MutableArray::array();
    // Uses find because the index operator would add an empty entry for an entity that has no
    // objects yet. Only objects registered under exactly this entity's identifier are returned, in
    // a new array that does not follow later changes of the registry.
    auto byKey = registry_.find(OVEntityManager::manager().identifierForEntity(&entity));
    if (byKey == registry_.end())
        return objects;
    for (const auto& [key, object] : byKey->second)
        objects->addObject(object.get());
    return objects;
}

// Aggregates.

Ref<Object> OVDatabaseEditingContext::minForKey(const String& key, OVEntity& entity, OVQualifier* qualifier)
{
    // The start of the operation's text picks the statement in aggregate, and the whole text
    // appears in its log, so renaming it can change which statement runs.
    return aggregate("minForKey:entity:qualifier:", entity, qualifier, &key);
}

Ref<Object> OVDatabaseEditingContext::maxForKey(const String& key, OVEntity& entity, OVQualifier* qualifier)
{
    return aggregate("maxForKey:entity:qualifier:", entity, qualifier, &key);
}

Ref<Number> OVDatabaseEditingContext::numberOfObjectsForEntity(OVEntity& entity, OVQualifier* qualifier)
{
    // No key is needed, because the count branch does not read it. A failed count gives null,
    // which differs from a count of 0.
    return as<Number>(aggregate("numberOfObjectsForEntity:qualifier:", entity, qualifier, nullptr));
}

Ref<Object> OVDatabaseEditingContext::smallestPrimaryKeyForEntity(OVEntity&)
{
    SRLog("Warning: smallestPrimaryKeyForEntity not supported!!!");
    return nullptr;
}

// The operation's statement on the current channel: the last value of the last row, nil for none.
// Every aggregate, the count included, takes the read-only channel when none was chosen yet, and
// every one ends its read transaction at the next pass of the run loop.
Ref<Object> OVDatabaseEditingContext::aggregate(const char* operation, OVEntity& entity, OVQualifier* qualifier, const String* key)
{
    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(entity.name().get(), Ref<OVQualifier>(qualifier), nullptr);
    // Rows that share their table with other classes are confined to the entity's class ids.
    if (entity.tableEntity() != &entity && entity.findAttributeNamed(*"txclassId"_s))
        if (auto* txclass = dynamic_cast<TXClass*>(entity.txclass()))
            if (auto ids = txclass->fetchRowsClassIdsAll(false))
                specification->setClassIdQualifier(OVInQualifier::qualifierWithKey(*"txclassId"_s, ids));
    // Has to come before the channel is read, since it is what may set it.
    chooseChannelForReading();
    // The reference keeps this channel alive, and the same one in use, to the end of the method
    // even if the current channel changes meanwhile.
    Ref<OVDatabaseChannel> channel = currentChannel_;
    if (!channel)
        return nullptr;
    const std::string_view name(operation);
    Ref<OVSQLExpression> statement;
    // Only the min and max branches dereference the key, and minForKey and maxForKey both pass
    // one.
    if (name.starts_with("min"))
        statement = channel->minStatementForKey(*key, *specification, entity);
    else if (name.starts_with("max"))
        statement = channel->maxStatementForKey(*key, *specification, entity);
    else
        statement = channel->countStatementWithFetchSpecification(*specification, entity);
    // Scheduled before execution, so that a failing statement does not leave its transaction open
    // either.
    initiateAutoRollback();
    Ref<String> message;
    // A statement that could not be built is not executed and takes the same way out, with no
    // message to log.
    if (!statement || !channel->executeSQLExpression(*statement, &message)) {
        SRLog("%@ errorMessage %@", String::withUTF8(operation), message);
        return nullptr;
    }
    auto rows = channel->fetchRowsWithSQLExpression(*statement);
    // The fetch is closed before the rows are examined, so an empty result needs no separate
    // cleanup.
    channel->finalizeFetch();
    auto* last = rows ? as<Array>(rows->lastObject()) : nullptr;
    // SQL answers a minimum or maximum over no rows with one row holding null; that becomes
    // nullptr here, so callers see "no value". A count over no rows is the number 0.
    return Ref<Object>(last ? nilForNull(last->lastObject()) : nullptr);
}
