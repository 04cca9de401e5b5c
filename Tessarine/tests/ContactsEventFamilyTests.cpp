// The calendar event family of the contacts module on the real model: the derived keys every kind
// answers, a new entry's privileges and private flag, who may change that flag and who sees a
// private subject, the order of first and last day, the calendar identifier, and what
// appointments, birthdays, vacations and illnesses add.

#include "Baserik/tests/ScopedUserDefault.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/TimeZone.h"
#include "TessarineBundle/Contacts/Logic/ContactsClock.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Event.h"
#include "Tessarine/tests/ContactsModuleTestSupport.h"

#include <regex>

namespace {

Ref<Date> localMoment(int year, int month, int day, int hour = 0, int minute = 0)
{
    return Date::dateWithYear(year, month, day, hour, minute, 0, nullptr);
}

int privilegesOf(OVObject& object)
{
    Ref<Number> privileges = as<Number>(object.valueForKey(*text("privileges")));
    return privileges ? privileges->intValue() : -1;
}

} // namespace

class ContactsEventFamily : public ContactsLoggedOnTest {
protected:
    Ref<OVObject> insertEvent(const char* entity, const char* subject, Ref<Date> day, Ref<Date> time = nullptr, Ref<Date> toTime = nullptr)
    {
        auto event = insertRow(*context, entity, {{"subject", text(subject)}, {"date", day}});
        if (time)
            event->takeValueForKey(time.get(), *text("time"));
        if (toTime)
            event->takeValueForKey(toTime.get(), *text("toTime"));
        return event;
    }

    // An employee whose person has the name, logging on as the user.
    Ref<OVObject> insertEmployee(const char* name, OVObject* user)
    {
        auto employee = insertRow(*context, "Contacts_Employee", {{"person", insertRow(*context, "Contacts_Person", {{"name", text(name)}})}});
        if (user)
            employee->takeValueForKey(user, *text("user"));
        return employee;
    }
};

// The texts of a day, its times and its subject, as lists, prints and the calendar exchange read them.
TEST_F(ContactsEventFamily, TheDerivedTextsOfAnEventFollowItsDayTimesAndSubject)
{
    struct Case {
        const char* what;
        Ref<Date> time, toDate, toTime;
        const char* shortDescription;
        const char* start;
        const char* stopEntry;
        const char* timeString;
    };
    const Case cases[] = {
        {"both times", localMoment(2024, 12, 24, 10), nullptr, localMoment(2024, 12, 24, 11, 30), "24.12.2024 10:00 - 11:30 - Review",
            "<zone>:20241224T100000", "DTEND;TZID=<zone>:20241224T113000", "10:00 - 11:30"},
        {"the day alone", nullptr, nullptr, nullptr, "24.12.2024 - Review", "<zone>:20241224T000000", "", ""},
        {"a start only", localMoment(2024, 12, 24, 9), nullptr, nullptr, "24.12.2024 09:00 - Review", "<zone>:20241224T090000", "",
            "09:00"},
        {"an end only", nullptr, nullptr, localMoment(2024, 12, 24, 17), "24.12.2024 - Review", "<zone>:20241224T000000",
            "DTEND;TZID=<zone>:20241224T170000", "... - 17:00"},
        {"several days", localMoment(2024, 12, 24, 9), localMoment(2024, 12, 27), localMoment(2024, 12, 27, 12), "24.12.2024 09:00 - 12:00 - Review",
            "<zone>:20241224T090000", "DTEND;TZID=<zone>:20241227T120000", "09:00 - ..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto event = insertEvent("Contacts_Memo", "Review", localMoment(2024, 12, 24), c.time, c.toTime);
        event->takeValueForKey(c.toDate.get(), *text("toDate"));
        EXPECT_EQ(valueText(event.get(), "shortDescription"), c.shortDescription);
        EXPECT_EQ(valueText(event.get(), "iCalStartTimeString"), inCurrentZone(c.start));
        EXPECT_EQ(valueText(event.get(), "iCalStopTimeEntry"), inCurrentZone(c.stopEntry));
        EXPECT_EQ(valueText(event.get(), "timeString"), c.timeString);
        EXPECT_EQ(valueText(event.get(), "abbreviatedWeekdayName"), "Tue");
    }
    auto untimed = insertRow(*context, "Contacts_Memo", {{"subject", text("Ohne Tag")}});
    EXPECT_EQ(valueText(untimed.get(), "shortDescription"), "Ohne Tag");
    EXPECT_EQ(valueText(untimed.get(), "timeString"), "");

    // The days of a multi-day entry: the start on the first, the end on the last, nothing between.
    auto days = insertEvent("Contacts_Memo", "Messe", localMoment(2024, 3, 4), localMoment(2024, 3, 4, 9), localMoment(2024, 3, 6, 16));
    days->takeValueForKey(localMoment(2024, 3, 6).get(), *text("toDate"));
    for (auto [day, expected] : {std::pair {4, "09:00 - ..."}, {5, ""}, {6, "... - 16:00"}})
        EXPECT_EQ(Contacts_Event::stringForEvent(*days, localMoment(2024, 3, day, 15).get(), *text("time"), *text("toTime"))->utf8(), expected) << day;
    EXPECT_EQ(Contacts_Event::stringForEvent(*days, nullptr, *text("time"), *text("toTime"))->utf8(), "");

    // A last day stored before the first (as older rows may hold it): the stop is the start.
    auto reversed = insertEvent("Contacts_Memo", "Alt", localMoment(2024, 5, 10), localMoment(2024, 5, 10, 8));
    reversed->takeStoredValueForKey(localMoment(2024, 5, 9).get(), *text("toDate"));
    EXPECT_EQ(valueText(reversed.get(), "iCalStopTimeString"), inCurrentZone("<zone>:20240510T080000"));
    EXPECT_EQ(valueText(reversed.get(), "iCalStopTimeEntry"), "");
}

// Lead time widens an absence's times; duration counts hours between the times; the contact is
// who the entry is with, and a place of its own replaces the contact's.
TEST_F(ContactsEventFamily, AbsencesWidenTheirTimesByTheLeadTimeAndDurationsCountHours)
{
    auto absence = insertEvent("Contacts_Absence", "Arzt", localMoment(2024, 7, 1), localMoment(2024, 7, 1, 9), localMoment(2024, 7, 1, 17));
    EXPECT_EQ(valueText(absence.get(), "absenceString"), "09:00 - 17:00") << "without lead time";
    absence->takeValueForKey(Number::numberWithFloat(1.5f).get(), *text("leadtime"));
    EXPECT_EQ(valueText(absence.get(), "absenceString"), "07:30 - 18:30");
    Ref<Date> to = as<Date>(absence->valueForKey(*text("absentTo")));
    ASSERT_TRUE(to);
    EXPECT_DOUBLE_EQ(to->timeIntervalSinceDate(*localMoment(2024, 7, 1, 17)), 5400);
    EXPECT_EQ(valueText(absence.get(), "duration"), "8");
    absence->takeValueForKey(localMoment(2024, 7, 1, 7, 30).get(), *text("toTime"));
    EXPECT_EQ(valueText(absence.get(), "duration"), "-1.5") << "an end before the start";
    absence->takeValueForKey(nullptr, *text("toTime"));
    EXPECT_EQ(valueText(absence.get(), "duration"), "(nil)");
    EXPECT_EQ(valueText(absence.get(), "absentTo"), "(nil)");
    EXPECT_EQ(valueText(absence.get(), "hours"), "(nil)") << "no activity records";

    auto company = insertRow(*context, "Contacts_Company", {{"name", text("Müller, Anna")}});
    auto office = insertRow(*context, "Contacts_Location", {{"city", text("Köln")}});
    company->takeValueForKey(office.get(), *text("location"));
    absence->takeValueForKey(company.get(), *text("contact"));
    EXPECT_EQ(valueText(absence.get(), "who"), "Anna Müller");
    // The place is a derived relationship, which the framework answers for stored objects.
    context->saveChanges();
    EXPECT_EQ(valueText(absence.get(), "location.city"), "Köln");
    absence->takeValueForKey(insertRow(*context, "Contacts_Location", {{"city", text("Bonn")}}).get(), *text("alternateLocation"));
    context->saveChanges();
    EXPECT_EQ(valueText(absence.get(), "location.city"), "Bonn");
}

// A date entered after the last day moves the last day along, a last day before the first moves
// the first back; a repetition of 0 is none; the creation stamp is in UTC whatever the zone.
TEST_F(ContactsEventFamily, DaysStayInOrderAndTheCreatedStampIsInUTC)
{
    auto event = insertEvent("Contacts_Meeting", "Planung", localMoment(2024, 4, 10));
    event->takeValueForKey(localMoment(2024, 4, 12).get(), *text("toDate"));
    event->takeValueForKey(localMoment(2024, 4, 15).get(), *text("date"));
    EXPECT_EQ(valueText(event.get(), "toDate"), valueText(event.get(), "date")) << "the last day followed";
    event->takeValueForKey(localMoment(2024, 4, 11).get(), *text("toDate"));
    EXPECT_EQ(valueText(event.get(), "date"), valueText(event.get(), "toDate")) << "the first day went back";
    event->takeValueForKey(Number::numberWithInt(0).get(), *text("iteration"));
    EXPECT_EQ(valueText(event.get(), "iteration"), "(nil)");
    event->takeValueForKey(Number::numberWithInt(4).get(), *text("iteration"));
    EXPECT_EQ(valueText(event.get(), "iteration"), "4");

    for (auto [moment, stamp] : {std::pair {1719835200.0, "20240701T120000Z"}, {1705320000.0, "20240115T120000Z"}}) {
        event->takeValueForKey(Date::dateWithTimeIntervalSince1970(moment).get(), *text("creation"));
        EXPECT_EQ(valueText(event.get(), "iCalCreatedTimeString"), stamp);
    }
    ContactsClock::Fixed now(*Date::dateWithTimeIntervalSince1970(1719835200.0));
    EXPECT_EQ(valueText(event.get(), "iCalModifiedTimeString"), "20240701T120000Z");
}

// A new entry is readable by group and others but changed and deleted only by its owner (457),
// and private when the setting says so; vacations, illnesses and birthdays keep what they have.
// A saved entry has a calendar identifier, kept from then on.
TEST_F(ContactsEventFamily, NewEventsGetTheirPrivilegesAndSavedOnesAnIdentifier)
{
    for (const char* entity : {"Contacts_Memo", "Contacts_Meeting", "Contacts_GeneralHoliday", "Contacts_Appointment", "Contacts_Absence"}) {
        auto event = insertEvent(entity, "Neu", localMoment(2024, 2, 1));
        EXPECT_EQ(privilegesOf(*event), 457) << entity;
        EXPECT_EQ(valueText(event.get(), "private"), "(nil)") << entity;
    }
    for (const char* entity : {"Contacts_Holiday", "Contacts_Illness", "Contacts_Birthday"})
        EXPECT_EQ(privilegesOf(*insertEvent(entity, "Eigen", localMoment(2024, 2, 1))), -1) << entity << " keeps having none";

    ScopedUserDefault privateEvents("PrivateEvents", text("1").get());
    auto absence = insertEvent("Contacts_Absence", "Privat", localMoment(2024, 2, 2));
    EXPECT_EQ(valueText(absence.get(), "private"), "1");
    EXPECT_EQ(valueText(insertEvent("Contacts_Birthday", "Geburtstag", localMoment(2024, 2, 2)).get(), "private"), "(nil)");
    absence->takeValueForKey(Number::numberWithInt(0).get(), *text("private"));
    EXPECT_EQ(privilegesOf(*absence), 457) << "public again: readable by group and others";

    context->saveChanges();
    ASSERT_FALSE(context->hasChanges());
    const std::string uid = valueText(absence.get(), "iCalUniqueID");
    EXPECT_TRUE(std::regex_match(uid, std::regex("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}"))) << uid;
    absence->takeValueForKey(text("Geändert").get(), *text("subject"));
    context->saveChanges();
    EXPECT_EQ(valueText(absence.get(), "iCalUniqueID"), uid);
}

// An appointment made a guest's copy of a meeting takes its day, times, subject and remark and
// the organiser as contact; a birthday repeats yearly and its person links back to it.
TEST_F(ContactsEventFamily, AGuestCopyTakesTheMeetingAndABirthdayStaysYearly)
{
    auto organiser = insertEmployee("Olga Organisator", nullptr);
    auto meeting = insertEvent("Contacts_Meeting", "Jahresplanung", localMoment(2024, 5, 3), localMoment(2024, 5, 3, 10), localMoment(2024, 5, 3, 11));
    meeting->takeValueForKey(text("Raum 2").get(), *text("remark"));
    meeting->takeValueForKey(organiser.get(), *text("employee"));
    auto copy = insertRow(*context, "Contacts_Appointment", {});
    copy->takeValueForKey(meeting.get(), *text("guestOfMeeting"));
    for (const char* key : {"date", "time", "toTime", "subject", "remark"})
        EXPECT_EQ(valueText(copy.get(), key), valueText(meeting.get(), key)) << key;
    EXPECT_EQ(valueText(copy.get(), "contact.name"), "Olga Organisator");
    EXPECT_EQ(valueText(copy.get(), "iCalStopTimeEntry"), inCurrentZone("DTEND;TZID=<zone>:20240503T110000"));

    auto birthday = insertEvent("Contacts_Birthday", "Geburtstag", localMoment(1980, 8, 17));
    birthday->takeValueForKey(Number::numberWithInt(4).get(), *text("iteration"));
    birthday->takeValueForKey(Number::numberWithInt(1).get(), *text("iteration"));
    EXPECT_EQ(valueText(birthday.get(), "iteration"), "4") << "yearly only";
    birthday->takeValueForKey(nullptr, *text("iteration"));
    EXPECT_EQ(valueText(birthday.get(), "iteration"), "4");
    auto person = insertRow(*context, "Contacts_Person", {{"name", text("Berta")}});
    birthday->takeValueForKey(person.get(), *text("person"));
    EXPECT_EQ(person->valueForKey(*text("birthdayEvent")).get(), birthday.get());
    context->saveChanges();
    EXPECT_FALSE(context->hasChanges());
}

// Who may make an entry private and who sees a private entry's subject: ROOT (in any letter case)
// and the owner change the flag; the owner, the entry's employee and the employees intimate with
// that one see the subject; the others read "Contacts_11", or "Contacts_41" for an entry with a
// contact or a place. Vacations and illnesses show their kind and the employee's name to all.
TEST_F(ContactsEventFamily, APrivateSubjectIsSeenByOwnerEmployeeAndIntimatesOnly)
{
    ASSERT_TRUE(addDatabaseUsers(*file, {{"ANNA", "a"}, {"BERT", "b"}, {"CARL", "c"}}));
    // ROOT logs on again, to a database that has the users now.
    connection = logOnWithApplication();
    ASSERT_TRUE(connection);
    context = connection->editingContext();
    Ref<OVObject> users[3];
    for (int i = 0; i < 3; ++i) {
        const char* name = (const char*[]) {"ANNA", "BERT", "CARL"}[i];
        users[i] = context->userForUserName(*text(name));
        ASSERT_TRUE(users[i]) << name;
    }
    auto anna = insertEmployee("Anna Eigen", users[0].get());
    auto bert = insertEmployee("Bert Vertraut", users[1].get());
    insertEmployee("Carl Fremd", users[2].get());
    anna->addObjectToBothSidesOfRelationshipWithKey(bert.get(), *text("intimateEmployees"));
    auto plain = insertEvent("Contacts_Memo", "Bewerbung", localMoment(2024, 6, 3));
    auto withContact = insertEvent("Contacts_Appointment", "Arzt", localMoment(2024, 6, 4));
    withContact->takeValueForKey(insertRow(*context, "Contacts_Company", {{"name", text("Praxis")}}).get(), *text("contact"));
    auto birthday = insertEvent("Contacts_Birthday", "Geburtstag Anna", localMoment(1980, 8, 17));
    for (OVObject* event : {plain.get(), withContact.get()}) {
        event->takeValueForKey(anna.get(), *text("employee"));
        event->takeValueForKey(Number::numberWithInt(1).get(), *text("private"));
    }
    auto vacation = insertEvent("Contacts_Holiday", "Urlaub", localMoment(2024, 7, 1));
    vacation->takeValueForKey(localMoment(2024, 7, 5).get(), *text("toDate"));
    vacation->takeValueForKey(anna.get(), *text("employee"));
    auto illness = insertEvent("Contacts_Illness", "Grippe", localMoment(2024, 8, 1));
    illness->takeValueForKey(anna.get(), *text("employee"));
    context->saveChanges();
    ASSERT_FALSE(context->hasChanges());
    EXPECT_EQ(valueText(plain.get(), "publicSubject"), "Bewerbung") << "ROOT owns it";

    struct Viewer {
        const char* user;
        const char* password;
        const char* plainSubject;
        const char* contactSubject;
    };
    for (const Viewer& v : {Viewer {"ANNA", "a", "Bewerbung", "Arzt"}, {"BERT", "b", "Bewerbung", "Arzt"},
             {"CARL", "c", "Private entry", "Private appointment"}}) {
        SCOPED_TRACE(v.user);
        auto theirs = logOnToFile(*file, v.user, false, v.password);
        ASSERT_TRUE(theirs);
        auto& seen = *theirs->editingContext();
        seen.loadApplication(text("Tessarine").get());
        auto fetched = [&](OVObject& event) { return seen.objectForEntityName(*event.entity()->name(), *text("subject"), event.valueForKey(*text("subject")).get()); };
        EXPECT_EQ(valueText(fetched(*plain).get(), "publicSubject"), v.plainSubject);
        EXPECT_EQ(valueText(fetched(*withContact).get(), "publicSubject"), v.contactSubject);
        EXPECT_EQ(valueText(fetched(*vacation).get(), "publicSubject"), "Application for leave Anna Eigen");
        EXPECT_EQ(valueText(fetched(*illness).get(), "publicSubject"), "Illness Anna Eigen");
        // Not the owner, not ROOT: the private flag stays.
        auto memo = fetched(*plain);
        memo->takeValueForKey(Number::numberWithInt(0).get(), *text("private"));
        EXPECT_EQ(valueText(memo.get(), "private"), "1");
        // A birthday has neither last day nor times (ROOT passes every change rule; they do not).
        auto theirBirthday = fetched(*birthday);
        theirBirthday->takeValueForKey(localMoment(1980, 8, 18).get(), *text("toDate"));
        theirBirthday->takeValueForKey(localMoment(1980, 8, 17, 9).get(), *text("time"));
        EXPECT_EQ(valueText(theirBirthday.get(), "toDate"), "(nil)");
        EXPECT_EQ(valueText(theirBirthday.get(), "time"), "(nil)");
    }
    plain->takeValueForKey(Number::numberWithInt(0).get(), *text("private"));
    EXPECT_EQ(valueText(plain.get(), "private"), "0") << "ROOT may";
    vacation->takeValueForKey(users[0].get(), *text("approvedBy"));
    EXPECT_EQ(valueText(vacation.get(), "publicSubject"), "Vacation Anna Eigen");
}
