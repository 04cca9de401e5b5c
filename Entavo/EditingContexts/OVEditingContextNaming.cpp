// The model layer's naming rules, offered as the editing context's class operations.

#include "Entavo/EditingContexts/OVEditingContext.h"

#include "Entavo/Model/OVNaming.h"

#include <algorithm>

// From here to toDestRelationshipNameForRoleWithName each operation hands its arguments to
// OVNaming and returns the answer unchanged, so a naming rule is changed there and not here.
Ref<String> OVEditingContext::propertyNameForValueInIntermediate() { return OVNaming::propertyNameForValueInIntermediate(); }

Ref<String> OVEditingContext::helpEntityNameForProperty(TXPropertyDescription& property, Object* application)
{
    return OVNaming::helpEntityNameForProperty(property, application);
}

Ref<String> OVEditingContext::helpEntityExternalNameForProperty(TXPropertyDescription& property)
{
    return OVNaming::helpEntityExternalNameForProperty(property);
}

Ref<String> OVEditingContext::relationshipNameToHelpEntityForProperty(TXPropertyDescription& property)
{
    return OVNaming::relationshipNameToHelpEntityForProperty(property);
}

Ref<String> OVEditingContext::relationshipNameToDestEntityForProperty(TXPropertyDescription& property)
{
    return OVNaming::relationshipNameToDestEntityForProperty(property);
}

Ref<String> OVEditingContext::relationshipNameToSourceEntityForProperty(TXPropertyDescription& property)
{
    return OVNaming::relationshipNameToSourceEntityForProperty(property);
}

Ref<String> OVEditingContext::relationshipNameFlattenedForProperty(TXPropertyDescription& property)
{
    return OVNaming::relationshipNameFlattenedForProperty(property);
}

// The property is a pointer here, unlike the references above, and is passed on without a check,
// null included.
Ref<String> OVEditingContext::backRelationshipNameForRelationshipWithName(const String& relationshipName, TXPropertyDescription* property)
{
    return OVNaming::backRelationshipNameForRelationshipWithName(relationshipName, property);
}

Ref<String> OVEditingContext::columnNameForAttribute(const String& attributeName) { return OVNaming::columnNameForAttribute(attributeName); }

Ref<String> OVEditingContext::toDestRelationshipNameForRoleWithName(const String& roleName)
{
    return OVNaming::toDestRelationshipNameForRoleWithName(roleName);
}

// Tells whether two ranges can be joined into one without a gap, in either order.
bool OVRangesMergable(Range first, Range second)
{
    // Strict comparison finds a real overlap only; ranges that merely touch are caught by the end
    // checks below. Locations 0 to 3 and 3 to 5 share nothing (3 < 3 fails), but the first ends
    // where the second starts, so they merge. An empty range strictly inside another one does not.
    const bool intersect = std::max(first.location, second.location) < std::min(first.end(), second.end());
    return intersect || first.end() == second.location || second.end() == first.location;
}
