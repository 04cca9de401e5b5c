#pragma once

// Small stand-ins for what entities ask of relationships, meta class rows and models, and
// helpers that build attributes and entities for the model tests.

#include "Entavo/tests/TestClassRow.h"
#include "Entavo/MetaModel/TXPropertyDescription.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVJoin.h"
#include "Entavo/Model/OVModel.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"

#include <map>
#include <string>
#include <utility>

// A relationship with a fixed destination whatever its joins say, and a flattened definition
// that is not resolved against the model. Entity and joins are those of the real relationship.
class TestRelationship : public OVRelationship {
public:
    TestRelationship(std::string name, OVEntity* destination) : destination_(destination)
    {
        setName(String::withUTF8(name).get());
    }

    void join(OVAttribute* source, OVAttribute* destination)
    {
        addJoin(OVJoin::joinWithSourceAttribute(source, destination).get());
    }

    OVEntity* destinationEntity() const override { return destination_; }
    bool isToMany() const override { return toMany; }
    bool isMandatory() const override { return mandatory; }
    bool isFlattened() const override { return !definition.empty(); }
    void setIsProtocolRelationship(bool flag) override { isProtocolRelationship = flag; }
    Ref<Array> definitionArray() const override
    {
        Array::Elements names;
        for (const auto& part : definition)
            names.emplace_back(String::withUTF8(part));
        return Array::withElements(std::move(names));
    }
    Ref<Dictionary> propertyList() const override
    {
        if (!givesPropertyList)
            return nullptr;
        return Dictionary::withEntries({{"name"_s, name()}});
    }

    std::vector<std::string> definition;
    bool toMany = false;
    bool mandatory = false;
    bool isProtocolRelationship = false;
    bool givesPropertyList = true;

private:
    OVEntity* destination_;
};

// A meta property row as far as the object framework reads it: a name and the flags the test sets.
class TestPropertyRow : public Object, public TXPropertyDescription {
public:
    explicit TestPropertyRow(const char* name) : name_(String::withUTF8(name)) {}
    Ref<String> name() const override { return name_; }
    bool isDerived() const override { return derived; }
    bool isCached() const override { return cached; }
    bool shouldBeDuplicated() const override { return duplicated; }
    Ref<String> columnName() const override { return nullptr; }
    Ref<String> attributeName() const override { return nullptr; }
    Ref<String> backToAttributeName() const override { return nullptr; }
    bool isOneToManyRelationship() const override { return false; }

    bool derived = false;
    bool cached = false;
    bool duplicated = false;

private:
    Ref<String> name_;
};

// The real model, with the short name the tests use for adding.
class TestModel : public OVModel {
public:
    void add(OVEntity* entity) { addEntity(entity); }
};

inline Ref<String> text(const char* utf8) { return String::withUTF8(utf8); }

// A stored attribute with a column named after it in capitals.
inline Ref<OVAttribute> storedAttribute(const char* name, const char* externalType = "INTEGER",
    const char* valueClassName = "NSNumber")
{
    auto attribute = make<OVAttribute>();
    attribute->setName(text(name).get());
    attribute->setColumnName(text(name)->uppercaseString().get());
    attribute->setExternalType(text(externalType).get());
    attribute->setValueClassName(text(valueClassName).get());
    return attribute;
}

// A computed attribute: no column, optionally cached.
inline Ref<OVAttribute> derivedAttribute(const char* name, bool cached = false)
{
    auto attribute = make<OVAttribute>();
    attribute->setName(text(name).get());
    attribute->setIsCached(cached);
    return attribute;
}

inline Ref<OVEntity> entityNamed(const char* name, OVEntity* parent = nullptr)
{
    auto entity = make<OVEntity>();
    entity->setName(text(name).get());
    if (parent)
        parent->addSubEntity(entity.get());
    return entity;
}

// The attribute names of a list, in order.
inline std::vector<std::string> namesOf(const OVAttributeList& attributes)
{
    std::vector<std::string> names;
    for (const auto& attribute : attributes)
        names.push_back(attribute->name()->utf8());
    return names;
}

inline std::vector<std::string> namesOf(const OVRelationshipList& relationships)
{
    std::vector<std::string> names;
    for (const auto& relationship : relationships)
        names.push_back(relationship->name()->utf8());
    return names;
}

inline std::vector<std::string> namesOf(const OVEntityList& entities)
{
    std::vector<std::string> names;
    for (const auto& entity : entities)
        names.push_back(entity->name()->utf8());
    return names;
}

// A stored attribute typed by a base type of the meta model, on the column (the upper-cased name
// when none is given).
inline Ref<OVAttribute> typedAttribute(OVEntity& entity, const char* name, const char* baseType, const char* column = nullptr)
{
    auto attribute = make<OVAttribute>();
    attribute->setName(text(name).get());
    attribute->setColumnName(column ? text(column).get() : text(name)->uppercaseString().get());
    attribute->setTypeInfoForType(*text(baseType));
    entity.addAttribute(attribute.get());
    return attribute;
}

// An entity with its own table and a primary key, by default the "Integer" "id".
inline Ref<OVEntity> tableEntity(OVModel& model, const char* name, const char* table, const char* key = "id", const char* keyType = "Integer",
    const char* keyColumn = nullptr)
{
    auto entity = make<OVEntity>();
    entity->setName(text(name).get());
    entity->setExternalName(text(table).get());
    entity->setPrimaryKeyAttribute(typedAttribute(*entity, key, keyType, keyColumn).get());
    model.addEntity(entity.get());
    return entity;
}
