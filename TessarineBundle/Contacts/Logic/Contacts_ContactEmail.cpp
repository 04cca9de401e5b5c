#include "TessarineBundle/Contacts/Logic/Contacts_ContactEmail.h"

#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Null.h"

DEFINE_CLASS(Contacts_ContactEmail, OVCustomClassProtocol);

namespace {

// Whether links other than this one point to the mail, stored or only in the context; deleted ones
// do not count. The link itself is left out, as it may be asked again once it has left the context.
bool otherLinksToEmail(OVEditingContext& context, OVObject& email, OVObject& link)
{
    auto key = email.primaryKey();
    if (!key)
        return false;
    auto sameMail = OVKeyValueQualifier::qualifierWithKey(*"emailId"_s, Selector("isEqualTo:"), key.get());
    auto links = context.objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(&*"Contacts_ContactEmail"_s, sameMail, nullptr));
    for (const auto& each : links ? links->elements() : Array::Elements {})
        if (each.get() != &link)
            return true;
    return false;
}

} // namespace

std::shared_ptr<Exception> Contacts_ContactEmail::validateForDelete(OVObject& link)
{
    auto email = as<OVObject>(nilForNull(link.valueForKey(*"email"_s)));
    OVEditingContext* context = link.editingContext();
    if (email && context && !otherLinksToEmail(*context, *email, link))
        context->deleteObject(*email);
    return nullptr;
}
