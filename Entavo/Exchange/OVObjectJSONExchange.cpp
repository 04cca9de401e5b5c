/*
 * Writes an object and the objects it reaches as JSON text, and builds objects in an editing
 * context from such records. On export, the exporter's registry decides whether an object is
 * written in full or as a short reference of key and entity name; nested objects come back through
 * the same function with the same exporter. On import, one registry per outermost call turns such
 * references back into the object already made. Both directions register an object before its
 * properties are handled, which is what ends cycles.
 */
#include "Entavo/Exchange/OVObjectJSONExchange.h"

#include "Baserik/Data/SRDataExtension.h"
#include "Baserik/JSON/SRJsonExporter.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Exchange/OVImportRun.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"

#include <string>
#include <vector>

namespace {

Ref<String> objectJasonString(OVObject& object) { return OVObjectJSONExchange::jasonString(object); }

Ref<String> objectJasonStringWithExporter(OVObject& object, SRJsonExporter* exporter)
{
    // The exporter is optional for callers of the registered method; without one the object is
    // written with a fresh registry.
    if (!exporter)
        return OVObjectJSONExchange::jasonString(object);
    return OVObjectJSONExchange::jasonStringWithJsonExporter(object, *exporter);
}

} // namespace

DEFINE_CATEGORY(OVObject, OVObjectJSONExchange,
    c.method("jasonString", &objectJasonString);
    c.method("jasonStringWithJsonExporter:", &objectJasonStringWithExporter););

namespace {

Ref<String> registryText(OVObject& object)
{
    // Key and full entity name together, such as "12_TX_Person", so objects of two entities that
    // share key 12 stay apart. Checking and registering must both use this text.
    return String::format("%@_%@", object.primaryKey().get(), object.entity() ? object.entity()->name().get() : nullptr);
}

// Collects the members of one JSON object in the order they are added. It keeps only a reference
// to the exporter, which must outlive it.
class ObjectMembers {
public:
    explicit ObjectMembers(SRJsonExporter& exporter) : exporter_(exporter) {}

    void add(const String& key, Object* value)
    {
        Ref<String> text;
        // Entity objects take the path that consults and fills the registry; other values go to
        // the general writer with the same exporter, so objects inside collections can share that
        // registry.
        if (auto* object = as<OVObject>(value))
            text = OVObjectJSONExchange::jasonStringWithJsonExporter(*object, exporter_);
        else
            text = value ? jasonStringWithJsonExporter(*value, exporter_) : jasonString(nullptr);
        std::string written = text->utf8();
        // Nested objects and collections end their text with a line feed; a member does not.
        while (!written.empty() && written.back() == '\n')
            written.pop_back();
        // The key is quoted and escaped here, while the value text is already finished JSON and
        // must not be quoted again.
        members_.push_back(jsonQuotedString(key)->utf8() + ": " + written);
    }

    Ref<String> text() const
    {
        std::string joined;
        // No member text is ever empty, since it holds at least a quoted key, so an empty joined
        // text reliably marks the first member. Members a and b give an opening brace line, "a": 1
        // followed by a comma, "b": 2, and a closing brace line.
        for (const auto& member : members_)
            joined += (joined.empty() ? "" : ",\n") + member;
        return String::withUTF8("{\n" + joined + "\n}\n");
    }

private:
    SRJsonExporter& exporter_;
    std::vector<std::string> members_;
};

// A nil value is an empty text in a string column and left out elsewhere; answers whether written.
bool addValueOrEmptyText(ObjectMembers& members, const OVEntity& entity, const String& key, const String& writtenKey, Object* value)
{
    if (value) {
        members.add(writtenKey, value);
        return true;
    }
    // The attribute is looked up under its model name, not under the written name, which may be a
    // translation the entity does not know.
    auto attribute = entity.findAttributeNamed(key);
    if (attribute && attribute->isStringObject())
        members.add(writtenKey, String::withUTF8("").get());
    return false;
}

void addModification(ObjectMembers& members, OVObject& object)
{
    auto modification = nilForNull(object.lastModification());
    // The entity is asked first, so the value is read by key only where such an attribute exists.
    // With no value from either source the member is left out.
    if (!modification && object.entity()->findAttributeNamed("modification"_key))
        modification = nilForNull(object.valueForKey("modification"_key));
    if (modification)
        members.add("modification"_key, modification.get());
}

bool isMetaClassRow(Object* value)
{
    auto* row = as<OVObject>(value);
    OVEntity* entity = row ? row->entity() : nullptr;
    // The model must know "TXClass" before the row is compared with it; the chain stops at the
    // first part that is missing.
    return entity && entity->model() && entity->model()->entityNamed("TXClass"_key) && row->isKindOfEntityNamed("TXClass"_key);
}

} // namespace

Ref<String> OVObjectJSONExchange::exportedEntityName(const OVEntity& entity)
{
    const Ref<String> name = entity.name();
    const std::string text = name->utf8();
    const auto underscore = text.find('_');
    // Cuts at the first underscore only: "TX_Person_Old" becomes "Person_Old", and "Person" stays
    // as it is. entityForWrittenName relies on the same rule to find the entity again.
    return underscore == std::string::npos ? name : String::withUTF8(text.substr(underscore + 1));
}

bool OVObjectJSONExchange::isAlreadyExported(const SRJsonExporter& exporter, OVObject& object)
{
    // When ignoreAlreadyExported is on, the registry is neither read here nor filled by
    // registerExportOfObject, so objects are not shortened to references on its account.
    return !SRJsonExporter::ignoreAlreadyExported() && exporter.reg().containsObject(registryText(object).get());
}

void OVObjectJSONExchange::registerExportOfObject(SRJsonExporter& exporter, OVObject& object)
{
    if (!SRJsonExporter::ignoreAlreadyExported())
        exporter.reg().addObject(registryText(object).get());
}

Ref<String> OVObjectJSONExchange::jasonString(OVObject& object)
{
    // A new exporter means an empty registry, so the result does not depend on earlier exports. To
    // have objects shared between several texts, pass one exporter to each call.
    auto exporter = make<SRJsonExporter>();
    return jasonStringWithJsonExporter(object, *exporter);
}

Ref<String> OVObjectJSONExchange::jasonStringWithJsonExporter(OVObject& object, SRJsonExporter& exporter)
{
    OVEntity* entity = object.entity();
    if (!entity)
        return ::jasonString(nullptr);
    OVModel* model = entity->model();
    auto table = model ? model->jsonTranslationDicForEntity(*entity) : nullptr;
    const Ref<String> entityName = exportedEntityName(*entity);
    ObjectMembers members(exporter);

    // This test comes before the other forms, so a second meeting yields only key and entity name,
    // whether or not the entity has a translation table.
    if (isAlreadyExported(exporter, object)) {
        auto key = object.primaryKey();
        if (!key)
            throw InternalInconsistencyException(String::format("Object %@ should have a primary key!", &object));
        // The reference writes its key under the key attribute's name, translated if the table has
        // an entry: with "id" mapped to "uid" the member is "uid". Without an attribute name it is
        // "primaryKey".
        Ref<String> keyName = entity->primaryKeyAttributeName();
        if (auto* translated = table && keyName ? as<String>(table->objectForKey(*keyName)) : nullptr)
            keyName = Ref<String>(translated);
        members.add(keyName ? static_cast<const String&>(*keyName) : "primaryKey"_key, key.get());
        members.add("entityName"_key, entityName.get());
        return members.text();
    }
    if (table) {
        // Must precede the loop: if A holds B and B points back to A, reading B's values meets A
        // again, which then has to be found as exported.
        registerExportOfObject(exporter, object);
        bool modificationWritten = false;
        for (const auto& [key, translation] : *table) {
            auto* name = as<String>(key.get());
            auto* writtenName = as<String>(translation.get());
            if (!name || !writtenName)
                continue;
            addValueOrEmptyText(members, *entity, *name, *writtenName, nilForNull(object.valueForKey(*name)).get());
            // Set once the table names "modification", even if its value was nil and nothing was
            // written. addModification therefore serves only tables that do not mention it.
            modificationWritten = modificationWritten || name->isEqualToString(&"modification"_key);
        }
        members.add("entityName"_key, entityName.get());
        members.add("primaryKey"_key, object.primaryKey() ? object.primaryKey()->description().get() : nullptr);
        if (!modificationWritten)
            addModification(members, object);
        return members.text();
    }
    auto remoteId = entity->findAttributeNamed("remoteId"_key) ? nilForNull(object.valueForKey("remoteId"_key)) : nullptr;
    // An object with a remote id whose entity has no modification attribute is written as a
    // pointer to the server's object. None of its own properties are included, and it is not
    // registered.
    if (remoteId && !entity->findAttributeNamed("modification"_key)) {
        members.add("remoteId"_key, remoteId.get());
        members.add("entityName"_key, entityName.get());
        return members.text();
    }
    registerExportOfObject(exporter, object);
    SRLog("Exporting (%@ %@):", entity->name().get(), object.primaryKey().get());
    bool modificationWritten = false;
    for (const Ref<Array> names = entity->allPropertyNames(); const auto& element : *names) {
        auto* name = as<String>(element.get());
        if (!name)
            continue;
        auto attribute = entity->findAttributeNamed(*name);
        // The primary key is written after the loop as "primaryKey"; foreign keys are left out
        // because the relationships themselves are written as nested objects.
        if (attribute && (attribute->isPrimaryKey() || attribute->isForeignKey()))
            continue;
        auto relationship = attribute ? nullptr : entity->findRelationshipNamed(*name);
        if (relationship && relationship->destinationEntity() && relationship->destinationEntity()->isMetaEntity())
            continue;
        auto value = nilForNull(object.valueForKey(*name));
        // Checked on the value as well as on the relationship above, since a destination that is
        // no meta entity can still yield such a row.
        if (isMetaClassRow(value.get()))
            continue;
        addValueOrEmptyText(members, *entity, *name, *name, value.get());
        modificationWritten = modificationWritten || name->isEqualToString(&"modification"_key);
    }
    members.add("entityName"_key, entityName.get());
    members.add("primaryKey"_key, object.primaryKey() ? object.primaryKey()->description().get() : nullptr);
    if (!modificationWritten)
        if (auto modification = nilForNull(object.lastModification()))
            members.add("modification"_key, modification.get());
    return members.text();
}

namespace {

// The entity a record names: the model's entity of that name, else the given entity or one of its
// sub-entities written under that name (the export leaves the module prefix out).
Ref<OVEntity> entityForWrittenName(OVEditingContext& context, const String& name, OVEntity& given)
{
    // An exact model name wins. Otherwise "Person" matches "TX_Person", but only among the given
    // entity and its sub-entities.
    if (auto entity = context.model() ? context.model()->entityNamed(name) : nullptr)
        return entity;
    for (const auto& entity : given.allSubEntitiesIncludingSelf())
        if (OVObjectJSONExchange::exportedEntityName(*entity)->isEqualToString(&name))
            return entity;
    return nullptr;
}

// Objects of one import call by "<entity>_<key of the written object>", so that a record written
// as a reference (an object met again) answers the object its full record made.
MutableDictionary* currentJasonRegistry = nullptr;

Ref<OVObject> importRecord(const Dictionary& record, OVEntity& givenEntity, OVEditingContext& context, const Dictionary* map)
{
    const Ref<String> source = OVImportRun::recordName(record);
    OVImportRun::Nesting nesting(*source);
    Object* remoteId = nilForNull(record.objectForKey("remoteId"));
    auto* writtenName = as<String>(nilForNull(record.objectForKey("entityName")));
    // An empty name counts as none, so the record falls back to the given entity instead of being
    // turned away as unknown.
    if (writtenName && writtenName->length() == 0)
        writtenName = nullptr;
    Ref<OVEntity> entity(&givenEntity);
    if (writtenName) {
        entity = entityForWrittenName(context, *writtenName, givenEntity);
        if (!entity) {
            SRLog("model does not know entity %@", writtenName);
            // With nil the caller carries on: a list leaves this member out, and a to-one
            // relationship is given nil.
            return nullptr;
        }
        // The name lookup covers the whole model, so the entity found still has to be checked
        // against the given one.
        OVImportRun::checkEntity(*entity, &givenEntity, *source);
    }
    const Ref<String> keyName = entity->primaryKeyAttributeName();
    Object* writtenKey = nilForNull(record.objectForKey("primaryKey"));
    if (!writtenKey && keyName)
        writtenKey = nilForNull(record.objectForKey(*keyName));
    // Formatting makes the key's type irrelevant: a full record with the text "12" and a reference
    // with the number 12 both give "TX_Person_12". Records without a key are not registered, so
    // each is handled on its own.
    const auto registryKey = writtenKey ? String::format("%@_%@", entity->name().get(), writtenKey) : nullptr;
    // The first record met for a key fills the object; later ones answer it without their
    // properties being read.
    if (auto* known = registryKey && currentJasonRegistry ? as<OVObject>(currentJasonRegistry->objectForKey(*registryKey)) : nullptr)
        return Ref<OVObject>(known);

    Ref<OVObject> object;
    if (remoteId) {
        object = context.objectWithPrimaryKey(remoteId, *entity->name(), false, true, 2);
        if (object) {
            SRLog("Found object %@ for remoteId %@ entity %@", object.get(), remoteId, entity->name().get());
        } else {
            SRLog("Warning: Object for remoteId %@ (%@) could not be found", remoteId, entity->name().get());
            SRLog("It probably was deleted. The object will be recreated!");
        }
    }
    if (!object) {
        object = context.createObjectForEntity(entity.get());
        if (!object || !context.insertObject(*object))
            throw OVImportRefusal(source->utf8() + ": no object could be inserted");
        OVImportRun::noteCreatedObject(*object);
        SRLog("Create new object in importJasonDic: %@", object.get());
    }
    // Registered before the properties are read, so a nested record that refers back to this one
    // finds the object instead of creating a second.
    if (registryKey && currentJasonRegistry)
        currentJasonRegistry->setObjectForKey(object.get(), *registryKey);

    OVEntity& objectEntity = *object->entity();
    for (const auto& [key, value] : record) {
        auto* recordKey = as<String>(key.get());
        if (!recordKey)
            continue;
        // The map is keyed by the object's own entity, for example "TX_Person::firstName" to
        // "name". Keys without an entry are used unchanged.
        auto* mapped = map ? as<String>(map->objectForKey(*String::format("%@::%@", objectEntity.name().get(), recordKey))) : nullptr;
        if (mapped)
            SRLog("Mapping %@ to %@", recordKey, mapped);
        const String& name = mapped ? *mapped : *recordKey;
        // JSON null becomes nil: an attribute is then set to nil, while a relationship goes to the
        // logging branch below and keeps its value.
        Object* given = nilForNull(value.get());
        if (auto attribute = objectEntity.findAttributeNamed(name)) {
            if (OVImportRun::isProtectedAttribute(objectEntity, *attribute))
                continue;
            Ref<Object> taken(given);
            // JSON has no binary type, so text for a data attribute is decoded from Base64. Values
            // that are not text pass unchanged.
            if (attribute->isDataType() && as<String>(given)) {
                taken = dataWithBase64EncodedString(as<String>(given));
                SRLog("Import data of length %d for key %@", static_cast<long long>(taken ? static_cast<Data*>(taken.get())->length() : 0), &name);
            }
            OVImportRun::setValue(*object, taken.get(), name, *source);
            continue;
        }
        auto relationship = objectEntity.findRelationshipNamed(name);
        OVEntity* destination = relationship ? relationship->destinationEntity() : nullptr;
        // Keys that name neither an attribute nor a relationship end here silently, which is how
        // bookkeeping keys such as "entityName" pass when the entity has no such property.
        if (!relationship || !destination || OVImportRun::isProtectedRelationship(objectEntity, *relationship))
            continue;
        if (relationship->isToMany() && as<Array>(given)) {
            auto members = MutableArray::array();
            // Elements that are not dictionaries, and records that yield no object, are skipped;
            // the remaining ones keep their order.
            for (const auto& element : *static_cast<Array*>(given))
                if (auto* member = as<Dictionary>(element.get()))
                    if (auto imported = importRecord(*member, *destination, context, map))
                        members->addObject(imported.get());
            // Setting the value by key is the fallback for when the relationship setter answers
            // false.
            if (!object->setObjectsForRelationshipWithKey(members.get(), name))
                OVImportRun::setValue(*object, members.get(), name, *source);
        } else if (!relationship->isToMany() && as<Dictionary>(given)) {
            OVImportRun::setValue(*object, importRecord(*static_cast<Dictionary*>(given), *destination, context, map).get(), name, *source);
        } else {
            SRLog("Ups. something went wrong: relationship %@ value %@", &name, given);
        }
    }
    return object;
}

} // namespace

Ref<OVObject> OVObjectJSONExchange::importJasonDic(const Dictionary& record, OVEntity& entity, OVEditingContext& context, const Dictionary* map)
{
    auto registry = MutableDictionary::dictionary();
    MutableDictionary* outer = currentJasonRegistry;
    // Only the outermost call installs its registry; a call made during another import shares the
    // outer one, so references resolve across both.
    if (!outer)
        currentJasonRegistry = registry.get();
    // Runs on exceptions too, and before the local registry is released, because it is declared
    // after it. The global pointer owns nothing and must not outlast that dictionary.
    ScopeGuard restore([&] { currentJasonRegistry = outer; });
    return runImport<OVObject>(context, [&] { return importRecord(record, entity, context, map); });
}

Ref<Object> OVObjectJSONExchange::duplicatedObjectsFromJsonRecords(const Object*, OVEditingContext&) { return nullptr; }
