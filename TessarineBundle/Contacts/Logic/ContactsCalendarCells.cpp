#include "TessarineBundle/Contacts/Logic/ContactsCalendarCells.h"

#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"
#include "TessarineBundle/Contacts/Logic/Contacts_EventShadow.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr size_t employeeColorCount = 7;

Ref<Color> greenOfTheCalendar() { return Color::colorWithCalibratedRed(45 / 255.0, 161 / 255.0, 12 / 255.0, 1); }

// The stored entry an item stands for: the entry itself or the entry of an occurrence.
OVObject* entryOf(Object& item)
{
    if (auto* shadow = as<Contacts_EventShadow>(&item))
        return &shadow->event();
    return as<OVObject>(&item);
}

bool isKind(OVObject& entry, const char* entityName) { return entry.isKindOfEntityNamed(*String::withUTF8(entityName)); }

Ref<String> textOf(Object* value)
{
    auto* text = as<String>(value);
    return text ? Ref<String>(text) : String::string();
}

Ref<Date> dateOf(Object& item, const char* key) { return Ref<Date>(as<Date>(item.valueForKey(*String::withUTF8(key)))); }

bool sameDay(const Date* day, const String& key) { return day && ContactsCalendarCells::dayKey(*day)->isEqualToString(&key); }

// "[AB] " of the first letters of the employee's first and last name; empty without both.
Ref<String> initialsPrefix(OVObject& entry)
{
    auto first = textOf(contactsModelValue(entry, "employee.person.firstname").get());
    auto last = textOf(contactsModelValue(entry, "employee.person.lastname").get());
    if (first->length() == 0 || last->length() == 0)
        return nullptr;
    return String::format("[%@%@] ", first->substringToIndex(1).get(), last->substringToIndex(1).get());
}

// The items of one day in the order of the lines: by employee name, then start time.
void sortByEmployeeAndTime(std::vector<Object*>& items)
{
    auto employeeName = [](Object* item) {
        auto* entry = entryOf(*item);
        return entry ? textOf(contactsModelValue(*entry, "employee.name").get())->utf8() : std::string();
    };
    auto seconds = [](Object* item) {
        auto time = dateOf(*item, "time");
        return time ? time->hourOfDay() * 3600 + time->minuteOfHour() * 60 + time->secondOfMinute() : -1;
    };
    // Each item's name and time read once: a busy day has hundreds of items.
    struct Keyed {
        std::string name;
        int seconds;
        Object* item;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(items.size());
    for (Object* item : items)
        keyed.push_back({employeeName(item), seconds(item), item});
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return a.name != b.name ? a.name < b.name : a.seconds < b.seconds;
    });
    for (size_t index = 0; index < items.size(); ++index)
        items[index] = keyed[index].item;
}

} // namespace

Ref<String> ContactsCalendarCells::dayKey(const Date& date) { return date.dateWithTimeZone(nullptr)->descriptionWithCalendarFormat(*"%Y%m%d"_s); }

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

Color& ContactsCalendarCells::memoColor() { return generalHolidayTextColor(); }

Ref<MutableDictionary> ContactsCalendarCells::cellsFrom(const Date& first, const Date& last, const Date& today) const
{
    auto cells = MutableDictionary::dictionary();
    // The items by day, and each employee's colour by order of appearance.
    std::map<std::string, std::vector<Object*>> itemsByDay;
    std::map<const Object*, Color*> colors;
    size_t nextColor = 0;
    if (events)
        for (const auto& item : events->elements()) {
            if (auto date = dateOf(*item, "date"))
                itemsByDay[dayKey(*date)->utf8()].push_back(item.get());
            OVObject* entry = entryOf(*item);
            auto employee = entry ? contactsModelValue(*entry, "employee") : nullptr;
            if (employee && !colors.contains(employee.get())) {
                colors[employee.get()] = &employeeColor(nextColor);
                if (multiColor)
                    nextColor = (nextColor + 1) % employeeColorCount;
            }
        }

    // The initials of each employee, made once.
    std::map<const Object*, Ref<String>> initials;
    auto initialsOf = [&](OVObject& entry, const Object* employee) {
        auto [found, made] = initials.try_emplace(employee);
        if (made || !employee)
            found->second = initialsPrefix(entry);
        return found->second;
    };
    const auto todayKey = dayKey(today);
    for (auto day = Ref<Date>(const_cast<Date*>(&first)); dayKey(*day)->compare(*dayKey(last)) != ComparisonResult::Descending;
         day = day->dateByAddingYears(0, 0, 1, 0, 0, 0)) {
        const auto key = dayKey(*day);
        auto& items = itemsByDay[key->utf8()];
        Color* background = key->isEqualToString(todayKey.get()) || sameDay(markedDate, *key) ? &todayColor() : nullptr;
        if (!background && items.empty())
            continue;
        sortByEmployeeAndTime(items);
        const bool todayBackground = background != nullptr;
        bool rightHalf = false;
        bool leftHalf = false;
        auto lines = MutableArray::array();
        for (Object* item : items) {
            OVObject* entry = entryOf(*item);
            if (!entry || contactsModelValue(*entry, "acquisitionreport.phone"))
                continue;
            auto line = MutableDictionary::dictionary();
            if (isKind(*entry, "Contacts_GeneralHoliday")) {
                if (!todayBackground)
                    background = &generalHolidayColor();
                const int iteration = entry->integerForKey(*"iteration"_s);
                auto subject = textOf(entry->valueForKey(*"subject"_s).get());
                if (iteration != 0 && (iteration <= 2 || subject->length() == 0))
                    continue;
                line->setObjectForKey(subject.get(), *"text"_s);
                line->setObjectForKey(entry->objectID(), *"representedObject"_s);
                line->setObjectForKey(&generalHolidayTextColor(), *"NSColor"_s);
                line->setObjectForKey(Number::numberWithInt(1).get(), *"emphasized"_s);
                lines->addObject(line.get());
                continue;
            }
            const bool vacation = isKind(*entry, "Contacts_Holiday");
            const bool illness = isKind(*entry, "Contacts_Illness");
            if (employeeCount <= 1 && (vacation || illness || isKind(*entry, "Contacts_Absence")) && !todayBackground) {
                background = vacation ? &vacationColor() : illness ? &illnessColor() : &absenceColor();
                if (dateOf(*item, "time") && sameDay(dateOf(*entry, "date").get(), *key))
                    rightHalf = true;
                else if (dateOf(*item, "toTime") && sameDay(dateOf(*entry, "toDate").get(), *key))
                    leftHalf = true;
            }
            auto employee = contactsModelValue(*entry, "employee");
            Color* color = isKind(*entry, "Contacts_Memo") ? &memoColor()
                : isKind(*entry, "Contacts_Birthday")      ? &birthdayColor()
                : employee                                 ? colors[employee.get()]
                                                           : &employeeColor(0);
            auto subject = textOf(item->valueForKey(*"publicSubject"_s).get());
            auto absence = textOf(item->valueForKey(*"absenceString"_s).get());
            auto text = absence->length() > 0 ? String::format("%@  %@", absence.get(), subject.get()) : subject;
            if (employeeCount >= 2)
                if (auto prefix = initialsOf(*entry, employee.get())) {
                    text = prefix->stringByAppendingString(*text);
                    subject = prefix->stringByAppendingString(*subject);
                }
            line->setObjectForKey(text.get(), *"text"_s);
            line->setObjectForKey(subject.get(), *"textWithOutTimePrefix"_s);
            if (OVObjectID* identity = entry->objectID())
                line->setObjectForKey(identity, *"representedObject"_s);
            line->setObjectForKey(color, *"NSColor"_s);
            if (item == entry && isKind(*entry, "Contacts_Meeting"))
                line->setObjectForKey(Number::numberWithInt(1).get(), *"emphasized"_s);
            if (auto from = dateOf(*item, "time"))
                line->setObjectForKey(from.get(), *"fromTime"_s);
            if (auto to = dateOf(*item, "toTime"))
                line->setObjectForKey(to.get(), *"toTime"_s);
            lines->addObject(line.get());
        }
        auto cell = MutableDictionary::dictionary();
        cell->setObjectForKey(lines.get(), *"lineDics"_s);
        if (background) {
            cell->setObjectForKey(background, *"NSBackgroundColor"_s);
            if (rightHalf || leftHalf)
                cell->setObjectForKey(String::string().get(), rightHalf ? *"rightHalf"_s : *"leftHalf"_s);
        }
        cells->setObjectForKey(cell.get(), *key);
    }
    return cells;
}
