/*
 * Supplies the building blocks from which the class-model conversion assembles entities: keyed
 * entities, foreign keys, joined or flattened relationships, and stored actions and values.
 * Primary and foreign keys made here both take their type from OBModelConverter::keyType(), so the
 * two sides of a join match. Entities come first, then their keys, since a joined relationship
 * needs the attributes of both sides.
 */
#include "Objekto/Converter/OBConversionEntities.h"

#include "Entavo/Model/OVAction.h"
#include "Entavo/Model/OVJoin.h"
#include "Entavo/Model/OVValue.h"
#include "Objekto/ClassModel/OBClass.h"
#include "Objekto/Converter/OBModelConverter.h"

#include <type_traits>

namespace {

// Replaces whatever type information the entity gave the new foreign key with that of the
// converter's keys.
Ref<OVAttribute> withConversionKeyType(Ref<OVAttribute> key)
{
    key->setTypeInfoForType(*OBModelConverter::keyType());
    return key;
}

// The key is first added as an ordinary attribute and then declared the primary key of the same
// entity.
Ref<OVEntity> entityWithKeyNamed(const String& name, const String& keyName)
{
    auto entity = OVEntity::entityWithName(name, false);
    auto key = entity->addAttributeWithName(keyName, *OBModelConverter::keyType(), false);
    entity->setPrimaryKeyAttribute(key.get());
    return entity;
}

// Actions and values are filled in the same way and differ only in how the entity takes them. The
// branch is chosen at compile time, so each message type needs only its own add method. The
// selector is stored as text, by its name.
template <class Message>
void addStoredMessage(OVEntity& entity, const String& name, const Selector& selector, const String& argument, int position)
{
    auto message = make<Message>();
    message->setName(&name);
    message->setSelector(String::withUTF8(selector.name()).get());
    message->setArgument(const_cast<String*>(&argument), position);
    if constexpr (std::is_same_v<Message, OVAction>)
        entity.addAction(message.get());
    else
        entity.addValue(message.get());
}

} // namespace

// The class must have a name. The key name is derived from the class by the converter, not from
// the entity name as in conversionEntityWithName.
Ref<OVEntity> entityForClass(const OBClass& obclass)
{
    return entityWithKeyNamed(*obclass.name(), *OBModelConverter::primaryKeyNameForClass(obclass));
}

Ref<OVEntity> conversionEntityWithName(const String& name, bool createPrimaryKey)
{
    if (!createPrimaryKey)
        return OVEntity::entityWithName(name, false);
    // Only the name is lower-cased, not the suffix: "OrderItem" gives the key "orderitemId".
    return entityWithKeyNamed(name, *String::format("%@Id", name.lowercaseString()));
}

Ref<OVAttribute> addForeignKeyForAttribute(OVEntity& entity, const String& attributeName)
{
    return addConversionForeignKey(entity, *OBModelConverter::foreignKeyNameForAttributeNamed(attributeName));
}

Ref<OVAttribute> addConversionForeignKey(OVEntity& entity, const String& name)
{
    return withConversionKeyType(entity.addForeignKeyWithName(name));
}

Ref<OVAttribute> addConversionForeignKeyForEntity(OVEntity& entity, const OVEntity& referenced)
{
    return withConversionKeyType(entity.addForeignKeyForEntity(referenced));
}

// The kind supplies all behaviour flags, while the join semantic is fixed. The source attribute
// should belong to the source entity and the other one to the destination.
Ref<OVRelationship> addJoinedRelationship(OVEntity& source, const String& name, const OBRelationshipKind& kind,
    OVAttribute& sourceAttribute, OVAttribute& destinationAttribute)
{
    auto relationship = make<OVRelationship>();
    relationship->setName(&name);
    relationship->setToMany(kind.toMany);
    relationship->setIsMandatory(kind.isMandatory);
    relationship->setDeleteRule(kind.deleteRule);
    relationship->setOwnsDestination(kind.ownsDestination);
    relationship->setJoinSemantic(OVRelationship::InnerJoin);
    source.addRelationship(relationship.get());
    relationship->addJoin(OVJoin::joinWithSourceAttribute(&sourceAttribute, &destinationAttribute).get());
    return relationship;
}

// Has no join of its own: "link" and "target" give the definition "link.target", and "link" is
// also recorded as the help relationship. The delete rule is nullify even when the destination is
// owned.
Ref<OVRelationship> addFlattenedRelationship(OVEntity& source, const String& name, const String& first,
    const String& second, bool ownsDestination)
{
    auto relationship = make<OVRelationship>();
    relationship->setName(&name);
    relationship->setDeleteRule(OVRelationship::DeleteRuleNullify);
    relationship->setOwnsDestination(ownsDestination);
    source.addRelationship(relationship.get());
    relationship->setDefinition(*String::format("%@.%@", &first, &second));
    relationship->setToHelpRelationshipName(&first);
    return relationship;
}

void addConversionAction(OVEntity& entity, const String& name, const Selector& selector, const String& argument, int position)
{
    addStoredMessage<OVAction>(entity, name, selector, argument, position);
}

// A value's argument goes to position 0, whereas an action's caller chooses the position.
void addConversionValue(OVEntity& entity, const String& name, const Selector& selector, const String& argument)
{
    addStoredMessage<OVValue>(entity, name, selector, argument, 0);
}
