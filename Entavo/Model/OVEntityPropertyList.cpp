// An entity's entry of a model directory ("<entity>.plist"): writing it, and reading a single
// entity from it.

#include "Entavo/Model/OVEntity.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Model/OVPropertyListValues.h"
#include "Platform/Core/Collections/Array.h"

namespace {

// The last name of "primaryKeyAttributes", else "primaryKeyAttribute".
Ref<String> primaryKeyName(const Dictionary& propertyList)
{
    if (auto names = as<Array>(Ref<Object>(propertyList.objectForKey("primaryKeyAttributes")))) {
        // Reduces a list of key names to one, as an entity has a single primary key attribute. If
        // the last entry is no string, the single-name key is read instead.
        if (auto last = as<String>(Ref<Object>(names->lastObject())))
            return last;
    }
    return stringForKey(propertyList, "primaryKeyAttribute");
}

// Accepts two forms: the flag, which propertyList() writes, or a userInfo dictionary whose kind is
// "view".
bool readsAsViewEntity(const Dictionary& propertyList)
{
    if (truthValueForKey(propertyList, "isViewEntity"))
        return true;
    auto userInfo = as<Dictionary>(Ref<Object>(propertyList.objectForKey("userInfo")));
    auto kind = userInfo ? stringForKey(*userInfo, "kind") : nullptr;
    return kind && kind->isEqualToString("view"_s.get());
}

} // namespace

// Restores what can be read without other entities. The parent and the relationships, which
// propertyList() also writes, refer to other entities and are not resolved here.
Ref<OVEntity> OVEntity::entityWithPropertyList(const Dictionary& propertyList)
{
    auto entity = make<OVEntity>();
    entity->setName(stringForKey(propertyList, "name").get());
    entity->setSuppressImportExport(truthValueForKey(propertyList, "suppressImportExport"));
    entity->setIsMetaEntity(truthValueForKey(propertyList, "isMetaEntity"));
    entity->setIsHelpEntity(truthValueForKey(propertyList, "isHelpEntity"));
    entity->setIsRoleEntity(truthValueForKey(propertyList, "isRoleEntity"));
    entity->setIsViewEntity(readsAsViewEntity(propertyList));
    entity->addAttributesFromPropertyList(propertyList);
    // The optional names are set only if present, so a missing entry leaves the entity's initial
    // value in place.
    if (auto externalName = stringForKey(propertyList, "externalName"))
        entity->setExternalName(externalName.get());
    if (auto care = stringForKey(propertyList, "careRelationshipName"))
        entity->setCareRelationshipName(care.get());
    if (auto inverseCare = stringForKey(propertyList, "inverseCareRelationshipName"))
        entity->setInverseCareRelationshipName(inverseCare.get());
    return entity;
}

// Adds the attributes in list order and marks the primary key along the way. If no added attribute
// has the key's name, no primary key is set here.
void OVEntity::addAttributesFromPropertyList(const Dictionary& propertyList)
{
    auto entries = as<Array>(Ref<Object>(propertyList.objectForKey("attributes")));
    if (!entries)
        return;
    auto primaryKey = primaryKeyName(propertyList);
    for (const auto& entry : *entries) {
        auto entryList = as<Dictionary>(entry);
        auto attribute = entryList ? OVAttribute::attributeWithPropertyList(*entryList) : nullptr;
        // An unreadable or nameless entry is skipped without stopping the others. Of two entries
        // with the same name the first wins, and the second cannot become the primary key.
        if (!attribute || !attribute->name() || attributeNamed(*attribute->name()))
            continue;
        addAttribute(attribute.get());
        if (primaryKey && primaryKey->isEqualToString(attribute->name().get()))
            setPrimaryKeyAttribute(attribute.get());
    }
}

Ref<Array> OVEntity::attributesPropertyList()
{
    auto entries = MutableArray::array();
    for (const auto& attribute : attributes())
        entries->addObject(attribute->propertyList().get());
    return entries;
}

Ref<Array> OVEntity::relationshipPropertyList()
{
    auto entries = MutableArray::array();
    for (const auto& relationship : relationships()) {
        // One relationship without an entry is logged and left out, so the rest of the entity can
        // still be written.
        if (auto entry = relationship->propertyList())
            entries->addObject(entry.get());
        else
            SRLog("Warning: no propertyList for relationship %@", relationship);
    }
    return entries;
}

// Optional values are written only when set, so a reader must treat a missing key as "not set".
// The four entity flags are always written, as text, even when false.
Ref<Dictionary> OVEntity::propertyList()
{
    auto list = MutableDictionary::dictionary();
    if (name_) {
        list->setObjectForKey(name_.get(), "name");
        list->setObjectForKey(className().get(), "className");
    }
    if (externalName_)
        list->setObjectForKey(externalName_.get(), "externalName");
    // The parent is stored by name, not as a nested entry, so writing an entity does not pull in
    // its parent chain.
    if (parentEntity_ && parentEntity_->name())
        list->setObjectForKey(parentEntity_->name().get(), "parent");
    list->setObjectForKey(attributesPropertyList().get(), "attributes");
    list->setObjectForKey(relationshipPropertyList().get(), "relationships");
    // Written in the single-name form, which primaryKeyName reads when there is no
    // "primaryKeyAttributes" list.
    if (auto primaryKey = primaryKeyAttributeName())
        list->setObjectForKey(primaryKey.get(), "primaryKeyAttribute");
    list->setObjectForKey(truthText(isMetaEntity_).get(), "isMetaEntity");
    list->setObjectForKey(truthText(isHelpEntity_).get(), "isHelpEntity");
    list->setObjectForKey(truthText(isRoleEntity_).get(), "isRoleEntity");
    list->setObjectForKey(truthText(isViewEntity_).get(), "isViewEntity");
    // A copy goes into the list, so later changes to the entity's own collection do not alter a
    // list already handed out. The same holds for the explicit indexes.
    if (hasUniqueConstraints())
        list->setObjectForKey(uniqueConstraints_->copy().get(), "uniqueConstraints");
    if (hasExplicitIndexes())
        list->setObjectForKey(explicitIndexes_->copy().get(), "explicitIndexes");
    if (careRelationshipName_)
        list->setObjectForKey(careRelationshipName_.get(), "careRelationshipName");
    if (inverseCareRelationshipName_)
        list->setObjectForKey(inverseCareRelationshipName_.get(), "inverseCareRelationshipName");
    return list;
}
