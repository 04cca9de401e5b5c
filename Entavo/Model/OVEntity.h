#pragma once

#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVRelationship.h"
#include "Platform/Core/Collections/Array.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class Key;
class OVAction;
class OVEntity;
class OVEntitySlots;
class OVModel;
class OVValue;
class TXClassDescription;
class TXPropertyDescription;

using OVEntityList = std::vector<Ref<OVEntity>>;

// What a key names on an entity, for reading and writing objects: the attribute, its place in an
// object's value row and its traits, or the relationship and its carrier's place in the carrier
// row. The pointers are borrowed from the entity and hold while the model stays as it is.
struct OVKeyResolution {
    // Attribute traits, computed once per resolution instead of on every read.
    enum Trait : uint8_t {
        Concrete = 1,
        HasOperands = 2,
        RemoteBlob = 4,
        SnapshotType = 8,
        // Data or a large object: what the context may still have to load or check on a read.
        LargeValue = 16,
    };

    bool has(Trait trait) const noexcept { return (traits & trait) != 0; }

    OVAttribute* attribute = nullptr;
    OVRelationship* relationship = nullptr;
    uint32_t valueSlot = 0;
    uint32_t carrierSlot = 0;
    uint8_t traits = 0;
};

// One kind of business object: its name and table, its attributes and relationships (one
// namespace: a name is either), its place in an inheritance tree, its primary key, the
// constraints and indexes of its table, the actions and values offered on its objects, and the
// black lists that keep properties out of locking, broadcasts and SELECT lists.
//
// Ownership: a model owns its entities (`model` is a back reference); an entity owns its
// attributes, relationships, actions, values, sub-entities and custom-logic instance;
// `parentEntity` and `txclass` are back references.
//
// Entities built from a meta class row (`txclass`) follow the meta model's table rules: a class
// owns a table or shares that of its nearest table-owning ancestor. Entities read from model
// directories have no row and own their table.
class OVEntity : public Object {
    OBJECT_CLASS(OVEntity)
public:
    OVEntity();
    ~OVEntity() override;

    // initWithPropertyList: — a new entity, in no model, from an entity property list: "name",
    // the flags, the attributes (those with a column), the primary key, "externalName" and the
    // care relationship names. Relationships, parent, user info, constraints and indexes are not
    // read.
    static Ref<OVEntity> entityWithPropertyList(const Dictionary& propertyList);
    // The entity's entry of a model directory.
    Ref<Dictionary> propertyList();
    // The own attributes' and relationships' entries; a relationship that gives none is left out
    // with a log line.
    Ref<Array> attributesPropertyList();
    Ref<Array> relationshipPropertyList();
    // Adds the attribute entries of an entity property list that have a column and whose name the
    // entity does not have yet; the one named by the list's primary key becomes the primary key.
    void addAttributesFromPropertyList(const Dictionary& propertyList);

    Ref<String> description() const override;

    // Identity and table.
    const Ref<String>& name() const noexcept { return name_; }

    // Object storage (OVEntitySlots.cpp). What the key names on the entity, remembered per
    // interned key until the model changes; a text that is no key names nothing here, since
    // every attribute and relationship name is interned. The answer stays valid until the entity
    // resolves another key or the model changes: keep a copy across anything that may.
    const OVKeyResolution& resolutionForKey(const String& key) const;
    // The resolution of the key the entity resolved last when the key is that same interned key
    // and the model has not changed since; nullptr otherwise. Valid as resolutionForKey's answer.
    const OVKeyResolution* lastResolutionOf(const String& key) const noexcept;
    // The attribute names by value slot. A name keeps its slot for the entity's life, so rows
    // stay valid when the model changes; slots of names that are no longer attributes stay empty.
    const std::vector<const Key*>& valueSlotKeys() const;
    // The relationship names by carrier slot, kept the same way.
    const std::vector<const Key*>& carrierSlotKeys() const;
    // A change that what keys resolve to depends on, made to this entity or one of its attributes:
    // the resolutions of the entity and its sub-entities are worked out again.
    void noteResolutionChange() noexcept;
    // The newest such change of the entity and its ancestors.
    uint64_t resolutionStamp() const noexcept;
    void setName(const String* name);
    // The name when no class name is set.
    Ref<String> className() const;
    void setClassName(const String* className);
    // The table name, possibly "schema.table".
    const Ref<String>& externalName() const noexcept { return externalName_; }
    void setExternalName(const String* externalName);
    bool externalNameHasSchema() const;
    // nil once the model is gone.
    OVModel* model() const noexcept;
    void setModel(OVModel* model);
    // The meta class row, not owned; nil once it is gone.
    TXClassDescription* txclass() const noexcept;
    void setTXClass(TXClassDescription* txclass);
    // The name is "TXObject", the entity that meta-derived entities descend from.
    bool isTXObjectEntity() const;
    // YES without meta class row, else whether the row's class owns a table.
    bool isTableEntity() const;
    // The entity itself or its nearest ancestor whose meta class row owns a table; nil without
    // meta class row.
    OVEntity* tableEntity() const;
    bool isResponsibleForSchemaModifications() const;
    // The name under which object identities number the entity: the table entity's, else the
    // root entity's; entities sharing a table share it.
    Ref<String> objectIDEntityName() const;

    // Flags.
    bool isMetaEntity() const noexcept { return isMetaEntity_; }
    void setIsMetaEntity(bool flag) { isMetaEntity_ = flag; }
    bool isHelpEntity() const noexcept { return isHelpEntity_; }
    void setIsHelpEntity(bool flag) { isHelpEntity_ = flag; }
    bool isRoleEntity() const noexcept { return isRoleEntity_; }
    void setIsRoleEntity(bool flag) { isRoleEntity_ = flag; }
    bool isViewEntity() const noexcept { return isViewEntity_; }
    void setIsViewEntity(bool flag) { isViewEntity_ = flag; }
    bool hasProtocols() const noexcept { return hasProtocols_; }
    void setHasProtocols(bool flag) { hasProtocols_ = flag; }
    bool suppressImportExport() const noexcept { return suppressImportExport_; }
    void setSuppressImportExport(bool flag) { suppressImportExport_ = flag; }

    // Free-form information and lists.
    const Ref<String>& careRelationshipName() const noexcept { return careRelationshipName_; }
    void setCareRelationshipName(const String* name);
    const Ref<String>& inverseCareRelationshipName() const noexcept { return inverseCareRelationshipName_; }
    void setInverseCareRelationshipName(const String* name);
    const Ref<Dictionary>& userInfo() const noexcept { return userInfo_; }
    void setUserInfo(Ref<Dictionary> userInfo) { userInfo_ = std::move(userInfo); }
    // The parent's when the entity has none.
    Ref<Dictionary> labelingDic() const;
    void setLabelingDic(Ref<Dictionary> labelingDic) { labelingDic_ = std::move(labelingDic); }
    const Ref<MutableArray>& faultingKeys() const noexcept { return faultingKeys_; }
    // nil is ignored.
    void addFaultingKey(const String* key);
    const Ref<Array>& selectBlackList() const noexcept { return selectBlackList_; }
    void setSelectBlackList(Ref<Array> keys) { selectBlackList_ = std::move(keys); }
    const Ref<MutableArray>& udpBlackList() const noexcept { return udpBlackList_; }
    void addUDPBlackListAttribute(const String& name);
    const Ref<MutableArray>& optimisticLockingBlackList() const noexcept { return optimisticLockingBlackList_; }
    void addOptimisticLockingBlackListAttribute(const String& name);
    // Replaces the list's contents.
    void setOptimisticLockingBlackList(const Array& names);
    // YES when this entity's or an ancestor's list holds the name.
    bool isOptimisticLockingBlackListProperty(const String& name) const;
    // Groups (lists of attribute names) whose values must be unique together / that get an index.
    const Ref<MutableArray>& uniqueConstraints() const noexcept { return uniqueConstraints_; }
    void addUniqueConstraintAttributes(Array* names);
    bool hasUniqueConstraints() const;
    const Ref<MutableArray>& explicitIndexes() const noexcept { return explicitIndexes_; }
    void addExplicitIndexAttributes(Array* names);
    bool hasExplicitIndexes() const;

    // Own properties. Adding raises (Entavo codes 32 and 20) when the name is taken by an own
    // attribute or relationship, and sets the property's entity.
    void addAttribute(OVAttribute* attribute);
    void addRelationship(OVRelationship* relationship);
    void removeAttribute(const String& name);
    void removeRelationship(const String& name);
    Ref<OVAttribute> attributeNamed(const String& name) const;
    Ref<OVRelationship> relationshipNamed(const String& name) const;
    OVAttributeList attributes() const;
    OVAttributeList attributesIncludingFlattened() const { return attributes(); }
    Ref<Array> attributeNames() const;
    OVAttributeList sortedAttributes() const;
    OVRelationshipList relationships() const;
    OVRelationshipList sortedRelationships() const;
    const Ref<MutableDictionary>& relationshipDic() const noexcept { return relationshipDic_; }
    // Sets the own field; the getter follows the table rules.
    void setPrimaryKeyAttribute(OVAttribute* attribute) { primaryKeyAttribute_ = attribute; }
    // The table entity's when that is another entity, else the own one, else the parent's.
    Ref<OVAttribute> primaryKeyAttribute() const;
    Ref<String> primaryKeyAttributeName() const;
    // The own primary key only (empty when the entity declares none).
    OVAttributeList primaryKeyAttributes() const;

    // Actions and values. Adding raises (Entavo code 8) when the name is taken in the own table,
    // and sets the entity.
    void addAction(OVAction* action);
    void removeAction(const String& name);
    Ref<OVAction> actionNamed(const String& name) const;
    std::vector<Ref<OVAction>> actions() const;
    // The parent's first, then the own.
    std::vector<Ref<OVAction>> allActions() const;
    // The own action, else the parent's.
    Ref<OVAction> findActionNamed(const String& name) const;
    void addValue(OVValue* value);
    void removeValue(const String& name);
    Ref<OVValue> valueNamed(const String& name) const;
    std::vector<Ref<OVValue>> values() const;
    std::vector<Ref<OVValue>> allValues() const;
    // The own value, else the parent's; each level without it logs.
    Ref<OVValue> findValueNamed(const String& name) const;

    // Inherited views: the parent's properties with the own ones replacing those of the same name.
    OVAttributeList allAttributes() const;
    OVRelationshipList allRelationships() const;
    Ref<Array> allPropertyNames() const;

    // Column lists (OVEntityColumns.cpp).
    // Own attributes that are primary or foreign key, or their own root attribute and stored.
    OVAttributeList concreteAttributes() const;
    OVAttributeList allNonKeyAttributes() const;
    // The SELECT order: the primary key first, inherited before own; with suppressTXObject the
    // "TXObject" entity contributes nothing.
    OVAttributeList allAttributes(bool concrete) const;
    OVAttributeList allAttributes(bool concrete, bool suppressTXObject) const;
    OVAttributeList allConcreteAttributes() const { return allAttributes(true); }
    OVAttributeList insertRowAttributes() const;
    OVAttributeList parentAttributes() const;
    OVAttributeList createTableAttributes() const;
    OVRelationshipList createConstraintRelationships() const;
    OVAttributeList selectListAttributes() const { return selectListAttributesSuppressTXObject(false); }
    OVAttributeList selectListAttributesSuppressTXObject(bool suppressTXObject) const;
    // All attributes that refer to the blob service; computed once.
    const OVAttributeList& remoteBlobTypeAttributes();
    // The column names of the keys' attributes; raises when a key has no column.
    Ref<Array> columnNamesForKeys(const Array& keys) const;
    // The attribute, else the relationship of each key; raises when a key names neither.
    Ref<Array> propertiesForKeys(const Array& keys) const;

    // Lookups (OVEntityLookups.cpp). The out-parameter receives the entity of the last match.
    Ref<OVAttribute> findAttributeNamed(const String& name) const { return findAttributeNamed(name, false, false, nullptr); }
    Ref<OVAttribute> findAttributeNamed(const String& name, bool allowPaths) const { return findAttributeNamed(name, allowPaths, false, nullptr); }
    Ref<OVAttribute> findAttributeNamed(const String& name, bool allowPaths, bool searchInSubEntities, const OVEntity** entity) const;
    // The attribute at the end of a dotted path through relationships; the flag turns YES when
    // the path needs evaluation in memory (a derived relationship or an uncached derived attribute).
    Ref<OVAttribute> attributeForDefinition(const String& path) const { return attributeForDefinition(path, nullptr); }
    Ref<OVAttribute> attributeForDefinition(const String& path, bool* containsInMemoryPart) const;
    OVAttributeList findAttributesNamed(const String& name) const;
    Ref<OVRelationship> findRelationshipNamed(const String& name) const { return findRelationshipNamed(name, false, false, nullptr); }
    Ref<OVRelationship> findRelationshipNamed(const String& name, bool allowPaths) const { return findRelationshipNamed(name, allowPaths, false, nullptr); }
    Ref<OVRelationship> findRelationshipNamed(const String& name, bool allowPaths, bool searchInSubEntities, const OVEntity** entity) const;
    Ref<OVRelationship> relationshipForDefinition(const String& path) const;
    OVRelationshipList findRelationshipsWithFirstDefinitionComponent(const String& name) const;
    Ref<OVRelationship> findRelationshipToEntity(const OVEntity& entity) const;
    OVRelationshipList relationshipsWithDestinationEntity(const OVEntity& entity) const;
    Ref<OVRelationship> relationshipForForeignKeyAttribute(const OVAttribute* attribute) const;
    bool hasRelationshipWithSourceAttribute(const OVAttribute* source, const OVAttribute* destination) const;
    Ref<OVRelationship> relationshipWithSourceAttribute(const OVAttribute* source, const OVAttribute* destination) const;
    OVRelationshipList relevantRelationshipsForRelationship(const OVRelationship& relationship, bool parentOnly) const;
    Ref<OVRelationship> rootRelationshipForRelationship(OVRelationship& relationship) const;
    OVRelationshipList toOneRelationships() const;
    OVRelationshipList toManyRelationships() const;
    OVRelationshipList allMandatoryToOneClassRelationshipsToEntitiesWithoutSubEntities() const;
    OVRelationshipList relationshipsVisitChildren() const;
    OVRelationshipList allRelationshipsVisitChildren() const;

    // Inheritance.
    void addSubEntity(OVEntity* entity);
    void removeSubEntity(OVEntity* entity);
    const OVEntityList& subEntities() const noexcept { return subEntities_; }
    OVEntity* parentEntity() const noexcept { return parentEntity_.get(); }
    void setParentEntity(OVEntity* entity);
    OVEntity* rootEntity() const;
    // The entity, its parent, grandparent and so on.
    std::vector<OVEntity*> superEntitiesIncludingSelf() const;
    // The direct sub-entities, then the descendants of each of them.
    OVEntityList subEntitiesVisitChildren() const;
    OVEntityList subEntitiesVisitChildrenIncludingSelf() const;
    // Depth first, each entity before its descendants.
    OVEntityList allSubEntitiesIncludingSelf() const;
    bool isMemberOfEntity(const OVEntity* entity) const { return entity == this; }
    // YES for the entity itself, its ancestors and any entity named "TXObject_..."; NO (logged)
    // for nil.
    bool isKindOfEntity(const OVEntity* entity) const;
    // Raises when the entity has no model; NO when the model has no such entity.
    bool isKindOfEntityNamed(const String& name) const;

    // Rules for the object framework and the SQL layer (OVEntityRules.cpp).
    bool shouldExportPropertyNamed(const String& name) const;
    bool isValidKeyForExternalQualification(const String* key) const;
    bool isValidPropertyKey(const String& key) const;
    // YES when every ordering (SRSortOrdering) names an attribute without a key path.
    bool checkSortOrderings(const Array& sortOrderings) const;
    bool shouldHaveForeignKeyConstraintForColumnNames(const Array& columnNames) const;
    bool shouldHaveUniqueConstraintForColumnNames(const Array& columnNames) const;
    bool shouldHaveExplicitIndexForColumnNames(const Array& columnNames) const;
    // Marks a to-one relationship that an ancestor already has with the same attributes as a
    // protocol relationship, so no second foreign-key constraint is made for the same columns.
    void validateForeignKeyConstraintCreationForRelationship(OVRelationship& relationship) const;

    // The custom-logic instance: an instance of the loaded class named by the meta class row's
    // entityNameWithModulePrefix, else the parent's (shared); none for meta entities. It is told
    // setEntity: with this entity when it answers it.
    Ref<Object> createCustomInstance();
    const Ref<Object>& customInstance() const noexcept { return customInstance_; }
    // Meta entities get theirs from the object-store model, never from a class by their name.
    void setCustomInstance(Object* instance) { customInstance_ = instance; }

    // Building (OVEntityBuilding.cpp), for the builders that make models from meta-object rows
    // and class models. Every key and foreign key made here has the meta model's key type. The
    // attribute answered is the one added to the entity.
    //
    // initWithName:createPrimaryKey:primKeyName: — the upper-cased name as table name; with the
    // flag a primary key named by primKeyName, else "<lower-cased name>Id", on column "PRIMKEY".
    static Ref<OVEntity> entityWithName(const String& name, bool createPrimaryKey, const String* primKeyName = nullptr);
    // initWithTXClass: — an unnamed entity for the meta class row, with its table name; a table
    // class also gets its primary key and "txclassId" (the concrete class of each row, indexed).
    static Ref<OVEntity> entityWithTXClass(TXClassDescription& txclass);
    // Column: the upper-cased name; the width only when not 0, else the base type's.
    Ref<OVAttribute> addAttributeWithName(const String& name, const String& type, bool allowsNull = true, uint32_t width = 0);
    // Column: the given one, else the upper-cased name.
    Ref<OVAttribute> addForeignKeyWithName(const String& name, const String* columnName = nullptr);
    // Named "<last component of the entity name after "_", lower-cased>Id" ("user_Id" for
    // "_User_"), with "_" appended while the entity or an ancestor has an attribute of that name.
    Ref<OVAttribute> addForeignKeyForEntity(const OVEntity& entity, const String* columnName = nullptr);
    // The foreign key of a reference property, on the property's column.
    Ref<OVAttribute> addForeignKeyForProperty(const TXPropertyDescription& property);
    // The foreign key pointing to a role: the role class's role attribute name, on the role
    // class's table name.
    Ref<OVAttribute> addForeignKeyForRole(const TXClassDescription& roleClass);
    // Adds the protocol relationship to the model's entity of the protocol class (both objects
    // share one primary key) and marks the entity as having protocols. When the join cannot be
    // made the failure is logged and no relationship is added.
    void addProtocol(const TXClassDescription& protocolClass, const Object* application);
    // Builds the role: the role entity (added to the model under "TXObject"), the relationship to
    // it, its back relationship, and the actions "become<Role>", "discard<Role>" and values
    // "is<Role>", "isNot<Role>" on this entity. Raises when the entity is in no model.
    void addRole(TXClassDescription& roleClass, const Object* application);

private:
    bool hasPropertyNamed(const String& name) const;
    bool shouldHaveConstraintForColumnNames(const Ref<MutableArray>& groups, const Array& columnNames,
        bool (OVEntity::*inSubEntity)(const Array&) const) const;

    Ref<String> name_;
    mutable std::unique_ptr<OVEntitySlots> slots_;
    uint64_t resolutionChangeStamp_ = 0;
    Ref<String> className_;
    Ref<String> externalName_;
    WeakRef<OVModel> model_;
    Ref<MutableDictionary> attributeDic_;
    Ref<MutableDictionary> relationshipDic_;
    Ref<OVAttribute> primaryKeyAttribute_;
    OVEntityList subEntities_;
    WeakRef<OVEntity> parentEntity_;
    std::optional<OVAttributeList> remoteBlobTypeAttributes_;
    bool isMetaEntity_ = false;
    bool isHelpEntity_ = false;
    bool isRoleEntity_ = false;
    bool isViewEntity_ = false;
    bool hasProtocols_ = false;
    bool suppressImportExport_ = false;
    Ref<MutableArray> faultingKeys_;
    Ref<MutableDictionary> actionDic_;
    Ref<MutableDictionary> valueDic_;
    Ref<String> careRelationshipName_;
    Ref<String> inverseCareRelationshipName_;
    // The meta class row, weakly (it belongs to an editing context), and its description.
    WeakRef<Object> txclassRow_;
    TXClassDescription* txclass_ = nullptr;
    Ref<Object> customInstance_;
    Ref<MutableArray> uniqueConstraints_;
    Ref<MutableArray> explicitIndexes_;
    Ref<MutableArray> optimisticLockingBlackList_;
    Ref<MutableArray> udpBlackList_;
    Ref<Array> selectBlackList_;
    Ref<Dictionary> userInfo_;
    Ref<Dictionary> labelingDic_;
};
