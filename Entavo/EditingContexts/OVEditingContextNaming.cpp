// The naming rules by which the model builders derive help entities, relationships and columns
// from meta property rows and attribute names.

#include "Entavo/EditingContexts/OVEditingContext.h"

#include "Entavo/MetaModel/TXProperty.h"

#include <algorithm>

namespace {

Ref<Object> valueOf(TXProperty& property, const char* keyPath)
{
    return property.valueForKeyPath(*String::format("%s", keyPath));
}

Ref<Object> classNameOf(TXProperty& property) { return valueOf(property, "backTo_TXClass_properties.name"); }

Ref<Object> propertyName(TXProperty& property)
{
    if (auto name = property.name())
        return name;
    return valueOf(property, "name");
}

} // namespace

Ref<String> OVEditingContext::propertyNameForValueInIntermediate() { return "value"_s; }

Ref<String> OVEditingContext::helpEntityNameForProperty(TXProperty& property, Object* application)
{
    auto name = String::format("%@_%@", classNameOf(property), propertyName(property));
    if (!application)
        return name;
    return String::format("%@_%@", valueOf(property, "backTo_TXModule_properties.name"), name);
}

Ref<String> OVEditingContext::helpEntityExternalNameForProperty(TXProperty& property)
{
    return String::format("H%@_%@", valueOf(property, "backTo_TXClass_properties.txclassId"), valueOf(property, "txpropertyId"));
}

Ref<String> OVEditingContext::relationshipNameToHelpEntityForProperty(TXProperty& property)
{
    return String::format("%@_%@", classNameOf(property), propertyName(property))->lowercaseString();
}

Ref<String> OVEditingContext::relationshipNameToDestEntityForProperty(TXProperty& property)
{
    return String::format("%@", valueOf(property, "type.name"))->lowercaseString();
}

Ref<String> OVEditingContext::relationshipNameToSourceEntityForProperty(TXProperty& property)
{
    return String::format("%@", classNameOf(property))->lowercaseString();
}

Ref<String> OVEditingContext::relationshipNameFlattenedForProperty(TXProperty& property)
{
    return String::format("%@", propertyName(property));
}

Ref<String> OVEditingContext::backRelationshipNameForRelationshipWithName(const String& relationshipName, TXProperty* property)
{
    if (!property)
        return String::format("backTo_%@", &relationshipName);
    return String::format("backTo_%@_%@", classNameOf(*property), &relationshipName);
}

Ref<String> OVEditingContext::columnNameForAttribute(const String& attributeName) { return attributeName.uppercaseString(); }

Ref<String> OVEditingContext::toDestRelationshipNameForRoleWithName(const String& roleName) { return roleName.lowercaseString(); }

bool OVRangesMergable(Range first, Range second)
{
    const bool intersect = std::max(first.location, second.location) < std::min(first.end(), second.end());
    return intersect || first.end() == second.location || second.end() == first.location;
}
