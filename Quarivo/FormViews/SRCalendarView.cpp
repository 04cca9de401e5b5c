/*
 * Works out which days, hours and measures the calendar shows, and registers the view for drops.
 * The dates build on each other: the data source's date is cut to midnight, dateToStartWith steps
 * back from it to a Sunday, and dateToEndWith counts on from there. monthRows sets both the last
 * day and the row height, so dates and grid agree. Nothing is cached: each call asks the data
 * source or the user defaults again, so a change shows at the next call.
 */
#include "Quarivo/FormViews/SRCalendarView.h"

#include "Baserik/Dates/SRCalendarDateExtension.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Logging/LogLine.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Quarivo/FormViews/SRCalendarViewDataSourceProtocol.h"

#include <cstdlib>
#include <string>
#include <utility>

DEFINE_NOTIFICATION_NAME(SRCalendarViewEventClickedNotification);
DEFINE_NOTIFICATION_NAME(SRCalendarViewDayClickedNotification);
DEFINE_NOTIFICATION_NAME(SRCalendarViewEventDraggedNotification);
DEFINE_NOTIFICATION_NAME(SRCalendarViewEventDuplicatedNotification);

DEFINE_CLASS(SRCalendarView, GSImageView,
    c.adopts<DraggingDestination>();
    c.adopts<DraggingSource>();
    c.method("setDataSource:", &SRCalendarView::setDataSource);
    c.method("setMode:", &SRCalendarView::setMode);
    c.method("mode", &SRCalendarView::mode);
    c.method("startHour", &SRCalendarView::startHour);
    c.method("stopHour", &SRCalendarView::stopHour);
    c.method("currentDate", &SRCalendarView::currentDate);
    c.method("dateToStartWith", &SRCalendarView::dateToStartWith);
    c.method("dateToEndWith", &SRCalendarView::dateToEndWith);
    c.method("setDroppingEnabled:", &SRCalendarView::setDroppingEnabled);
    c.method("ignoreModifierKeysWhileDragging", &SRCalendarView::ignoreModifierKeysWhileDragging););

namespace {

constexpr int defaultStartHour = 7;
constexpr int defaultStopHour = 21;

// The leading integer of the text, read leniently (blanks, sign, digits; none reads 0).
int leadingInteger(const std::string& text)
{
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

// "CalHourRange" as start and stop hour; the default range unless it reads 0 <= start < stop <= 24.
std::pair<int, int> calendarHourRange()
{
    Ref<String> range = UserDefaults::standardUserDefaults().stringForKey(*"CalHourRange"_s);
    if (!range)
        return {defaultStartHour, defaultStopHour};
    const std::string text = range->utf8();
    // The first dash splits the text: "8-18" gives 8 and 18. Without a dash the default range
    // applies.
    const size_t dash = text.find('-');
    if (dash == std::string::npos)
        return {defaultStartHour, defaultStopHour};
    const int start = leadingInteger(text.substr(0, dash));
    const int stop = leadingInteger(text.substr(dash + 1));
    // A stop of 24 is the end of the day. Requiring start < stop leaves at least one hour in the
    // range; "18-" reads as 18 and 0 and so gives the default.
    if (start < 0 || start >= stop || stop > 24)
        return {defaultStartHour, defaultStopHour};
    return {start, stop};
}

} // namespace

SRCalendarView::SRCalendarView() = default;

SRCalendarView::SRCalendarView(Rect frame) : GSImageView(frame) {}

SRCalendarView::~SRCalendarView() = default;

void SRCalendarView::setDataSource(Object* dataSource)
{
    // Nil passes this test and clears the data source. A refused object leaves the earlier data
    // source in place.
    if (dataSource && !dynamic_cast<SRCalendarViewDataSourceProtocol*>(dataSource)) {
        writeLogLine(className() + ": " + dataSource->className()
            + " does not adopt SRCalendarViewDataSourceProtocol and is not set as data source");
        return;
    }
    dataSource_ = dataSource;
}

SRCalendarViewDataSourceProtocol* SRCalendarView::liveDataSource() const
{
    // The reference is weak, so the cast is made anew on each call and gives null once the data
    // source is gone.
    return dynamic_cast<SRCalendarViewDataSourceProtocol*>(dataSource_.get());
}

Ref<Dictionary> SRCalendarView::cellDicForDate(Date& day) const
{
    SRCalendarViewDataSourceProtocol* source = liveDataSource();
    // Nil stands both for no data source and for a day the source has no dictionary for.
    return source ? source->cellDicForDate(&day) : nullptr;
}

int SRCalendarView::startHour() const { return calendarHourRange().first; }

int SRCalendarView::stopHour() const { return calendarHourRange().second; }

Ref<Date> SRCalendarView::currentDate() const
{
    SRCalendarViewDataSourceProtocol* source = liveDataSource();
    Ref<Date> date = source ? source->currentDate() : nullptr;
    if (!date)
        return nullptr;
    // Rebuilt from year, month and day alone, which drops the time, so the day steps made from
    // this date start at midnight.
    return Date::dateWithYear(date->yearOfCommonEra(), date->monthOfYear(), date->dayOfMonth(), 0, 0, 0, nullptr);
}

Ref<Date> SRCalendarView::dateToStartWith() const
{
    Ref<Date> current = currentDate();
    if (!current)
        return nullptr;
    // dayOfWeek counts from Sunday as 0, so subtracting it lands on the week's Sunday: a
    // Wednesday, 3, goes back three days.
    if (mode_ == WeekMode)
        return current->dateByAddingYears(0, 0, -current->dayOfWeek(), 0, 0, 0);
    if (mode_ != MonthMode)
        return nullptr;
    Ref<Date> first = dateForFirstDayInMonth(*current);
    // For a month that starts on a Thursday, 4, the grid begins four days earlier, in the month
    // before. One that starts on a Sunday begins with its own first day.
    return first->dateByAddingYears(0, 0, -first->dayOfWeek(), 0, 0, 0);
}

Ref<Date> SRCalendarView::dateToEndWith() const
{
    Ref<Date> start = dateToStartWith();
    if (!start)
        return nullptr;
    // The end is the last day shown, not the day after it: five rows end 7 * 5 - 1 = 34 days after
    // the start, a week 6. Modes other than month and week have already returned nil with the
    // start.
    const int days = mode_ == MonthMode ? 7 * monthRows() - 1 : 6;
    return start->dateByAddingYears(0, 0, days, 0, 0, 0);
}

int SRCalendarView::monthRows() const
{
    Ref<Date> current = currentDate();
    if (!current)
        return 5;
    // Five weeks, and a sixth when the month's last days would fall after them.
    Ref<Date> first = dateForFirstDayInMonth(*current);
    // One month on and one day back from the first is the month's last day, whose number is the
    // month's length: 28 or 29 for February.
    const int daysInMonth = first->dateByAddingYears(0, 1, -1, 0, 0, 0)->dayOfMonth();
    // The sum is the number of cells used up to the month's last day, and five weeks hold 35. A
    // 30-day month starting on a Friday needs 5 + 30 = 35 and fits; starting on a Saturday it
    // needs 36 and gets a sixth row.
    return first->dayOfWeek() + daysInMonth > 35 ? 6 : 5;
}

SRCalendarView::Grid SRCalendarView::grid() const
{
    const Rect area = bounds();
    Grid grid {};
    grid.width = area.size.width;
    grid.height = area.size.height;
    // The rows share the height that remains after 45 units are set aside. Bounds of 700 by 545
    // give a top of 500, columns 100 wide and, with five rows, rows 100 high. Below a height of
    // 45, top and rowHeight turn negative, so code that divides by them must check first.
    grid.top = grid.height - 45;
    grid.columnWidth = grid.width / 7;
    // At least one row in every mode, so the division below never meets zero.
    grid.rows = mode_ == MonthMode ? monthRows() : 1;
    grid.rowHeight = grid.top / grid.rows;
    return grid;
}

void SRCalendarView::setDroppingEnabled(bool enabled)
{
    // Registration uses the list from pboardTypes, so a type added there is accepted only after
    // the next call with true.
    if (enabled)
        registerForDraggedTypes(*pboardTypes());
    else
        unregisterDraggedTypes();
}

Ref<Array> SRCalendarView::pboardTypes()
{
    return Array::withObjects({"OVObjectsPboardType"_s, "OVObjectsDuplicatedPboardType"_s});
}
