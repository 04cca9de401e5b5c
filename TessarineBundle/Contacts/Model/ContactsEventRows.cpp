// Calendar events in one table, one class per kind: so far the general holidays, with their form
// and its import of iCalendar files, vacations and illnesses.

#include "Entavo/MetaObjects/TXClass.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "TessarineBundle/Contacts/Model/ContactsMetaRows.h"

#include <tuple>

namespace {

// The holidays with their day, time and yearly repetition (iteration 4); Import reads a calendar
// file into the list, Save stores it.
constexpr const char* generalHolidaysForm = R"({
    identifier = CONTACTS-GENERAL-HOLIDAYS; name = "Public Holidays"; title = "Public Holidays"; size = "560,420";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 40; className = GeneralHolidaysController; });
    displayGroups = ({ identifier = 1; entityName = Contacts_GeneralHoliday; fetchOnLoad = 1; });
    elements = (
        { identifier = 2; kind = TableView; rect = "0,0,540,300"; columns = ({ key = subject; label = Subject; width = 280; editable = 1; },
            { key = date; label = Date; width = 120; editable = 1; type = 2; format = "%d.%m.%Y"; }, { key = iteration; label = Iteration; width = 80; editable = 1; }); },
        { identifier = 3; kind = Button; rect = "0,0,90,24"; title = New; },
        { identifier = 4; kind = Button; rect = "0,0,90,24"; title = Delete; },
        { identifier = 5; kind = Button; rect = "0,0,90,24"; title = Save; },
        { identifier = 6; kind = Button; rect = "0,0,90,24"; title = Import; },
        { identifier = 8; kind = Box; boxType = 1; elements = (3, 4, 5, 6); },
        { identifier = 9; kind = Box; boxType = 2; elements = (2, 8); }
    );
    connections = (
        { kind = TableView; owner = 2; target = 1; aspect = displayGroup; },
        { kind = Action; owner = 3; target = 1; aspect = action; outlet = "@insert"; },
        { kind = Action; owner = 4; target = -2; aspect = action; outlet = "deleteObject:"; },
        { kind = Action; owner = 5; target = -2; aspect = action; outlet = "save:"; },
        { kind = Action; owner = 6; target = 40; aspect = action; outlet = "import:"; },
        { kind = Outlet; owner = 40; target = 1; aspect = holidayDisplayGroup; }
    );
})";

} // namespace

void addEventRows(ContactsMetaRows& rows)
{
    auto event = rows.addClass("Event", nullptr,
        {{"date", "DateTime"}, {"toDate", "DateTime"}, {"time", "DateTime"}, {"toTime", "DateTime"}, {"subject", "String"},
            {"private", "Integer"}, {"privileges", "Integer"}, {"leadtime", "Float"}, {"iteration", "Integer"}, {"iCalUniqueID", "String"}});
    rows.addAttributes(*event, {{"remark", "String"}});
    rows.addRelationship(*event, "contact", TXCategory::Reference, "Contacts_Contact");
    rows.addRelationship(*event, "alternateLocation", TXCategory::Reference, "Contacts_Location");
    rows.addRelationship(*event, "owner", TXCategory::Reference, "_User_");
    rows.addRelationship(*event, "employee", TXCategory::Reference, "Contacts_Employee");
    // What lists, the calendar, prints and the calendar exchange read of every kind of event.
    rows.addDerived(*event, {{"who", "String"}, {"shortDescription", "String"}, {"publicSubject", "String"},
                                {"iCalStartTimeString", "String"}, {"iCalStopTimeString", "String"}, {"iCalStopTimeEntry", "String"},
                                {"iCalCreatedTimeString", "String"}, {"iCalModifiedTimeString", "String"},
                                {"iCalCommonNameOfAttendee", "String"}, {"iCalMailTo", "String"}, {"timeString", "String"},
                                {"absentFrom", "DateTime"}, {"absentTo", "DateTime"}, {"absenceString", "String"},
                                {"abbreviatedWeekdayName", "String"}, {"hours", "Float"}, {"duration", "Float"}});
    rows.addRelationship(*event, "location", TXCategory::DerivedProperty, "Contacts_Location");
    // As others may see it: a private subject stays hidden in questions and titles too.
    rows.showAs(*event, "publicSubject");
    rows.addClass("GeneralHoliday", event.get());
    rows.addClass("Memo", event.get());
    rows.addClass("Absence", event.get());
    rows.addClass("Meeting", event.get());
    rows.addRelationship(*rows.addClass("Appointment", event.get()), "guestOfMeeting", TXCategory::Reference, "Contacts_Meeting");
    // A person's yearly birthday, which the person links back to.
    auto birthday = rows.addClass("Birthday", event.get());
    rows.addRelationship(*birthday, "person", TXCategory::Reference, "Contacts_Person");
    // The person's day of birth; the birthday entry is made from it on the person's Info page.
    rows.addAttributes(rows.classNamed("Person"), {{"birthday", "DateTime"}});
    rows.addRelationship(rows.classNamed("Person"), "birthdayEvent", TXCategory::Reference, "Contacts_Birthday");
    // Vacations, approved by a user, and illnesses count working days.
    auto vacation = rows.addClass("Holiday", event.get());
    rows.addRelationship(*vacation, "approvedBy", TXCategory::Reference, "_User_");
    rows.addDerived(*vacation, {{"vacationDays", "Float"}});
    rows.addDerived(*rows.addClass("Illness", event.get()), {{"illnessDays", "Float"}});

    rows.addForm("Public Holidays", ContactsFormIdentifiers::generalHolidays, generalHolidaysForm);
    for (auto [key, english, german] : {std::tuple {"Public Holidays", "Public Holidays", "Feiertage"}, {"Subject", "Subject", "Betreff"},
             {"Iteration", "Iteration", "Wiederholung"}, {"Vacation", "Vacation", "Urlaub"},
             {"ApplicationForLeave", "Application for leave", "Urlaubsantrag"}, {"Illness", "Illness", "Krankheit"}})
        rows.addTranslation(key, english, german);
}
