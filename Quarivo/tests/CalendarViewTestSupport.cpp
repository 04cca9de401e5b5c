/*
 * Answers a calendar's questions from day dictionaries stored beforehand and keeps the questions
 * for a test to check. calendarLine builds one line, setLines bundles lines into a day's
 * dictionary, and cellDicForDate finds it again through dayKey. The day given to setLines must
 * therefore be written just as dayKey writes it, such as "2003-02-12". CalendarHourRange works
 * apart from this, through the shared user defaults.
 */
#include "Quarivo/tests/CalendarViewTestSupport.h"

#include "Entavo/Identities/OVObjectID.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"

DEFINE_CLASS(RecordingCalendarSource, Object, c.adopts<SRCalendarViewDataSourceProtocol>(););

Ref<Dictionary> RecordingCalendarSource::cellDicForDate(Date* date)
{
    // Noted before the lookup, so days without a dictionary, which get nullptr, are listed too.
    askedDays.push_back(date->descriptionWithCalendarFormat(*"%Y-%m-%d %H:%M"_s)->utf8());
    auto found = days.find(dayKey(*date));
    return found == days.end() ? nullptr : found->second;
}

bool RecordingCalendarSource::allowDragOfEventWithObjectID(Object* objectID)
{
    // Noted whatever the answer, so refused drags count as questions.
    dragQuestions.push_back(Ref<Object>(objectID));
    return allowsDrag;
}

void RecordingCalendarSource::setLines(const std::string& day, const std::vector<Ref<Dictionary>>& lines, Color* background)
{
    Array::Elements elements(lines.begin(), lines.end());
    auto dic = MutableDictionary::dictionary();
    dic->setObjectForKey(Array::withElements(std::move(elements)).get(), "lineDics");
    if (background)
        dic->setObjectForKey(background, "NSBackgroundColor");
    // Replaces an earlier dictionary of the same day; lines are not added up.
    days[day] = dic;
}

Ref<Date> localDate(int year, int month, int day, int hour, int minute)
{
    return Date::dateWithYear(year, month, day, hour, minute, 0, nullptr);
}

std::string dayKey(const Date& date) { return date.descriptionWithCalendarFormat(*"%Y-%m-%d"_s)->utf8(); }

Ref<Dictionary> calendarLine(const std::string& text, const Ref<Date>& fromTime, const Ref<Date>& toTime,
    const Ref<Object>& representedObject, const Ref<Color>& color, bool emphasized)
{
    auto line = MutableDictionary::dictionary();
    line->setObjectForKey(String::withUTF8(text).get(), "text");
    line->setObjectForKey(String::withUTF8(text).get(), "textWithOutTimePrefix");
    if (fromTime)
        line->setObjectForKey(fromTime.get(), "fromTime");
    if (toTime)
        line->setObjectForKey(toTime.get(), "toTime");
    if (representedObject)
        line->setObjectForKey(representedObject.get(), "representedObject");
    if (color)
        line->setObjectForKey(color.get(), "NSColor");
    if (emphasized)
        line->setObjectForKey("YES"_s.get(), "emphasized");
    return line;
}

Ref<OVObjectID> calendarEntryID(uint32_t key) { return OVObjectID::objectIDWithIdentifier(1, key); }

Ref<Dictionary> systemFontAttributes(double size)
{
    return Dictionary::withEntries({{String::withUTF8(FontAttributeName), Font::systemFontOfSize(size)}});
}

CalendarHourRange::CalendarHourRange(const char* range)
{
    UserDefaults::standardUserDefaults().setObjectForKey(range ? String::withUTF8(range).get() : nullptr, *"CalHourRange"_s);
}

// Removes the value and does not bring back an earlier one, so scopes must not be nested: the end
// of an inner one leaves the outer without its range.
CalendarHourRange::~CalendarHourRange() { UserDefaults::standardUserDefaults().removeObjectForKey(*"CalHourRange"_s); }
