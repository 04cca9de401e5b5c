/*
 * Looks up the stored position of a zip code with a single fetch by exact text. The code is
 * compared as text, so "01067" and "1067" are different codes.
 */
#include "TessarineBundle/Contacts/Logic/Contacts_ZipRegionPosition.h"

#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/String.h"

DEFINE_CLASS(Contacts_ZipRegionPosition, OVCustomClassProtocol);

Ref<OVObject> Contacts_ZipRegionPosition::zipRegionPositionForZip(const String* zip, OVEditingContext& context)
{
    // A nil text ends here, before a qualifier is built or the database is asked.
    if (!zip)
        return nullptr;
    auto sameZip = OVKeyValueQualifier::qualifierWithKey(*"zip"_s, Selector("isEqualTo:"), Ref<Object>(const_cast<String*>(zip)));
    auto found = context.objectsWithFetchSpecification(
        *OVFetchSpecification::fetchSpecificationWithEntityName(&*"Contacts_ZipRegionPosition"_s, sameZip, nullptr));
    // The fetch names no sort order, so with several positions of one code the order of the fetch
    // decides which is last.
    return found->count() > 0 ? Ref<OVObject>(as<OVObject>(found->lastObject())) : nullptr;
}
