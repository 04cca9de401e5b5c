// Where a point of the calendar lies among what was drawn last: an entry, a day, a time of day.

#include "Quarivo/FormViews/SRCalendarView.h"

#include "Baserik/Dates/SRCalendarDateExtension.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <cmath>

namespace {

// Whether the point lies in the rectangle or on its edge, as a path's containment counts it: the
// cheap test before asking the path.
bool calendarRectHolds(const Rect& rect, Point point)
{
    return point.x >= rect.origin.x && point.x <= rect.origin.x + rect.size.width && point.y >= rect.origin.y
        && point.y <= rect.origin.y + rect.size.height;
}

} // namespace

Object* SRCalendarView::representedObjectAtLocation(Point point) const
{
    for (const EventPath& entry : eventPaths_) {
        if (calendarRectHolds(entry.rect, point) && entry.path->containsPoint(point))
            return entry.representedObject.get();
    }
    return nullptr;
}

Ref<Date> SRCalendarView::dateOfCellObjectAtLocation(Point point) const
{
    for (const CellPath& cell : cellPaths_) {
        if (!calendarRectHolds(cell.rect, point) || !cell.path->containsPoint(point))
            continue;
        if (mode_ != WeekMode)
            return cell.date;
        Ref<Date> time = timeAtLocation(point);
        return time ? dateBySettingTimeFromDate(*cell.date, *time) : cell.date;
    }
    return nullptr;
}

Ref<Date> SRCalendarView::timeAtLocation(Point point) const
{
    if (mode_ != WeekMode)
        return nullptr;
    // The hours below the 25-point header of a week without all-day lines.
    const double span = grid().top - 27;
    if (span <= 0)
        return nullptr;
    const int firstHour = startHour();
    const int lastHour = stopHour();
    const double hours = lastHour - (lastHour - firstHour) * (point.y - 1) / span;
    const double quarter = std::floor(4 * hours + 0.5) / 4;
    const int hour = static_cast<int>(quarter);
    const int minute = static_cast<int>((quarter - hour) * 60);
    return Date::dateWithYear(1972, 1, 1, hour, minute, 0, nullptr);
}
