/*
 * Converts a class model into an object model in passes. It collects the virtual classes, creates
 * entities from each top class down through its sub-classes and roles, adds the help entities of
 * many-to-many relations, and only then turns attributes into columns and relationships. The
 * passes meet through the object model and two dictionaries keyed by class name, so a later pass
 * finds what an earlier one made by its name. The static entry points wrap a converter around a
 * given class model or around one rebuilt from property lists.
 */
#include "Objekto/Converter/OBModelConverter.h"

#include "Entavo/Model/OVModel.h"
#include "Objekto/Converter/OBConversionEntities.h"
#include "Objekto/Converter/OVEntityRoleExtension.h"
#include "Objekto/Framework/ObjektoResources.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(OBModelConverter, Object, );

namespace {

// Every class of the model at any level, depth first, each before its sub-classes and roles.
OBClassList allClassesOf(const OBModel& obmodel)
{
    auto all = MutableDictionary::dictionary();
    obmodel.collectAllClasses(*all);
    OBClassList classes;
    for (const auto& entry : *all)
        classes.emplace_back(as<OBClass>(entry.second.get()));
    return classes;
}

Ref<OVModel> metaModel()
{
    objektoResourcesBundle();
    auto model = OVModel::modelWithModelName(*"Meta"_s);
    if (!model)
        return nullptr;
    // Converted entities are later added to this same model, so the flag is what tells the meta
    // entities apart from them.
    for (const auto& entity : model->entities())
        entity->setIsMetaEntity(true);
    return model;
}

} // namespace

OBModelConverter::OBModelConverter(OBModel* obmodel)
    : obmodel_(obmodel)
{
}

Ref<OVModel> OBModelConverter::fbmodelForOBModel(OBModel& obmodel)
{
    return make<OBModelConverter>(&obmodel)->fbmodelIncludingMeta(true);
}

Ref<OVModel> OBModelConverter::fbmodelForOBClasses(const OBClassList& classes)
{
    // The property lists of the top classes holding the classes and of those holding every class
    // their trees refer to, read as a model of their own.
    auto tops = MutableDictionary::dictionary();
    // Keyed by name, so a top class reached from several members is listed once.
    auto addTop = [&](OBClass& member) {
        OBClass* top = member.topClass();
        if (top->name() && !top->isMetaClass())
            tops->setObjectForKey(top, *top->name());
    };
    for (const auto& obclass : classes) {
        addTop(*obclass);
        // Asked of the top class rather than of the class itself, because the whole tree is
        // exported and its other members need their referenced classes too.
        for (const auto& referenced : obclass->topClass()->referencedClasses())
            addTop(*referenced);
    }
    auto propertyList = MutableArray::array();
    for (const auto& entry : *tops)
        propertyList->addObject(as<OBClass>(entry.second.get())->propertyList().get());
    return make<OBModelConverter>(OBModel::modelWithPropertyList(*propertyList).get())->fbmodelIncludingMeta(false);
}

// Classes it refers to are not brought along. A reference to one of them finds no destination
// entity, and addReference then adds nothing for it.
Ref<OVModel> OBModelConverter::fbmodelForOBClass(const OBClass& obclass)
{
    auto propertyList = Array::withObjects({obclass.propertyList()});
    return make<OBModelConverter>(OBModel::modelWithPropertyList(*propertyList).get())->fbmodelIncludingMeta(false);
}

// The result is whatever convert leaves behind: null when the meta model is unavailable, or a new
// model without entities when there is no class model and no meta is asked for.
Ref<OVModel> OBModelConverter::fbmodelIncludingMeta(bool includeMeta)
{
    convert(includeMeta);
    return fbmodel_;
}

// Compares by name only; a class without a name counts as not virtual. It needs the dictionary
// that convert fills first.
bool OBModelConverter::isVirtual(const OBClass& obclass) const
{
    return obclass.name() && virtualClasses_->objectForKey(*obclass.name());
}

void OBModelConverter::convert(bool includeMeta)
{
    // New dictionaries for each run keep names of an earlier conversion from hiding classes or
    // supplying stale help entities.
    virtualClasses_ = MutableDictionary::dictionary();
    roleHelpEntities_ = MutableDictionary::dictionary();
    fbmodel_ = includeMeta ? metaModel() : make<OVModel>();
    if (!fbmodel_ || !obmodel_)
        return;
    // Must cover every tree before the first entity is made, since all later passes ask isVirtual.
    for (const auto& top : obmodel_->classes())
        top->collectVirtualClasses(*virtualClasses_);

    for (const auto& top : obmodel_->classes())
        if (!isVirtual(*top))
            addClass(*top);
    // Help entities of all classes come before any attribute, because an attribute anywhere may
    // name a role class as its type and is then resolved through roleHelpEntities_.
    const OBClassList all = allClassesOf(*obmodel_);
    for (const auto& obclass : all) {
        if (isVirtual(*obclass))
            continue;
        for (const auto& attribute : obclass->attributes())
            if (attribute->category() == OBAttribute::ManyToMany && attribute->name())
                addManyToManyHelpEntity(*attribute, *obclass);
    }
    // Attributes come last: a relationship needs the entities and primary keys of both ends.
    // Virtual classes are passed over here, as addManyToMany puts their attributes on the help
    // entity.
    for (const auto& obclass : all) {
        auto entity = isVirtual(*obclass) ? nullptr : fbmodel_->entityNamed(*obclass->name());
        if (!entity)
            continue;
        for (const auto& attribute : obclass->attributes())
            addAttribute(*attribute, *entity);
    }
}

void OBModelConverter::addClass(const OBClass& obclass)
{
    // The entity has to be in the model before its children are visited, because they look up
    // their parent by name.
    fbmodel_->addEntity(entityForClass(obclass).get());
    addChildren(obclass);
}

// Walks the tree depth first. Skipping a virtual class skips everything below it as well; its
// direct roles are attached by addManyToManyHelpEntity instead.
void OBModelConverter::addChildren(const OBClass& obclass)
{
    for (const auto& subClass : obclass.subClasses()) {
        if (isVirtual(*subClass))
            continue;
        addSubClass(*subClass);
        addChildren(*subClass);
    }
    for (const auto& role : obclass.roles()) {
        if (isVirtual(*role))
            continue;
        addRole(*role);
        addChildren(*role);
    }
}

void OBModelConverter::addSubClass(const OBClass& subClass)
{
    auto entity = entityForClass(subClass);
    fbmodel_->addEntity(entity.get());
    auto superEntity = fbmodel_->entityNamed(*subClass.superClass()->name());
    // Without a super entity the new entity stays in the model, but unlinked and without a become
    // action.
    if (!superEntity)
        return;
    superEntity->addSubEntity(entity.get());
    // For a sub-class Manager of Person, Person gets the action "becomeManager", which sends
    // become: with "Manager".
    addConversionAction(*superEntity, *String::format("become%@", entity->name()), Selector("become:"), *entity->name(), 0);
}

void OBModelConverter::addRole(const OBClass& role)
{
    if (auto parentEntity = fbmodel_->entityNamed(*role.parentClass()->name()))
        addRole(role, *parentEntity);
}

// Also serves roles of a many-to-many role class, where the parent is the help entity. A role mode
// other than the two handled below yields the bare entity, with no links, actions or values.
void OBModelConverter::addRole(const OBClass& role, OVEntity& parentEntity)
{
    auto roleEntity = entityForClass(role);
    fbmodel_->addEntity(roleEntity.get());
    const String& roleName = *roleEntity->name();
    if (role.roleMode() == OBClass::SingleRole) {
        // A single role is linked by two keys, one on each side, so either row can find the other
        // directly.
        auto toRoleKey = addConversionForeignKeyForEntity(parentEntity, *roleEntity);
        auto toRole = addJoinedRelationship(parentEntity, *toDestRelationshipNameForToOneRoleWithName(roleName), toSingleRoleKind,
            *toRoleKey, *roleEntity->primaryKeyAttribute());
        auto backKey = addConversionForeignKeyForEntity(*roleEntity, parentEntity);
        auto back = addJoinedRelationship(*roleEntity, *backRelationshipNameForRelationshipWithName(*toRole->name(), parentEntity),
            optionalLinkKind, *backKey, *parentEntity.primaryKeyAttribute());
        back->setIsBackRelationship(true);
        addConversionAction(parentEntity, *String::format("become%@", &roleName), Selector("takeRole:"), roleName, 0);
        addConversionAction(parentEntity, *String::format("discard%@", &roleName), Selector("discardRole:"), roleName, 0);
    } else if (role.roleMode() == OBClass::RoleOverTime) {
        // One key on the role row serves both directions, which lets many periods of the same role
        // point to one parent.
        auto backKey = addConversionForeignKeyForEntity(*roleEntity, parentEntity);
        roleEntity->addAttributeWithName(*"validation"_s, *timeType());
        roleEntity->addAttributeWithName(*"expiration"_s, *timeType());
        addJoinedRelationship(parentEntity, *toDestRelationshipNameForToManyRoleWithName(roleName), ownedListKind,
            *parentEntity.primaryKeyAttribute(), *backKey);
        addJoinedRelationship(*roleEntity, *toSourceRelationshipNameForRole(role), optionalLinkKind, *backKey,
            *parentEntity.primaryKeyAttribute());
        addConversionAction(parentEntity, *String::format("become%@ValidFrom:", &roleName), Selector("takeRole:validFrom:"), roleName, 0);
        addConversionAction(parentEntity, *String::format("discard%@ExpireAt:", &roleName), Selector("discardRole:expireAt:"), roleName, 0);
        // For a role Employee, "employee" asks role: for the role, while the list of all periods
        // is "employeeArray", so the two names do not clash.
        addConversionValue(parentEntity, *roleName.lowercaseString(), Selector("role:"), roleName);
    }
    if (role.roleMode() == OBClass::SingleRole || role.roleMode() == OBClass::RoleOverTime) {
        addConversionValue(parentEntity, *String::format("is%@", &roleName), Selector("hasRoleAsNumber:"), roleName);
        addConversionValue(parentEntity, *String::format("isNot%@", &roleName), Selector("hasNotRoleAsNumber:"), roleName);
    }
}

void OBModelConverter::addManyToManyHelpEntity(const OBAttribute& attribute, const OBClass& owner)
{
    auto helpEntity = addHelpEntity(*helpEntityNameForAttributeNamed(*attribute.name(), *owner.name()), true);
    const auto& roleClass = attribute.role();
    if (!roleClass)
        return;
    // Registered under the role class's name, so that attributes typed with that class resolve to
    // the help entity.
    roleHelpEntities_->setObjectForKey(helpEntity.get(), *roleClass->name());
    for (const auto& role : roleClass->roles())
        addRole(*role, *helpEntity);
}

Ref<OVEntity> OBModelConverter::addHelpEntity(const String& name, bool createPrimaryKey)
{
    auto helpEntity = conversionEntityWithName(name, createPrimaryKey);
    fbmodel_->addEntity(helpEntity.get());
    return helpEntity;
}
