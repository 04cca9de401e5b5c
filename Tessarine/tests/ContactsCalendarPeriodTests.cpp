// The entries of a period on the real model and SQLite file: single, multi-day and repeated
// entries, birthdays and public holidays, the kinds shown, and the occurrences' own keys.

#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Event.h"
#include "TessarineBundle/Contacts/Logic/Contacts_EventShadow.h"
#include "TessarineBundle/Contacts/Logic/Contacts_ToDoItem.h"
#include "Tessarine/tests/ContactsCalendarTestSupport.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// "subject dd.mm." of every item, sorted.
std::vector<std::string> occurrences(const Array* items)
{
    // A null answer gives an empty list, so a case that expects lines fails on the comparison
    // instead of reading through a null pointer.
    std::vector<std::string> lines;
    if (!items)
        return lines;
    for (const auto& item : items->elements()) {
        // The values are read by key, so stored entries and the shadows of their occurrences are
        // asked in the same way. A value that is no date shows up as "no day" in the failed
        // comparison.
        Ref<Date> day = as<Date>(item->valueForKey(*text("date")));
        lines.push_back(textOfValue(item->valueForKey(*text("subject")).get()) + " "
            + (day ? day->dateWithTimeZone(nullptr)->descriptionWithCalendarFormat(*text("%d.%m.%Y"))->utf8() : "no day"));
    }
    // The order is that of the text: the subject first, then the day of the month, and the month
    // only after that. Expected lists must follow it; with one subject "28.02.2025" comes before
    // "28.03.2025", but "01.02.2025" would also come before "31.01.2025".
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Builds the expected lines of consecutive days, both ends included: "Daily" with 10 and 12 gives
// the 10th, 11th and 12th. The days stay within the one month given, as nothing carries over into
// the next.
std::vector<std::string> daysOf(const char* subject, int year, int month, int firstDay, int lastDay)
{
    std::vector<std::string> lines;
    for (int day = firstDay; day <= lastDay; ++day) {
        char text[64];
        // The padding to two digits matches the format used in occurrences and makes the order of
        // the text that of the days. With the date taking 11 characters, a subject may have up to
        // 52 before the line is cut.
        std::snprintf(text, sizeof text, "%s %02d.%02d.%d", subject, day, month, year);
        lines.push_back(text);
    }
    return lines;
}

} // namespace

// Gives these tests a suite of their own; googletest makes a new fixture for each test, so the
// inherited SetUp inserts Anna and Bert anew every time.
class ContactsCalendarPeriod : public ContactsCalendarTest {};

// Each case stores its entries, asks for a period and deletes them again.
TEST_F(ContactsCalendarPeriod, APeriodListsItsEntriesDaysAndOccurrences)
{
    using Kinds = Contacts_Event::PeriodKinds;
    // The second flag is the one the case without birthdays turns off. The last is false even in
    // this fullest choice, and only the case that expects the kinds to vanish sets it, so it is
    // not one more kind to show.
    const Kinds all {true, true, true, true, false};
    struct Case {
        const char* what;
        std::function<void()> store;
        Ref<Date> from, to;
        Kinds kinds;
        bool bothEmployees;
        std::vector<std::string> expected;
    };
    // The store functions capture the fixture by reference and run later, one by one in the loop.
    // Iteration 1 repeats daily, 2 weekly, 3 monthly and 4 yearly. Two cases together fix the
    // limit of 31 days: a holiday of 46 days yields its first 31, yet the illness of 42 days,
    // asked from its 38th day on, still yields 7 to 11 February, so the limit does not count from
    // the entry's first day.
    const Case cases[] = {
        {"a daily entry from the 10th to the 12th",
            [&] { insertEntry("Contacts_Appointment", "Daily", anna.get(), calendarDay(2025, 3, 10), calendarDay(2025, 3, 12), 1); },
            calendarDay(2025, 3, 1), calendarDay(2025, 3, 31), all, false, daysOf("Daily", 2025, 3, 10, 12)},
        {"a weekly Wednesday asked from a Friday, none before its own day",
            [&] {
                // 5 March 2025 is a Wednesday and the period starts on Friday the 7th, so the
                // steps of seven days give the 12th, 19th and 26th; the next, 2 April, is past the
                // end.
                insertEntry("Contacts_Appointment", "Weekly", anna.get(), calendarDay(2025, 3, 5), nullptr, 2);
                // The same weekday, but starting on the 19th: the 12th lies in the period and must
                // still not be listed.
                insertEntry("Contacts_Appointment", "Later", anna.get(), calendarDay(2025, 3, 19), nullptr, 2);
            },
            calendarDay(2025, 3, 7), calendarDay(2025, 3, 31), all, false,
            {"Later 19.03.2025", "Later 26.03.2025", "Weekly 12.03.2025", "Weekly 19.03.2025", "Weekly 26.03.2025"}},
        {"a monthly entry whose day lies before the period's first day",
            [&] { insertEntry("Contacts_Memo", "Monthly", anna.get(), calendarDay(2025, 1, 5), nullptr, 3); }, calendarDay(2025, 3, 10),
            calendarDay(2025, 4, 20), all, false, {"Monthly 05.04.2025"}},
        {"31 January monthly falls on the months' last days and keeps the shifted day",
            [&] { insertEntry("Contacts_Memo", "Month end", anna.get(), calendarDay(2025, 1, 31), nullptr, 3); }, calendarDay(2025, 2, 1),
            calendarDay(2025, 4, 30), all, false, {"Month end 28.02.2025", "Month end 28.03.2025", "Month end 28.04.2025"}},
        {"29 February yearly in a common year",
            [&] { insertEntry("Contacts_GeneralHoliday", "Leap", nullptr, calendarDay(2024, 2, 29), nullptr, 4); }, calendarDay(2027, 2, 1),
            calendarDay(2027, 3, 31), all, false, {"Leap 28.02.2027"}},
        {"birthdays of everybody: on the first day, and after the last day in the same year",
            [&] {
                // Only Anna is asked for, yet Bert's birthday is expected, because the birthday
                // kind covers everybody. The year of birth gives way to that of the period: 1
                // March 1980 becomes 1 March 2025.
                insertEntry("Contacts_Birthday", "Bert's", bert.get(), calendarDay(1980, 3, 1), nullptr, 4);
                // 20 December is long after the last day, 31 March, and is expected all the same:
                // birthdays run on beyond the period within its year.
                insertEntry("Contacts_Birthday", "December", bert.get(), calendarDay(1990, 12, 20), nullptr, 4);
            },
            calendarDay(2025, 3, 1), calendarDay(2025, 3, 31), all, false, {"Bert's 01.03.2025", "December 20.12.2025"}},
        {"without birthdays only the employees' own, once",
            [&] {
                // With the flag off a birthday is treated like any other entry of an employee:
                // Anna's stays because she is asked for, Bert's goes. It must not appear a second
                // time by way of the birthdays.
                insertEntry("Contacts_Birthday", "Anna's", anna.get(), calendarDay(1985, 3, 9), nullptr, 4);
                insertEntry("Contacts_Birthday", "Bert's", bert.get(), calendarDay(1980, 3, 1), nullptr, 4);
            },
            calendarDay(2025, 3, 1), calendarDay(2025, 3, 31), Kinds {true, false, true, true, false}, false, {"Anna's 09.03.2025"}},
        {"a single entry over six weeks: its first 31 days",
            [&] { insertEntry("Contacts_Holiday", "Long", anna.get(), calendarDay(2025, 1, 1), calendarDay(2025, 2, 15)); },
            calendarDay(2025, 1, 1), calendarDay(2025, 2, 28), all, false, daysOf("Long", 2025, 1, 1, 31)},
        {"a six-week illness asked for its sixth week",
            [&] { insertEntry("Contacts_Illness", "Flu", anna.get(), calendarDay(2027, 1, 1), calendarDay(2027, 2, 11)); },
            calendarDay(2027, 2, 7), calendarDay(2027, 2, 13), all, false, daysOf("Flu", 2027, 2, 7, 11)},
        {"entries beginning, ending and spanning the period; another's and outside ones not",
            [&] {
                insertEntry("Contacts_Appointment", "Inside", anna.get(), calendarDay(2025, 5, 6));
                // An entry counts when it overlaps the period, and only its days inside are
                // listed: 30 April to 5 May leaves the 5th.
                insertEntry("Contacts_Holiday", "Ending", anna.get(), calendarDay(2025, 4, 30), calendarDay(2025, 5, 5));
                // Starts before and ends after the period of 5 to 7 May, so neither of its own
                // ends lies inside; it gives three lines.
                insertEntry("Contacts_Absence", "Spanning", anna.get(), calendarDay(2025, 5, 4), calendarDay(2025, 5, 12));
                insertEntry("Contacts_Appointment", "Bert's", bert.get(), calendarDay(2025, 5, 6));
                // One day before the first day, to catch a boundary that is off by one.
                insertEntry("Contacts_Appointment", "Before", anna.get(), calendarDay(2025, 5, 4));
            },
            calendarDay(2025, 5, 5), calendarDay(2025, 5, 7), all, false,
            {"Ending 05.05.2025", "Inside 06.05.2025", "Spanning 05.05.2025", "Spanning 06.05.2025", "Spanning 07.05.2025"}},
        {"both employees",
            [&] {
                insertEntry("Contacts_Appointment", "Anna's", anna.get(), calendarDay(2025, 5, 6));
                insertEntry("Contacts_Appointment", "Bert's", bert.get(), calendarDay(2025, 5, 6));
            },
            calendarDay(2025, 5, 5), calendarDay(2025, 5, 7), all, true, {"Anna's 06.05.2025", "Bert's 06.05.2025"}},
        {"the kinds switched off; absences and birthdays stay",
            [&] {
                // All nine entries lie on 6 or 7 May and belong to Anna or to nobody, so the kind
                // alone decides that seven of them are missing from the result.
                insertEntry("Contacts_Memo", "Memo", anna.get(), calendarDay(2025, 5, 6));
                insertEntry("Contacts_Appointment", "Appointment", anna.get(), calendarDay(2025, 5, 6));
                insertEntry("Contacts_Meeting", "Meeting", anna.get(), calendarDay(2025, 5, 6));
                insertEntry("Contacts_Holiday", "Vacation", anna.get(), calendarDay(2025, 5, 6));
                insertEntry("Contacts_Illness", "Illness", anna.get(), calendarDay(2025, 5, 6));
                insertEntry("Contacts_Absence", "Absence", anna.get(), calendarDay(2025, 5, 6));
                insertEntry("Contacts_GeneralHoliday", "Holiday", nullptr, calendarDay(2025, 5, 6));
                // A repeated public holiday beside the single one, as both must disappear with
                // their kind.
                insertEntry("Contacts_GeneralHoliday", "Yearly", nullptr, calendarDay(2020, 5, 7), nullptr, 4);
                // Anna's own birthday, which stays without the birthday flag just as in the case
                // above.
                insertEntry("Contacts_Birthday", "Birthday", anna.get(), calendarDay(1980, 5, 7), nullptr, 4);
            },
            calendarDay(2025, 5, 5), calendarDay(2025, 5, 7), Kinds {false, false, false, false, true}, false,
            {"Absence 06.05.2025", "Birthday 07.05.2025"}},
        {"the kinds switched on, public holidays of nobody included",
            [&] {
                insertEntry("Contacts_Memo", "Memo", anna.get(), calendarDay(2025, 5, 6));
                insertEntry("Contacts_Meeting", "Meeting", anna.get(), calendarDay(2025, 5, 6));
                insertEntry("Contacts_Illness", "Illness", anna.get(), calendarDay(2025, 5, 6));
                // Belongs to no employee and is still expected when only Anna is asked for.
                insertEntry("Contacts_GeneralHoliday", "Holiday", nullptr, calendarDay(2025, 5, 6));
                insertEntry("Contacts_GeneralHoliday", "Yearly", nullptr, calendarDay(2020, 5, 7), nullptr, 4);
            },
            calendarDay(2025, 5, 5), calendarDay(2025, 5, 7), all, false,
            {"Holiday 06.05.2025", "Illness 06.05.2025", "Meeting 06.05.2025", "Memo 06.05.2025", "Yearly 07.05.2025"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.store();
        // The entries are saved before the question. If changes remained, the ASSERT would end the
        // whole test, as later cases would mix with them.
        context->saveChanges();
        ASSERT_FALSE(context->hasChanges());
        auto employees = c.bothEmployees ? Array::withObjects({anna, bert}) : Array::withObjects({anna});
        auto found = Contacts_Event::eventsFrom(c.from.get(), c.to.get(), c.kinds, *employees, *context);
        EXPECT_EQ(occurrences(found.get()), c.expected);
        // Fetches without a qualifier by the one entity name, which has to bring back the entries
        // of every kind stored by the cases.
        auto stored = context->objectsWithFetchSpecification(
            *OVFetchSpecification::fetchSpecificationWithEntityName(text("Contacts_Event").get(), nullptr, nullptr));
        // The context and the file are shared by all cases, so an entry left behind would turn up
        // in the next result. A failed EXPECT does not skip this step.
        for (const auto& entry : stored->elements())
            context->deleteObject(static_cast<OVObject&>(*entry));
        context->saveChanges();
    }
    // Without a first day the answer is null and not an empty array, so callers have to test it
    // before use.
    EXPECT_FALSE(Contacts_Event::eventsFrom(nullptr, calendarDay(2025, 5, 7).get(), all, *Array::withObjects({anna}), *context))
        << "no first day";
}

// An occurrence answers like its entry but for its day: the identifier with "#" and the day, the
// stop stamp never before the start, and only a missing calendar identifier is passed on.
TEST_F(ContactsCalendarPeriod, AnOccurrenceAnswersForItsDay)
{
    auto entry = insertEntry("Contacts_Appointment", "Jour fixe", anna.get(), calendarDay(2025, 3, 3), nullptr, 1);
    entry->takeValueForKey(calendarDay(2025, 3, 3, 16).get(), *text("time"));
    // The end, 09:00, is set before the start, 16:00, on purpose for the stop stamp below.
    entry->takeValueForKey(calendarDay(2025, 3, 3, 9).get(), *text("toTime"));
    entry->takeValueForKey(text("abc").get(), *text("iCalUniqueID"));
    // The entry begins on the 3rd; the shadow stands for its repetition on the 5th.
    auto shadow = make<Contacts_EventShadow>(*entry, *calendarDay(2025, 3, 5));
    EXPECT_EQ(textOfValue(shadow->valueForKey(*text("iCalUniqueID")).get()), "abc#20250305");
    // The day comes from the shadow and the hour from the entry: 3 March 16:00 is answered as 5
    // March 16:00.
    EXPECT_EQ(textOfValue(shadow->valueForKey(*text("iCalStartTimeString")).get()), inCurrentZone("<zone>:20250305T160000"));
    EXPECT_EQ(textOfValue(shadow->valueForKey(*text("iCalStopTimeString")).get()), inCurrentZone("<zone>:20250305T160000"))
        << "an end before the start stops at the start";
    // The readable text keeps the hours as entered; only the calendar stamp is held at the start.
    EXPECT_EQ(textOfValue(shadow->valueForKey(*text("timeString")).get()), "16:00 - 09:00");
    EXPECT_EQ(shadow->valueForKey(*text("representedObject")).get(), entry.get());
    // All occurrences share the entry's object ID, so it cannot tell them apart; the identifier
    // with the day can.
    EXPECT_EQ(shadow->objectID(), entry->objectID());
    EXPECT_EQ(shadow->integerForKey(*text("iteration")), 1);

    // Values set on the shadow must not reach the entry, where they would change every other
    // occurrence too.
    shadow->takeValueForKey(text("Changed").get(), *text("subject"));
    shadow->takeValueForKey(text("xyz").get(), *text("iCalUniqueID"));
    EXPECT_EQ(valueText(entry.get(), "subject"), "Jour fixe");
    EXPECT_EQ(valueText(entry.get(), "iCalUniqueID"), "abc");
    // Without an identifier in the entry the shadow answers null, and not a bare "#20250305".
    entry->takeValueForKey(nullptr, *text("iCalUniqueID"));
    EXPECT_EQ(shadow->valueForKey(*text("iCalUniqueID")).get(), nullptr);
    // Here the write has to pass through the shadow, or the entry would stay without an
    // identifier.
    Contacts_Event::ensureExistenceOfiCalUniqueIDForEvents(*Array::withObjects({shadow}));
    auto given = valueText(entry.get(), "iCalUniqueID");
    EXPECT_GT(given.size(), 8u);
    // The stored identifier has no day, since the shadow adds it on reading; stored with it, an
    // occurrence would answer with two.
    EXPECT_EQ(given.find('#'), std::string::npos);
}

// To-do items: a new one is 0% done and the user's; none is saved without an employee; the user's
// list is the union of the items owned and those of the user's employee, completed ones only when
// asked.
TEST_F(ContactsCalendarPeriod, ToDoItemsAreTheUsersOwnAndThoseGivenToHim)
{
    auto own = insertRow(*context, "Contacts_ToDoItem", {{"subject", text("Own")}});
    EXPECT_EQ(valueText(own.get(), "completionString"), "0%");
    EXPECT_EQ(valueText(own.get(), "owner.username"), "ROOT");
    // The refused item stays in the context, so giving it an employee is enough for the later save
    // to take it.
    bool refused = false;
    try {
        context->saveChanges();
    } catch (const Exception&) {
        refused = true;
    }
    EXPECT_TRUE(refused) << "no employee";
    own->takeValueForKey(bert.get(), *text("employee"));
    auto done = insertRow(*context, "Contacts_ToDoItem", {{"subject", text("Done")}, {"employee", bert}});
    // A completion of 4 is the full value, shown as 100%.
    done->takeValueForKey(Number::numberWithInt(4).get(), *text("completion"));
    EXPECT_EQ(valueText(done.get(), "completionString"), "100%");
    auto given = insertRow(*context, "Contacts_ToDoItem", {{"subject", text("Given")}, {"employee", anna}});
    context->saveChanges();
    ASSERT_FALSE(context->hasChanges());
    // Given to Anna by ANNA herself, and one of Bert's owned by BERT: ROOT sees neither.
    auto annaUser = context->userForUserName(*text("ANNA"));
    // The item was ROOT's on insertion; only the change of owner takes it off his list.
    given->takeValueForKey(annaUser.get(), *text("owner"));
    auto others = insertRow(*context, "Contacts_ToDoItem", {{"subject", text("Bert's")}, {"employee", bert}});
    others->takeValueForKey(context->userForUserName(*text("BERT")).get(), *text("owner"));
    context->saveChanges();

    // The user is not passed: the list follows from the context asked, which is why Anna needs a
    // log-on of her own below.
    auto subjects = [&](OVEditingContext& asked, bool alsoComplete) {
        auto spec = Contacts_ToDoItem::toDoItemsOfUser(asked, nullptr, nullptr, alsoComplete);
        auto items = asked.objectsWithFetchSpecification(*spec);
        std::vector<std::string> found;
        for (const auto& item : items->elements())
            found.push_back(valueText(static_cast<OVObject*>(item.get()), "subject"));
        std::sort(found.begin(), found.end());
        return found;
    };
    // "Own" is given to Bert but owned by ROOT, so owning it is enough.
    EXPECT_EQ(subjects(*context, false), (std::vector<std::string> {"Own"}));
    EXPECT_EQ(subjects(*context, true), (std::vector<std::string> {"Done", "Own"}));
    auto annas = logOnToFile(*file, "ANNA", false, "a");
    ASSERT_TRUE(annas);
    annas->editingContext()->loadApplication(text("Tessarine").get());
    // "Given" matches twice, by its owner and by its employee, and must be listed once.
    EXPECT_EQ(subjects(*annas->editingContext(), false), (std::vector<std::string> {"Given"})) << "her own, given to her";
}
