#pragma once

#include "Entavo/MetaObjects/TXBase.h"

class OVEntity;

// The columns of a class that are unique together (TXUniqueConstraint) or indexed together
// (TXExplicitIndex): the properties' columns and the further names of "attributeList".
class TXColumnGroup : public TXBase {
    OBJECT_CLASS(TXColumnGroup)
public:
    // "attributeList" when set, else the properties' names joined by ", ".
    Ref<String> denotation() const;

protected:
    // The attribute names the group covers in the entity of the owning class, in no particular
    // order: base-type properties by name, references by their foreign key, then the names of
    // "attributeList" (split at ", ") as attributes or relationships. An empty answer is logged
    // with the warning's text.
    Ref<Array> attributeNamesForEntity(const OVEntity& entity, const char* warning) const;
};

class TXUniqueConstraint : public TXColumnGroup {
    OBJECT_CLASS(TXUniqueConstraint)
public:
    Ref<Array> constraintAttributeNamesForEntity(const OVEntity& entity) const;
};

class TXExplicitIndex : public TXColumnGroup {
    OBJECT_CLASS(TXExplicitIndex)
public:
    Ref<Array> indexAttributeNamesForEntity(const OVEntity& entity) const;
};
