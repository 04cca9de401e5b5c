/*
 * Handles a request for one calendar entry in fixed steps: the visitor must be an employee, a post
 * needs the right to change the entry, and only then does the base page take the values and run
 * the button actions. Those actions merely set flags, which are acted on afterwards, once it is
 * known that no rule refused the input. Deleting joins the path of saving at its end, so both
 * return to the session's calendar page. Flags are reset before they are acted on, because the
 * page object lives on in the session and a flag left set would act on a later request.
 */
#include "TessarineBundle/Contacts/Logic/Contacts_AppointmentPage.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Null.h"
#include "TessarineBundle/Contacts/Logic/ContactsMessages.h"
#include "TessarineBundle/Contacts/Logic/ContactsWebPages.h"
#include "TessarineBundle/Contacts/Logic/Contacts_CalendarPage.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "Webbara/Sessions/SRWebSession.h"

// The form's action is called "delete", a reserved word in C++, so the method behind it is named
// remove.
DEFINE_CLASS(Contacts_AppointmentPage, WOPage,
    c.method("save", &Contacts_AppointmentPage::save);
    c.method("delete", &Contacts_AppointmentPage::remove););

Ref<String> Contacts_AppointmentPage::resourceName() const { return String::withUTF8(ContactsFormIdentifiers::appointmentPage); }

void Contacts_AppointmentPage::setEvent(OVObject* event)
{
    // A page whose form connects no group to the outlet ignores the call.
    if (OVDisplayGroup* events = displayGroupOfOutlet(*this, "eventDisplayGroup"))
        events->setAuxiliaryQualifierForObject(event);
}

OVObject* Contacts_AppointmentPage::shownEvent() const
{
    OVDisplayGroup* events = displayGroupOfOutlet(*this, "eventDisplayGroup");
    return events ? as<OVObject>(events->selectedObject()) : nullptr;
}

Ref<Dictionary> Contacts_AppointmentPage::refused(OVObject& event, const Dictionary* sessionInfo)
{
    // An entry without a subject puts an empty text into the message.
    auto subject = as<String>(nilForNull(event.valueForKey(*"subject"_s)));
    return pageWithMessage(*contactsMessage("Contacts_49", {subject ? subject.get() : String::string().get()}), sessionInfo, nullptr);
}

Ref<Dictionary> Contacts_AppointmentPage::processSessionInfo(const Dictionary* sessionInfo, Object* userInfo, bool populateValuesAndPerformActions)
{
    // Tested before the post is looked at, so a website visitor, or a database user who is no
    // employee, changes nothing here.
    if (!employeeOfPage(*this))
        return pageWithMessage(*contactsMessage("Contacts_CalendarStaffOnly"), sessionInfo, nullptr);
    OVObject* event = shownEvent();
    OVObject* user = databaseUserOfPage(*this);
    // A visitor who may not change the entry changes nothing of it: the post is not taken.
    if (populateValuesAndPerformActions && isPostOfThisPage(sessionInfo) && event && editingContext()
        && !editingContext()->updateAccessGranted(*event, user))
        return refused(*event, sessionInfo);
    Ref<Dictionary> response;
    // What the entry's rules refused (a confirmed meeting's day) is told, not passed over as saved.
    Ref<String> refusals = SRErrorManager::messagesReportedDuring(
        [&] { response = WOPage::processSessionInfo(sessionInfo, userInfo, populateValuesAndPerformActions); });
    if (refusals && refusals->length() > 0) {
        // Both flags are dropped with the refusal, so the button pressed now does not take effect
        // on the next request.
        save_ = delete_ = false;
        return pageWithMessage(*refusals, sessionInfo, nullptr);
    }
    if (delete_) {
        delete_ = false;
        // Asked for again, because handling the post may have changed the selection since the
        // first reading.
        event = shownEvent();
        // The right to delete is a separate one; passing the update check above does not grant it.
        if (event && !editingContext()->deleteAccessGranted(*event, user))
            return refused(*event, sessionInfo);
        if (event) {
            // Holds the entry beyond its deletion, since the calendar page still needs the object
            // to take it off its list.
            Ref<OVObject> deleted(event);
            displayGroupOfOutlet(*this, "eventDisplayGroup")->deleteSelection();
            try {
                editingContext()->saveChanges();
            } catch (const Exception& exception) {
                SRLog("The calendar entry was not deleted: %@", &exception.reason());
                // Leaves before the calendar is told, so an entry whose deletion failed stays in
                // its list.
                return pageWithMessage(*webbaraText("The changes could not be saved."), sessionInfo, nullptr);
            }
            setEvent(nullptr);
            if (Contacts_CalendarPage* list = calendarPage())
                list->forgetEvent(*deleted);
        }
        // Leads into the branch below for the way back to the calendar, also when no entry was
        // shown. If the context still has changes, this page's response is returned instead.
        save_ = true;
    }
    if (save_) {
        save_ = false;
        // A save that failed keeps its message and the visitor's edits for another try.
        if (editingContext() && editingContext()->hasChanges())
            return response;
        return calendar(sessionInfo, userInfo);
    }
    return response;
}

Contacts_CalendarPage* Contacts_AppointmentPage::calendarPage() const
{
    auto* webSession = as<SRWebSession>(session());
    // Gives nil without a web session or when the session keeps no calendar page, so callers must
    // test the result.
    return webSession ? as<Contacts_CalendarPage>(webSession->pageForIdentifier(*String::withUTF8(ContactsFormIdentifiers::calendarPage))) : nullptr;
}

Ref<Dictionary> Contacts_AppointmentPage::calendar(const Dictionary* sessionInfo, Object* userInfo)
{
    // The false keeps the calendar from taking this request's values and actions, which were meant
    // for the entry's page.
    if (Contacts_CalendarPage* list = calendarPage())
        return list->processSessionInfo(sessionInfo, userInfo, false);
    // Without a calendar page to return to, this page is shown again, and the post is not applied
    // a second time.
    return WOPage::processSessionInfo(sessionInfo, userInfo, false);
}
