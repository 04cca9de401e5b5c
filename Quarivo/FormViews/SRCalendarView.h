#pragma once

#include "Facetta/Controls/GSValueViews.h"
#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Pasteboard/Dragging.h"

#include <vector>

class Array;
class BezierPath;
class Date;
class Dictionary;
class SRCalendarViewDataSourceProtocol;

// Posted with the view as object. Entry clicked: a double click on an entry ("representedObject",
// and "shiftPressed", "controlPressed", "commandPressed" each "YES" or "NO"). Day clicked: a double
// click in a day outside any entry ("date", in week mode with the time of the click). Dragged and
// duplicated: a moved or a Shift-dragged entry dropped on a day ("representedObject" the object
// identity, "date" the day and in week mode the time of the drop point).
DECLARE_NOTIFICATION_NAME(SRCalendarViewEventClickedNotification);
DECLARE_NOTIFICATION_NAME(SRCalendarViewDayClickedNotification);
DECLARE_NOTIFICATION_NAME(SRCalendarViewEventDraggedNotification);
DECLARE_NOTIFICATION_NAME(SRCalendarViewEventDuplicatedNotification);

// The calendar of the application: a month (five weeks of seven days, Sunday first) or one week,
// each day filled from the day dictionary its data source gives, and mouse actions turned into
// notifications that the data source acts on. It keeps no appointments; its only memory is what it
// drew last (the day cells and the clickable entries, in drawing order), which serves hit testing.
//
// The data source is weak and must adopt SRCalendarViewDataSourceProtocol. "CalHourRange" ("7-21")
// of the user defaults sets the hours of the week.
class SRCalendarView : public GSImageView, public DraggingDestination, public DraggingSource {
    OBJECT_CLASS(SRCalendarView)
public:
    enum Mode : int { MonthMode = 0, WeekMode = 1 };

    // A day cell or a clickable entry as last drawn, with the rectangle its path was made of.
    struct CellPath {
        Ref<BezierPath> path;
        Rect rect;
        Ref<Date> date;
    };
    struct EventPath {
        Ref<BezierPath> path;
        Rect rect;
        Ref<Object> representedObject;
    };

    // The measures of one drawing, from the bounds: grid top, column width, rows and row height.
    struct Grid {
        double width;
        double height;
        double top;
        double columnWidth;
        int rows;
        double rowHeight;
    };

    SRCalendarView();
    explicit SRCalendarView(Rect frame);
    ~SRCalendarView() override;

    Object* dataSource() const { return dataSource_.get(); }
    // An object that does not adopt SRCalendarViewDataSourceProtocol is refused with a log line.
    void setDataSource(Object* dataSource);
    // 0 month, 1 week; another mode draws only the frame, title, grid lines and weekday names.
    // Setting it does not redraw.
    int mode() const noexcept { return mode_; }
    void setMode(int mode) noexcept { mode_ = mode; }

    // "CalHourRange" as "<start>-<stop>"; 7 to 21 unless 0 <= start < stop <= 24.
    int startHour() const;
    int stopHour() const;

    // The data source's date at 00:00:00 of its day in the default time zone; nil without one.
    Ref<Date> currentDate() const;
    // The Sunday of the current week (week mode), the Sunday on or before the first of the current
    // month (month mode); nil in other modes.
    Ref<Date> dateToStartWith() const;
    Ref<Date> dateToEndWith() const;
    // Weeks shown in month mode: five, six for a month that reaches past them.
    int monthRows() const;

    void drawRect(const Rect& dirtyRect) override;

    // Hit testing on what was drawn last; nil where nothing was.
    Object* representedObjectAtLocation(Point point) const;
    Ref<Date> dateOfCellObjectAtLocation(Point point) const;
    // Week mode: 1 January 1972 at the quarter hour the height stands for (ignoring the all-day
    // area); nil in other modes and while the grid is too low to map.
    Ref<Date> timeAtLocation(Point point) const;

    void mouseDown(Event* event) override;

    // YES registers the view for pboardTypes, NO unregisters every type.
    void setDroppingEnabled(bool enabled);
    // "OVObjectsPboardType" (move) and "OVObjectsDuplicatedPboardType" (duplicate).
    static Ref<Array> pboardTypes();

    unsigned draggingEntered(DraggingInfo* info) override;
    void draggingExited(DraggingInfo* info) override {}
    bool prepareForDragOperation(DraggingInfo* info) override { return true; }
    bool performDragOperation(DraggingInfo* info) override;
    void concludeDragOperation(DraggingInfo* info) override;
    unsigned draggingSourceOperationMaskForLocal(bool local) override;
    bool ignoreModifierKeysWhileDragging() const { return true; }

    const std::vector<CellPath>& cellBezierPaths() const noexcept { return cellPaths_; }
    const std::vector<EventPath>& eventBezierPaths() const noexcept { return eventPaths_; }

    Grid grid() const;

private:
    SRCalendarViewDataSourceProtocol* liveDataSource() const;
    Ref<Dictionary> cellDicForDate(Date& day) const;

    // Drawing (SRCalendarViewDrawing.cpp).
    void drawFrameTitleAndWeekdays(const Grid& grid);
    void drawWeek(const Grid& grid);
    void drawMonth(const Grid& grid);

    // Mouse (SRCalendarViewEvents.cpp).
    void postClick(Point point, uint64_t modifierFlags);
    void dragEntry(Point point, Event& mouseDown, bool duplicate);

    WeakRef<Object> dataSource_;
    int mode_ = MonthMode;
    std::vector<CellPath> cellPaths_;
    std::vector<EventPath> eventPaths_;
};
