// The calendar form's Export and Import on the module's SQLite file: iCalendar files written
// through the save panel, or mailed through the mail service program to the mail sink, read back
// by python3's icalendar module; files that module wrote (folded, escaped, in other zones)
// imported through the open panel.

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/tests/MailSink.h"
#include "Platform/Core/Values/TimeZone.h"
#include "Platform/Gui/Controls/Button.h"
#include "TessarineBundle/Contacts/Logic/ContactsMessages.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Contact.h"
#include "Tessarine/tests/ContactsCalendarFormFixture.h"

#include <fstream>
#include <sstream>

namespace {

// The events of an iCalendar file as python3's icalendar reads them, one line each in the file's
// order: UID | start as seconds since 1970 | the start's TZID | end in seconds or "-" | summary
// (line feeds as "\n").
constexpr const char* readEvents = R"(
import sys, icalendar
calendar = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())
for event in calendar.walk('VEVENT'):
    start = event.decoded('DTSTART')
    end = event.decoded('DTEND') if 'DTEND' in event else None
    print('|'.join([str(event['UID']), str(int(start.timestamp())), str(event['DTSTART'].params.get('TZID', '')),
        str(int(end.timestamp())) if end else '-', str(event['SUMMARY']).replace('\n', '\\n')]))
)";

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

std::string secondsOf(const Ref<Date>& moment) { return std::to_string(static_cast<long long>(moment->timeIntervalSince1970())); }

std::string contentsOf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// What python3 reads of a mail the sink took: From, To and Subject, the text, then each
// attachment's name and the summaries of its events.
std::string mailRead(const std::filesystem::path& mail)
{
    return runPython(R"(
import sys, email, email.policy, icalendar
mail = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
print(mail['From'], mail['To'], mail['Subject'], sep='|')
print(mail.get_body(('plain',)).get_content().strip())
for part in mail.iter_attachments():
    calendar = icalendar.Calendar.from_ical(part.get_payload(decode=True))
    print(part.get_filename(), *[str(event['SUMMARY']) for event in calendar.walk('VEVENT')], sep='|')
)",
        {mail.string()})
        .value_or("(python3 failed)");
}

} // namespace

class ContactsCalendarExchange : public ContactsCalendarForm {
protected:
    std::vector<std::string> eventsIn(const std::string& path) { return linesOf(runPython(readEvents, {path}).value_or("(python3 failed)")); }

    // The file Export writes through the save panel.
    std::string exported(const char* name)
    {
        const std::string path = scratch(name);
        answerPanel(&path);
        rebuild("export:");
        return path;
    }

    // What Import of the file reports.
    std::string imported(const std::string& path)
    {
        answerPanel(&path);
        auto shown = SRErrorManager::messagesReportedDuring([&] { rebuild("import:"); });
        return shown ? shown->utf8() : std::string();
    }

    // The event line of the UID.
    static std::string eventOf(const std::vector<std::string>& events, const std::string& uid)
    {
        for (const std::string& event : events)
            if (event.starts_with(uid + "|"))
                return event;
        return "(no event " + uid + ")";
    }

    std::string uidOf(OVObject& entry) { return valueText(&entry, "iCalUniqueID"); }

    Ref<OVObject> timed(const char* subject, OVObject& employee, int day, int hour, int minute, int toHour, int toMinute)
    {
        auto entry = insertEntry("Contacts_Appointment", subject, employee, calendarDay(2025, 3, day));
        entry->takeValueForKey(calendarDay(2025, 3, day, hour, minute).get(), *text("time"));
        entry->takeValueForKey(calendarDay(2025, 3, day, toHour, toMinute).get(), *text("toTime"));
        return entry;
    }

    // Bert's private appointment, which ROOT does not own.
    Ref<OVObject> bertsSecret()
    {
        auto secret = timed("Geheim", *bert, 18, 15, 0, 16, 0);
        secret->takeValueForKey(Number::numberWithInt(1).get(), *text("private"));
        context->saveChanges();
        secret->takeValueForKey(nullptr, *text("owner"));
        context->saveChanges();
        return secret;
    }

    size_t entryCount()
    {
        return context->objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(text("Contacts_Event").get(), nullptr, nullptr))
            ->count();
    }
};

// The month shown, written as a file: a subject with comma, semicolon, quotes, a line break and
// umlauts comes back unchanged, starts carry their zone, an end only where the entry has one; an
// occurrence of a repeated entry has the entry's UID with its day and its own end; Bert's private
// entry shows its neutral text. A second export gives the same UIDs.
TEST_F(ContactsCalendarExchange, TheMonthShownIsWrittenAsAFileOtherProgramsRead)
{
    const char* subject = "Review, Teil 1; \"Stand\"\nÄnderungen übernehmen";
    auto review = timed(subject, *anna, 20, 10, 0, 11, 30);
    auto stocktaking = insertEntry("Contacts_Memo", "Inventur", *anna, calendarDay(2025, 3, 14));
    auto weekly = timed("Jour fixe", *anna, 3, 9, 0, 9, 45);
    weekly->takeValueForKey(Number::numberWithInt(2).get(), *text("iteration"));
    context->saveChanges();
    auto secret = bertsSecret();
    showEmployees({anna.get(), bert.get()});

    auto events = eventsIn(exported("month.ics"));
    const std::string zone = TimeZone::defaultTimeZone()->name()->utf8();
    EXPECT_EQ(eventOf(events, uidOf(*review)), uidOf(*review) + "|" + secondsOf(calendarDay(2025, 3, 20, 10)) + "|" + zone + "|"
            + secondsOf(calendarDay(2025, 3, 20, 11, 30)) + "|Review, Teil 1; \"Stand\"\\nÄnderungen übernehmen");
    EXPECT_EQ(eventOf(events, uidOf(*stocktaking)), uidOf(*stocktaking) + "|" + secondsOf(calendarDay(2025, 3, 14)) + "|" + zone + "|-|Inventur");
    const std::string occurrence = uidOf(*weekly) + "#20250310";
    EXPECT_EQ(eventOf(events, occurrence),
        occurrence + "|" + secondsOf(calendarDay(2025, 3, 10, 9)) + "|" + zone + "|" + secondsOf(calendarDay(2025, 3, 10, 9, 45)) + "|Jour fixe");
    EXPECT_EQ(eventOf(events, uidOf(*secret)), uidOf(*secret) + "|" + secondsOf(calendarDay(2025, 3, 18, 15)) + "|" + zone + "|"
            + secondsOf(calendarDay(2025, 3, 18, 16)) + "|" + contactsMessage("Contacts_11")->utf8());
    for (const std::string& event : events)
        EXPECT_EQ(event.find("Geheim"), std::string::npos) << event;

    EXPECT_EQ(eventsIn(exported("again.ics")), events) << "the same UIDs, times and subjects";
}

// Export gives UIDs to entries without one and saves them, but not while the user has edits
// pending: those, and the UIDs, wait for the user's save.
TEST_F(ContactsCalendarExchange, PendingEditsAreNotSavedByAnExport)
{
    auto stocktaking = insertEntry("Contacts_Memo", "Inventur", *anna, calendarDay(2025, 3, 14));
    context->saveChanges();
    showEmployees({anna.get()});
    stocktaking->takeValueForKey(text("Inventur verschoben").get(), *text("subject"));

    auto events = eventsIn(exported("pending.ics"));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].ends_with("|Inventur verschoben")) << events[0];
    EXPECT_TRUE(context->hasChanges());
    EXPECT_EQ(storedEntries("Inventur verschoben"), 0);
    EXPECT_EQ(storedEntries("Inventur"), 1);
}

// A cancelled panel writes nothing and does not beep.
TEST_F(ContactsCalendarExchange, ACancelledExportWritesNothing)
{
    insertEntry("Contacts_Memo", "Inventur", *anna, calendarDay(2025, 3, 14));
    context->saveChanges();
    showEmployees({anna.get()});
    const unsigned long beeps = Application::beepCount();
    answerPanel(nullptr);
    rebuild("export:");
    EXPECT_EQ(Application::beepCount(), beeps);
    for (const auto& file : std::filesystem::directory_iterator(folder.path->utf8()))
        EXPECT_NE(file.path().extension(), ".ics") << file.path();
}

class ContactsCalendarExchangeByMail : public ContactsCalendarExchange {
protected:
    void SetUp() override
    {
        ContactsCalendarExchange::SetUp();
        ASSERT_GT(sink.port(), 0);
        ASSERT_GT(service.port(), 0);
        Button* mailSwitch = buttonIn(*window, "Export by mail");
        ASSERT_TRUE(mailSwitch);
        mailSwitch->setState(OnState);
        insertObject(*context, "Contacts_TelecommunicationKind", {{"name", text("E-Mail")}, {"kind", Number::numberWithInt(2)}});
    }

    void giveAddress(OVObject& employee, const char* address)
    {
        Contacts_Contact::setAddressKindInContact(text(address).get(), 2, *static_cast<OVObject*>(employee.valueForKey(*text("person")).get()));
    }

    MailSink sink;
    ServiceProcess service {MAIL_SERVICE_PROGRAM, {"--smtp", sink.address()}};
    ScopedUserDefault host {"MailService_Host", "127.0.0.1"_s};
    ScopedUserDefault port {"MailService_Port", Number::numberWithInt(service.port())};
};

// With the mail switch on, the month goes to the current employee's own address as "Data.ics",
// and the service's answer is shown; without an address nothing is handed to the service.
TEST_F(ContactsCalendarExchangeByMail, TheMonthIsMailedToTheCurrentEmployee)
{
    auto review = timed("Review", *anna, 20, 10, 0, 11, 30);
    context->saveChanges();
    showEmployees({anna.get()});

    std::string shown = textOfValue(SRErrorManager::messagesReportedDuring([&] { rebuild("export:"); }).get());
    EXPECT_EQ(shown, contactsMessage("Contacts_9", {text(valueText(anna.get(), "person.documentName").c_str()).get()})->utf8());
    EXPECT_TRUE(sink.mails().empty());

    giveAddress(*anna, "anna@example.org");
    context->saveChanges();
    shown = textOfValue(SRErrorManager::messagesReportedDuring([&] { rebuild("export:"); }).get());
    EXPECT_EQ(shown, "Sent");
    auto mails = sink.waitForMails(1);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mailRead(mails[0]), "anna@example.org|anna@example.org|Kalender Export 12.03.2025\nYour Calendar:\nData.ics|Review\n");
}

// A save mails the appointments saved for an employee who keeps the calendar elsewhere: two at
// once in one mail, one alone with its day and subject in the subject; Bert, who does not, and
// memos get none.
TEST_F(ContactsCalendarExchangeByMail, SavedAppointmentsAreMailedToEmployeesWhoKeepTheirCalendarElsewhere)
{
    giveAddress(*anna, "anna@example.org");
    giveAddress(*bert, "bert@example.org");
    anna->takeValueForKey(Number::numberWithInt(1).get(), *text("calendarToWeb"));
    context->saveChanges();
    ASSERT_TRUE(sink.mails().empty());

    auto review = timed("Review", *anna, 20, 10, 0, 11, 30);
    timed("Planung, Q2", *anna, 21, 9, 0, 10, 0);
    timed("Bei Bert", *bert, 21, 9, 0, 10, 0);
    insertEntry("Contacts_Memo", "Notiz", *anna, calendarDay(2025, 3, 22));
    context->saveChanges();
    auto mails = sink.waitForMails(1);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mailRead(mails[0]),
        "anna@example.org|anna@example.org|Terminerfassung\nEs wurden 2 Termin(e) erfasst oder modifiziert!\nData.ics|Review|Planung, Q2\n");

    review->takeValueForKey(text("Review neu").get(), *text("subject"));
    context->saveChanges();
    mails = sink.waitForMails(2);
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mailRead(mails[1]),
        "anna@example.org|anna@example.org|Terminerfassung 20.03.2025 Review neu\nEs wurden 1 Termin(e) erfasst oder modifiziert!\nData.ics|Review neu\n");
}

// Each calendar form mails its own saves only: with a second calendar form open a save mails
// once, and an appointment saved through the Appointments form mails nothing from either.
TEST_F(ContactsCalendarExchangeByMail, EachCalendarMailsOnlyItsOwnFormsSaves)
{
    giveAddress(*anna, "anna@example.org");
    anna->takeValueForKey(Number::numberWithInt(1).get(), *text("calendarToWeb"));
    context->saveChanges();
    Ref<FBWindowController> second = controller->createWindowControllerForIdentifierUserInfo(text("CONTACTS-CALENDAR").get(), nullptr);
    ASSERT_TRUE(second && second->mainWin());
    second->showMainWin();
    endOfEvent();
    ASSERT_NE(as<FBMarkupController>(second.get())->editingContext(), context) << "a form context of its own";

    FBMarkupController* appointments = openMenuForm("Calendar", "Appointments", "CONTACTS-APPOINTMENTS");
    ASSERT_TRUE(appointments);
    OVEditingContext& elsewhere = *appointments->editingContext();
    insertObject(elsewhere, "Contacts_Appointment",
        {{"subject", text("Anderswo")}, {"date", calendarDay(2025, 3, 24)}, {"employee", Ref<Object>(elsewhere.objectForObjectID(*anna->objectID()))}});
    elsewhere.saveChanges();
    ASSERT_EQ(storedEntries("Anderswo"), 1);

    timed("Review", *anna, 20, 10, 0, 11, 30);
    context->saveChanges();
    // The service hands the mails on in order: a mail of the other forms' would come first, a
    // second calendar's copy of "Review" before "Planung".
    timed("Planung", *anna, 21, 9, 0, 10, 0);
    context->saveChanges();
    auto mails = sink.waitForMails(2);
    ASSERT_GE(mails.size(), 2u);
    EXPECT_EQ(mailRead(mails[0]),
        "anna@example.org|anna@example.org|Terminerfassung 20.03.2025 Review\nEs wurden 1 Termin(e) erfasst oder modifiziert!\nData.ics|Review\n");
    EXPECT_EQ(mailRead(mails[1]),
        "anna@example.org|anna@example.org|Terminerfassung 21.03.2025 Planung\nEs wurden 1 Termin(e) erfasst oder modifiziert!\nData.ics|Planung\n");
    EXPECT_EQ(sink.mails().size(), 2u);
    second->mainWin()->close();
    endOfEvent();
}

namespace {

// An iCalendar file as python3's icalendar writes it (CR LF, long lines folded, TEXT escaped), of
// events around "now", 12 March 2025 10:00 local time; argv[2] is the UID of an entry of Bert's.
constexpr const char* writeEvents = R"(
import sys, datetime, icalendar, pytz
local = datetime.datetime.now().astimezone().tzinfo
calendar = icalendar.Calendar()
calendar.add('prodid', '-//Elsewhere//Planner//EN')
calendar.add('version', '2.0')
def add(uid, summary, start, end=None):
    event = icalendar.Event()
    if uid: event.add('uid', uid)
    if summary is not None: event.add('summary', summary)
    event.add('dtstart', start)
    if end is not None: event.add('dtend', end)
    calendar.add_component(event)
newyork = pytz.timezone('America/New_York')
add('ny', 'New York', newyork.localize(datetime.datetime(2025, 3, 20, 9, 0)), newyork.localize(datetime.datetime(2025, 3, 20, 10, 15)))
add('zulu', 'Zulu', datetime.datetime(2025, 3, 21, 8, 30, tzinfo=pytz.utc))
add('day', 'Ganzer Tag', datetime.date(2025, 3, 22))
add('same', 'Gleich', datetime.datetime(2025, 3, 23, 14, 0), datetime.datetime(2025, 3, 23, 14, 0))
add('past', 'Vergangen', datetime.datetime(2025, 3, 1, 9, 0))
add('untitled', None, datetime.datetime(2025, 3, 24, 9, 0))
add('long', 'Quartalsgespräch mit Müller, Schäfer; Vorbereitung der Präsentation für den Vorstand (Entwurf)',
    datetime.datetime(2025, 3, 25, 13, 0), datetime.datetime(2025, 3, 26, 12, 0))
add(sys.argv[2], 'Fremd', datetime.datetime(2025, 3, 27, 9, 0))
add('x#20250328', 'Vorkommen', datetime.datetime(2025, 3, 28, 9, 0))
add(None, 'Ohne UID', datetime.datetime(2025, 3, 29, 9, 0))
add('backwards', 'Rückwärts', datetime.datetime(2025, 3, 30, 15, 0), datetime.datetime(2025, 3, 30, 9, 0))
open(sys.argv[1], 'wb').write(calendar.to_ical())
)";

} // namespace

class ContactsCalendarImport : public ContactsCalendarExchange {
protected:
    // The entry's subject, days and times as "%d.%m.%Y %H:%M" local texts ("-" for none), its
    // employee's first name and whether it is private.
    static std::string described(OVObject& entry)
    {
        auto at = [&](const char* key, const char* format) {
            auto* value = as<Date>(entry.valueForKey(*text(key)).get());
            return value ? value->dateWithTimeZone(nullptr)->descriptionWithCalendarFormat(*text(format))->utf8() : std::string("-");
        };
        return valueText(&entry, "subject") + "|" + at("date", "%d.%m.%Y") + "|" + at("time", "%H:%M") + "|" + at("toDate", "%d.%m.%Y") + "|"
            + at("toTime", "%H:%M") + "|" + valueText(&entry, "employee.person.firstname") + "|" + valueText(&entry, "private");
    }

    Ref<OVObject> entryWithUID(const char* uid)
    {
        auto found = context->objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(text("Contacts_Event").get(),
            OVKeyValueQualifier::qualifierWithKey(*text("iCalUniqueID"), Selector("isEqualTo:"), text(uid)), nullptr));
        return found->count() == 1 ? Ref<OVObject>(static_cast<OVObject*>(found->objectAtIndex(0))) : nullptr;
    }

    static std::string localClock(const Ref<Date>& moment) { return moment->dateWithTimeZone(nullptr)->descriptionWithCalendarFormat(*text("%d.%m.%Y|%H:%M"))->utf8(); }
};

// A file another program wrote: zones and UTC become local times, a day alone no time, an end
// equal to or before the start no end, a folded and escaped summary arrives whole; past events, events
// without summary and occurrences are left out. A UID of Bert's entry gives Anna a new appointment
// and leaves Bert's alone. Nothing is saved; the same file with LF line ends reads alike.
TEST_F(ContactsCalendarImport, AppointmentsOfTheCurrentEmployeeAreMadeFromAnotherProgramsFile)
{
    auto secret = bertsSecret();
    const std::string path = scratch("planner.ics");
    ASSERT_TRUE(runPython(writeEvents, {path, uidOf(*secret)}));
    const size_t before = entryCount();

    EXPECT_EQ(imported(path), "");
    const std::string ny = localClock(Date::dateWithYear(2025, 3, 20, 9, 0, 0, TimeZone::timeZoneWithName(*text("America/New_York")).get()));
    const std::string nyEnd = localClock(Date::dateWithYear(2025, 3, 20, 10, 15, 0, TimeZone::timeZoneWithName(*text("America/New_York")).get()));
    const std::string zulu = localClock(Date::dateWithYear(2025, 3, 21, 8, 30, 0, TimeZone::timeZoneForSecondsFromGMT(0).get()));
    struct Expected {
        const char* uid;
        std::string entry;
    };
    const Expected expected[] = {
        {"ny", "New York|" + ny + "|" + nyEnd + "|Anna|1"},
        {"zulu", "Zulu|" + zulu + "|-|-|Anna|1"},
        {"day", "Ganzer Tag|22.03.2025|-|-|-|Anna|1"},
        {"same", "Gleich|23.03.2025|14:00|-|-|Anna|1"},
        {"backwards", "Rückwärts|30.03.2025|15:00|-|-|Anna|1"},
        {"long", "Quartalsgespräch mit Müller, Schäfer; Vorbereitung der Präsentation für den Vorstand (Entwurf)|25.03.2025|13:00|26.03.2025|12:00|Anna|1"},
    };
    for (const Expected& e : expected) {
        auto entry = entryWithUID(e.uid);
        ASSERT_TRUE(entry) << e.uid;
        EXPECT_EQ(described(*entry), e.entry) << e.uid;
    }
    for (const char* left : {"past", "untitled", "x#20250328"})
        EXPECT_FALSE(entryWithUID(left)) << left;
    EXPECT_EQ(described(*secret), "Geheim|18.03.2025|15:00|-|16:00|Bert|1");
    auto strangers = entriesOf("Contacts_Appointment", "Fremd");
    ASSERT_EQ(strangers.size(), 1u);
    EXPECT_EQ(described(*strangers[0]), "Fremd|27.03.2025|09:00|-|-|Anna|1");
    EXPECT_NE(uidOf(*strangers[0]), uidOf(*secret));
    ASSERT_EQ(entriesOf("Contacts_Appointment", "Ohne UID").size(), 1u);
    EXPECT_EQ(entryCount(), before + 8);
    EXPECT_TRUE(context->hasChanges());
    EXPECT_EQ(storedEntries("New York"), 0) << "the user saves";

    // The file with LF line ends: the same entries found again by their UIDs, unchanged.
    context->saveChanges();
    std::string lines = contentsOf(path);
    for (size_t at = lines.find("\r\n"); at != std::string::npos; at = lines.find("\r\n", at))
        lines.erase(at, 1);
    EXPECT_EQ(imported(scratchFileWith("planner-lf.ics", lines)), "");
    for (const Expected& e : expected)
        EXPECT_EQ(described(*entryWithUID(e.uid)), e.entry) << e.uid;
    EXPECT_EQ(entryCount(), before + 10) << "only the events without a UID of Anna's are new again";
}

// The file Export wrote, imported again, makes nothing new: future single entries are found by
// their UIDs, occurrences are skipped.
TEST_F(ContactsCalendarImport, AFileTheExportWroteMakesNothingNew)
{
    timed("Review", *anna, 20, 10, 0, 11, 30);
    insertEntry("Contacts_Memo", "Inventur", *anna, calendarDay(2025, 3, 14));
    insertEntry("Contacts_Memo", "Vorbei", *anna, calendarDay(2025, 3, 4));
    auto weekly = timed("Jour fixe", *anna, 3, 9, 0, 9, 45);
    weekly->takeValueForKey(Number::numberWithInt(2).get(), *text("iteration"));
    context->saveChanges();
    showEmployees({anna.get()});
    const std::string path = exported("month.ics");
    ASSERT_GE(eventsIn(path).size(), 7u);
    const size_t before = entryCount();
    EXPECT_EQ(imported(path), "");
    EXPECT_EQ(entryCount(), before);
    EXPECT_EQ(entriesOf("Contacts_Appointment", "Review").size(), 1u);
}

// A file above 4 MiB is refused before it is read, and a cancelled panel reads nothing.
TEST_F(ContactsCalendarImport, ATooLargeFileIsRefused)
{
    std::string calendar = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    for (int number = 0; calendar.size() < 5 * 1024 * 1024; ++number)
        calendar += "BEGIN:VEVENT\r\nUID:big-" + std::to_string(number) + "\r\nDTSTART:20250320T090000\r\nSUMMARY:Gross\r\nEND:VEVENT\r\n";
    calendar += "END:VCALENDAR\r\n";
    const std::string path = scratchFileWith("big.ics", calendar);
    const std::string shown = imported(path);
    EXPECT_NE(shown.find("big.ics"), std::string::npos) << shown;
    EXPECT_FALSE(context->hasChanges());
    EXPECT_TRUE(entriesOf("Contacts_Appointment", "Gross").empty());

    answerPanel(nullptr);
    rebuild("import:");
    EXPECT_FALSE(context->hasChanges());
}
