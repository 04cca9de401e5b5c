// The builders of the class-model conversion, one per attribute category.

#include "Objekto/Converter/OBModelConverter.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Model/OVModel.h"
#include "Objekto/Converter/OBConversionEntities.h"

namespace {

// Called where a help entity created without a primary key of its own has received its foreign
// keys. It only logs.
void logMultiColumnPrimaryKey() { SRLog("Warning: Used to set multi column primary key"); }

} // namespace

// A real entity takes precedence over a help entity registered under the same name. The result is
// null when the type has neither, so callers test it before building a join.
OVEntity* OBModelConverter::destEntityForAttribute(const OBAttribute&, const String& typeName) const
{
    if (auto entity = fbmodel_->entityNamed(typeName))
        return entity.get();
    return as<OVEntity>(roleHelpEntities_->objectForKey(typeName));
}

// Reached from convert with a class's entity, and from addManyToMany with the help entity as owner
// for the attributes of a role class.
void OBModelConverter::addAttribute(const OBAttribute& attribute, OVEntity& owner)
{
    // The builders dereference type and name without testing them, so attributes lacking either
    // must stop here.
    const auto& type = attribute.type();
    if (!type || !attribute.name())
        return;
    const int category = attribute.category();
    // A base type has no entity to join to, and only these three builders have a branch for it. A
    // Reference to Integer, for instance, is logged and dropped.
    const bool baseTypeAllowed = category == OBAttribute::Attribute || category == OBAttribute::Attributes
        || category == OBAttribute::History;
    if (type->isBaseType() && !baseTypeAllowed) {
        SRLog("Category %@ cannot be used with base types. %@ in %@ is ignored.", OBAttribute::stringForCategory(category),
            attribute.name(), owner.name());
        return;
    }
    // Four categories share addOneToManyWithBack and differ only in two arguments:
    // AttributesWithBack cascades and owns, ReferencesWithBack nullifies, AttachmentsWithBack
    // denies, and PossessionsWithBack denies and owns.
    switch (category) {
    case OBAttribute::Attribute:
        return addSingleAttribute(attribute, owner);
    case OBAttribute::Attributes:
        return addAttributes(attribute, owner);
    case OBAttribute::AttributesWithBack:
        return addOneToManyWithBack(attribute, owner, OVRelationship::DeleteRuleCascade, true);
    case OBAttribute::Reference:
        return addReference(attribute, owner);
    case OBAttribute::References:
        return addReferences(attribute, owner);
    case OBAttribute::ReferencesWithBack:
        return addOneToManyWithBack(attribute, owner, OVRelationship::DeleteRuleNullify, false);
    case OBAttribute::AttachmentsWithBack:
        return addOneToManyWithBack(attribute, owner, OVRelationship::DeleteRuleDeny, false);
    case OBAttribute::PossessionsWithBack:
        return addOneToManyWithBack(attribute, owner, OVRelationship::DeleteRuleDeny, true);
    case OBAttribute::ManyToMany:
        return addManyToMany(attribute, owner);
    case OBAttribute::History:
        return addHistory(attribute, owner);
    default:
        SRLog("Category %d of %@ in %@ is unknown and ignored.", category, attribute.name(), owner.name());
    }
}

void OBModelConverter::addSingleAttribute(const OBAttribute& attribute, OVEntity& owner)
{
    const auto& type = attribute.type();
    // A base type becomes a plain column of the owner; a class type becomes a foreign key in the
    // owner plus an owned to-one relationship.
    if (type->isBaseType()) {
        owner.addAttributeWithName(*attribute.name(), *type->name(), attribute.allowsNull(), attribute.width());
        return;
    }
    OVEntity* destination = destEntityForAttribute(attribute, *type->name());
    if (!destination)
        return;
    auto key = addForeignKeyForAttribute(owner, *attribute.name());
    addJoinedRelationship(owner, *attribute.name(), ownedSingleObjectKind, *key, *destination->primaryKeyAttribute());
}

// Keeps the values in rows of a help entity. For "phones" of Person that is "Person_phones", with
// a key back to Person in each row.
void OBModelConverter::addAttributes(const OBAttribute& attribute, OVEntity& owner)
{
    const auto& type = attribute.type();
    auto helpName = helpEntityNameForAttributeNamed(*attribute.name(), *owner.name());
    if (type->isBaseType()) {
        auto helpEntity = addHelpEntity(*helpName, true);
        auto ownerKey = addConversionForeignKeyForEntity(*helpEntity, owner);
        helpEntity->addAttributeWithName(*propertyNameForValueInIntermediate(), *type->name());
        // With a base type the attribute's own name leads to the rows, and each row carries its
        // value under the intermediate property name.
        addJoinedRelationship(owner, *attribute.name(), ownedListKind, *owner.primaryKeyAttribute(), *ownerKey);
        return;
    }
    OVEntity* destination = destEntityForAttribute(attribute, *type->name());
    // Tested before the help entity is created, so an unresolved type leaves nothing behind in the
    // model.
    if (!destination)
        return;
    auto helpEntity = addHelpEntity(*helpName, false);
    auto ownerKey = addConversionForeignKeyForEntity(*helpEntity, owner);
    auto destinationKey = addConversionForeignKeyForEntity(*helpEntity, *destination);
    logMultiColumnPrimaryKey();
    // With a class type the plain attribute name is kept for the flattened relationship, so the
    // one to the rows takes the help entity's lower-case name: "person_phones" for
    // "Person_phones".
    auto toHelp = addJoinedRelationship(owner, *relationshipNameForHelpEntityNamed(*helpName), ownedListKind,
        *owner.primaryKeyAttribute(), *ownerKey);
    auto value = propertyNameForValueInIntermediate();
    addJoinedRelationship(*helpEntity, *value, helpRowValueKind, *destinationKey, *destination->primaryKeyAttribute());
    // Joins the two steps, owner to rows and row to value, so that "phones" yields the destination
    // objects themselves.
    addFlattenedRelationship(owner, *attribute.name(), *toHelp->name(), *value, true);
}

// Needs no help entity: the key lives in the destination. Both relationships join over that one
// key, from opposite ends.
void OBModelConverter::addOneToManyWithBack(const OBAttribute& attribute, OVEntity& owner, int32_t deleteRule,
    bool ownsDestination)
{
    OVEntity* destination = destEntityForAttribute(attribute, *attribute.type()->name());
    if (!destination)
        return;
    // The key's name holds both owner and attribute, so two lists leading to the same destination
    // entity get separate keys.
    auto backKey = addConversionForeignKey(*destination, *backForeignKeyNameForAttributeNamed(*attribute.name(), *owner.name()));
    const OBRelationshipKind toMany {true, false, deleteRule, ownsDestination};
    auto relationship = addJoinedRelationship(owner, *relationshipNameForToManyAttributeNamed(*attribute.name()), toMany,
        *owner.primaryKeyAttribute(), *backKey);
    relationship->setNumberOfFaultsToFire(attribute.numberOfFaultsToFire());
    auto back = addJoinedRelationship(*destination, *backRelationshipNameForRelationshipWithName(*attribute.name(), owner),
        optionalLinkKind, *backKey, *owner.primaryKeyAttribute());
    back->setIsBackRelationship(true);
    // Validation of the back link is switched on just for the owning categories,
    // AttributesWithBack and PossessionsWithBack.
    back->setValidateToManyBackRelationship(ownsDestination);
}

void OBModelConverter::addReference(const OBAttribute& attribute, OVEntity& owner)
{
    OVEntity* destination = destEntityForAttribute(attribute, *attribute.type()->name());
    if (!destination)
        return;
    auto key = addForeignKeyForAttribute(owner, *attribute.name());
    // The key column takes over the attribute's null rule; the relationship itself uses the same
    // optional kind as the back links.
    key->setAllowsNull(attribute.allowsNull());
    addJoinedRelationship(owner, *attribute.name(), optionalLinkKind, *key, *destination->primaryKeyAttribute());
}

// Builds the same three-part path as addAttributes, but with the reference kind for the row's
// value. Here the help entity comes before the lookup of the destination, so an unresolved type
// still yields the entity, the owner's key and the relationship to the rows; just the value and
// the flattened relationship are left out.
void OBModelConverter::addReferences(const OBAttribute& attribute, OVEntity& owner)
{
    auto helpName = helpEntityNameForAttributeNamed(*attribute.name(), *owner.name());
    auto helpEntity = addHelpEntity(*helpName, false);
    auto ownerKey = addConversionForeignKeyForEntity(*helpEntity, owner);
    OVEntity* destination = destEntityForAttribute(attribute, *attribute.type()->name());
    // Null when the type did not resolve; it is used again only after the test below.
    auto destinationKey = destination ? addConversionForeignKeyForEntity(*helpEntity, *destination) : nullptr;
    logMultiColumnPrimaryKey();
    auto toHelp = addJoinedRelationship(owner, *relationshipNameForHelpEntityNamed(*helpName), ownedListKind,
        *owner.primaryKeyAttribute(), *ownerKey);
    if (!destination)
        return;
    auto value = propertyNameForValueInIntermediate();
    addJoinedRelationship(*helpEntity, *value, helpRowReferenceKind, *destinationKey, *destination->primaryKeyAttribute());
    addFlattenedRelationship(owner, *attribute.name(), *toHelp->name(), *value, false);
}

void OBModelConverter::addManyToMany(const OBAttribute& attribute, OVEntity& owner)
{
    if (attribute.name()->isEqualToASCII("protocols") || attribute.name()->isEqualToASCII("operands")) {
        SRLog("_addManyToMany %@ toClass %@", attribute.name(), owner.name());
        SRLog("role %@", attribute.role() ? attribute.role()->name() : nullptr);
    }
    OVEntity* destination = destEntityForAttribute(attribute, *attribute.type()->name());
    auto helpName = helpEntityNameForAttributeNamed(*attribute.name(), *owner.name());
    // Created by an earlier pass of convert, so it is looked up here and not made. The name must
    // be built exactly as in addManyToManyHelpEntity or the attribute is skipped.
    auto helpEntity = fbmodel_->entityNamed(*helpName);
    if (!destination || !helpEntity)
        return;
    helpEntity->setIsHelpEntity(true);
    auto ownerKey = addConversionForeignKeyForEntity(*helpEntity, owner);
    auto destinationKey = addConversionForeignKeyForEntity(*helpEntity, *destination);
    // Rows have a primary key of their own, which would let the same pair occur twice; the
    // constraint on both foreign keys rules that out.
    helpEntity->addUniqueConstraintAttributes(Array::withObjects({ownerKey->name(), destinationKey->name()}).get());
    if (const auto& roleClass = attribute.role()) {
        // Goes back through addAttribute, so a role class may hold columns as well as references,
        // lists or histories, all built onto the help entity.
        for (const auto& roleAttribute : roleClass->attributes())
            addAttribute(*roleAttribute, *helpEntity);
        helpEntity->setIsRoleEntity(true);
    }

    // For "projects" of Person leading to Project, Person gets "person_projects", the row gets
    // "project" and "person", and Project gets "backTo_Person_projects_person_projects".
    auto toHelpName = relationshipNameForHelpEntityNamed(*helpName);
    addJoinedRelationship(owner, *toHelpName, ownedListKind, *owner.primaryKeyAttribute(), *ownerKey);
    auto toDestinationName = destination->name()->lowercaseString();
    addJoinedRelationship(*helpEntity, *toDestinationName, optionalLinkKind, *destinationKey, *destination->primaryKeyAttribute());
    // Dependable at this point because convert links all sub-entities before it builds the first
    // attribute.
    if (destination->subEntities().empty())
        helpEntity->addFaultingKey(toDestinationName.get());
    helpEntity->setCareRelationshipName(toDestinationName.get());
    auto fromDestinationName = backRelationshipNameForRelationshipWithName(*toHelpName, *helpEntity);
    auto fromDestination = addJoinedRelationship(*destination, *fromDestinationName, ownedListKind,
        *destination->primaryKeyAttribute(), *destinationKey);
    fromDestination->setIsBackRelationship(true);
    auto toOwnerName = owner.name()->lowercaseString();
    // The name is taken when a class relates to itself: for Person to Person the row already has
    // "person" as destination, so the owner's side becomes "person_back". A role attribute added
    // above can occupy it too.
    if (helpEntity->relationshipNamed(*toOwnerName))
        toOwnerName = toOwnerName->stringByAppendingString(*"_back"_s);
    addJoinedRelationship(*helpEntity, *toOwnerName, optionalLinkKind, *ownerKey, *owner.primaryKeyAttribute());
    // With a role class the row carries data of its own, so no shortcut past it is added; objects
    // are reached through the rows.
    if (attribute.role())
        return;
    addFlattenedRelationship(owner, *attribute.name(), *toHelpName, *toDestinationName, false);
    // Runs from the destination to the rows and on to the owner, so it needs the owner-side name
    // settled above, including any "_back".
    auto back = addFlattenedRelationship(*destination, *backRelationshipNameForRelationshipWithName(*attribute.name(), owner),
        *fromDestinationName, *toOwnerName, false);
    back->setIsBackRelationship(true);
}

// Stores every value as a row with a validity period. For "salary" of Person the rows are in
// "Person_salary" and the owner reaches them through "salaryHistory".
void OBModelConverter::addHistory(const OBAttribute& attribute, OVEntity& owner)
{
    const auto& type = attribute.type();
    auto helpEntity = addHelpEntity(*helpEntityNameForAttributeNamed(*attribute.name(), *owner.name()), true);
    auto ownerKey = addConversionForeignKeyForEntity(*helpEntity, owner);
    helpEntity->addAttributeWithName(*"validation"_s, *timeType());
    helpEntity->addAttributeWithName(*"expiration"_s, *timeType());
    auto value = propertyNameForValueInIntermediate();
    // Base type or class, the value is found under the same property name, as a column or as a
    // relationship over a foreign key. If a class type does not resolve, rows and action are still
    // built, without a value.
    if (type->isBaseType()) {
        helpEntity->addAttributeWithName(*value, *type->name());
    } else if (OVEntity* destination = destEntityForAttribute(attribute, *type->name())) {
        auto destinationKey = addConversionForeignKeyForEntity(*helpEntity, *destination);
        addJoinedRelationship(*helpEntity, *value, helpRowReferenceKind, *destinationKey, *destination->primaryKeyAttribute());
    }
    auto rows = addJoinedRelationship(owner, *relationshipNameForHistoryAttributeNamed(*attribute.name()), ownedListKind,
        *owner.primaryKeyAttribute(), *ownerKey);
    rows->setIsHistoryRelationship(true);
    auto actionName = String::format("set%@:validFrom:", OBClass::fixedClassName(*attribute.name()));
    // The action's name uses the adjusted form of the attribute name, but the argument passed on
    // is the name as declared, since it serves as the key.
    addConversionAction(owner, *actionName, Selector("takeValue:forKey:validFrom:"), *attribute.name(), 1);
}
