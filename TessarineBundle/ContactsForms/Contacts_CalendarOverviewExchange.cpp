// The calendar form's exchange with other calendar programs: Export writes the period shown as an
// iCalendar file or mails it to the current employee, Import reads appointments from one, and
// every save mails the saved appointments to the employees who keep their calendar elsewhere.

#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Gui/Application/Application.h"
#include "TessarineBundle/Contacts/Logic/ContactsCalendarExchange.h"
#include "TessarineBundle/Contacts/Logic/ContactsClock.h"
#include "TessarineBundle/Contacts/Logic/ContactsExport.h"
#include "TessarineBundle/Contacts/Logic/ContactsHolidayFile.h"
#include "TessarineBundle/Contacts/Logic/ContactsMessages.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"
#include "TessarineBundle/ContactsForms/ContactsExportPanel.h"
#include "TessarineBundle/ContactsForms/ContactsSearchForm.h"
#include "TessarineBundle/ContactsForms/Contacts_CalendarOverviewController.h"

// Builds the text once and then either mails it or writes it to a chosen file, depending on the
// mail switch.
void Contacts_CalendarOverviewController::exportCalendar(Object*)
{
    OVEditingContext* context = editingContext();
    if (!context)
        return;
    // Entries without a UID get one now; it is saved with them unless the user has edits pending,
    // which go (with the UIDs) with the user's own save.
    const bool editsPending = context->hasChanges();
    Ref<Array> items = as<Array>(valueForKey(*"events"_s));
    auto text = items ? contactsCalendarFileText(*items) : nullptr;
    // editsPending had to be read before the text was built: giving out UIDs changes the context
    // by itself, and afterwards the user's edits could no longer be told from the new UIDs. Saving
    // only when there were none keeps half-finished edits out of the database.
    if (!editsPending && context->hasChanges())
        context->saveChanges();
    if (!text) {
        Application::beep();
        return;
    }
    if (contactsSwitchIsOn(mailSwitch_)) {
        mailCalendarToCurrentEmployee(*text);
        return;
    }
    auto path = ContactsExportPanel {"Export", "Termine exportieren", "ics"}.chosenPath();
    // A cancelled panel gives no path and ends quietly; only a failed write beeps.
    if (path && !writeContactsExport(*text, *path, ContactsExportEncoding::UTF8).written)
        Application::beep();
}

// The employee's own address fills both address arguments of the mail. Without a current employee
// nothing is sent.
void Contacts_CalendarOverviewController::mailCalendarToCurrentEmployee(const String& text)
{
    auto employee = currentEmployee();
    if (!employee)
        return;
    Ref<String> address = as<String>(employee->valueForKeyPath(*"person.email"_s));
    if (!contactsHasText(address.get())) {
        Ref<String> name = as<String>(employee->valueForKeyPath(*"person.documentName"_s));
        // The message names the employee who lacks an address; an empty string stands in if there
        // is no document name.
        reportContactsMessage("Contacts_9", {name ? name.get() : &*""_s});
        return;
    }
    auto subject = String::format("Kalender Export %@", ContactsClock::now()->dateWithTimeZone(nullptr)->descriptionWithCalendarFormat(*"%d.%m.%Y"_s).get());
    auto attachments = Dictionary::withEntries({{"Data.ics"_s, text.dataUsingEncoding(StringEncoding::UTF8)}});
    auto answer = ContactsMailCampaign::mailServiceSending()(*address, *address, *subject, *"Your Calendar:\n"_s, *attachments);
    // Whatever the mail service answers is shown to the user, with an empty text if it gives no
    // answer.
    SRErrorManager::inputMessage(answer ? *answer : *""_s);
}

// The file is chosen before the employee is checked, so a missing employee is reported only after
// the file panel. The appointments read are imported for the current employee.
void Contacts_CalendarOverviewController::importCalendar(Object*)
{
    OVEditingContext* context = editingContext();
    if (!context)
        return;
    auto path = chosenContactsImportFile("Termine importieren", "ics");
    if (!path)
        return;
    auto employee = currentEmployee();
    if (!employee) {
        reportContactsMessage("Contacts_3");
        return;
    }
    if (OVDisplayGroup* employees = employeeDisplayGroup_.get())
        employees->selectObject(employee.get());
    auto file = ContactsHolidayFile::read(*path);
    // The file is read completely before the context is touched, so a refused file leaves no
    // partial import behind. The message gives the path and the reason.
    if (file.refusal) {
        reportContactsMessage("Contacts_63", {path.get(), file.refusal.get()});
        return;
    }
    importContactsAppointments(file, *employee, *context, *ContactsClock::now());
    validateCellDics();
}

// The notification's object is the context that saved, and its user info lists the identities of
// the saved objects. They are resolved in that same context, not in the form's.
void Contacts_CalendarOverviewController::didSaveChanges(Notification& notification)
{
    auto* context = as<OVEditingContext>(notification.object().get());
    auto* identities = notification.userInfo() ? as<Array>(notification.userInfo()->objectForKey("objectIDs")) : nullptr;
    if (!context || !identities)
        return;
    auto saved = MutableArray::array();
    for (const auto& identity : identities->elements())
        if (auto* objectID = as<OVObjectID>(identity.get()))
            if (auto object = context->objectForObjectID(*objectID))
                saved->addObject(object.get());
    // The list is not filtered by entity here, so it can hold any kind of saved object, or be
    // empty.
    mailContactsCalendarChanges(*saved, ContactsMailCampaign::mailServiceSending());
}
