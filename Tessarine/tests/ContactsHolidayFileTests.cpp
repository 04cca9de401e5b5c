// The public holidays of an iCalendar file as python3's icalendar writes one, and the working-day
// rule over general holidays.

#include "Entavo/Objects/OVChangePropertyRule.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/TimeZone.h"
#include "TessarineBundle/Contacts/Logic/ContactsHolidayFile.h"
#include "TessarineBundle/Contacts/Logic/ContactsWorkingDays.h"
#include "Tessarine/tests/ContactsFormTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

// Writes the holidays' file to the path, and prints the summaries python3's icalendar reads back
// of the events that have a start, one a line.
constexpr const char* HolidaysScript = R"py(
import icalendar, sys, datetime
calendar = icalendar.Calendar()
calendar.add('prodid', '-//Test//Feiertage//DE')
calendar.add('version', '2.0')
def event(uid, summary, start, rule=None, tzid=None):
    e = icalendar.Event()
    if uid:
        e.add('uid', uid)
    if summary is not None:
        e.add('summary', summary)
    if start is not None:
        e.add('dtstart', start, parameters={'TZID': tzid} if tzid else None)
    if rule:
        e.add('rrule', rule)
    calendar.add_component(e)
event('einheit', 'Tag der Deutschen Einheit, bundesweit: Feiertag in allen Ländern über die Faltgrenze hinaus', datetime.date(2024, 10, 3), {'freq': 'yearly', 'interval': 1})
event('neujahr', 'Neujahr', datetime.date(2024, 1, 1), {'freq': 'yearly'})
event('buss', 'Buß- und Bettag', datetime.date(2024, 11, 20), {'freq': 'yearly', 'bymonth': 11, 'byday': '3WE'})
event('alle2', 'Alle zwei Jahre', datetime.date(2024, 6, 1), {'freq': 'yearly', 'interval': 2})
event('ohne-start', 'Ohne Beginn', None)
event('ohne-name', None, datetime.date(2024, 5, 1))
event('heiligabend', 'Heiligabend ab Mittag', datetime.datetime(2024, 12, 24, 14, 0), tzid='Europe/Berlin')
event('mars', 'Marszeit', datetime.datetime(2024, 8, 8, 9, 30), tzid='Mars/Olympus')
event(None, 'Silvester (UTC)', datetime.datetime(2024, 12, 30, 23, 0, tzinfo=datetime.timezone.utc))
open(sys.argv[1], 'wb').write(calendar.to_ical())
for e in icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read()).walk('VEVENT'):
    if e.get('dtstart') and e.get('summary'):
        print(str(e['summary']))
)py";

// Midnight of the day in the current zone, which a null zone stands for. Expected values built
// with it move with the machine's zone, while the plain epoch numbers further down are fixed
// instants.
Ref<Date> localDay(int year, int month, int day) { return Date::dateWithYear(year, month, day, 0, 0, 0, nullptr); }

} // namespace

// Python writes the file and reads it back, so the expected names come from a second reader and
// not from this test. Of the nine events in the script seven must come through: "ohne-start" has
// no DTSTART and "ohne-name" no SUMMARY.
TEST(ContactsHolidayFile, HolidaysAreReadWholeWithTheirDaysAndYearlyRules)
{
    ScratchFolder folder;
    auto path = folder.path->stringByAppendingPathComponent(*text("Feiertage.ics"));
    auto summaries = runPython(HolidaysScript, {path->utf8()});
    ASSERT_TRUE(summaries);
    std::ifstream stream(path->utf8(), std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    // A line break followed by a space is how iCalendar continues a long line. Without one in the
    // file, the comparison of whole names below would pass even if continued lines were never
    // joined.
    ASSERT_NE(written.find("\r\n "), std::string::npos) << "a summary is folded";

    // Erasing one character at the match removes just the carriage return: "a\r\nb" becomes
    // "a\nb", and the next search starts at the line feed that stayed.
    std::string lineFeeds = written;
    for (size_t at = 0; (at = lineFeeds.find("\r\n", at)) != std::string::npos;)
        lineFeeds.erase(at, 1);
    // The same calendar is read twice: as written, with CRLF, and with bare line feeds behind a
    // UTF-8 byte order mark. Both must give the same records.
    for (const std::string& text : {written, "\xEF\xBB\xBF" + lineFeeds}) {
        auto file = ContactsHolidayFile::fromText(text);
        ASSERT_FALSE(file.refusal) << file.refusal->utf8();
        std::string subjects;
        // A line feed after each name mirrors what Python's print puts out, so the single
        // comparison covers the names, their number and their order.
        for (const ContactsHolidayRecord& holiday : file.holidays)
            subjects += holiday.subject->utf8() + "\n";
        EXPECT_EQ(subjects, *summaries) << "whole names, as the other reader reads them";

        // A field without a value is a check left out. Heiligabend has no fixed day because 14:00
        // in Berlin is 13:00 UTC, which is already the 25th in a zone eleven hours ahead.
        struct Expected {
            const char* uid;
            std::optional<std::tuple<int, int, int>> day;
            bool yearly;
            // Whether the start keeps a time of day; the UTC start's depends on the zone.
            std::optional<bool> timed;
        };
        // In the order of the file, since records are matched by index. A plain yearly rule counts
        // as yearly with INTERVAL 1 or none; "buss" does not, as its BYDAY rule moves the date
        // from year to year, nor does "alle2" with its interval of 2. The last event has no UID,
        // which textOfValue shows as "(nil)".
        const Expected expected[] = {
            {"einheit", std::tuple {2024, 10, 3}, true, false},
            {"neujahr", std::tuple {2024, 1, 1}, true, false},
            {"buss", std::tuple {2024, 11, 20}, false, false},
            {"alle2", std::tuple {2024, 6, 1}, false, false},
            {"heiligabend", std::nullopt, false, true},
            {"mars", std::tuple {2024, 8, 8}, false, true},
            {"(nil)", std::nullopt, false, std::nullopt},
        };
        // Must stop the test when it fails, because the loop and the fixed indexes 4 to 6 below
        // rely on seven records.
        ASSERT_EQ(file.holidays.size(), std::size(expected));
        for (size_t index = 0; index < file.holidays.size(); ++index) {
            const ContactsHolidayRecord& holiday = file.holidays[index];
            SCOPED_TRACE(holiday.subject->utf8());
            EXPECT_EQ(textOfValue(holiday.uid.get()), expected[index].uid);
            EXPECT_EQ(holiday.yearly, expected[index].yearly);
            // A start is set only when a time of day has to be kept; a holiday given as a date
            // alone has a null start and is described by its day.
            if (expected[index].timed)
                EXPECT_EQ(holiday.start != nullptr, *expected[index].timed);
            if (auto day = expected[index].day)
                EXPECT_EQ(holiday.day->timeIntervalSince1970(), localDay(std::get<0>(*day), std::get<1>(*day), std::get<2>(*day))->timeIntervalSince1970());
            // The day is the start's calendar day at midnight in the current zone.
            auto start = holiday.start ? holiday.start : holiday.day;
            EXPECT_EQ(holiday.day->dateWithTimeZone(nullptr)->hourOfDay(), 0);
            // The start lies within the 86400 seconds from the day's midnight. For "mars" the
            // distance is 9:30 hours, 34200 seconds; for a holiday without a start it is 0, as the
            // day then stands in for it.
            EXPECT_GE(start->timeIntervalSinceDate(*holiday.day), 0);
            EXPECT_LT(start->timeIntervalSinceDate(*holiday.day), 86400);
        }
        // The zones of the timed starts: Berlin's 14:00, the local 9:30 for a zone nobody knows,
        // and UTC.
        EXPECT_EQ(file.holidays[4].start->timeIntervalSince1970(), 1735045200);
        EXPECT_EQ(file.holidays[5].start->timeIntervalSince1970(), Date::dateWithYear(2024, 8, 8, 9, 30, 0, nullptr)->timeIntervalSince1970());
        // 23:00 UTC on 30 December is midnight of the 31st in Berlin, where the record has no
        // start of its own. In other zones the start is kept, so whichever is there must name the
        // same instant.
        auto utc = file.holidays[6].start ? file.holidays[6].start : file.holidays[6].day;
        EXPECT_EQ(utc->timeIntervalSince1970(), 1735599600) << "midnight in Berlin: the day alone";
    }
}

TEST(ContactsHolidayFile, AFileAbove4MiBOrNotICalendarIsRefused)
{
    ScratchFolder folder;
    auto path = folder.path->stringByAppendingPathComponent(*text("Gross.ics"));
    {
        // The inner block closes the stream, so the 5 MiB are completely on disk before the file
        // is read.
        std::ofstream stream(path->utf8(), std::ios::binary);
        stream << "BEGIN:VCALENDAR\r\n" << std::string(5 * 1024 * 1024, '\n') << "END:VCALENDAR\r\n";
    }
    auto large = ContactsHolidayFile::read(*path);
    ASSERT_TRUE(large.refusal);
    EXPECT_EQ(large.refusal->utf8(), "the file is larger than 4 MiB");
    EXPECT_TRUE(large.holidays.empty());
    // A file that cannot be read is reported through the refusal as well; its wording is left open
    // here.
    auto missing = ContactsHolidayFile::read(*folder.path->stringByAppendingPathComponent(*text("Fehlt.ics")));
    ASSERT_TRUE(missing.refusal);
    // The event has its name and start, but neither END:VEVENT nor END:VCALENDAR follows. The
    // refusal must come without that half-read event in the list.
    auto broken = ContactsHolidayFile::fromText("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY:Ostern\r\nDTSTART:20240331\r\n");
    ASSERT_TRUE(broken.refusal);
    EXPECT_TRUE(broken.holidays.empty()) << "nothing of an unfinished file";
}

// A start or end naming a day its month does not have is unreadable, as for python3's calendar:
// the event is left out, or kept without its end, never moved into the next month.
TEST(ContactsHolidayFile, DaysTheirMonthsDoNotHaveAreUnreadable)
{
    // Both are written into the calendar as they stand; a null end means the event gets no DTEND.
    struct Case {
        const char* start;
        const char* end;
    };
    // Four starts exist: 29 February 2024 and 2000, 31 December and 30 November 2025. 2100 is no
    // leap year, being divisible by 100 but not by 400. Of the kept events only the first also has
    // an end that exists.
    const Case cases[] = {
        {"20240229", "20240301"},
        {"20230229", nullptr},
        {"21000229", nullptr},
        {"20000229T120000", "20000230T130000"},
        {"20250431T090000", nullptr},
        {"20250230T120000Z", nullptr},
        {"20251231T230000Z", "20251232T010000Z"},
        {"20251130", "20251131"},
    };
    std::string calendar = "BEGIN:VCALENDAR\r\n";
    std::vector<std::string> days;
    for (const Case& row : cases) {
        // The start doubles as the summary, so a record can be traced back to its row when others
        // were left out.
        calendar += std::string("BEGIN:VEVENT\r\nSUMMARY:") + row.start + "\r\nDTSTART:" + row.start + "\r\n";
        if (row.end)
            calendar += std::string("DTEND:") + row.end + "\r\n";
        calendar += "END:VEVENT\r\n";
        // Only the date goes to Python: "20000229T120000" is cut to "20000229".
        days.push_back(std::string(row.start).substr(0, 8));
        if (row.end)
            days.push_back(std::string(row.end).substr(0, 8));
    }
    calendar += "END:VCALENDAR\r\n";
    // strptime raises ValueError for a day the month does not have, so the output lists just the
    // days that exist, one a line.
    auto realDays = runPython("import datetime, sys\n"
                              "for day in sys.argv[1:]:\n"
                              "    try:\n"
                              "        datetime.datetime.strptime(day, '%Y%m%d'); print(day)\n"
                              "    except ValueError:\n"
                              "        pass\n",
        days);
    ASSERT_TRUE(realDays);
    auto isReal = [&](const std::string& text) { return realDays->find(text.substr(0, 8) + "\n") != std::string::npos; };

    auto file = ContactsHolidayFile::fromText(calendar);
    ASSERT_FALSE(file.refusal);
    // Counts records while the loop counts rows. A row with an impossible start does not advance
    // it, so a record wrongly made for such a row shows up as a different subject at the next kept
    // row, or as one left over at the end.
    size_t next = 0;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.start);
        if (!isReal(row.start))
            continue;
        ASSERT_LT(next, file.holidays.size());
        const ContactsHolidayRecord& holiday = file.holidays[next++];
        EXPECT_EQ(holiday.subject->utf8(), row.start);
        const std::string written = row.start;
        const Date& start = holiday.start ? *holiday.start : *holiday.day;
        // The day of the month is compared in the zone the text was written in: UTC after a "Z",
        // otherwise the current one. 20251231T230000Z would be 1 January when seen from Berlin,
        // but must give 31 here.
        Ref<TimeZone> zone = written.back() == 'Z' ? TimeZone::timeZoneForSecondsFromGMT(0) : nullptr;
        EXPECT_EQ(start.dateWithTimeZone(zone.get())->dayOfMonth(), std::stoi(written.substr(6, 2)));
        // The null test has to come first, since isReal makes a std::string of its argument.
        EXPECT_EQ(holiday.end != nullptr, row.end && isReal(row.end)) << (row.end ? row.end : "no end");
    }
    EXPECT_EQ(next, file.holidays.size()) << "no event on a day that does not exist";
}

// A holiday is yearly by an INTERVAL only when the number is 1, as python3's icalendar reads the
// rule: "1x" and 4294967297 (which wrapped to 1) are not.
TEST(ContactsHolidayFile, AYearlyRuleRepeatsEveryYearOnlyWithAnIntervalOfOne)
{
    const std::vector<std::string> rules = {"FREQ=YEARLY;INTERVAL=1", "freq=yearly;interval=001", "FREQ=YEARLY;INTERVAL=4294967297",
        "FREQ=YEARLY;INTERVAL=1x", "FREQ=YEARLY;INTERVAL=", "FREQ=YEARLY;INTERVAL=2"};
    // A rule Python cannot parse becomes an empty set of parts and prints 0, and a missing
    // INTERVAL would count as 1. The first two rules give 1, "001" being the number 1, and the
    // other four give 0.
    auto yearly = runPython("from icalendar.prop import vRecur\n"
                            "import sys\n"
                            "for rule in sys.argv[1:]:\n"
                            "    try:\n"
                            "        parts = vRecur.from_ical(rule)\n"
                            "    except ValueError:\n"
                            "        parts = {}\n"
                            "    print(1 if parts.get('FREQ') == ['YEARLY'] and parts.get('INTERVAL', [1]) == [1] else 0)\n",
        rules);
    ASSERT_TRUE(yearly);
    std::string calendar = "BEGIN:VCALENDAR\r\n";
    for (const std::string& rule : rules)
        calendar += "BEGIN:VEVENT\r\nSUMMARY:" + rule + "\r\nDTSTART;VALUE=DATE:20250101\r\nRRULE:" + rule + "\r\nEND:VEVENT\r\n";
    auto file = ContactsHolidayFile::fromText(calendar + "END:VCALENDAR\r\n");
    // An unreadable or unsuitable rule costs the event its yearly mark, not its place in the list.
    ASSERT_EQ(file.holidays.size(), rules.size());
    std::string read;
    for (const ContactsHolidayRecord& holiday : file.holidays)
        read += holiday.yearly ? "1\n" : "0\n";
    EXPECT_EQ(read, *yearly) << "yearly rules among " << testing::PrintToString(rules);
}

// Sundays never work, Saturdays only when they count; a holiday falls on its own date, or with
// the iteration 4 on that day of every year.
TEST(ContactsWorkingDays, WeekendsAndGeneralHolidaysAreNoWorkingDays)
{
    // Stands in for a stored holiday: the rule gets plain dictionaries with the keys "date" and
    // "iteration", so no database is needed.
    auto holiday = [](int year, int month, int day, int iteration) {
        return Dictionary::withEntries({{text("date"), localDay(year, month, day)}, {text("iteration"), Number::numberWithInt(iteration)}});
    };
    // 1 November is there twice, once for 2021 alone and once yearly from 2022. For 2024 the first
    // entry does not match, and the search must still go on to the second.
    auto holidays = Array::withObjects({holiday(2019, 12, 25, 4), holiday(2021, 5, 13, 0), holiday(2021, 11, 1, 0), holiday(2022, 11, 1, 4)});
    auto without = Array::withObjects({holiday(2019, 12, 25, 0)});
    struct Case {
        Ref<Date> day;
        bool saturdayWorks;
        const Array* holidays;
        bool free;
    };
    // The dates meant to test holidays fall on weekdays, so that no weekend can make them free: 25
    // December 2023 and 13 May 2024 are Mondays, 1 November 2024 a Friday. The last row checks
    // that the time of day does not matter.
    const Case cases[] = {
        {localDay(2024, 6, 2), true, holidays.get(), true},      // Sunday
        {localDay(2024, 6, 1), false, holidays.get(), true},     // Saturday
        {localDay(2024, 6, 1), true, holidays.get(), false},     // Saturday at work
        {localDay(2024, 6, 3), false, holidays.get(), false},    // Monday
        {localDay(2023, 12, 25), false, holidays.get(), true},   // yearly from 2019
        {localDay(2023, 12, 25), false, without.get(), false},   // only in 2019
        {localDay(2019, 12, 25), false, without.get(), true},
        {localDay(2024, 5, 13), false, holidays.get(), false},   // of 2021 only
        {localDay(2024, 11, 1), false, holidays.get(), true},    // of 2021 and yearly from 2022
        {Date::dateWithYear(2023, 12, 25, 23, 59, 59, nullptr), false, holidays.get(), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ContactsWorkingDays::isGeneralHoliday(*c.day, *c.holidays, c.saturdayWorks), c.free) << c.day->description()->utf8();
}

// Runs the import through the real form: a queued answer picks the file in the panel, the list
// shows what is pending, and the database file shows what was saved.
class ContactsPublicHolidaysForm : public ContactsFormTest {
protected:
    void choose(const std::string& path)
    {
        // Has to be queued before the click that opens the panel. The path is captured by value
        // because the answer runs after this function has returned.
        panelAnswers.push_back([path](SavePanel& panel) {
            std::filesystem::path chosen(path);
            panel.setDirectory(*String::withUTF8(chosen.parent_path().string()));
            panel.setNameFieldStringValue(*String::withUTF8(chosen.filename().string()));
            panel.ok(nullptr);
        });
    }

    static std::vector<std::string> subjectsOf(const Array& holidays)
    {
        std::vector<std::string> subjects;
        for (const auto& holiday : holidays.elements())
            subjects.push_back(textOfValue(holiday->valueForKey(*text("subject")).get()));
        // Sorted, so comparisons do not depend on the order in which the list shows the holidays.
        std::sort(subjects.begin(), subjects.end());
        return subjects;
    }

    // Counts rows in the database file itself, so objects that are only pending in the editing
    // context do not show. The table is named after the class's number, "C12" for the number 12;
    // without exactly one class of that name the count is 0.
    size_t storedEvents() const
    {
        auto table = rowsInFile(*databaseFile(), "SELECT 'C' || TXCLASSID FROM TXCLASS WHERE NAME = 'Event'");
        return table.size() == 1 ? std::stoul(rowsInFile(*databaseFile(), ("SELECT COUNT(*) FROM " + table[0][0]).c_str())[0][0]) : 0;
    }
};

// Import reads the file into the list, pending until Save; a second import updates the holidays it
// made (by UID, or by day and subject without one) and doubles none; a file too large is refused
// with a message.
TEST_F(ContactsPublicHolidaysForm, ImportedHolidaysAreUpdatedNotDoubledAndSavedBySave)
{
    ScratchFolder scratch;
    const std::string path = (std::filesystem::path(scratch.path->utf8()) / "Feiertage.ics").string();
    auto summaries = runPython(HolidaysScript, {path});
    ASSERT_TRUE(summaries);
    // Also sets the window that listOf and click search, so it must come before them.
    ASSERT_TRUE(openContactsForm("Public Holidays", "CONTACTS-GENERAL-HOLIDAYS"));
    OVDisplayGroup* holidays = listOf("Contacts_GeneralHoliday");
    ASSERT_TRUE(holidays);
    choose(path);
    click("Import");
    ASSERT_EQ(holidays->displayedObjects().count(), 7u);
    std::vector<std::string> expected;
    // Takes the text before each line feed: "a\nb\n" gives "a" and "b", with no empty entry after
    // the last one.
    for (size_t start = 0, end; (end = summaries->find('\n', start)) != std::string::npos; start = end + 1)
        expected.push_back(summaries->substr(start, end - start));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(subjectsOf(holidays->displayedObjects()), expected);
    EXPECT_EQ(storedEvents(), 0u) << "nothing saved before Save";

    // The same file with line feeds and a renamed holiday.
    std::ifstream stream(path, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    for (size_t at = 0; (at = content.find("\r\n", at)) != std::string::npos;)
        content.erase(at, 1);
    // The 16 characters are the searched text, line feed included. It is found only because the
    // carriage returns were removed before. The UID stays the same, so the import has to recognise
    // the holiday by it despite the new name.
    content.replace(content.find("SUMMARY:Neujahr\n"), 16, "SUMMARY:Neujahrstag\n");
    // The temporary stream is closed at the end of the statement, before the second import opens
    // the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    choose(path);
    click("Import");
    EXPECT_EQ(holidays->displayedObjects().count(), 7u) << "none doubled";
    auto renamed = subjectsOf(holidays->displayedObjects());
    EXPECT_NE(std::find(renamed.begin(), renamed.end(), "Neujahrstag"), renamed.end());
    EXPECT_EQ(std::find(renamed.begin(), renamed.end(), "Neujahr"), renamed.end());
    click("Save");
    EXPECT_EQ(storedEvents(), 7u);

    // The time of a public holiday is not changed by hand: its rules refuse it (ROOT, a super user,
    // would change anyway, as every change rule lets super users).
    auto& holiday = static_cast<OVObject&>(*holidays->displayedObjects().firstObject());
    // Asks the rules in order; the first whose leaveForPropertyName returns true settles the
    // matter, and it is a refusal only if it also left a message. When no rule settles it, the
    // change counts as not refused.
    auto refused = [&](const char* key) {
        auto rules = holiday.changePropertyRules();
        if (!rules)
            return false;
        for (const auto& element : rules->elements()) {
            Ref<String> message;
            if (static_cast<OVChangePropertyRule&>(*element).leaveForPropertyName(*text(key), holiday, &message))
                return message != nullptr;
        }
        return false;
    };
    EXPECT_TRUE(refused("time"));
    EXPECT_TRUE(refused("toTime"));
    EXPECT_FALSE(refused("subject"));

    // Started before the import, so that the message it shows lands in the list checked below.
    collectMessages();
    const std::string large = (std::filesystem::path(scratch.path->utf8()) / "Gross.ics").string();
    std::ofstream(large, std::ios::binary) << std::string(5 * 1024 * 1024, '\n');
    choose(large);
    click("Import");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "The file " + large + " was not imported: the file is larger than 4 MiB.");
    // A refused import leaves the seven holidays already listed as they were.
    EXPECT_EQ(holidays->displayedObjects().count(), 7u);
}
