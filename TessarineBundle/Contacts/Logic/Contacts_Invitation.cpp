/*
 * Describes invitations through their meeting and guards what happens to a meeting that has
 * guests. An invitation keeps no date or subject for its description but reads both from the
 * meeting. The meeting in turn looks at its guests before its date or time changes, and releases
 * the appointments that refer to it before it is deleted.
 */
#include "TessarineBundle/Contacts/Logic/Contacts_Invitation.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Date.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Event.h"

DEFINE_CLASS(Contacts_Invitation, OVCustomClassProtocol,
    c.derivedKey("meeting", &Contacts_Invitation::meeting);
    c.derivedKey("shortDescription", &Contacts_Invitation::shortDescription););

Ref<Object> Contacts_Invitation::meeting(OVObject& invitation)
{
    return nilForNull(invitation.valueForKey(*"backTo_Meeting_meeting_guests"_s));
}

// For a meeting on 5 March 2024 with the subject "Budget" this gives "05.03.2024, Budget"; without
// a meeting it gives nil.
Ref<Object> Contacts_Invitation::shortDescription(OVObject& invitation)
{
    auto* meeting = as<OVObject>(this->meeting(invitation).get());
    if (!meeting)
        return nullptr;
    Ref<Date> day = as<Date>(contactsModelValue(*meeting, "date"));
    return String::format("%@, %@", day ? day->dateWithTimeZone(nullptr)->descriptionWithCalendarFormat(*"%d.%m.%Y"_s).get() : nullptr,
        contactsModelValue(*meeting, "subject").get());
}

bool Contacts_Meeting::shouldChangeProperty(const String& key, OVObject& meeting)
{
    // Guests confirmed for a certain date and time, so one confirmation is enough to lock both.
    // The first one found reports the error and ends the loop, which keeps it to a single message.
    // Other properties go straight to Contacts_Event.
    if (key.isEqualToString(&*"date"_s) || key.isEqualToString(&*"time"_s))
        for (const auto& guest : contactsArrayForKey(meeting, "meeting_guests")->elements())
            if (contactsValueIsSet(guest->valueForKey(*"confirmed"_s).get())) {
                SRErrorManager::errorIdent(*"Contacts_39"_s, *"TessarineBundle"_s);
                return false;
            }
    return Contacts_Event::shouldChangeProperty(key, meeting);
}

std::shared_ptr<Exception> Contacts_Meeting::validateForDelete(OVObject& meeting)
{
    OVEditingContext* context = meeting.editingContext();
    auto key = meeting.primaryKey();
    // Without a context or key no appointments can be looked up, and the deletion is allowed.
    if (!context || !key)
        return nullptr;
    auto ofMeeting = OVKeyValueQualifier::qualifierWithKey(*"guestofmeetingId"_s, Selector("isEqualTo:"), key);
    auto appointments = context->objectsWithFetchSpecification(
        *OVFetchSpecification::fetchSpecificationWithEntityName(&*"Contacts_Appointment"_s, ofMeeting, nullptr));
    // The appointments stay and only lose their link to the meeting. This method never refuses the
    // deletion; it uses the validation as the moment to clear the links.
    for (const auto& appointment : appointments->elements())
        static_cast<OVObject&>(*appointment).forceValue(nullptr, &*"guestOfMeeting"_s);
    return nullptr;
}
