#pragma once

// A calendar data source that answers the day dictionaries it was given and notes every question,
// and helpers that build days and lines in the test's own time zone.

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/Object.h"
#include "Platform/Core/Values/Date.h"
#include "Quarivo/FormViews/SRCalendarViewDataSourceProtocol.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class OVObjectID;
class SRCalendarView;

class RecordingCalendarSource : public Object, public SRCalendarViewDataSourceProtocol {
    OBJECT_CLASS(RecordingCalendarSource)
public:
    Ref<Date> current;
    // Day dictionaries by "YYYY-MM-DD".
    std::map<std::string, Ref<Dictionary>> days;
    bool allowsDrag = true;

    // "YYYY-MM-DD HH:MM" of every day asked for, in order.
    std::vector<std::string> askedDays;
    std::vector<Ref<Object>> dragQuestions;

    Ref<Date> currentDate() override { return current; }
    Ref<Dictionary> cellDicForDate(Date* date) override;
    bool allowDragOfEventWithObjectID(Object* objectID) override;

    void setLines(const std::string& day, const std::vector<Ref<Dictionary>>& lines, Color* background = nullptr);
};

// A wall-clock time in the default (the test's) time zone.
Ref<Date> localDate(int year, int month, int day, int hour = 0, int minute = 0);
std::string dayKey(const Date& date);

// A line dictionary whose text is also its text without time prefix; nil values are left out.
Ref<Dictionary> calendarLine(const std::string& text, const Ref<Date>& fromTime, const Ref<Date>& toTime,
    const Ref<Object>& representedObject = nullptr, const Ref<Color>& color = nullptr, bool emphasized = false);
// The object identity 1_<key>.
Ref<OVObjectID> calendarEntryID(uint32_t key);
// Text attributes of the system font in that size.
Ref<Dictionary> systemFontAttributes(double size);

// Sets "CalHourRange" for the scope (nil: no value), removing it afterwards.
class CalendarHourRange {
public:
    explicit CalendarHourRange(const char* range);
    ~CalendarHourRange();
    CalendarHourRange(const CalendarHourRange&) = delete;
    CalendarHourRange& operator=(const CalendarHourRange&) = delete;
};
