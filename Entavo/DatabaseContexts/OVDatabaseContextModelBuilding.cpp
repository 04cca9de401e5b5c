// The builders that turn one meta property row into attributes, relationships and help entities
// of the model, by the property's category kind.

#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Strings/SRStringExtension.h"
#include "Entavo/MetaModel/TXBaseTypes.h"
#include "Entavo/MetaObjects/TXCategory.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/MetaObjects/TXModule.h"
#include "Entavo/MetaObjects/TXProperty.h"
#include "Entavo/MetaObjects/TXType.h"
#include "Entavo/Model/OVAction.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVJoin.h"
#include "Entavo/Model/OVModel.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Number.h"

namespace {

using Kind = TXCategory::Kind;

// Filled by position, so the order of the fields matters: {true, rule, true} means to-many, the
// delete rule, owning, and leaves the relationship optional.
struct RelationshipShape {
    bool toMany;
    int32_t deleteRule;
    bool ownsDestination;
    bool isMandatory = false;
};

// A relationship of the source with one join (when both attributes are given); every relationship
// the builders make is an inner join.
Ref<OVRelationship> addRelationship(OVEntity& source, const String& name, const RelationshipShape& shape, OVAttribute* sourceAttribute,
    OVAttribute* destinationAttribute, OVEntity* destination)
{
    auto relationship = make<OVRelationship>();
    relationship->setName(&name);
    relationship->setToMany(shape.toMany);
    relationship->setJoinSemantic(OVRelationship::InnerJoin);
    relationship->setIsMandatory(shape.isMandatory);
    relationship->setDeleteRule(shape.deleteRule);
    relationship->setOwnsDestination(shape.ownsDestination);
    source.addRelationship(relationship.get());
    // Callers may leave out the attributes, as derived relationships do; the relationship then has
    // no join and knows only its destination.
    if (sourceAttribute && destinationAttribute)
        if (auto join = OVJoin::joinWithSourceAttribute(sourceAttribute, destinationAttribute))
            relationship->addJoin(join.get());
    if (destination)
        relationship->setDestinationEntity(destination);
    return relationship;
}

// Makes a relationship that has no join of its own but follows two others: with toHelp "links" and
// next "part" its definition is "links.part". addManyToMany therefore creates both steps before it
// calls this.
Ref<OVRelationship> addFlattened(OVEntity& source, const String& name, const String& toHelp, const String& next)
{
    auto relationship = make<OVRelationship>();
    relationship->setName(&name);
    relationship->setDeleteRule(OVRelationship::DeleteRuleNullify);
    relationship->setOwnsDestination(false);
    source.addRelationship(relationship.get());
    relationship->setDefinition(*String::format("%@.%@", &toHelp, &next));
    relationship->setToHelpRelationshipName(&toHelp);
    return relationship;
}

// Whether the entity or an ancestor already joins the source attribute to the destination one:
// a relationship made now is then a protocol relationship (no second constraint on the columns).
bool joinsAlready(const OVEntity& entity, const OVAttribute* source, const OVAttribute* destination)
{
    // Must be asked before the new relationship is added, because afterwards the answer would be
    // yes on account of the new relationship itself. The callers keep the result in "existed" for
    // that reason.
    return entity.hasRelationshipWithSourceAttribute(source, destination);
}

TXType* typeOf(const TXProperty& property) { return as<TXType>(property.value("type"_key).get()); }

Ref<String> nameOf(const OVEntity* entity) { return entity ? entity->name() : nullptr; }

// "(40)" gives the width 40; any other remark none.
uint32_t widthFromRemark(const String* remark)
{
    // "(40)" has length 4, so the range takes 2 characters from position 1, "40". "()" is too
    // short and gives 0, and so does a negative number such as "(-5)". The caller reads 0 as "no
    // width given".
    if (!remark || remark->length() < 3 || !remark->hasPrefix(*"("_s) || !remark->hasSuffix(*")"_s))
        return 0;
    const int width = remark->substringWithRange(Range(1, remark->length() - 2))->intValue();
    return width > 0 ? static_cast<uint32_t>(width) : 0;
}

} // namespace

void OVDatabaseEditingContext::addPropertyToEntity(TXProperty& property, OVEntity& entity, OVObject* application)
{
    // The type decides first. A base type yields a plain attribute whatever the kind, except for
    // History; any other property, including one without a type, is built by its kind. The black
    // lists are filled afterwards, whichever way was taken.
    const int kind = property.kind();
    auto* type = typeOf(property);
    const bool baseType = type && type->isBaseType();
    if (baseType && kind == Kind::History) {
        addHistory(property, entity, application);
    } else if (baseType) {
        addAttributeToEntity(property, nullptr, entity);
        // A derived value is kept in a column only if the root property says it is cached.
        // Otherwise the column name that addAttributeToEntity has just set is removed again, which
        // leaves the attribute without a column.
        if (kind == Kind::DerivedProperty)
            if (auto attribute = entity.attributeNamed(*property.name())) {
                attribute->setIsCached(property.rootProperty().isCached());
                if (!attribute->isCached())
                    attribute->setColumnName(nullptr);
            }
    } else {
        // The kind picks the structure, the delete rule and the ownership. Attribute and Reference
        // both put a foreign key on this entity, but only Attribute owns its destination and
        // cascades. Attachments and possessions both deny deletion and differ only in ownership.
        switch (kind) {
        case Kind::Attribute:
            addToOneWithForeignKey(property, entity, OVRelationship::DeleteRuleCascade, true, application);
            break;
        case Kind::AttributesWithBack:
            addOneToManyWithBack(property, entity, OVRelationship::DeleteRuleCascade, true, application);
            break;
        case Kind::Reference:
            addToOneWithForeignKey(property, entity, OVRelationship::DeleteRuleNoAction, false, application);
            break;
        case Kind::ReferencesWithBack:
            addOneToManyWithBack(property, entity, OVRelationship::DeleteRuleNullify, false, application);
            break;
        case Kind::AttachmentsWithBack:
            addOneToManyWithBack(property, entity, OVRelationship::DeleteRuleDeny, false, application);
            break;
        case Kind::PossessionsWithBack:
            addOneToManyWithBack(property, entity, OVRelationship::DeleteRuleDeny, true, application);
            break;
        case Kind::ManyToMany:
            addManyToMany(property, entity, application);
            break;
        case Kind::History:
            addHistory(property, entity, application);
            break;
        case Kind::DerivedProperty:
            addDerivedRelationship(property, entity, false, application);
            break;
        case Kind::DerivedArray:
            addDerivedRelationship(property, entity, true, application);
            break;
        // A kind not listed builds nothing, yet its name can still go on the black lists below.
        default:
            break;
        }
    }

    auto name = property.name();
    if (!name)
        return;
    // Has to follow the building above, since it looks for the relationship just made. For a
    // to-one relationship the source attribute is its foreign key, and both names are listed,
    // because a change of the reference shows in the key as well.
    auto relationship = entity.findRelationshipNamed(*name);
    auto sourceName = relationship && relationship->sourceAttribute() ? relationship->sourceAttribute()->name() : nullptr;
    if (property.integer("blackListedForOptimisticLocking"_key)) {
        entity.addOptimisticLockingBlackListAttribute(*name);
        if (sourceName)
            entity.addOptimisticLockingBlackListAttribute(*sourceName);
    }
    if (property.integer("blackListedForUDP"_key)) {
        entity.addUDPBlackListAttribute(*name);
        if (sourceName)
            entity.addUDPBlackListAttribute(*sourceName);
    }
}

Ref<OVAttribute> OVDatabaseEditingContext::addAttributeToEntity(TXProperty& property, const String* name, OVEntity& entity)
{
    // Called with null for an ordinary property, which then goes by its own name, and with a name
    // by addHistory, which stores the value under a different one.
    Ref<String> attributeName = name ? Ref<String>(const_cast<String*>(name)) : property.name();
    if (!attributeName)
        return nullptr;
    if (name) {
        // Only an explicit name is checked. An attribute on the entity itself blocks it, and so
        // does an inherited one, unless that is derived: a derived attribute from an ancestor may
        // be redefined here with a real column.
        const OVEntity* owner = nullptr;
        if (auto existing = entity.findAttributeNamed(*name, false, false, &owner); existing && (owner == &entity || !existing->isDerived())) {
            SRLog("%@ already has attribute %@", entity.name(), name);
            return nullptr;
        }
    }
    auto attribute = make<OVAttribute>();
    attribute->setName(attributeName.get());
    attribute->setColumnName(property.columnName().get());
    if (auto* type = typeOf(property); type && type->text("name"_key))
        attribute->setTypeInfoForType(*type->text("name"_key));
    // Comes after the type information so that a width in the remark has the last word; without
    // one the attribute keeps what its type gave it.
    if (const uint32_t width = widthFromRemark(property.text("remark"_key).get()))
        attribute->setWidth(width);
    entity.addAttribute(attribute.get());
    return attribute;
}

Ref<OVEntity> OVDatabaseEditingContext::destinationEntityForProperty(TXProperty& property, OVObject* application)
{
    // The name comes from the type's class, as that class is called in this application, and falls
    // back to the type's own name when there is no class or it has no entity name.
    auto* type = typeOf(property);
    auto* typeClass = type ? as<TXClass>(type->value("class"_key).get()) : nullptr;
    Ref<String> name = typeClass ? typeClass->entityNameForApplication(application) : nullptr;
    if (!name && type)
        name = type->text("name"_key);
    Ref<OVEntity> entity = name ? model()->entityNamed(*name) : nullptr;
    auto protocols = as<Array>(property.value("protocols"_key));
    // A property typed TXObject with protocols gets an entity of its own for that set of
    // protocols. If the model already has one by that name, it is returned as it is; otherwise a
    // copy of the general entity is made and given each protocol.
    if (name && name->isEqualToASCII("TXObject") && protocols && protocols->count()) {
        auto protocolName = TXClass::entityNameForEntityNamedProtocols(*name, protocols.get());
        if (auto existing = model()->entityNamed(*protocolName))
            return existing;
        auto copy = model()->entityOfEveryObjectNamed(*protocolName);
        if (!copy)
            return nullptr;
        for (const auto& element : *protocols)
            if (auto* protocol = as<TXClass>(element.get()))
                copy->addProtocol(*protocol, application);
        return copy;
    }
    // Null is a regular outcome here, so each of the relationship builders checks for it, logs and
    // builds nothing for the property.
    if (!entity) {
        SRLog("Warning: _destinationEntity for %@::%@ could not be determined...",
            property.owningClass() ? property.owningClass()->name() : nullptr, property.name());
        SRLog("type %@ class %@ application %@", type, typeClass, application);
    }
    return entity;
}

// Puts a foreign key for the property on this entity and joins it to the destination's primary
// key. The destination itself gets no relationship back.
void OVDatabaseEditingContext::addToOneWithForeignKey(TXProperty& property, OVEntity& entity, int32_t deleteRule, bool owns, OVObject* application)
{
    auto destination = destinationEntityForProperty(property, application);
    if (!destination) {
        SRLog("UPS (_addToOne %@::%@ failed)", entity.name(), property.name());
        return;
    }
    auto foreignKey = entity.addForeignKeyForProperty(property);
    auto destinationKey = destination->primaryKeyAttribute();
    const bool existed = joinsAlready(entity, foreignKey.get(), destinationKey.get());
    // Ownership is passed twice, as it also makes the relationship mandatory: an owned Attribute
    // must have a destination, while a Reference may be empty.
    auto relationship = addRelationship(entity, *property.name(), {false, deleteRule, owns, owns}, foreignKey.get(), destinationKey.get(), destination.get());
    if (existed)
        relationship->setIsProtocolRelationship(true);
    // Runs last, when the relationship has its join, its destination and its protocol mark.
    entity.validateForeignKeyConstraintCreationForRelationship(*relationship);
}

// The foreign key sits on the destination, and two relationships use it in opposite directions:
// the to-many one here, with the given delete rule and ownership, and a to-one one back from the
// destination.
void OVDatabaseEditingContext::addOneToManyWithBack(TXProperty& property, OVEntity& entity, int32_t deleteRule, bool owns, OVObject* application)
{
    auto destination = destinationEntityForProperty(property, application);
    if (!destination) {
        SRLog("UPS (_addOneToManyWithBack %@::%@ failed)", entity.name(), property.name());
        return;
    }
    auto forwardName = property.relationshipName();
    Ref<OVAttribute> foreignKey;
    // If the entity already has a relationship of this name, its key is used again, so that a
    // second foreign key for the same link isn't added to the destination.
    if (auto existing = entity.findRelationshipNamed(*forwardName))
        foreignKey = existing->destinationAttribute();
    if (!foreignKey)
        foreignKey = destination->addForeignKeyForProperty(property);
    auto primaryKey = entity.primaryKeyAttribute();
    addRelationship(entity, *forwardName, {true, deleteRule, owns}, primaryKey.get(), foreignKey.get(), destination.get());

    const bool existed = joinsAlready(*destination, foreignKey.get(), primaryKey.get());
    // Whatever the forward side does on deletion, the back side only nullifies and never owns, so
    // removing one of the many doesn't take the owner with it.
    auto back = addRelationship(*destination, *property.backToRelationshipName(), {false, OVRelationship::DeleteRuleNullify, false},
        foreignKey.get(), primaryKey.get(), &entity);
    back->setIsBackRelationship(true);
    if (existed)
        back->setIsProtocolRelationship(true);
    destination->validateForeignKeyConstraintCreationForRelationship(*back);
}

// A derived relationship gets neither attributes nor a join, and it neither owns nor acts on
// deletion. Only its name and destination are recorded in the model.
void OVDatabaseEditingContext::addDerivedRelationship(TXProperty& property, OVEntity& entity, bool toMany, OVObject* application)
{
    auto destination = destinationEntityForProperty(property, application);
    if (!destination) {
        SRLog(toMany ? "UPS (_addOneToMany %@::%@ failed)" : "UPS (_addToOne %@::%@ failed)", entity.name(), property.name());
        return;
    }
    auto name = toMany ? property.relationshipName() : property.name();
    try {
        addRelationship(entity, *name, {toMany, OVRelationship::DeleteRuleNoAction, false}, nullptr, nullptr, destination.get());
    } catch (const Exception&) {
        // Logs module, class and property, which identify the row that caused the failure, and
        // then passes the original exception on. The checks for null keep the logging from failing
        // when the property has no class or module.
        auto* owner = property.owningClass();
        SRLog("property %@::%@::%@", owner && owner->module() ? owner->module()->valueForKey("name"_key).get() : nullptr,
            owner ? owner->name() : nullptr, property.name());
        throw;
    }
}

// History and many-to-many help entities.

void OVDatabaseEditingContext::addHistory(TXProperty& property, OVEntity& entity, OVObject* application)
{
    // The values of a history property don't live on the entity but in a help entity, one row per
    // value, with a foreign key to the owner and the times "validation" and "expiration". If the
    // relationship to the help entity is called "prices", the key name is "pricesId".
    auto helpKeyName = String::format("%@Id", relationshipNameToHelpEntityForProperty(property));
    auto help = OVEntity::entityWithName(*helpEntityNameForProperty(property, application), true, helpKeyName.get());
    auto foreignKey = help->addForeignKeyForEntity(entity, "FOREIGNKEY"_s.get());
    model()->addEntity(help.get());
    help->setIsHelpEntity(true);
    help->setExternalName(helpEntityExternalNameForProperty(property).get());
    help->addAttributeWithName(*"validation"_s, *TXBaseTypes::timeType());
    help->addAttributeWithName(*"expiration"_s, *TXBaseTypes::timeType());
    // The value attribute takes type, column name and width from the property, but goes by the
    // general value name, which is why the name is passed explicitly.
    if (auto* type = typeOf(property); type && type->isBaseType())
        addAttributeToEntity(property, propertyNameForValueInIntermediate().get(), *help);
    else
        SRLog("Not supported yet!");

    auto primaryKey = entity.primaryKeyAttribute();
    // The history rows belong to the owner and are deleted with it; the back relationship made
    // below only nullifies.
    auto rows = addRelationship(entity, *property.relationshipName(), {true, OVRelationship::DeleteRuleCascade, true}, primaryKey.get(),
        foreignKey.get(), help.get());
    rows->setNumberOfFaultsToFire(Number::numberWithInt(1000));
    rows->setIsHistoryRelationship(true);

    const bool existed = joinsAlready(*help, foreignKey.get(), primaryKey.get());
    auto back = addRelationship(*help, *property.backToRelationshipName(), {false, OVRelationship::DeleteRuleNullify, false},
        foreignKey.get(), primaryKey.get(), &entity);
    back->setIsBackRelationship(true);
    if (existed)
        back->setIsProtocolRelationship(true);
    help->validateForeignKeyConstraintCreationForRelationship(*back);
    addActionsForProperty(property, entity);
}

// For a property "price" the action is called "setPrice:validFrom:" and runs
// "takeValue:forKey:validFrom:". Argument 1, counted from 0, is the key and is fixed to "price",
// so the caller supplies just the value and the date.
void OVDatabaseEditingContext::addActionsForProperty(TXProperty& property, OVEntity& entity)
{
    auto name = property.name();
    if (property.kind() != Kind::History || !name)
        return;
    auto action = make<OVAction>();
    action->setName(String::format("set%@:validFrom:", firstLetterCapitalizedString(*name)).get());
    action->setSelector("takeValue:forKey:validFrom:"_s.get());
    action->setArgument(name.get(), 1);
    entity.addAction(action.get());
}

// Links two entities through an intermediate one that holds a key to each side. Each side gets a
// to-many relationship to the intermediate, the intermediate gets a to-one relationship to each
// side, and flattened relationships then lead straight across.
void OVDatabaseEditingContext::addManyToMany(TXProperty& property, OVEntity& entity, OVObject* application)
{
    auto destination = destinationEntityForProperty(property, application);
    if (!destination) {
        SRLog("UPS (_addManyToMany %@::%@ failed)", entity.name(), property.name());
        SRLog("destEntity %@ property %@ asa %@", nameOf(destination.get()), property.name(), application);
        return;
    }
    auto* role = as<TXClass>(property.role().get());
    auto* owner = property.owningClass();
    const bool suppressRoleObject = owner && owner->integer("suppressTXObjectForRole"_key);
    Ref<OVEntity> intermediate;
    bool alwaysUnique = false;
    // The intermediate is either a help entity made for this property or the role's own entity.
    // The help entity is used when there is no role, or when the owning class suppresses role
    // objects.
    if (!role || suppressRoleObject) {
        auto helpName = helpEntityNameForProperty(property, application);
        intermediate = model()->entityNamed(*helpName);
        if (!intermediate) {
            intermediate = OVEntity::entityWithName(*helpName, true, String::format("%@Id", relationshipNameToHelpEntityForProperty(property)).get());
            intermediate->setExternalName(helpEntityExternalNameForProperty(property).get());
            // With role objects suppressed, the role's properties are built onto the help entity,
            // so the link rows carry them. The role's own entity stays in the model but loses its
            // external name. An intermediate found in the model skips this block, so the
            // properties aren't added twice.
            if (role) {
                auto roleName = role->entityNameForApplication(application);
                if (auto roleEntity = roleName ? model()->entityNamed(*roleName) : nullptr) {
                    roleEntity->setIsRoleEntity(true);
                    roleEntity->setExternalName(nullptr);
                }
                intermediate->setTXClass(role);
                for (const Ref<Array> elementList = role->rows("properties"_key); const auto& element : *elementList)
                    if (auto* roleProperty = as<TXProperty>(element.get()))
                        addPropertyToEntity(*roleProperty, *intermediate, application);
            }
            model()->addEntity(intermediate.get());
        }
        intermediate->setIsHelpEntity(true);
    } else {
        auto roleName = role->entityNameForApplication(application);
        intermediate = roleName ? model()->entityNamed(*roleName) : nullptr;
        // The role's entity isn't created here, so the entities of role classes must be in the
        // model before their many-to-many properties are built; otherwise this property gets no
        // relationships.
        if (!intermediate) {
            SRLog("Warning: roleEntity should exist!");
            return;
        }
        intermediate->setIsRoleEntity(true);
        intermediate->setTXClass(role);
        alwaysUnique = true;
    }
    // The two keys get different names, so they stay apart even when both ends are the same
    // entity, as with parts made of parts.
    auto parentKey = intermediate->addForeignKeyForEntity(entity, "PARENTID"_s.get());
    auto childKey = intermediate->addForeignKeyForEntity(*destination, "CHILDID"_s.get());
    // Makes each pair of parent and child unique. This holds for role entities without exception,
    // but for help entities only if the source isn't a meta entity, so a meta entity may link the
    // same pair more than once.
    if (alwaysUnique || !entity.isMetaEntity())
        intermediate->addUniqueConstraintAttributes(Array::withObjects({parentKey->name(), childKey->name()}).get());

    auto primaryKey = entity.primaryKeyAttribute();
    auto toHelpName = relationshipNameToHelpEntityForProperty(property);
    // Cascade and ownership apply to the link rows, not to what they point at: deleting a source
    // removes its links and leaves the destinations in place.
    addRelationship(entity, *toHelpName, {true, OVRelationship::DeleteRuleCascade, true}, primaryKey.get(), parentKey.get(), intermediate.get());

    auto toDestinationName = relationshipNameToDestEntityForProperty(property);
    addRelationship(*intermediate, *toDestinationName, {false, OVRelationship::DeleteRuleNullify, false}, childKey.get(),
        destination->primaryKeyAttribute().get(), destination.get());
    if (destination->subEntities().empty())
        intermediate->addFaultingKey(toDestinationName.get());
    intermediate->setCareRelationshipName(toDestinationName.get());

    addFlattened(entity, *relationshipNameFlattenedForProperty(property), *toHelpName, *toDestinationName);

    auto toSourceName = relationshipNameToSourceEntityForProperty(property);
    // Avoids two relationships of the same name on the intermediate: if "parts" exists, the way
    // back to the source becomes "parts_back". The changed name has to be used from here on, also
    // in the flattened back relationship at the end.
    if (intermediate->findRelationshipNamed(*toSourceName))
        toSourceName = String::format("%@_back", toSourceName);
    addRelationship(*intermediate, *toSourceName, {false, OVRelationship::DeleteRuleNullify, false}, parentKey.get(), primaryKey.get(), &entity);
    intermediate->setInverseCareRelationshipName(toSourceName.get());

    // Stops before anything is added to the general TXObject entity. The source side is complete
    // at this point, so the relationship works from there, but there is none back from the
    // destination.
    if (destination->isTXObjectEntity())
        return;
    auto backToHelpName = backRelationshipNameForRelationshipWithName(*toHelpName, &property);
    // Mirrors the source side, so deleting a destination removes its link rows as well.
    auto backToHelp = addRelationship(*destination, *backToHelpName, {true, OVRelationship::DeleteRuleCascade, true},
        destination->primaryKeyAttribute().get(), childKey.get(), intermediate.get());
    backToHelp->setIsBackRelationship(true);
    // The opposite path: from the destination to the intermediate and on to the source, over the
    // two relationships added just before.
    auto backFlattened = addFlattened(*destination, *backRelationshipNameForRelationshipWithName(*relationshipNameFlattenedForProperty(property), &property),
        *backToHelpName, *toSourceName);
    backFlattened->setIsBackRelationship(true);
}
