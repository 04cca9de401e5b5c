/*
 * Derives the names of help entities, relationships and columns from a meta property and its row.
 * Nothing is stored: each name is worked out anew from the row's current values, so the same
 * values give the same name. Names joined from several parts use an underscore, and most
 * relationship names are put in lower case.
 */
#include "Entavo/Model/OVNaming.h"

#include "Entavo/MetaModel/TXPropertyDescription.h"

namespace {

Ref<Object> propertyRowValue(TXPropertyDescription& property, const char* keyPath)
{
    return property.row().valueForKeyPath(*String::format("%s", keyPath));
}

Ref<Object> classNameOf(TXPropertyDescription& property) { return propertyRowValue(property, "backTo_TXClass_properties.name"); }

// The name held by the property description goes first; the row is asked only when it has none.
Ref<Object> propertyName(TXPropertyDescription& property)
{
    if (auto name = property.name())
        return name;
    return propertyRowValue(property, "name");
}

} // namespace

Ref<String> OVNaming::propertyNameForValueInIntermediate() { return "value"_s; }

Ref<String> OVNaming::helpEntityNameForProperty(TXPropertyDescription& property, Object* application)
{
    auto name = String::format("%@_%@", classNameOf(property), propertyName(property));
    // The application is only tested for nil. Class "Person" and property "friends" give
    // "Person_friends"; with an application and the module "Base" it becomes
    // "Base_Person_friends".
    if (!application)
        return name;
    return String::format("%@_%@", propertyRowValue(property, "backTo_TXModule_properties.name"), name);
}

Ref<String> OVNaming::helpEntityExternalNameForProperty(TXPropertyDescription& property)
{
    // Built from the two ids alone, so renaming the class or property leaves it unchanged. Ids 12
    // and 34 give "H12_34".
    return String::format("H%@_%@", propertyRowValue(property, "backTo_TXClass_properties.txclassId"), propertyRowValue(property, "txpropertyId"));
}

Ref<String> OVNaming::relationshipNameToHelpEntityForProperty(TXPropertyDescription& property)
{
    return String::format("%@_%@", classNameOf(property), propertyName(property))->lowercaseString();
}

Ref<String> OVNaming::relationshipNameToDestEntityForProperty(TXPropertyDescription& property)
{
    return String::format("%@", propertyRowValue(property, "type.name"))->lowercaseString();
}

Ref<String> OVNaming::relationshipNameToSourceEntityForProperty(TXPropertyDescription& property)
{
    return String::format("%@", classNameOf(property))->lowercaseString();
}

Ref<String> OVNaming::relationshipNameFlattenedForProperty(TXPropertyDescription& property)
{
    return String::format("%@", propertyName(property));
}

Ref<String> OVNaming::backRelationshipNameForRelationshipWithName(const String& relationshipName, TXPropertyDescription* property)
{
    if (!property)
        return String::format("backTo_%@", &relationshipName);
    return String::format("backTo_%@_%@", classNameOf(*property), &relationshipName);
}

Ref<String> OVNaming::columnNameForAttribute(const String& attributeName) { return attributeName.uppercaseString(); }

Ref<String> OVNaming::toDestRelationshipNameForRoleWithName(const String& roleName) { return roleName.lowercaseString(); }
