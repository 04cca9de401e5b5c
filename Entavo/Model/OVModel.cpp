/*
 * Keeps a model's entities in a dictionary by name, next to its connection settings and JSON
 * tables. Adding and removing an entity changes the dictionary and the entity's pointer to its
 * model together. The entity lists are built afresh on each call, so a caller may change the model
 * while going through one. They follow dictionary order unless the method sorts by name.
 */
#include "Entavo/Model/OVModel.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Model/OVModelErrors.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"

#include <algorithm>

DEFINE_CLASS(OVModel, Object);

namespace {

Ref<Array> stringArray(std::initializer_list<const char*> texts)
{
    Array::Elements elements;
    for (const char* text : texts)
        elements.emplace_back(String::withUTF8(text));
    return Array::withElements(std::move(elements));
}

void sortByName(OVEntityList& entities)
{
    std::sort(entities.begin(), entities.end(), [](const Ref<OVEntity>& left, const Ref<OVEntity>& right) {
        return left->name()->compare(*right->name()) == ComparisonResult::Ascending;
    });
}

bool hasName(const OVEntity& entity, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char* name) {
        return entity.name()->isEqualToString(String::withUTF8(name).get());
    });
}

} // namespace

OVModel::OVModel()
    : connectionDic_(MutableDictionary::dictionary())
    , entityDic_(MutableDictionary::dictionary())
{
}

const Array& OVModel::deleteRuleStrings()
{
    // The position is the rule's number, so the order matters: "EODeleteRuleDeny" is number 2. The
    // array is built on the first call and shared from then on.
    static const Ref<Array> names = stringArray(
        {"EODeleteRuleNullify", "EODeleteRuleCascade", "EODeleteRuleDeny", "EODeleteRuleNoAction"});
    return *names;
}

const Array& OVModel::joinSemanticStrings()
{
    static const Ref<Array> names = stringArray({"EOInnerJoin", "EOFullOuterJoin", "EOLeftOuterJoin", "EORightOuterJoin"});
    return *names;
}

const Array& OVModel::importExportExclusionList()
{
    static const Ref<Array> names = stringArray({"_User_", "TXGroup", "TXGroup_boxes", "TXGroup_forms",
        "TXGroup_users", "TXForm_users", "TXBox_users", "TXLocalizedString", "TXObjectCounting"});
    return *names;
}

// Entities.

void OVModel::addEntity(OVEntity* entity)
{
    // Tested before storing, because setObjectForKey would replace the entity that already has the
    // name.
    if (entityDic_->objectForKey(*entity->name()))
        raiseEntavoError(1, {entity->name()});
    entityDic_->setObjectForKey(entity, *entity->name());
    entity->setModel(this);
}

void OVModel::removeEntity(OVEntity* entity)
{
    // The dictionary may hold the last reference. This one keeps the entity, and the name used as
    // the key, alive until the removal is done.
    Ref<OVEntity> kept(entity);
    entity->setModel(nullptr);
    entityDic_->removeObjectForKey(*entity->name());
}

Ref<OVEntity> OVModel::entityOfEveryObjectNamed(const String& name)
{
    if (auto existing = entityNamed(name))
        return existing;
    // Without the prefix, or without a "TXObject" entity to copy, both pointers stay null and
    // nothing is added to the model.
    auto txobject = name.hasPrefix("TXObject_"_key) ? entityNamed(*"TXObject"_s) : nullptr;
    auto copy = txobject ? OVEntity::entityWithPropertyList(*txobject->propertyList()) : nullptr;
    if (!copy)
        return nullptr;
    // The copy still bears the name "TXObject" from the property list. It has to be renamed before
    // it is added, or addEntity would find that name taken and raise.
    copy->setName(&name);
    addEntity(copy.get());
    return copy;
}

// An exact match always wins, and the slower suffix search runs only on request.
Ref<OVEntity> OVModel::entityNamed(const String& name, bool extensiveSearch) const
{
    if (auto entity = as<OVEntity>(Ref<Object>(entityDic_->objectForKey(name))))
        return entity;
    if (!extensiveSearch || name.length() == 0)
        return nullptr;
    SRLog("%@ not found in model. We perform extensive search...", &name);
    // The underscore keeps the match to a whole last part: "Order" finds "Sales_Order" but not
    // "PreOrder".
    auto suffix = "_"_s->stringByAppendingString(name);
    Ref<OVEntity> match;
    int matches = 0;
    for (const auto& entity : entities()) {
        if (entity->name()->hasSuffix(*suffix)) {
            match = entity;
            ++matches;
        }
    }
    // The loop counts all matches instead of stopping at the first, so that an ambiguous name
    // gives null rather than whichever entity came first.
    if (matches != 1)
        return nullptr;
    SRLog("found %@ for suffix %@", match->name(), &name);
    return match;
}

Ref<Array> OVModel::entityNames() const { return entityDic_->allKeys(); }

OVEntityList OVModel::entities() const
{
    OVEntityList entities;
    for (const auto& [name, entity] : *entityDic_)
        entities.push_back(as<OVEntity>(entity));
    return entities;
}

OVEntityList OVModel::sortedEntities() const
{
    OVEntityList sorted;
    for (const auto& entity : entities()) {
        // Meta entities are left out except for the three named here.
        if (!entity->isMetaEntity() || hasName(*entity, {"_User_", "TXGroup", "TXRelationCategory"}))
            sorted.push_back(entity);
    }
    sortByName(sorted);
    return sorted;
}

OVEntityList OVModel::sortedTableEntities() const
{
    OVEntityList sorted;
    auto txObject = entityNamed(*"TXObject"_s);
    if (!txObject)
        return sorted;
    for (const auto& entity : entities()) {
        // Compares the direct parent by identity, so entities further down the lineage are not
        // included.
        if (entity->parentEntity() == txObject.get())
            sorted.push_back(entity);
    }
    sortByName(sorted);
    return sorted;
}

void OVModel::removeUserEntities()
{
    // The loop runs over a separate list that holds its own references, so removing entities from
    // the dictionary does not disturb it.
    for (const auto& entity : entities()) {
        if (!entity->isMetaEntity())
            removeEntity(entity.get());
    }
}

// Connection dictionary.

Ref<String> OVModel::connectionString(std::string_view key) const
{
    return as<String>(Ref<Object>(connectionDic_->objectForKey(key)));
}

void OVModel::setConnectionDictionary(const Dictionary& dictionary)
{
    auto contents = as<Dictionary>(dictionary.copy()); // the argument may be the model's own dictionary
    connectionDic_->removeAllObjects();
    connectionDic_->addEntriesFromDictionary(*contents);
}

void OVModel::setValuesFromConnectionDic(const Dictionary& dictionary)
{
    // Removed first so that a dictionary without a database name leaves none behind instead of the
    // previous one. Other keys missing from the argument keep their values, unlike in
    // setConnectionDictionary, which replaces everything.
    connectionDic_->removeObjectForKey("databaseName"_key);
    connectionDic_->addEntriesFromDictionary(dictionary);
}

void OVModel::setConnectionDicObject(const Object* object, std::string_view key)
{
    if (object)
        connectionDic_->setObjectForKey(const_cast<Object*>(object), key);
    else
        connectionDic_->removeObjectForKey(*String::withUTF8(key));
}

// Null arguments clear their entries instead of leaving them alone. A call that omits
// databasePassword therefore drops one that was set earlier.
void OVModel::setHost(const String* host, const String* database, const Object* port, const String* username,
    const String* password, const String* databasePassword)
{
    setConnectionDicObject(host, "hostName");
    setConnectionDicObject(database, "databaseName");
    setConnectionDicObject(port, "port");
    setConnectionDicObject(username, "userName");
    setConnectionDicObject(password, "password");
    setConnectionDicObject(databasePassword, "databasePassword");
}

void OVModel::setAdaptorName(const String* adaptorName, const String* path)
{
    setConnectionDicObject(adaptorName, "adaptorName");
    setConnectionDicObject(path, "path");
}

// JSON exchange tables.

void OVModel::setJsonEntityMap(Ref<Dictionary> map)
{
    jsonEntityMap_ = std::move(map);
    // The inverse belongs to the old map. Clearing it makes the next inverseJsonEntityMap call
    // build a new one.
    inverseJsonEntityMap_ = nullptr;
}

Ref<Dictionary> OVModel::inverseJsonEntityMap()
{
    // Without a map the result is null, and nothing is cached.
    if (inverseJsonEntityMap_ || !jsonEntityMap_)
        return inverseJsonEntityMap_;
    auto inverse = MutableDictionary::dictionary();
    for (const auto& [key, value] : *jsonEntityMap_) {
        // Values become keys, so keys that share a value collapse into one entry: {"a": "X", "b":
        // "X"} keeps just one of a and b for "X", whichever the iteration reaches last.
        if (value)
            inverse->setObjectForKey(key.get(), *value);
    }
    inverseJsonEntityMap_ = inverse;
    return inverseJsonEntityMap_;
}

void OVModel::setJsonTranslationDic(Dictionary* table, const String* entityName)
{
    if (!entityToJsonDic_)
        entityToJsonDic_ = MutableDictionary::dictionary();
    // A null table does not remove an existing one; the call then changes no entry, unlike the
    // connection setters.
    if (table && entityName)
        entityToJsonDic_->setObjectForKey(table, *entityName);
}

Ref<Dictionary> OVModel::jsonTranslationDicForEntityNamed(const String& name) const
{
    if (!entityToJsonDic_)
        return nullptr;
    return as<Dictionary>(Ref<Object>(entityToJsonDic_->objectForKey(name)));
}

Ref<Dictionary> OVModel::jsonTranslationDicForEntity(const OVEntity& entity) const
{
    // The nearest table is returned as it is. Entries of tables further up are not merged in, so
    // an entity with its own table does not see its parent's translations through it.
    for (const OVEntity* level = &entity; level; level = level->parentEntity()) {
        if (auto table = jsonTranslationDicForEntityNamed(*level->name()))
            return table;
    }
    return nullptr;
}
