/*
 * Builds the day dictionaries of the calendar overview from stored entries and their occurrences.
 * cellsFrom first reads the facts of each stored entry once and files the items under the number
 * of their local day. It then walks the days from first to last, sorts a day's items and makes
 * their lines and background. Occurrences share the facts of their entry, so what differs by day,
 * such as the absence text, is worked out in the second pass. The colours are static objects made
 * on first use, so facts and cells can refer to them by plain pointers.
 */
#include "TessarineBundle/Contacts/Logic/ContactsCalendarCells.h"

#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "TessarineBundle/Contacts/Logic/ContactsLocalTime.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Event.h"
#include "TessarineBundle/Contacts/Logic/Contacts_EventShadow.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Must match the list in employeeColor: a larger number would leave empty references at its end, a
// smaller one does not compile.
constexpr size_t employeeColorCount = 7;

Ref<Color> greenOfTheCalendar() { return Color::colorWithCalibratedRed(45 / 255.0, 161 / 255.0, 12 / 255.0, 1); }

// The stored entry an item stands for: the entry itself or the entry of an occurrence.
OVObject* entryOf(Object& item)
{
    if (auto* shadow = as<Contacts_EventShadow>(&item))
        return &shadow->event();
    return as<OVObject>(&item);
}

// A missing value or one of another type becomes the empty string, so callers may use the result
// without a nil test.
Ref<String> textOf(Object* value)
{
    auto* text = as<String>(value);
    return text ? Ref<String>(text) : String::string();
}

Ref<Date> dateOf(Object& item, const String& key) { return Ref<Date>(as<Date>(item.valueForKey(key))); }

// "[AB] " of the first letters of the employee's first and last name; empty without both.
Ref<String> initialsPrefix(OVObject& entry)
{
    auto first = textOf(contactsModelValue(entry, "employee.person.firstname").get());
    auto last = textOf(contactsModelValue(entry, "employee.person.lastname").get());
    // One missing name is enough to drop the prefix; the test also keeps substringToIndex(1) from
    // reaching past an empty string.
    if (first->length() == 0 || last->length() == 0)
        return nullptr;
    return String::format("[%@%@] ", first->substringToIndex(1).get(), last->substringToIndex(1).get());
}

enum class EntryKind { Other, GeneralHoliday, Vacation, Illness, Absence, Memo, Birthday, Meeting };

// The first match in the list wins, so an entity that is a kind of two listed ones takes the
// earlier.
EntryKind kindOf(OVObject& entry)
{
    static constexpr std::pair<const char*, EntryKind> kinds[] = {{"Contacts_GeneralHoliday", EntryKind::GeneralHoliday},
        {"Contacts_Holiday", EntryKind::Vacation}, {"Contacts_Illness", EntryKind::Illness}, {"Contacts_Absence", EntryKind::Absence},
        {"Contacts_Memo", EntryKind::Memo}, {"Contacts_Birthday", EntryKind::Birthday}, {"Contacts_Meeting", EntryKind::Meeting}};
    for (auto [entityName, kind] : kinds)
        if (entry.isKindOfEntityNamed(*String::withUTF8(entityName)))
            return kind;
    return EntryKind::Other;
}

// What the lines read of a stored entry, read once however many days of the period it covers.
struct EntryFacts {
    EntryKind kind = EntryKind::Other;
    Ref<Object> employee;
    std::string employeeName;
    // Entries of sales acquisitions with a phone are not shown.
    bool hidden = false;
    Ref<String> publicSubject;
    Ref<Date> time;
    Ref<Date> toTime;
    // The clock texts of the absence's start and end (the times widened by the lead time).
    Ref<String> absentFrom;
    Ref<String> absentTo;
    // The start's seconds into its local day; -1 without a start.
    int seconds = -1;
    // Empty when the entry has no such date; comparing it with a day number is then false.
    std::optional<long long> firstDay;
    std::optional<long long> lastDay;
    Color* color = nullptr;
};

// The absence text of the entry on the day, as its items' "absenceString" answers it.
Ref<String> absenceTextOn(const EntryFacts& read, long long day)
{
    // Without a last day the entry covers just its first; without a first day both become 0 and a
    // last day is ignored.
    const long long first = read.firstDay.value_or(0);
    const long long last = read.firstDay ? read.lastDay.value_or(first) : first;
    return Contacts_Event::timeTextOfDay(day, first, last, read.absentFrom.get(), read.absentTo.get());
}

// Holds plain pointers: the items live through the events array, and the facts sit in a map whose
// elements do not move when it grows. The item is kept beside its entry because comparing the two
// tells a stored entry from an occurrence.
struct DayItem {
    Object* item;
    OVObject* entry;
    EntryFacts* facts;
};

// The items of one day in the order of the lines: by employee name, then start time.
void sortByEmployeeAndTime(std::vector<DayItem>& items)
{
    // Names compare by their UTF-8 bytes, so an umlaut sorts after z. Entries without an employee
    // have an empty name and come first, as do those without a start within a name, their seconds
    // being -1. The stable sort leaves equal ones in the order of events.
    std::stable_sort(items.begin(), items.end(), [](const DayItem& a, const DayItem& b) {
        return a.facts->employeeName != b.facts->employeeName ? a.facts->employeeName < b.facts->employeeName : a.facts->seconds < b.facts->seconds;
    });
}

} // namespace

Ref<String> ContactsCalendarCells::dayKey(const Date& date) { return date.dateWithTimeZone(nullptr)->descriptionWithCalendarFormat(*"%Y%m%d"_s); }

// Wraps around after the last colour: index 7 gives blue again, like index 0.
Color& ContactsCalendarCells::employeeColor(size_t index)
{
    static const Ref<Color> colors[employeeColorCount] = {Color::blueColor(), greenOfTheCalendar(), Color::brownColor(), Color::cyanColor(),
        Color::orangeColor(), Color::purpleColor(), Color::magentaColor()};
    return *colors[index % employeeColorCount];
}

Color& ContactsCalendarCells::todayColor()
{
    static const Ref<Color> color = Color::colorWithCalibratedWhite(0.95, 1);
    return *color;
}

Color& ContactsCalendarCells::generalHolidayColor()
{
    static const Ref<Color> color = Color::yellowColor();
    return *color;
}

Color& ContactsCalendarCells::generalHolidayTextColor()
{
    static const Ref<Color> color = greenOfTheCalendar();
    return *color;
}

Color& ContactsCalendarCells::vacationColor()
{
    static const Ref<Color> color = Color::orangeColor();
    return *color;
}

Color& ContactsCalendarCells::absenceColor()
{
    static const Ref<Color> color = Color::cyanColor();
    return *color;
}

Color& ContactsCalendarCells::illnessColor()
{
    static const Ref<Color> color = Color::brownColor();
    return *color;
}

Color& ContactsCalendarCells::birthdayColor()
{
    static const Ref<Color> color = Color::magentaColor();
    return *color;
}

// Shares the colour object of the holiday text, so a change there also changes the memos.
Color& ContactsCalendarCells::memoColor() { return generalHolidayTextColor(); }

// A day without items gets a cell only when it is today or the marked day. A day whose items are
// all hidden still gets one, with an empty list of lines.
Ref<MutableDictionary> ContactsCalendarCells::cellsFrom(const Date& first, const Date& last, const Date& today) const
{
    auto cells = MutableDictionary::dictionary();
    // Each entry's facts, each employee's colour by order of appearance, the items by local day.
    std::unordered_map<const OVObject*, EntryFacts> facts;
    std::unordered_map<const OVEntity*, EntryKind> kinds;
    std::map<const Object*, Color*> colors;
    std::unordered_map<const OVObject*, std::string> employeeNames;
    std::map<long long, std::vector<DayItem>> itemsByDay;
    size_t nextColor = 0;
    auto factsOf = [&](OVObject& entry) -> EntryFacts& {
        auto [found, made] = facts.try_emplace(&entry);
        EntryFacts& read = found->second;
        if (!made)
            return read;
        // The kind is the entity's: looked up once for all entries of one.
        auto [kind, known] = kinds.try_emplace(entry.entity());
        if (known)
            kind->second = kindOf(entry);
        read.kind = kind->second;
        read.employee = contactsModelValue(entry, "employee");
        if (auto* employee = as<OVObject>(read.employee.get())) {
            // An employee's name is made for each asking: made once for all its entries.
            auto [name, named] = employeeNames.try_emplace(employee);
            if (named)
                name->second = textOf(contactsModelValue(*employee, "name").get())->utf8();
            read.employeeName = name->second;
        }
        read.hidden = contactsModelValue(entry, "acquisitionreport.phone") != nullptr;
        read.publicSubject = textOf(entry.valueForKey("publicSubject"_key).get());
        read.time = dateOf(entry, "time"_key);
        read.toTime = dateOf(entry, "toTime"_key);
        read.seconds = read.time ? contactsSecondsOfLocalDay(*read.time) : -1;
        if (auto day = dateOf(entry, "date"_key))
            read.firstDay = contactsLocalDayNumber(*day);
        if (auto day = dateOf(entry, "toDate"_key))
            read.lastDay = contactsLocalDayNumber(*day);
        auto clockText = [&](const String& key) {
            auto moment = dateOf(entry, key);
            return moment ? contactsClockText(*moment) : nullptr;
        };
        read.absentFrom = clockText("absentFrom"_key);
        read.absentTo = clockText("absentTo"_key);
        // A colour is taken at the employee's first entry, even a hidden one. With multiColor the
        // first three employees in events get blue, the calendar's green and brown, and the eighth
        // gets blue again; without it nextColor stays 0 and all get blue.
        if (read.employee && !colors.contains(read.employee.get())) {
            colors[read.employee.get()] = &employeeColor(nextColor);
            if (multiColor)
                nextColor = (nextColor + 1) % employeeColorCount;
        }
        read.color = read.kind == EntryKind::Memo ? &memoColor()
            : read.kind == EntryKind::Birthday    ? &birthdayColor()
            : read.employee                       ? colors[read.employee.get()]
                                                  : &employeeColor(0);
        return read;
    };
    if (events)
        for (const auto& item : events->elements()) {
            OVObject* entry = entryOf(*item);
            if (!entry)
                continue;
            EntryFacts& read = factsOf(*entry);
            // The day comes from the item, not from its entry, so an occurrence lands on its own
            // date. An item without a date appears nowhere.
            if (auto date = dateOf(*item, "date"_key))
                itemsByDay[contactsLocalDayNumber(*date)].push_back({item.get(), entry, &read});
        }

    // The initials of each employee, made once.
    std::map<const Object*, Ref<String>> initials;
    auto initialsOf = [&](OVObject& entry, const Object* employee) {
        auto [found, made] = initials.try_emplace(employee);
        // Entries without an employee share the nil key, so their prefix is made anew instead of
        // being taken from the map.
        if (made || !employee)
            found->second = initialsPrefix(entry);
        return found->second;
    };
    const long long todayNumber = contactsLocalDayNumber(today);
    const long long markedNumber = markedDate ? contactsLocalDayNumber(*markedDate) : todayNumber;
    const long long lastNumber = contactsLocalDayNumber(last);
    // Compares day numbers, not moments: with first at 18:00 and last at 08:00 the last day is
    // still included.
    for (auto day = Ref<Date>(const_cast<Date*>(&first)); contactsLocalDayNumber(*day) <= lastNumber; day = day->dateByAddingYears(0, 0, 1, 0, 0, 0)) {
        const long long number = contactsLocalDayNumber(*day);
        auto& items = itemsByDay[number];
        Color* background = number == todayNumber || number == markedNumber ? &todayColor() : nullptr;
        if (!background && items.empty())
            continue;
        sortByEmployeeAndTime(items);
        const bool todayBackground = background != nullptr;
        bool rightHalf = false;
        bool leftHalf = false;
        auto lines = MutableArray::array();
        for (const DayItem& shown : items) {
            if (shown.facts->hidden)
                continue;
            OVObject& entry = *shown.entry;
            const EntryFacts& read = *shown.facts;
            auto line = MutableDictionary::dictionary();
            if (read.kind == EntryKind::GeneralHoliday) {
                // Comes before the tests below, so a holiday that gets no line still colours its
                // day.
                if (!todayBackground)
                    background = &generalHolidayColor();
                const int iteration = entry.integerForKey("iteration"_key);
                auto subject = textOf(entry.valueForKey("subject"_key).get());
                // Iteration 0 gives a line even without a subject. Any other needs a subject and a
                // number above 2: 1 and 2 give no line, 3 does.
                if (iteration != 0 && (iteration <= 2 || subject->length() == 0))
                    continue;
                line->setObjectForKey(subject.get(), "text"_key);
                line->setObjectForKey(entry.objectID(), "representedObject"_key);
                line->setObjectForKey(&generalHolidayTextColor(), "NSColor"_key);
                line->setObjectForKey(Number::numberWithInt(1).get(), "emphasized"_key);
                lines->addObject(line.get());
                continue;
            }
            const bool absence = read.kind == EntryKind::Vacation || read.kind == EntryKind::Illness || read.kind == EntryKind::Absence;
            // A later item in the sort order overwrites the colour of an earlier one, including
            // that of a general holiday, but not the background of today or the marked day.
            if (employeeCount <= 1 && absence && !todayBackground) {
                background = read.kind == EntryKind::Vacation ? &vacationColor() : read.kind == EntryKind::Illness ? &illnessColor() : &absenceColor();
                // A vacation from the 8th with a start time to the 10th with an end time makes the
                // 8th a right half and the 10th a left half; the 9th stays whole. On a single day
                // with both times the start wins.
                if (read.time && read.firstDay == number)
                    rightHalf = true;
                else if (read.toTime && read.lastDay == number)
                    leftHalf = true;
            }
            auto subject = read.publicSubject;
            auto absent = absenceTextOn(read, number);
            // Only the text carries the absence times; the initials below go before both. The text
            // then reads "[AB] ", the absence text, two spaces and the subject.
            auto text = absent->length() > 0 ? String::format("%@  %@", absent.get(), subject.get()) : subject;
            if (employeeCount >= 2)
                if (auto prefix = initialsOf(entry, read.employee.get())) {
                    text = prefix->stringByAppendingString(*text);
                    subject = prefix->stringByAppendingString(*subject);
                }
            line->setObjectForKey(text.get(), "text"_key);
            line->setObjectForKey(subject.get(), "textWithOutTimePrefix"_key);
            if (OVObjectID* identity = entry.objectID())
                line->setObjectForKey(identity, "representedObject"_key);
            line->setObjectForKey(read.color, "NSColor"_key);
            // An occurrence is another object than its entry, so the stored meeting is emphasized
            // but its occurrences are not.
            if (shown.item == &entry && read.kind == EntryKind::Meeting)
                line->setObjectForKey(Number::numberWithInt(1).get(), "emphasized"_key);
            if (read.time)
                line->setObjectForKey(read.time.get(), "fromTime"_key);
            if (read.toTime)
                line->setObjectForKey(read.toTime.get(), "toTime"_key);
            lines->addObject(line.get());
        }
        auto cell = MutableDictionary::dictionary();
        cell->setObjectForKey(lines.get(), "lineDics"_key);
        if (background) {
            cell->setObjectForKey(background, "NSBackgroundColor"_key);
            // When one absence ends and another begins on the same day both flags are set, and
            // only the right half is written.
            if (rightHalf || leftHalf)
                cell->setObjectForKey(String::string().get(), rightHalf ? "rightHalf"_key : "leftHalf"_key);
        }
        cells->setObjectForKey(cell.get(), *dayKey(*day));
    }
    return cells;
}
