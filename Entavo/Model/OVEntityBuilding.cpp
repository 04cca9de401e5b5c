/*
 * Builds entities from a bare name or from a class row and connects them to protocols and roles.
 * The entity factories and foreign key methods create key attributes through one helper, and the
 * relationships built here start in another, so their settings stay uniform. addRole is the
 * longest path: it builds the role entity from its class row, registers it in the model, then adds
 * a key, a relationship and a join in both directions. The model must therefore be set before
 * addRole runs. addProtocol expects the protocol's entity to be registered in the model already;
 * without a join it logs and leaves the entity unchanged.
 */
#include "Entavo/Model/OVEntity.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/MetaModel/TXBaseTypes.h"
#include "Entavo/MetaModel/TXClassDescription.h"
#include "Entavo/MetaModel/TXPropertyDescription.h"
#include "Entavo/Model/OVAction.h"
#include "Entavo/Model/OVJoin.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Model/OVNaming.h"
#include "Entavo/Model/OVValue.h"
#include "Platform/Core/Runtime/Exception.h"

namespace {

// Primary and foreign keys are both made here, so the two ends of a join between such keys carry
// the same type info. The attribute belongs to no entity until the caller adds it.
Ref<OVAttribute> keyAttribute(const String& name, const String& columnName)
{
    auto attribute = make<OVAttribute>();
    attribute->setName(&name);
    attribute->setColumnName(&columnName);
    attribute->setTypeInfoForType(*TXBaseTypes::keyType());
    return attribute;
}

// The settings in which the relationships built here differ; all are to-one inner joins.
struct RelationshipSettings {
    bool isMandatory;
    int32_t deleteRule;
    bool ownsDestination;
};

constexpr RelationshipSettings protocolSettings {true, OVRelationship::DeleteRuleCascade, true};
// Not mandatory, unlike a protocol relationship: roles are taken and discarded through the actions
// addRole adds, so a row can exist without one. Deletion still cascades to the role.
constexpr RelationshipSettings toRoleSettings {false, OVRelationship::DeleteRuleCascade, true};
// Must not cascade. With cascading in both directions, deleting a role would also delete the
// object that has it.
constexpr RelationshipSettings backFromRoleSettings {false, OVRelationship::DeleteRuleNullify, false};

// Returns a relationship without joins or destination. The callers add it to its entity first and
// then give it the join.
Ref<OVRelationship> newRelationship(const String& name, const RelationshipSettings& settings)
{
    auto relationship = make<OVRelationship>();
    relationship->setName(&name);
    relationship->setToMany(false);
    relationship->setJoinSemantic(OVRelationship::InnerJoin);
    relationship->setIsMandatory(settings.isMandatory);
    relationship->setDeleteRule(settings.deleteRule);
    relationship->setOwnsDestination(settings.ownsDestination);
    return relationship;
}

// The role name travels as argument 0, so one selector serves every role and only the message name
// differs.
template <class Message>
Ref<Message> roleMessage(const String& name, const Selector& selector, const Ref<String>& roleName)
{
    auto message = make<Message>();
    message->setName(&name);
    message->setSelector(String::withUTF8(selector.name()).get());
    message->setArgument(roleName.get(), 0);
    return message;
}

} // namespace

// "Invoice" gets the external name "INVOICE" and, with createPrimaryKey, the key attribute
// "invoiceId" in column PRIMKEY. A given primKeyName replaces the attribute name but not the
// column, and has no effect when createPrimaryKey is false.
Ref<OVEntity> OVEntity::entityWithName(const String& name, bool createPrimaryKey, const String* primKeyName)
{
    auto entity = make<OVEntity>();
    entity->setName(&name);
    entity->setExternalName(name.uppercaseString().get());
    if (!createPrimaryKey)
        return entity;
    auto conventionalKeyName = String::format("%@Id", name.lowercaseString());
    auto primaryKey = keyAttribute(primKeyName ? *primKeyName : *conventionalKeyName, *"PRIMKEY"_s);
    entity->addAttribute(primaryKey.get());
    entity->setPrimaryKeyAttribute(primaryKey.get());
    return entity;
}

// Makes no setName call, because the entity name depends on the application; addRole sets it
// afterwards. A class without a table comes back with no attributes added.
Ref<OVEntity> OVEntity::entityWithTXClass(TXClassDescription& txclass)
{
    auto entity = make<OVEntity>();
    entity->setTXClass(&txclass);
    entity->setExternalName(txclass.externalName().get());
    if (!txclass.isTableClass())
        return entity;

    auto className = txclass.name();
    // Checked before the key name is chosen, so a table class without a name is refused even where
    // the key would be "txobjectId".
    if (!className)
        throw InvalidArgumentException("OVEntity entityWithTXClass: the class row of a table class needs a name");
    // Subclasses of TXObject and protocol classes share one key name; another class, say
    // "Invoice", gets "invoiceId".
    auto keyName = txclass.shouldBeSubclassOfTXObject() || txclass.isProtocolClass()
        ? "txobjectId"_s
        : String::format("%@Id", className->lowercaseString());
    auto primaryKey = keyAttribute(*keyName, *OVNaming::columnNameForAttribute(*keyName));
    entity->addAttribute(primaryKey.get());
    entity->setPrimaryKeyAttribute(primaryKey.get());

    // Table entities also get an indexed class key. It has the key type, but setIsForeignKey is
    // not called for it as it is in addForeignKeyWithName. The index is declared by attribute
    // name, not by column name.
    auto classKeyName = "txclassId"_s;
    entity->addAttribute(keyAttribute(*classKeyName, *OVNaming::columnNameForAttribute(*classKeyName)).get());
    entity->addExplicitIndexAttributes(Array::withObjects({classKeyName}).get());
    return entity;
}

// A width of 0 means that none was given: the attribute then keeps the width it has after
// setTypeInfoForType.
Ref<OVAttribute> OVEntity::addAttributeWithName(const String& name, const String& type, bool allowsNull, uint32_t width)
{
    auto attribute = make<OVAttribute>();
    attribute->setName(&name);
    attribute->setColumnName(OVNaming::columnNameForAttribute(name).get());
    attribute->setTypeInfoForType(type);
    attribute->setAllowsNull(allowsNull);
    if (width != 0)
        attribute->setWidth(width);
    addAttribute(attribute.get());
    return attribute;
}

Ref<OVAttribute> OVEntity::addForeignKeyWithName(const String& name, const String* columnName)
{
    auto attribute = keyAttribute(name, columnName ? *columnName : *OVNaming::columnNameForAttribute(name));
    attribute->setIsForeignKey(true);
    addAttribute(attribute.get());
    return attribute;
}

// Names the key after the last part of the entity name: "Shop_Order" gives "orderId".
Ref<OVAttribute> OVEntity::addForeignKeyForEntity(const OVEntity& entity, const String* columnName)
{
    if (!entity.name())
        throw InvalidArgumentException("OVEntity addForeignKeyForEntity: the entity needs a name");
    Ref<String> keyName;
    // Splitting "_User_" at the underscores leaves nothing after the last one, so the general rule
    // would produce a bare "Id".
    if (entity.name()->isEqual("_User_"_s.get())) {
        keyName = "user_Id"_s;
    } else {
        auto components = entity.name()->componentsSeparatedByString(*"_"_s);
        keyName = String::format("%@Id", static_cast<String*>(components->lastObject())->lowercaseString());
    }
    // Appends underscores until the name is free, here and in the parents. A second key to the
    // same entity becomes "orderId_", a third "orderId__".
    while (findAttributeNamed(*keyName))
        keyName = keyName->stringByAppendingString(*"_"_s);
    return addForeignKeyWithName(*keyName, columnName);
}

Ref<OVAttribute> OVEntity::addForeignKeyForProperty(const TXPropertyDescription& property)
{
    // In a one-to-many relationship the key is stored on the many side, so its name comes from the
    // back reference.
    auto keyName = property.isOneToManyRelationship() ? property.backToAttributeName() : property.attributeName();
    if (!keyName)
        throw InvalidArgumentException("OVEntity addForeignKeyForProperty: the property row names no foreign key");
    auto columnName = property.columnName();
    return addForeignKeyWithName(*keyName, columnName.get());
}

// The role class's external name, which entityWithTXClass uses for the role entity itself, serves
// here as the name of the key column. The role class must have a role attribute name.
Ref<OVAttribute> OVEntity::addForeignKeyForRole(const TXClassDescription& roleClass)
{
    auto columnName = roleClass.externalName();
    return addForeignKeyWithName(*roleClass.roleAttributeName(), columnName.get());
}

// Joins primary key to primary key, so a row and its protocol row carry the same key value and no
// foreign key is added.
void OVEntity::addProtocol(const TXClassDescription& protocolClass, const Object* application)
{
    auto relationshipName = protocolClass.protocolRelationshipName();
    auto destinationEntityName = protocolClass.entityNameForApplication(application);
    // A missing model, name or entity becomes null instead of ending the method here, so the log
    // below can show which one was absent.
    auto destinationEntity = model_ && destinationEntityName ? model_->entityNamed(*destinationEntityName) : nullptr;
    auto sourceAttribute = primaryKeyAttribute();
    auto destinationAttribute = destinationEntity ? destinationEntity->primaryKeyAttribute() : nullptr;
    auto join = OVJoin::joinWithSourceAttribute(sourceAttribute.get(), destinationAttribute.get());
    if (!join) {
        // A protocol relationship without join would break the object framework and the SQL
        // layer, so none is added.
        SRLog("Warning (%@): Could not create toDestJoin for protocolRelationshipName %@ sourceAttribute %@ destinationAttribute %@",
            name_, relationshipName, sourceAttribute, destinationAttribute);
        SRLog("destEntityName %@ destEntity %@", destinationEntityName, destinationEntity);
        SRLog("destAttribute %@", destinationAttribute);
        SRLog("protocolClass %@ name %@", &protocolClass, protocolClass.name());
        SRLog("application %@", application);
        SRLog("entityNames %@", model_ ? model_->entityNames() : nullptr);
        return;
    }
    auto relationship = newRelationship(*relationshipName, protocolSettings);
    addRelationship(relationship.get());
    relationship->addJoin(join.get());
    relationship->setIsProtocolRelationship(true);
    setHasProtocols(true);
}

void OVEntity::addRole(TXClassDescription& roleClass, const Object* application)
{
    if (!model_)
        throw InternalInconsistencyException("OVEntity should have ivar _model set!");
    auto roleName = roleClass.name();
    if (!roleName)
        throw InvalidArgumentException("OVEntity addRole: the role class row needs a name");

    // The name is set before the entity goes into the model, where entities are looked up by name.
    // Without a TXObject entity in the model, the role entity gets no parent here.
    auto roleEntity = entityWithTXClass(roleClass);
    roleEntity->setName(roleClass.entityNameForApplication(application).get());
    model_->addEntity(roleEntity.get());
    if (auto txobjectEntity = model_->entityNamed(*"TXObject"_s))
        txobjectEntity->addSubEntity(roleEntity.get());

    // This entity's foreign key points to the role's primary key. The way back uses a second
    // foreign key, stored in the role entity.
    auto roleKey = addForeignKeyForRole(roleClass);
    auto toRoleName = OVNaming::toDestRelationshipNameForRoleWithName(*roleName);
    auto toRole = newRelationship(*toRoleName, toRoleSettings);
    addRelationship(toRole.get());
    if (auto join = OVJoin::joinWithSourceAttribute(roleKey.get(), roleEntity->primaryKeyAttribute().get()))
        toRole->addJoin(join.get());

    // The key is named after this entity, which therefore needs a name by now.
    auto backKey = roleEntity->addForeignKeyForEntity(*this);
    auto backFromRole = newRelationship(*OVNaming::backRelationshipNameForRelationshipWithName(*toRoleName, nullptr), backFromRoleSettings);
    backFromRole->setIsBackRelationship(true);
    roleEntity->addRelationship(backFromRole.get());
    if (auto join = OVJoin::joinWithSourceAttribute(backKey.get(), primaryKeyAttribute().get()))
        backFromRole->addJoin(join.get());
    // Set explicitly, so the destination is known even when no join could be made.
    backFromRole->setDestinationEntity(this);

    // For the role "Customer" these four are becomeCustomer, discardCustomer, isCustomer and
    // isNotCustomer.
    addAction(roleMessage<OVAction>(*String::format("become%@", roleName), Selector("takeRole:"), roleName).get());
    addAction(roleMessage<OVAction>(*String::format("discard%@", roleName), Selector("discardRole:"), roleName).get());
    addValue(roleMessage<OVValue>(*String::format("is%@", roleName), Selector("hasRoleAsNumber:"), roleName).get());
    addValue(roleMessage<OVValue>(*String::format("isNot%@", roleName), Selector("hasNotRoleAsNumber:"), roleName).get());
}
