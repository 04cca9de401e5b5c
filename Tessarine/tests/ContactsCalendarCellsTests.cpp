// The day cells of the calendar overview from a period's entries on the real model: backgrounds
// of absences, public holidays and today, the halves of timed absences, and the lines with their
// colours and the employees' initials.

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Values/Date.h"
#include "TessarineBundle/Contacts/Logic/ContactsCalendarCells.h"
#include "TessarineBundle/Contacts/Logic/ContactsLocalTime.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Event.h"
#include "Tessarine/tests/ContactsCalendarTestSupport.h"

#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

// "<background> <half>: line | line" of a cell; "-" for a day without one.
std::string cellText(const Dictionary* cell)
{
    // A day on which nothing falls has no cell in the dictionary at all, which differs from a cell
    // without lines, written as "holiday:".
    if (!cell)
        return "-";
    // Colours are compared by address, so a cell must hold the very object that the colour
    // function returns; an equal copy would read as "other".
    auto* background = as<Color>(cell->objectForKey("NSBackgroundColor"));
    std::string text = background == &ContactsCalendarCells::vacationColor() ? "vacation"
        : background == &ContactsCalendarCells::illnessColor()              ? "illness"
        : background == &ContactsCalendarCells::absenceColor()              ? "absence"
        : background == &ContactsCalendarCells::generalHolidayColor()       ? "holiday"
        : background == &ContactsCalendarCells::todayColor()                ? "today"
        : background                                                        ? "other"
                                                                            : "none";
    // Only the presence of the key counts, not its value, and the right half wins if both are
    // there.
    text += cell->objectForKey("rightHalf") ? " right" : cell->objectForKey("leftHalf") ? " left" : "";
    text += ":";
    // A cell may lack the lines; the loop's condition then ends it at once and the text stops at
    // the colon.
    auto* lines = as<Array>(cell->objectForKey("lineDics"));
    for (size_t i = 0; lines && i < lines->count(); ++i) {
        auto* line = as<Dictionary>(lines->objectAtIndex(i));
        auto* color = as<Color>(line->objectForKey("NSColor"));
        text += (i ? " | " : " ") + textOfValue(line->objectForKey("text"))
            + (color == &ContactsCalendarCells::generalHolidayTextColor() ? " (green)" : "")
            + (line->objectForKey("emphasized") ? " (emphasized)" : "");
    }
    return text;
}

} // namespace

// Adds nothing to the base fixture, which supplies the employees, the context and insertEntry; it
// only gives these tests a suite of their own.
class ContactsCalendarCellsTest : public ContactsCalendarTest {};

// Each case stores its entries and reads the cells of Monday 10 to Wednesday 12 March 2025.
TEST_F(ContactsCalendarCellsTest, CellsShowBackgroundsHalvesAndLines)
{
    // The entries are made by a function, not beforehand, because each case must find the store
    // empty and insert its own.
    struct Case {
        const char* what;
        std::function<void()> store;
        bool bothEmployees;
        Ref<Date> today;
        std::vector<std::string> expected;
    };
    // The times cut the first and last day: from 14:00 on Monday fills its right half, until 12:00
    // on Wednesday its left half, and Tuesday stays whole.
    auto vacation = [&] {
        auto entry = insertEntry("Contacts_Holiday", "Urlaub", anna.get(), calendarDay(2025, 3, 10), calendarDay(2025, 3, 12));
        entry->takeValueForKey(calendarDay(2025, 3, 10, 14).get(), *text("time"));
        entry->takeValueForKey(calendarDay(2025, 3, 12, 12).get(), *text("toTime"));
    };
    // Cases not about today's colour set today to 1 April, outside the three days, so that it
    // cannot cover another background.
    const Case cases[] = {
        {"one employee: a vacation from Monday 14:00 to Wednesday 12:00", vacation, false, calendarDay(2025, 4, 1),
            {"vacation right: 14:00 - ...  <V>", "vacation: <V>",
                "vacation left: ... - 12:00  <V>"}},
        {"two employees: no colour, the initials first",
            [&] {
                vacation();
                // The memo gives Tuesday a second line, which shows that each employee's initials
                // stand before that employee's own line.
                insertEntry("Contacts_Memo", "Notiz", bert.get(), calendarDay(2025, 3, 11));
            },
            true, calendarDay(2025, 4, 1),
            {"none: [AA] 14:00 - ...  <V>", "none: [AA] <V> | [BB] Notiz (green)",
                "none: [AA] ... - 12:00  <V>"}},
        {"a daily public holiday without line, a yearly one with its subject in green",
            [&] {
                // Begins on Tuesday, so Monday stays without a cell. On Wednesday it falls
                // together with the yearly holiday, and only the yearly one contributes a line.
                insertEntry("Contacts_GeneralHoliday", "Daily", nullptr, calendarDay(2025, 3, 11), nullptr, 1);
                // Dated 2020, so it appears on 12 March 2025 only through its yearly repetition.
                insertEntry("Contacts_GeneralHoliday", "Feiertag", nullptr, calendarDay(2020, 3, 12), nullptr, 4);
            },
            false, calendarDay(2025, 4, 1), {"-", "holiday:", "holiday: Feiertag (green) (emphasized)"}},
        {"today's colour wins",
            [&] {
                vacation();
                // Puts holiday, vacation and today on the same Tuesday: the background is today's,
                // the holiday's line comes first and the vacation's line is kept.
                insertEntry("Contacts_GeneralHoliday", "Feiertag", nullptr, calendarDay(2025, 3, 11));
            },
            false, calendarDay(2025, 3, 11, 15),
            {"vacation right: 14:00 - ...  <V>", "today: Feiertag (green) (emphasized) | <V>",
                "vacation left: ... - 12:00  <V>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.store();
        context->saveChanges();
        auto employees = c.bothEmployees ? Array::withObjects({anna, bert}) : Array::withObjects({anna});
        auto first = calendarDay(2025, 3, 10);
        auto last = calendarDay(2025, 3, 12);
        auto events = Contacts_Event::eventsFrom(first.get(), last.get(), {}, *employees, *context);
        ContactsCalendarCells cells;
        // The cells receive a plain pointer here, so the local reference must live until cellsFrom
        // has run.
        cells.events = events.get();
        // The number of employees decides the form: with one, an absence colours the day; with
        // two, the colour is dropped and initials lead the lines.
        cells.employeeCount = employees->count();
        auto built = cells.cellsFrom(*first, *last, *c.today);
        // The vacation's subject as others see it (its kind and the employee's name) shows as <V>.
        auto stored = context->objectsWithFetchSpecification(
            *OVFetchSpecification::fetchSpecificationWithEntityName(text("Contacts_Event").get(), nullptr, nullptr));
        // Stays empty in the case without a vacation. The subject is read from the stored entry,
        // so the expected texts need not repeat its wording.
        std::string vacationSubject;
        for (const auto& entry : stored->elements())
            if (static_cast<OVObject&>(*entry).isKindOfEntityNamed(*text("Contacts_Holiday")))
                vacationSubject = valueText(static_cast<OVObject*>(entry.get()), "publicSubject");
        std::vector<std::string> days;
        for (int day = 10; day <= 12; ++day) {
            auto shown = cellText(as<Dictionary>(built->objectForKey(*ContactsCalendarCells::dayKey(*calendarDay(2025, 3, day)))));
            // The check for an empty subject is needed because find reports an empty text at
            // position 0 every time, and the loop would never end.
            for (size_t at; !vacationSubject.empty() && (at = shown.find(vacationSubject)) != std::string::npos;)
                shown.replace(at, vacationSubject.size(), "<V>");
            days.push_back(shown);
        }
        EXPECT_EQ(days, c.expected);
        // All entries go, including the repeating holidays, which would otherwise appear in the
        // days of the next case.
        for (const auto& entry : stored->elements())
            context->deleteObject(static_cast<OVObject&>(*entry));
        context->saveChanges();
    }
}

// The wall clock the cells and time texts read from one offset look-up agrees with the calendar
// formatter of the current zone: on both days of a daylight-saving change, around midnight and
// before 1970, every quarter hour of those days.
TEST(ContactsLocalTime, TheClockAndDayAgreeWithTheCalendarFormatter)
{
    // Clocks change in Europe on 29 March and 25 October 2026, and in the United States on 8 March
    // and 1 November, so the test meets a change in zones of either rule. The last two dates cover
    // a day before 1970 and the end of a February without a leap day.
    for (auto [year, month, day] : {std::tuple {2026, 3, 29}, {2026, 10, 25}, {2026, 3, 8}, {2026, 11, 1}, {1965, 12, 31}, {2027, 2, 28}}) {
        auto midnight = Date::dateWithYear(year, month, day, 0, 0, 0, nullptr);
        // On an ordinary day the steps run from 23:00 the evening before to 00:45 the day after,
        // so both midnights are crossed. The 7 seconds added to each make a lost seconds part show
        // up.
        for (int quarter = -4; quarter < 100; ++quarter) {
            auto moment = midnight->dateByAddingYears(0, 0, 0, 0, quarter * 15, 7);
            auto local = moment->dateWithTimeZone(nullptr);
            SCOPED_TRACE(local->descriptionWithCalendarFormat(*String::withUTF8("%Y-%m-%d %H:%M:%S"))->utf8());
            EXPECT_EQ(contactsClockText(*moment)->utf8(), local->descriptionWithCalendarFormat(*String::withUTF8("%H:%M"))->utf8());
            // The seconds follow the wall clock, not the time elapsed since midnight: 03:00:07 is
            // 10,807 even on a day whose clock skipped an hour before it.
            EXPECT_EQ(contactsSecondsOfLocalDay(*moment), local->hourOfDay() * 3600 + local->minuteOfHour() * 60 + local->secondOfMinute());
            // Day 0 is 1 January 1970 and earlier days are negative: 31 December 1965 is -1462, so
            // rounding toward zero would give a wrong day here.
            const long long days = contactsLocalDayNumber(*moment);
            // Counting from noon keeps the result inside the intended day even if the zone's
            // offset differs between 1970 and that day.
            auto epochDay = Date::dateWithYear(1970, 1, 1, 12, 0, 0, nullptr)->dateByAddingYears(0, 0, static_cast<int>(days), 0, 0, 0);
            EXPECT_EQ(ContactsCalendarCells::dayKey(*epochDay)->utf8(), ContactsCalendarCells::dayKey(*moment)->utf8());
        }
    }
}
