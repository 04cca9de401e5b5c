/*
 * Creates a resubmission record in the caller's editing context and fills it there; the function
 * does not save the context itself.
 */
#include "TessarineBundle/Contacts/Logic/ContactsSubmissions.h"

#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/String.h"

bool contactsResubmit(OVEditingContext& context, OVObject& target, OVObject& user, const Date& due, const String* remark)
{
    auto entity = context.entityNamed(*"TXSubmission"_s, false);
    auto submission = entity ? context.createObjectForEntity(entity.get()) : nullptr;
    // A model without the entity, or a context that refuses the insertion, ends here before a
    // value is set.
    if (!submission || !context.insertObject(*submission))
        return false;
    // The target is noted by its txobjectId value, while the owner is set as an object.
    submission->takeValueForKey(target.valueForKey(*"txobjectId"_s).get(), *"targetId"_s);
    submission->takeValueForKey(const_cast<Date*>(&due), *"due"_s);
    submission->takeValueForKey(&user, *"owner"_s);
    if (remark)
        submission->takeValueForKey(const_cast<String*>(remark), *"remark"_s);
    return true;
}
