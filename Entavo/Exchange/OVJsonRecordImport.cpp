/*
 * Turns JSON records into objects of an editing context in three ways: client records answered
 * with a table of new keys, duplicates of existing objects, and records of another system matched
 * by remote id. Each way finds or creates the object, then goes through the record's entries and
 * sets attributes and relationships, calling itself for nested records. The work runs inside
 * runImport(), so a refusal anywhere undoes the outermost call. Client records share a dictionary
 * of objects already made, and list imports by remote id share the index in currentRemoteIdIndex.
 */
#include "Entavo/Exchange/OVJsonRecordImport.h"

#include "Baserik/Collections/SRDictionaryExtension.h"
#include "Baserik/Data/SRDataExtension.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Exchange/OVImportRun.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/MetaModel/TXClassDescription.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Support/FunctionRef.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"

#include <algorithm>

namespace {

// A JSON null counts as a missing entry.
Object* entryOf(const Dictionary& record, const char* key) { return nilForNull(record.objectForKey(key)); }

// Empty text and values that are no text count as missing, so callers need to test for nil alone.
String* textEntryOf(const Dictionary& record, const char* key)
{
    auto* text = as<String>(entryOf(record, key));
    return text && text->length() > 0 ? text : nullptr;
}

// Goes by the name of the value class, case-sensitively: any class name containing "Date"
// qualifies.
bool isDateAttribute(const OVAttribute& attribute)
{
    const auto& className = attribute.valueClassName();
    return className && className->utf8().find("Date") != std::string::npos;
}

// Attribute values of records: bytes arrive as Base64 text, dates (where asked) as text. Keys,
// foreign keys and meta columns are never taken from a record.
void takeAttributeValue(OVObject& object, OVAttribute& attribute, Object* value, const Dictionary& record, bool datesFromText)
{
    // A protected attribute is logged and passed over rather than refused, so a record that
    // carries its own keys can still be imported.
    if (OVImportRun::isProtectedAttribute(*object.entity(), attribute)) {
        SRLog("%@ of %@ is not taken from a record", attribute.name(), OVImportRun::recordName(record));
        return;
    }
    Ref<Object> taken(value);
    if (auto* text = as<String>(value)) {
        // Only text is converted; values that arrive in another type go to the object as they are.
        if (attribute.isDataType())
            taken = dataWithBase64EncodedString(text);
        else if (datesFromText && isDateAttribute(attribute))
            taken = OVJsonRecordImport::dateFromText(*text);
    }
    OVImportRun::setValue(object, nilForNull(taken.get()), *attribute.name(), *OVImportRun::recordName(record));
}

using ImportOne = FunctionRef<Ref<OVObject>(const Dictionary&, OVEntity&)>;

// A list becomes the members of a to-many relationship, a dictionary the destination of a to-one;
// other shapes are skipped.
void takeRelationshipValue(OVObject& object, OVRelationship& relationship, Object* value, const Dictionary& record, ImportOne importOne)
{
    OVEntity* destination = relationship.destinationEntity();
    const Ref<String> name = relationship.name();
    if (!destination || OVImportRun::isProtectedRelationship(*object.entity(), relationship)) {
        SRLog("%@ of %@ is not taken from a record", name, OVImportRun::recordName(record));
        return;
    }
    if (relationship.isToMany()) {
        auto* list = as<Array>(value);
        if (!list) {
            SRLog("Ups. something went wrong: relationship %@ value %@", name, value);
            return;
        }
        auto members = MutableArray::array();
        // Elements that are no dictionaries, and members whose import gives nil, are left out, so
        // the relationship may get fewer members than the list has entries.
        for (const auto& element : *list)
            if (auto* member = as<Dictionary>(element.get()))
                if (auto imported = importOne(*member, *destination))
                    members->addObject(imported.get());
        // The bulk setter is tried first. If it declines, the list goes through setValue(), which
        // throws when the object refuses it too.
        if (!object.setObjectsForRelationshipWithKey(members.get(), *name))
            OVImportRun::setValue(object, members.get(), *name, *OVImportRun::recordName(record));
        return;
    }
    auto* member = as<Dictionary>(value);
    if (!member) {
        SRLog("Ups. something went wrong: relationship %@ value %@", name, value);
        return;
    }
    // When the member's import gives nil, nil is passed on as the new destination.
    OVImportRun::setValue(object, importOne(*member, *destination).get(), *name, *OVImportRun::recordName(record));
}

Ref<OVEntity> modelEntityNamed(OVEditingContext& context, const String* name)
{
    return name && context.model() ? context.model()->entityNamed(*name) : nullptr;
}

// The entity a record names, else the given one; refused unless it is the given one or below it.
OVEntity& checkedRecordEntity(OVEditingContext& context, const Dictionary& record, OVEntity& givenEntity, const String& source)
{
    // A name the model does not know falls back to the given entity instead of failing. A known
    // name has to be the given entity or one below it, or the import is refused.
    auto named = modelEntityNamed(context, textEntryOf(record, "entityName"));
    OVEntity& entity = named ? *named : givenEntity;
    OVImportRun::checkEntity(entity, &givenEntity, source);
    return entity;
}

// The server entity of a client entity name: the model's JSON entity map, else the meta class of
// that name in any module.
Ref<OVEntity> serverEntityForClientName(OVEditingContext& context, const String& clientName)
{
    OVModel* model = context.model();
    if (!model)
        return nullptr;
    // A name found in the map is final: if the model lacks the mapped entity the answer is nil,
    // and the meta classes are not tried.
    if (auto inverse = model->inverseJsonEntityMap())
        if (auto* mapped = as<String>(inverse->objectForKey(clientName)))
            return model->entityNamed(*mapped);
    if (auto* metaClass = context.classNamed(clientName, nullptr))
        return modelEntityNamed(context, metaClass->entityNameWithModulePrefix().get());
    return nullptr;
}

// Answers the dictionary under the key, adding an empty one if needed. The reference is held by
// the outer dictionary and is good only as long as that one keeps it.
MutableDictionary& subDictionary(MutableDictionary& dictionary, const String& key)
{
    if (auto* existing = as<MutableDictionary>(dictionary.objectForKey(key)))
        return *existing;
    auto created = MutableDictionary::dictionary();
    dictionary.setObjectForKey(created.get(), key);
    return *created;
}

// The object is noted with the run only once it is inserted, so that a failed call can remove it
// again. Nil means that it could not be created or inserted; callers turn that into a refusal.
Ref<OVObject> createdObject(OVEditingContext& context, OVEntity& entity)
{
    auto object = context.createObjectForEntity(&entity);
    if (!object || !context.insertObject(*object))
        return nullptr;
    OVImportRun::noteCreatedObject(*object);
    return object;
}

} // namespace

// Client records ---------------------------------------------------------------------------------

Ref<Dictionary> SRHTTPRequestLocalExtension::responseDicForImportingJsonRecords(const Array* records, OVEditingContext& context, const Dictionary* map)
{
    // Sorts the records by client entity name first, then imports group by group. All records
    // share one response and one dictionary of generated objects, so a record met both nested and
    // at top level gives one object.
    return runImport<Dictionary>(context, [&]() -> Ref<Dictionary> {
        auto groups = MutableDictionary::dictionary();
        bool leftOut = false;
        for (const auto& element : records ? records->elements() : Array::Elements {}) {
            auto* record = as<Dictionary>(element.get());
            auto* entityName = record ? textEntryOf(*record, "entityName") : nullptr;
            if (!entityName || !entryOf(*record, "primaryKey")) {
                SRLog("Record left out (no entityName or primaryKey): %@", element.get());
                leftOut = true;
                continue;
            }
            // The group is held by groups, so the plain pointer stays good after the local
            // reference is gone.
            auto* group = as<MutableArray>(groups->objectForKey(*entityName));
            if (!group) {
                auto created = MutableArray::array();
                groups->setObjectForKey(created.get(), *entityName);
                group = created.get();
            }
            group->addObject(record);
        }
        // Nil means that records were given but none was usable. An empty or nil list gives an
        // empty response instead.
        if (leftOut && groups->isEmpty())
            return nullptr;
        auto response = MutableDictionary::dictionary();
        auto generated = MutableDictionary::dictionary();
        for (const auto& [name, group] : *groups) {
            // May be nil for an unknown name; importJsonRecord() looks the entity up itself and
            // then passes over the record.
            auto entity = serverEntityForClientName(context, *static_cast<String*>(name.get()));
            for (const auto& record : *static_cast<Array*>(group.get()))
                importJsonRecord(*static_cast<Dictionary*>(record.get()), entity.get(), context, map, *response, *generated);
        }
        return response;
    });
}

// Imports one client record and, through the relationships, the records nested in it. A record
// with a remoteId updates an existing object, one without it creates a new object. Nested calls
// pass the same two dictionaries on, so their keys reach the same response.
Ref<OVObject> SRHTTPRequestLocalExtension::importJsonRecord(const Dictionary& record, OVEntity* entity, OVEditingContext& context,
    const Dictionary* map, MutableDictionary& reponseDic, MutableDictionary& generatedObjectDic)
{
    return runImport<OVObject>(context, [&]() -> Ref<OVObject> {
        const Ref<String> source = OVImportRun::recordName(record);
        OVImportRun::Nesting nesting(*source);
        auto* clientName = textEntryOf(record, "entityName");
        Object* clientKey = entryOf(record, "primaryKey");
        Object* remoteId = entryOf(record, "remoteId");
        // A record needs an entity name and at least one of the two keys; otherwise it gives nil
        // without failing the call.
        if (!clientName || (!clientKey && !remoteId))
            return nullptr;
        // Identifies the record within the call: client entity Contact with primaryKey 17 gives
        // "Contact_17". The remoteId stands in only when there is no client key.
        const auto generatedKey = String::format("%@_%@", clientName, clientKey ? clientKey : remoteId);
        // A record already met gives its object at once. This also ends cycles: the object is
        // registered before its values are taken, so a nested record pointing back to its parent
        // finds the parent here.
        if (auto* known = as<OVObject>(generatedObjectDic.objectForKey(*generatedKey)))
            return Ref<OVObject>(known);
        auto serverEntity = serverEntityForClientName(context, *clientName);
        if (!serverEntity) {
            SRLog("model does not know entity %@", clientName);
            return nullptr;
        }
        // The group's entity of a top-level record is the record's own; a nested record must be
        // of the relationship's destination.
        if (entity && entity != serverEntity.get())
            OVImportRun::checkEntity(*serverEntity, entity, *source);

        Ref<OVObject> object;
        bool takeValues = true;
        if (remoteId) {
            object = context.objectWithPrimaryKey(remoteId, *serverEntity->name(), false, true, 2);
            // An unknown remoteId does not create an object, unlike in importObjectFromJsonDic();
            // the record is ignored and the call goes on.
            if (!object) {
                SRLog("No %@ with remoteId %@: the record is ignored", serverEntity->name(), remoteId);
                return nullptr;
            }
            generatedObjectDic.setObjectForKey(object.get(), *generatedKey);
            auto recordDate = entryOf(record, "modification") ? dateForKey(record, *"modification"_s) : nullptr;
            const Ref<Object> lastModification = nilForNull(object->lastModification());
            auto* objectDate = as<Date>(lastModification.get());
            // Values are taken only from a later record: with equal dates the object stays as it
            // is. If either date is missing, the comparison is skipped and the values are taken.
            // An object left unchanged is still returned and still appears in the response.
            if (recordDate && objectDate && recordDate->compare(*objectDate) != ComparisonResult::Descending)
                takeValues = false;
        } else {
            object = createdObject(context, *serverEntity);
            // Throwing, unlike answering nil, undoes everything the call has done so far.
            if (!object)
                throw OVImportRefusal(source->utf8() + ": no object could be inserted");
            generatedObjectDic.setObjectForKey(object.get(), *generatedKey);
        }
        for (const auto& [key, value] : takeValues ? record.entries() : std::vector<Dictionary::Entry> {}) {
            auto* clientKeyName = as<String>(key.get());
            if (!clientKeyName)
                continue;
            // The map is asked by server entity and client key: "Contact::tel" mapped to "phone"
            // sets phone. Without an entry the client's key is used as it is, and a key that is
            // neither attribute nor relationship is passed over.
            auto* mapped = map ? as<String>(map->objectForKey(*String::format("%@::%@", serverEntity->name(), clientKeyName))) : nullptr;
            const String& name = mapped ? *mapped : *clientKeyName;
            if (auto attribute = serverEntity->findAttributeNamed(name)) {
                // Dates are not parsed from text on this path; the text goes to the object
                // unchanged.
                takeAttributeValue(*object, *attribute, nilForNull(value.get()), record, false);
            } else if (auto relationship = serverEntity->findRelationshipNamed(name)) {
                takeRelationshipValue(*object, *relationship, value.get(), record, [&](const Dictionary& member, OVEntity& destination) {
                    return importJsonRecord(member, &destination, context, map, reponseDic, generatedObjectDic);
                });
            }
        }
        // Tells the client which key its record got: client key -3 of Contact stored under 4711
        // gives the entry "-3" = 4711 in the Contact dictionary. The client key is turned into
        // text. Records with only a remoteId get no entry.
        if (clientKey)
            subDictionary(reponseDic, *clientName).setObjectForKey(object->primaryKey().get(), *String::format("%@", clientKey));
        return object;
    });
}

// Duplicates and remote ids ----------------------------------------------------------------------

Ref<Object> OVJsonRecordImport::dateFromText(const String& text)
{
    // The format with a zone is tried first, then the one without it. Text that fits neither gives
    // nil.
    if (auto date = Date::dateWithStringCalendarFormat(text, *"%Y-%m-%d %H:%M:%S %z"_s))
        return date;
    return Date::dateWithStringCalendarFormat(text, *"%Y-%m-%d %H:%M:%S"_s);
}

namespace {

// The objects the dictionaries of the list give, in one call; nil for an entity the model lacks.
Ref<Array> importEachRecord(OVEditingContext& context, const String& entityName, const Array& records, ImportOne importOne)
{
    auto entity = modelEntityNamed(context, &entityName);
    if (!entity)
        return nullptr;
    // The run around the whole list makes the runs of its records nested ones, so one refused
    // record undoes all of them. Records that merely give nil are left out: three records with one
    // not found give two objects, and positions no longer match the input.
    return runImport<Array>(context, [&]() -> Ref<Array> {
        auto objects = MutableArray::array();
        for (const auto& element : records)
            if (auto* record = as<Dictionary>(element.get()))
                if (auto object = importOne(*record, *entity))
                    objects->addObject(object.get());
        return objects;
    });
}

} // namespace

Ref<Array> OVJsonRecordImport::generateDuplicatesOfEntityNamed(OVEditingContext& context, const String& entityName, const Array& records)
{
    return importEachRecord(context, entityName, records,
        [&](const Dictionary& record, OVEntity& entity) { return generateDuplicateFromJsonDic(context, record, entity); });
}

// Copies the entities named in the model's duplication list and reuses the others. For a listed
// entity a new object is made; for another the existing object with the record's primaryKey is
// taken. In both cases the record's values are then set on that object, and nested records go the
// same way.
Ref<OVObject> OVJsonRecordImport::generateDuplicateFromJsonDic(OVEditingContext& context, const Dictionary& record, OVEntity& givenEntity)
{
    return runImport<OVObject>(context, [&]() -> Ref<OVObject> {
        const Ref<String> source = OVImportRun::recordName(record);
        OVImportRun::Nesting nesting(*source);
        OVEntity& entity = checkedRecordEntity(context, record, givenEntity, *source);
        Object* sourceKey = entryOf(record, "primaryKey");
        auto* duplicationList = context.model() ? context.model()->jsonDuplicationList().get() : nullptr;
        Ref<OVObject> object;
        // The exact entity name is looked for, so listing an entity does not cover its
        // sub-entities.
        if (duplicationList && duplicationList->containsObject(entity.name().get())) {
            object = createdObject(context, entity);
            if (!object)
                throw OVImportRefusal(source->utf8() + ": no duplicate could be inserted");
            // Remembers the key of the original on the copy, as the record's primaryKey itself is
            // not taken over as a key.
            object->setIVarObject(sourceKey, *"primaryKeyOfDuplicationSource"_s);
        } else if (sourceKey) {
            object = context.objectWithPrimaryKey(sourceKey, *entity.name());
        }
        // Reached for an entity outside the list when the record has no primaryKey or no object
        // has it.
        if (!object) {
            SRLog("No object for the duplication record %@", OVImportRun::recordName(record));
            return nullptr;
        }
        for (const auto& [key, value] : record) {
            auto* name = as<String>(key.get());
            if (!name)
                continue;
            if (auto attribute = entity.findAttributeNamed(*name)) {
                takeAttributeValue(*object, *attribute, nilForNull(value.get()), record, true);
            } else if (auto relationship = entity.findRelationshipNamed(*name)) {
                takeRelationshipValue(*object, *relationship, value.get(), record,
                    [&](const Dictionary& member, OVEntity& destination) { return generateDuplicateFromJsonDic(context, member, destination); });
            }
        }
        return object;
    });
}

namespace {

// The objects of one list import by entity name and remote id (the null value where none exists),
// read with one select for the whole list, so that each record does not search the context again.
MutableDictionary* currentRemoteIdIndex = nullptr;

// Both parts become text, so the id 12 gives "Contact_12" whether it arrives as number or as text,
// and equal ids of different entities stay apart.
Ref<String> remoteIdIndexKey(const OVEntity& entity, const Object& remoteId) { return String::format("%@_%@", entity.name().get(), &remoteId); }

void indexRemoteIds(OVEditingContext& context, OVEntity& entity, const Array& records, MutableDictionary& index)
{
    if (!entity.findAttributeNamed(*"remoteId"_s))
        return;
    auto remoteIds = MutableArray::array();
    // Records that name their own entity are left out, since they may belong to a sub-entity;
    // objectForRemoteId() looks those up singly.
    for (const auto& element : records)
        if (auto* record = as<Dictionary>(element.get()); record && !textEntryOf(*record, "entityName"))
            if (Object* remoteId = entryOf(*record, "id"))
                remoteIds->addObject(remoteId);
    // Selects of a few hundred values each: a statement's parameters are found by name, so very
    // long lists cost more per value.
    constexpr size_t valuesPerSelect = 500;
    const auto& ids = remoteIds->elements();
    // With 1200 ids this makes three selects, of 500, 500 and 200 values.
    for (size_t first = 0; first < ids.size(); first += valuesPerSelect) {
        auto chunk = Array::withElements(Array::Elements(ids.begin() + first, ids.begin() + std::min(ids.size(), first + valuesPerSelect)));
        auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(entity.name().get(),
            OVInQualifier::qualifierWithKey(*"remoteId"_s, chunk), nullptr);
        auto found = context.objectsWithFetchSpecification(*specification);
        // Without an answer the ids stay out of the index, so each is looked up on its own later
        // instead of passing for unknown.
        if (!found)
            continue;
        // Every id asked for is first marked with the null value, then the objects found overwrite
        // their marks. The order matters: marking afterwards would erase the finds.
        for (const auto& remoteId : *chunk)
            index.setObjectForKey(Null::null(), *remoteIdIndexKey(entity, *remoteId));
        for (const auto& element : *found) {
            auto* object = static_cast<OVObject*>(element.get());
            if (auto remoteId = nilForNull(object->valueForKey(*"remoteId"_s)); remoteId && object->entity() == &entity)
                index.setObjectForKey(object, *remoteIdIndexKey(entity, *remoteId));
        }
    }
}

// The object of the remote id: from the list's index where it knows the id, else looked up.
Ref<OVObject> objectForRemoteId(OVEditingContext& context, OVEntity& entity, Object* remoteId)
{
    if (!remoteId)
        return nullptr;
    // The index has three answers. An object is used, the null value becomes nil through the cast
    // and means that none exists, and a missing entry leads to the lookup below.
    if (Object* indexed = currentRemoteIdIndex ? currentRemoteIdIndex->objectForKey(*remoteIdIndexKey(entity, *remoteId)) : nullptr)
        return Ref<OVObject>(as<OVObject>(indexed));
    return context.objectForEntityName(*entity.name(), *"remoteId"_s, remoteId);
}

} // namespace

Ref<Array> OVJsonRecordImport::generateObjectsOfEntityNamed(OVEditingContext& context, const String& entityName, const Array& records)
{
    // Declared before the guard, so the guard resets the global pointer before the dictionary goes
    // away. A list import started within another keeps using the outer index and reads none of its
    // own.
    auto index = MutableDictionary::dictionary();
    MutableDictionary* outer = currentRemoteIdIndex;
    if (!outer)
        currentRemoteIdIndex = index.get();
    ScopeGuard restore([&] { currentRemoteIdIndex = outer; });
    if (auto entity = modelEntityNamed(context, &entityName); entity && !outer)
        indexRemoteIds(context, *entity, records, *index);
    return importEachRecord(context, entityName, records,
        [&](const Dictionary& record, OVEntity& entity) { return importObjectFromJsonDic(context, record, entity); });
}

// Imports a single record. Called from within a list import, it uses that list's index; on its
// own, the remote id is looked up in the context.
Ref<OVObject> OVJsonRecordImport::generateObjectOfEntityNamed(OVEditingContext& context, const String& entityName, const Dictionary& record)
{
    auto entity = modelEntityNamed(context, &entityName);
    if (!entity) {
        SRLog("model does not know entity %@", &entityName);
        return nullptr;
    }
    return importObjectFromJsonDic(context, record, *entity);
}

// Imports a record of another system, whose "id" is matched with the attribute remoteId here. A
// match is updated if the record is newer; otherwise an object is created. Nested records come
// back here through generateObjectOfEntityNamed().
Ref<OVObject> OVJsonRecordImport::importObjectFromJsonDic(OVEditingContext& context, const Dictionary& record, OVEntity& givenEntity)
{
    return runImport<OVObject>(context, [&]() -> Ref<OVObject> {
        const Ref<String> source = OVImportRun::recordName(record);
        OVImportRun::Nesting nesting(*source);
        OVEntity& entity = checkedRecordEntity(context, record, givenEntity, *source);
        Object* remoteId = entryOf(record, "id");
        // Custom logic is off while the record is taken. The guard puts back the former setting,
        // also after an exception; for a nested record that setting is already true, so the outer
        // record stays suppressed.
        const bool suppressed = OVEditingContext::suppressCustomLogic();
        OVEditingContext::setSuppressCustomLogic(true);
        ScopeGuard restoreCustomLogic([suppressed] { OVEditingContext::setSuppressCustomLogic(suppressed); });

        Ref<OVObject> object = objectForRemoteId(context, entity, remoteId);
        if (object) {
            if (entryOf(record, "modification")) {
                auto* text = as<String>(entryOf(record, "modification"));
                auto date = text ? dateFromText(*text) : nullptr;
                const Ref<Object> modification = nilForNull(object->valueForKey(*"modification"_s));
                auto* known = as<Date>(modification.get());
                // An object with a modification date is returned unchanged when the record's date
                // is unreadable, equal or earlier. A record without a modification entry skips
                // this test and is applied.
                if (known && (!date || static_cast<Date*>(date.get())->compare(*known) != ComparisonResult::Descending))
                    return object;
                OVImportRun::setValue(*object, date.get(), *"modification"_s, *source);
            }
        } else {
            object = createdObject(context, entity);
            if (!object)
                throw OVImportRefusal(source->utf8() + ": no object could be inserted");
            if (entity.findAttributeNamed(*"remoteId"_s))
                OVImportRun::setValue(*object, remoteId, *"remoteId"_s, *source);
            // Replaces the null value set by indexRemoteIds(). If the list holds id 12 twice, the
            // second record then finds this object instead of creating another one.
            if (remoteId && currentRemoteIdIndex)
                currentRemoteIdIndex->setObjectForKey(object.get(), *remoteIdIndexKey(entity, *remoteId));
        }
        for (const auto& [key, value] : record) {
            auto* name = as<String>(key.get());
            // The id is the other system's key, stored as remoteId above, and the entity name has
            // already been used.
            if (!name || name->isEqualToString("id"_s.get()) || name->isEqualToString("entityName"_s.get()))
                continue;
            Object* given = nilForNull(value.get());
            if (auto attribute = entity.findAttributeNamed(*name)) {
                auto foreignKeyRelationship = attribute->isForeignKey() ? entity.relationshipForForeignKeyAttribute(attribute.get()) : nullptr;
                // Ordinary attributes take this branch. So do foreign keys without a relationship
                // or with a protected one, which takeAttributeValue() then logs and passes over.
                if (!foreignKeyRelationship || OVImportRun::isProtectedRelationship(entity, *foreignKeyRelationship)) {
                    takeAttributeValue(*object, *attribute, given, record, true);
                    continue;
                }
                // A foreign key names the other system's key of the destination: its "remoteId".
                OVEntity* destination = foreignKeyRelationship->destinationEntity();
                // A customerId of 88 means the customer whose remoteId is 88, not the one with
                // primary key 88 here. If none is found, nil is passed as the destination and the
                // rest of the record is still taken.
                auto target = given && destination ? context.objectForEntityName(*destination->name(), *"remoteId"_s, given) : nullptr;
                if (!target)
                    SRLog("Found nothing for received prim key %@. You may want to sync master data!", given);
                OVImportRun::setValue(*object, target.get(), *foreignKeyRelationship->name(), *source);
            } else if (auto relationship = entity.findRelationshipNamed(*name)) {
                takeRelationshipValue(*object, *relationship, value.get(), record, [&](const Dictionary& member, OVEntity& destination) {
                    // The member's own entity name is used where it has one, else the
                    // relationship's destination.
                    auto* memberEntityName = textEntryOf(member, "entityName");
                    return generateObjectOfEntityNamed(context, memberEntityName ? *memberEntityName : *destination.name(), member);
                });
            } else if (auto* nested = as<Dictionary>(given)) {
                auto entityNameKey = String::format("%@EntityName", name);
                auto primaryKeyKey = String::format("%@PrimaryKey", name);
                auto* nestedEntityName = textEntryOf(*nested, "entityName");
                // Both attributes must exist, or the entry is ignored before anything is imported
                // for it.
                if (!nestedEntityName || !entity.findAttributeNamed(*entityNameKey) || !entity.findAttributeNamed(*primaryKeyKey))
                    continue;
                auto imported = generateObjectOfEntityNamed(context, *nestedEntityName, *nested);
                // When the nested import gives nil, both attributes are set to nil, so that they
                // do not name an entity without a key.
                OVImportRun::setValue(*object, imported ? imported->entity()->name().get() : nullptr, *entityNameKey, *source);
                OVImportRun::setValue(*object, imported ? imported->primaryKey().get() : nullptr, *primaryKeyKey, *source);
            }
        }
        // Set after the loop, so the current time replaces a sendDate the record may have brought.
        // An object returned early as not newer keeps its old one.
        if (entity.findAttributeNamed(*"sendDate"_s))
            OVImportRun::setValue(*object, Date::date().get(), *"sendDate"_s, *source);
        return object;
    });
}
