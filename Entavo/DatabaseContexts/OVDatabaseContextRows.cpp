// Running one select of a fetch and turning its rows into registered objects: a row of an object
// already known refreshes it, so every identity exists once per context.

#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Identities/OVEntityManager.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Objects/OVRowPlan.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/SQL/OVSQLExpression.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace {

// The number a fetched key or class id is: a plain number as a rule, told by its class before
// the cast that finds subclasses (a cast per row cost more than the key lookup).
const Number* numberOf(const Object* value)
{
    if (value && &value->objectClass() == &Number::staticClass())
        return static_cast<const Number*>(value);
    return as<const Number>(value);
}

bool beginsWithTXObject(const String* name) { return name && name->hasPrefix(*"TXObject"_s); }

// The access type of a select: the common meta-object table as faults (2), rows confined to the
// class ids of a meta class (0), plain rows (1).
int accessTypeOfEntity(const OVEntity& entity)
{
    const Ref<String>& name = entity.name();
    if (name && (name->isEqualToASCII("TXObject") || name->hasPrefix(*"TXObject_"_s)))
        return 2;
    auto* metaClass = entity.txclass();
    auto keyName = entity.primaryKeyAttributeName();
    if (metaClass && metaClass->shouldBeSubclassOfTXObject() && keyName && keyName->isEqualToASCII("txobjectId"))
        return 0;
    return 1;
}

// The column of the class id among the select list's attributes, or -1.
long classIdColumn(const OVAttributeList& attributes)
{
    for (size_t column = 0; column < attributes.size(); ++column)
        if (attributes[column]->name() && attributes[column]->name()->isEqualToASCII("classId"))
            return static_cast<long>(column);
    return -1;
}

} // namespace

Object* OVDatabaseEditingContext::application()
{
    return applicationID_ ? objectForObjectID(*applicationID_).get() : nullptr;
}

void OVDatabaseEditingContext::fetchRowsForEntity(OVEntity& entity, OVFetchSpecification& fetchSpecification, MutableArray& result, uint32_t fetchIdent)
{
    fetchRowsForEntity(entity, fetchSpecification, result, accessTypeOfEntity(entity), fetchIdent);
}

// A class id of fetched rows with the name and entity it stands for.
struct OVDatabaseEditingContext::FetchedClass {
    int64_t classId;
    Ref<String> name;
    Ref<OVEntity> entity;
};

// What the rows of one select share while they become objects.
struct OVDatabaseEditingContext::FetchedRows {
    int accessType;
    OVEntity& statementEntity;
    int32_t statementIdentifier;
    bool statementOfTXObject;
    // The column of the class id among the values, -1 for plain rows.
    long classColumn;
    bool decoded;
    OVDatabaseChannel& channel;
    const OVAttributeList& attributes;
    // A row refreshes a known object of an entity with a table of its own as invalid.
    bool refreshesInvalid;
    OVQualifier* qualifier;
    uint32_t fetchIdent;
    Object* application;
    // The rows of one select reach objects of few entities (often one): a plan for each.
    std::vector<OVRowPlan> plans;
    std::vector<FetchedClass> classes;

    const OVRowPlan& planFor(const OVObject& object)
    {
        for (const OVRowPlan& plan : plans)
            if (plan.entity == object.entity())
                return plan;
        return plans.emplace_back(OVObject::rowPlan(object.entity(), attributes));
    }
    // The row's values into the object; taken from `takeable`, the decoded row itself, when given.
    void setValuesOf(OVObject& object, const Ref<Object>* values, size_t count, Ref<Object>* takeable)
    {
        if (takeable)
            object.takeDecodedValues(takeable, count, planFor(object), &channel);
        else
            object.setValues(values, count, planFor(object), &channel, decoded);
    }
    // The class and primary-key name of the new objects of each entity, looked up once per select.
    struct NewObjectsOfEntity {
        const OVEntity* entity;
        const Class* objectClass;
        const Key* primaryKeyName;
    };
    std::vector<NewObjectsOfEntity> newObjects;
    const NewObjectsOfEntity& newObjectsOf(const OVEntity& entity)
    {
        for (const NewObjectsOfEntity& known : newObjects)
            if (known.entity == &entity)
                return known;
        const Ref<String> keyName = entity.primaryKeyAttributeName();
        return newObjects.emplace_back(&entity, &OVObject::objectClassForEntity(entity), keyName ? &Key::named(*keyName) : nullptr);
    }
    Ref<OVObject> createObjectForEntity(OVEntity& entity) { return OVObject::createObjectOfClass(*newObjectsOf(entity).objectClass, &entity); }
    // What primaryKey answers for a new object of the select.
    Ref<Object> primaryKeyOf(OVObject& object)
    {
        const Key* name = object.entity() ? newObjectsOf(*object.entity()).primaryKeyName : nullptr;
        return name ? object.primaryKeyNamed(*name) : nullptr;
    }
};

void OVDatabaseEditingContext::fetchRowsForEntity(OVEntity& entity, OVFetchSpecification& fetchSpecification, MutableArray& result,
    int accessType, uint32_t fetchIdent)
{
    auto* metaClass = entity.txclass();
    const int32_t fetchLimit = metaClass && metaClass->shouldBeSubclassOfTXObject() ? fetchSpecification.fetchLimit() : 0;
    if (!entity.tableEntity() && !entity.name()->isEqualToASCII("TXObject")) {
        for (const auto& subEntity : entity.subEntities()) {
            SRLog("Going for subEntity %@ ...", subEntity->name());
            fetchRowsForEntity(*subEntity, fetchSpecification, result, accessType, fetchIdent);
        }
    }
    Ref<Object> app = accessType == 0 || accessType == 2 ? Ref<Object>(application()) : nullptr;
    if (accessType == 2 && !app)
        throw InternalInconsistencyException(
            String::format("No application loaded yet! (%@) (%@)", entity.name(), fetchSpecification.qualifier()));
    Ref<OVQualifier> classIds;
    if (accessType == 0)
        if (auto* txclass = dynamic_cast<TXClass*>(metaClass))
            if (auto ids = txclass->fetchRowsClassIdsAll(false))
                classIds = OVInQualifier::qualifierWithKey(*"txclassId"_s, ids);
    fetchSpecification.setClassIdQualifier(classIds);

    Ref<OVDatabaseChannel> channel;
    auto select = runFetchSelect(entity, fetchSpecification, channel);
    const OVSelectListRecord& record = select->entityAttributesArray().back();
    OVEntity* statementEntity = record.entity ? record.entity : &entity;
    Ref<OVQualifier> qualifier = fetchSpecification.qualifier();
    FetchedRows rows {accessType, *statementEntity, OVEntityManager::manager().identifierForEntity(statementEntity),
        beginsWithTXObject(statementEntity->name().get()), accessType == 1 ? -1 : classIdColumn(record.attributes), false, *channel,
        record.attributes, entity.tableEntity() != nullptr, qualifier.get(), fetchIdent, app.get(), {}, {}, {}};

    // Rows the channel decodes as it reads them are not imported again; other channels' rows are
    // imported value by value. A row of a plain entity that refreshes a registered object without
    // unsaved changes keeps what the object holds where the stored column equals it.
    OVDecodedRows decodedRows;
    const OVObject* heldObject = nullptr;
    const OVRowPlan* heldPlan = nullptr;
    OVHeldValuesOf heldValues(
        [&](const Object* key) {
            auto* number = numberOf(key);
            const uint32_t primaryKey = number ? number->unsignedIntValue() : 0;
            const OVObjectID identity(rows.statementIdentifier, primaryKey);
            heldObject = number ? registeredObject(rows.statementIdentifier, primaryKey) : nullptr;
            if (number && !heldObject)
                heldObject = insertedObject(identity);
            if (!heldObject || updatedObjects_->objectForKey(identity))
                return false;
            heldPlan = &rows.planFor(*heldObject);
            return true;
        },
        [&](size_t column) { return heldObject->valueOfPlannedColumn(*heldPlan, column); });
    if (accessType == 1)
        decodedRows.held = &heldValues;

    // Rows of one select are distinct identities; only objects answered before (by the selects of
    // sub-entities) can come again.
    const bool mayRepeat = result.count() != 0;
    std::unordered_set<const Object*> answered;
    for (const auto& object : result)
        answered.insert(object.get());
    auto answerRow = [&](const Ref<Object>* row, size_t rowLength, Ref<Object>* takeableRow) {
        if (record.location >= rowLength)
            return;
        auto* object = objectForFetchedRow(rows, row + record.location, std::min(record.attributes.size(), rowLength - record.location),
            takeableRow ? takeableRow + record.location : nullptr);
        if (object && (!mayRepeat || answered.insert(object).second))
            result.addObject(object);
    };

    // Decoded rows become objects a batch at a time. Under a limit the first batch is one row
    // longer than the limit, so a select that finds too many rows stops decoding there and no row
    // of it becomes an object. Batches small enough that their values are still in the cache when
    // they become objects.
    constexpr size_t rowsPerFetchBatch = 256;
    const auto limit = static_cast<size_t>(std::max(fetchLimit, 0));
    OVRowBatchesOf batches(limit ? limit + 1 : rowsPerFetchBatch, [&](OVDecodedRows& batch) {
        if (limit && batch.found > limit)
            return false;
        rows.decoded = true;
        for (size_t rowIndex = 0; rowIndex < batch.count(); ++rowIndex)
            answerRow(batch.row(rowIndex), batch.columns, batch.row(rowIndex));
        return true;
    });
    decodedRows.batches = &batches;
    rows.decoded = channel->fetchDecodedRows(record, decodedRows);
    const Ref<Array> storedRows = rows.decoded ? Array::array() : channel->fetchRowsWithSQLExpression(*select);
    const size_t rowCount = rows.decoded ? decodedRows.found : (storedRows ? storedRows->count() : 0);
    checkLimitAfterFetchOfEntity(entity, fetchLimit, select->statement() ? *select->statement() : *""_s, rowCount);
    if (!rows.decoded)
        for (size_t rowIndex = 0; rowIndex < rowCount; ++rowIndex) {
            auto* storedRow = static_cast<Array*>(storedRows->objectAtIndex(rowIndex));
            answerRow(storedRow->elements().data(), storedRow->count(), nullptr);
        }
    channel->finalizeFetch();
    if (accessType == 2)
        fetchRowsOfFetchedFaults(fetchIdent);
}

Ref<OVSQLExpression> OVDatabaseEditingContext::runFetchSelect(OVEntity& entity, OVFetchSpecification& fetchSpecification,
    Ref<OVDatabaseChannel>& channel)
{
    chooseChannelForReading();
    channel = currentChannel_;
    if (!channel)
        throw InternalInconsistencyException(String::format("No channel to fetch %@ from", entity.name()));
    auto select = channel->selectStatementForFetchSpecification(fetchSpecification, entity);
    Ref<String> message;
    if (!channel->executeSQLExpression(*select, &message))
        throw InternalInconsistencyException(String::format("%@ expression %@ errorMessage: %@",
            "fetchRowsForEntity:fetchSpecification:result:accessType:"_s, select->statement(), message));
    return select;
}

const OVDatabaseEditingContext::FetchedClass& OVDatabaseEditingContext::concreteClassOfRows(FetchedRows& rows, const Number& classId)
{
    const int64_t id = classId.longLongValue();
    for (const auto& known : rows.classes)
        if (known.classId == id)
            return known;
    Ref<String> name = entityNameForClassId(classId);
    return rows.classes.emplace_back(FetchedClass {id, name, name ? model()->entityNamed(*name) : nullptr});
}

OVObject* OVDatabaseEditingContext::objectForFetchedRow(FetchedRows& rows, const Ref<Object>* values, size_t valueCount, Ref<Object>* takeable)
{
    auto* keyValue = numberOf(values[0].get());
    if (!keyValue)
        return nullptr;
    Ref<Number> classId = rows.classColumn >= 0 && static_cast<size_t>(rows.classColumn) < valueCount
        ? Ref<Number>(as<Number>(values[rows.classColumn].get()))
        : nullptr;
    const FetchedClass* concreteClass = classId ? &concreteClassOfRows(rows, *classId) : nullptr;
    // Held by the select's classes and its statement: no counted references per row.
    String* concreteName = concreteClass ? concreteClass->name.get() : nullptr;
    OVEntity* identityEntity = rows.statementOfTXObject && concreteClass ? concreteClass->entity.get() : nullptr;
    if (!identityEntity)
        identityEntity = &rows.statementEntity;
    const uint32_t primaryKey = keyValue->unsignedIntValue();
    const int32_t identifier = identityEntity == &rows.statementEntity ? rows.statementIdentifier
                                                                      : OVEntityManager::manager().identifierForEntity(identityEntity);
    OVObjectID identity(identifier, primaryKey);

    OVObject* known = registeredObject(identifier, primaryKey);
    if (!known)
        known = insertedObject(identity);
    if (known) {
        // An invalidated object (a refetch dropped its relationships) fills them again together
        // with the objects of the fetch that reads it again: its first fetch's were filled long
        // ago, and it would fill them alone.
        if (!known->isValid())
            known->setFetchIdent(rows.fetchIdent);
        // Unsaved changes win over the row; the object answers by its values in memory.
        if (updatedObjects_->objectForKey(identity))
            return !rows.qualifier || rows.qualifier->evaluateWithObject(known) ? known : nullptr;
        if (rows.refreshesInvalid)
            known->invalidateValueDic();
        rows.setValuesOf(*known, values, valueCount, takeable);
        return known;
    }

    Ref<OVObject> object;
    if (rows.accessType == 2) {
        if (!concreteName) {
            SRLog("entityName should not be nil when createFaults = YES");
            throw InternalInconsistencyException(String::format("entityName should not be nil when createFaults = YES (%@) (%@) (%@) (%@)",
                rows.statementEntity.name(), rows.qualifier, classId, rows.application));
        }
        object = OVObject::createFaultForEntity(concreteClass->entity.get());
    } else {
        object = rows.createObjectForEntity(concreteClass && concreteClass->entity ? *concreteClass->entity : rows.statementEntity);
    }
    if (!object) {
        SRLog("Could not create object for %@!", concreteName ? concreteName : rows.statementEntity.name().get());
        return nullptr;
    }
    object->setEditingContext(this);
    rows.setValuesOf(*object, values, valueCount, takeable);
    const Ref<Object> storedKey = rows.primaryKeyOf(*object);
    if (!storedKey) {
        // The values the object took are shown as it holds them.
        Array::Elements shown;
        for (size_t column = 0; column < valueCount; ++column) {
            Object* value = values[column] ? values[column].get() : object->valueOfPlannedColumn(rows.planFor(*object), column);
            shown.emplace_back(value ? value : Null::null());
        }
        SRLog("Warning: Fault object %@ has no primary key after setValues with %@. We better remove it!", object,
            Array::withElements(std::move(shown)));
        object->releaseEditingContext();
        return nullptr;
    }
    // Made now from the key at hand rather than looked up again by the sort by key.
    if (auto* key = numberOf(storedKey.get()); key && object->entity() == &rows.statementEntity)
        object->identifyByPrimaryKey(*key, rows.statementIdentifier);
    if (rows.accessType == 2) {
        TXClass* concreteClass = dynamic_cast<TXClass*>(object->entity()->txclass());
        auto tableName = concreteClass ? concreteClass->tableClass().entityNameForApplication(rows.application) : concreteName;
        addToListUnderKey(*fetchedFaultsDic_, *tableName, object.get());
    }
    object->setFetchIdent(rows.fetchIdent);
    OVObject* registered = object.get();
    if (identityEntity != &rows.statementEntity)
        registry_[rows.statementIdentifier][primaryKey] = object;
    registry_[identifier][primaryKey] = std::move(object);
    return registered;
}

void OVDatabaseEditingContext::fetchRowsOfFetchedFaults(uint32_t fetchIdent)
{
    for (const Ref<Dictionary> faultLists = Dictionary::withEntries(fetchedFaultsDic_->entries()); const auto& [name, faults] : *faultLists) {
        auto* tableName = static_cast<String*>(name.get());
        auto tableEntity = model()->entityNamed(*tableName);
        fetchedFaultsDic_->removeObjectForKey(*tableName);
        if (!tableEntity)
            continue;
        auto keys = static_cast<Array*>(faults.get())->valueForKey("txobjectId"_key);
        auto second = OVFetchSpecification::fetchSpecificationWithEntityName(tableName,
            OVInQualifier::qualifierWithKey(*"txobjectId"_s, Ref<Array>(as<Array>(keys.get()))), nullptr);
        auto scratch = MutableArray::array();
        fetchRowsForEntity(*tableEntity, *second, *scratch, 3, fetchIdent);
    }
}

// A limit is never applied by cutting the answer: a select that finds more rows fails as a whole,
// before any of its rows is registered.
void OVDatabaseEditingContext::checkLimitAfterFetchOfEntity(OVEntity& entity, int32_t fetchLimit, const String& statement, size_t rowCount)
{
    if (fetchLimit <= 0 || rowCount <= static_cast<size_t>(fetchLimit))
        return;
    if (currentChannel_) {
        currentChannel_->cancelFetch();
        currentChannel_->finalizeFetch();
    }
    auto ident = sessionIdent() ? sessionIdent() : model()->sessionName();
    auto head = statement.length() > 10 ? statement.substringToIndex(10) : Ref<String>(const_cast<String*>(&statement));
    throw InternalInconsistencyException(String::format("Fetch terminated: entity %@ rowCount=%d fetchLimit=%d sessionIdent=%@\n %@",
        entity.name(), static_cast<int>(rowCount), static_cast<int>(fetchLimit), ident, head));
}
