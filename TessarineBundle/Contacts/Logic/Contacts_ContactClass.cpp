/*
 * Gives a contact class the business of its profit centre whenever the relation to that centre
 * changes.
 */
#include "TessarineBundle/Contacts/Logic/Contacts_ContactClass.h"

#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"

DEFINE_CLASS(Contacts_ContactClass, OVCustomClassProtocol);

void Contacts_ContactClass::didChangeProperty(const String& key, OVObject& contactClass)
{
    if (!key.isEqualToString(&*"backTo_ProfitCenter_contactClasses"_s))
        return;
    // A class without a centre yields nil here, and storing that nil clears the former business.
    auto business = nilForNull(contactClass.valueForKeyPath(*"backTo_ProfitCenter_contactClasses.backTo_Business_profitCenters"_s));
    contactClass.takeValueForKey(business.get(), *"backTo_Business_assignedContactClasses"_s);
}
