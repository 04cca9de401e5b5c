#pragma once

#include "Entavo/Model/OVEntity.h"

class OBClass;

// The entity additions of the class-model conversion: entities with the converter's key names and
// columns, keys of the converter's key type, and relationships joined over one pair of attributes.

// initWithClass: — the class name, its upper-cased table name and the primary key named after the
// root class.
Ref<OVEntity> entityForClass(const OBClass& obclass);
// initWithName:createPrimaryKey: — with the flag, a primary key "<lower-cased name>Id".
Ref<OVEntity> conversionEntityWithName(const String& name, bool createPrimaryKey);
// addForeignForAttribute: — "<lower-cased attribute name>Id".
Ref<OVAttribute> addForeignKeyForAttribute(OVEntity& entity, const String& attributeName);
// addForeignKeyWithName: and the object framework's foreign key for an entity, of the key type.
Ref<OVAttribute> addConversionForeignKey(OVEntity& entity, const String& name);
Ref<OVAttribute> addConversionForeignKeyForEntity(OVEntity& entity, const OVEntity& referenced);

// How a generated relationship behaves.
struct OBRelationshipKind {
    bool toMany;
    bool isMandatory;
    int32_t deleteRule;
    bool ownsDestination;
};

// The kinds the conversion uses.
inline constexpr OBRelationshipKind ownedSingleObjectKind {false, true, OVRelationship::DeleteRuleCascade, true};
inline constexpr OBRelationshipKind ownedListKind {true, false, OVRelationship::DeleteRuleCascade, true};
// The links of help rows: the owned value (class-typed lists) or the referenced object.
inline constexpr OBRelationshipKind helpRowValueKind {false, true, OVRelationship::DeleteRuleCascade, true};
inline constexpr OBRelationshipKind helpRowReferenceKind {false, true, OVRelationship::DeleteRuleNullify, false};
// A single object that may be missing and is not owned: links back to owners, to destinations.
inline constexpr OBRelationshipKind optionalLinkKind {false, false, OVRelationship::DeleteRuleNullify, false};
inline constexpr OBRelationshipKind toSingleRoleKind {false, false, OVRelationship::DeleteRuleCascade, true};

// A relationship of the source entity joined from one of its attributes to one of the
// destination's (an inner join).
Ref<OVRelationship> addJoinedRelationship(OVEntity& source, const String& name, const OBRelationshipKind& kind,
    OVAttribute& sourceAttribute, OVAttribute& destinationAttribute);
// A relationship flattened along "<first>.<second>".
Ref<OVRelationship> addFlattenedRelationship(OVEntity& source, const String& name, const String& first,
    const String& second, bool ownsDestination);
// An action or value of the entity: the selector with its stored argument at the position.
void addConversionAction(OVEntity& entity, const String& name, const Selector& selector, const String& argument, int position);
void addConversionValue(OVEntity& entity, const String& name, const Selector& selector, const String& argument);
