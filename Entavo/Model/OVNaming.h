#pragma once

#include "Platform/Core/Values/String.h"

class TXPropertyDescription;

// The naming rules by which the model builders derive help entities, relationships and columns
// from meta property rows and attribute names. The meta property rows are read by key: "name",
// "txpropertyId", "type.name" and the class and module through "backTo_TXClass_properties" and
// "backTo_TXModule_properties". The editing context offers them as its class operations.
class OVNaming {
public:
    OVNaming() = delete;

    static Ref<String> propertyNameForValueInIntermediate();
    static Ref<String> helpEntityNameForProperty(TXPropertyDescription& property, Object* application);
    static Ref<String> helpEntityExternalNameForProperty(TXPropertyDescription& property);
    static Ref<String> relationshipNameToHelpEntityForProperty(TXPropertyDescription& property);
    static Ref<String> relationshipNameToDestEntityForProperty(TXPropertyDescription& property);
    static Ref<String> relationshipNameToSourceEntityForProperty(TXPropertyDescription& property);
    static Ref<String> relationshipNameFlattenedForProperty(TXPropertyDescription& property);
    // "backTo_<class name>_<name>" with a property, else "backTo_<name>".
    static Ref<String> backRelationshipNameForRelationshipWithName(const String& relationshipName, TXPropertyDescription* property);
    static Ref<String> columnNameForAttribute(const String& attributeName);
    static Ref<String> toDestRelationshipNameForRoleWithName(const String& roleName);
};
