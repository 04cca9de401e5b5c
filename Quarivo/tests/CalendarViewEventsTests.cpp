// The calendar in a real offscreen window: double clicks, Control and Shift drags of entries, and
// drops of dragged entries, seen through the notifications it posts.

#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Quarivo/tests/CalendarViewTestSupport.h"
#include "Quarivo/tests/FormViewsTestSupport.h"

#include "Entavo/Identities/OVObjectID.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Pasteboard/Dragging.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Private/QtDragging.h"
#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/FormViews/SRCalendarView.h"

#include <QCoreApplication>
#include <QDrag>
#include <QDropEvent>
#include <QPixmap>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One notification of the calendar: its name and its user info as texts.
struct Posted {
    std::string name;
    std::string representedObject;
    std::string date;
    // The texts of shiftPressed, controlPressed and commandPressed in that order, parted by
    // spaces, so "NO YES NO" means Control alone. Empty when the user info has none of the three
    // keys.
    std::string modifiers;
};

// Turns a user info value into text by trying the classes one after another, so tests can compare
// dates, identities and strings alike. Dates lose their seconds.
std::string postedText(const Dictionary& info, const char* key)
{
    Object* value = info.objectForKey(key);
    if (auto* date = as<Date>(value))
        return date->descriptionWithCalendarFormat(*"%Y-%m-%d %H:%M"_s)->utf8();
    if (auto* objectID = as<OVObjectID>(value))
        return objectID->stringRepresentation()->utf8();
    if (auto* text = as<String>(value))
        return text->utf8();
    // A value of an unexpected class becomes "?" and a missing one "", so a wrong type does not
    // pass for an absent key.
    return value ? "?" : "";
}

// Notes every notification the calendar posts while it lives.
class PostedNotes {
public:
    // The handlers capture this, so the object has to stay where it was built for as long as they
    // can run.
    explicit PostedNotes(SRCalendarView& view)
    {
        for (const Key* name : {&SRCalendarViewEventClickedNotification, &SRCalendarViewDayClickedNotification,
                 &SRCalendarViewEventDraggedNotification, &SRCalendarViewEventDuplicatedNotification}) {
            // Observes this view only; notifications posted by another calendar are not noted.
            tokens_.push_back(NotificationCenter::defaultCenter().observe(name, &view, [this](Notification& note) {
                // Relies on each of the four notifications carrying a user info, which is
                // dereferenced unchecked.
                const Dictionary& info = *note.userInfo();
                Posted posted {note.name()->utf8(), postedText(info, "representedObject"), postedText(info, "date"), ""};
                for (const char* key : {"shiftPressed", "controlPressed", "commandPressed"})
                    posted.modifiers += (posted.modifiers.empty() ? "" : " ") + postedText(info, key);
                notes.push_back(posted);
            }));
        }
    }
    std::vector<Posted> notes;

private:
    // Declared after notes, so the tokens are destroyed while notes still exists.
    std::vector<ObserverToken> tokens_;
};

// Delivers a drag the way the desktop would: enter, move and drop at a point of the window.
struct DropAtPoint {
    // Takes x and y in window pixels from the top left, so callers turn a calendar height h into
    // 545 - h. The step keeps references to the window and to this object; both must outlive any
    // drag, and the object must not be moved.
    explicit DropAtPoint(Window& window, double x, double y)
    {
        setSystemDragStep([&window, x, y, this](QDrag& drag, Qt::DropActions supported) {
            ++drags;
            // Copied out of the drag so that a test can compare them after the drag is over.
            hotSpot = drag.hotSpot();
            imageSize = drag.pixmap().size();
            const QPoint point = topLevelPosition(window, x, y).toPoint();
            QWidget* top = topLevelWidgetOfWindow(window);
            QDragEnterEvent enter(point, supported, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
            // sendEvent returns once the event is handled, so the calendar has seen enter, move
            // and drop in that order before the step returns its result.
            QCoreApplication::sendEvent(top, &enter);
            QDragMoveEvent move(point, supported, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(top, &move);
            QDropEvent drop(point, supported, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(top, &drop);
            // A drop nobody accepts is reported as IgnoreAction, which tells the code that started
            // the drag that nothing took it.
            return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
        });
    }
    // Clears the step, which would otherwise go on using a destroyed object in later drags.
    ~DropAtPoint() { setSystemDragStep({}); }
    int drags = 0;
    // Counted from the image's top left corner, as Qt does it.
    QPoint hotSpot;
    QSize imageSize;
};

// A 700 by 545 calendar filling a shown window: grid top 500, columns 100 wide.
class CalendarWindow : public ::testing::Test {
protected:
    // The calendar sits at the origin and is as large as the window, so points of the two differ
    // only in the direction of y. The helpers below count on this when they subtract from 545.
    void SetUp() override
    {
        ensureQuarivo();
        window = makeShownWindow(makeRect(100, 100, 700, 545));
        calendar = make<SRCalendarView>(makeRect(0, 0, 700, 545));
        window->contentView()->addSubview(*calendar);
        calendar->setDataSource(source.get());
        calendar->setDroppingEnabled(true);
    }
    void TearDown() override { window->close(); }

    // Source dates and lines must be set before this call, and it must come before middleOfEntry,
    // which reads the laid out entry paths.
    void show(int mode)
    {
        calendar->setMode(mode);
        calendar->display();
        // Five weeks of seven days fit the February 2003 of these tests, whose rows run from 26
        // January to 1 March; a week has seven cells.
        ASSERT_EQ(calendar->cellBezierPaths().size(), mode == SRCalendarView::MonthMode ? 35u : 7u);
    }
    // The middle of an entry, in the window's pixels from the top left.
    std::pair<double, double> middleOfEntry(size_t index) const
    {
        const Rect rect = calendar->eventBezierPaths().at(index).path->bounds();
        return {rect.origin.x + rect.size.width / 2, 545 - (rect.origin.y + rect.size.height / 2)};
    }
    // Presses close in time and place count on: a single click in the title starts afresh.
    void startClickCountAfresh()
    {
        // Five pixels from the top is height 540, above the grid top of 500, so this click hits no
        // day.
        postMousePress(*window, 5, 5);
        postMouseRelease(*window, 5, 5);
    }
    void doubleClick(std::pair<double, double> at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        startClickCountAfresh();
        for (int i = 0; i < 2; ++i) {
            postMousePress(*window, at.first, at.second, Qt::LeftButton, modifiers);
            postMouseRelease(*window, at.first, at.second, Qt::LeftButton, modifiers);
        }
        deliverPostedInput();
    }
    // Only the press is given the modifiers. The point "to" just has to be far enough away to
    // start the drag; where the entry lands is decided by DropAtPoint.
    void dragEntry(std::pair<double, double> from, std::pair<double, double> to, Qt::KeyboardModifiers modifiers)
    {
        startClickCountAfresh();
        postMousePress(*window, from.first, from.second, Qt::LeftButton, modifiers);
        postMouseMove(*window, to.first, to.second, Qt::LeftButton);
        postMouseRelease(*window, to.first, to.second);
        deliverPostedInput();
    }

    // Declared first and so released last of the three, which keeps the fixture's reference to the
    // data source until the calendar's and the window's are gone.
    Ref<RecordingCalendarSource> source = make<RecordingCalendarSource>();
    Ref<Window> window;
    Ref<SRCalendarView> calendar;
};

TEST_F(CalendarWindow, ADoubleClickOnAnEntryPostsItsObjectWithTheThreeModifierStates)
{
    source->current = localDate(2003, 2, 15);
    source->setLines("2003-02-12", {calendarLine("Call", nullptr, nullptr, calendarEntryID(7))});
    show(SRCalendarView::MonthMode);
    PostedNotes posted(*calendar);
    struct Case {
        Qt::KeyboardModifiers modifiers;
        const char* expected;
    };
    // On this desktop Super is Control and Ctrl is Command.
    const std::vector<Case> cases {
        {Qt::NoModifier, "NO NO NO"},
        {Qt::ShiftModifier, "YES NO NO"},
        {Qt::MetaModifier, "NO YES NO"},
        {Qt::ControlModifier, "NO NO YES"},
        {Qt::ShiftModifier | Qt::MetaModifier | Qt::ControlModifier, "YES YES YES"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Cleared before the title click inside doubleClick, so the count of one below also shows
        // that this click posts nothing.
        posted.notes.clear();
        doubleClick(middleOfEntry(0), c.modifiers);
        ASSERT_EQ(posted.notes.size(), 1u);
        EXPECT_EQ(posted.notes[0].name, "SRCalendarViewEventClickedNotification");
        EXPECT_EQ(posted.notes[0].representedObject, "1_7");
        EXPECT_EQ(posted.notes[0].modifiers, c.expected);
    }
}

TEST_F(CalendarWindow, ADoubleClickOnAnEmptyDayPostsTheDayAndInAWeekTheQuarterHour)
{
    CalendarHourRange range("7-21");
    source->current = localDate(2003, 2, 15);
    PostedNotes posted(*calendar);
    // In the month, (350, 250) is column 3 of row 2, counted from zero: 26 January plus 17 days is
    // 12 February. In the week, height 373 gives 21 - 14 * 372 / 473 = 9.99, so 10:00, and column
    // 3 after Sunday 9 February is the 12th.
    struct Case {
        int mode;
        double x;
        double y; // from the bottom
        const char* date;
    };
    // Week hours: 21 - 14 * (y - 1) / 473 to the nearest quarter hour.
    const std::vector<Case> cases {
        {SRCalendarView::MonthMode, 350, 250, "2003-02-12 00:00"},
        {SRCalendarView::MonthMode, 50, 450, "2003-01-26 00:00"},
        {SRCalendarView::WeekMode, 350, 373, "2003-02-12 10:00"},
        {SRCalendarView::WeekMode, 650, 100, "2003-02-15 18:00"},
        {SRCalendarView::WeekMode, 50, 236, "2003-02-09 14:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        show(c.mode);
        posted.notes.clear();
        doubleClick({c.x, 545 - c.y});
        ASSERT_EQ(posted.notes.size(), 1u);
        EXPECT_EQ(posted.notes[0].name, "SRCalendarViewDayClickedNotification");
        EXPECT_EQ(posted.notes[0].date, c.date);
    }
    // Above the grid there is no day.
    posted.notes.clear();
    // 20 pixels from the top is height 525, over the grid top of 500. The view is still in week
    // mode from the last case.
    doubleClick({350, 20});
    EXPECT_TRUE(posted.notes.empty());
}

TEST_F(CalendarWindow, AControlDragMovesAnEntryTheDataSourceAllowsAndBeepsForOneItRefuses)
{
    source->current = localDate(2003, 2, 15);
    source->setLines("2003-02-12", {calendarLine("Call", nullptr, nullptr, calendarEntryID(7))});
    show(SRCalendarView::MonthMode);
    PostedNotes posted(*calendar);
    // 20 February: row 3, column 4.
    DropAtPoint drop(*window, 450, 545 - 150);
    // One point serves both drags: the drop only posts a notification, and the source's lines stay
    // as they are.
    const auto entry = middleOfEntry(0);

    dragEntry(entry, {entry.first + 10, entry.second}, Qt::MetaModifier);
    ASSERT_EQ(drop.drags, 1);
    // The image's centre (its half sizes cut to whole points) is at the pointer.
    EXPECT_EQ(drop.hotSpot, QPoint(drop.imageSize.width() / 2, drop.imageSize.height() - drop.imageSize.height() / 2));
    ASSERT_EQ(source->dragQuestions.size(), 1u);
    EXPECT_TRUE(isEqual(source->dragQuestions[0], calendarEntryID(7)));
    ASSERT_EQ(posted.notes.size(), 1u);
    EXPECT_EQ(posted.notes[0].name, "SRCalendarViewEventDraggedNotification");
    EXPECT_EQ(posted.notes[0].representedObject, "1_7");
    EXPECT_EQ(posted.notes[0].date, "2003-02-20 00:00");

    posted.notes.clear();
    source->allowsDrag = false;
    // The count runs on across tests, so only its increase is compared.
    const unsigned long beeps = Application::beepCount();
    dragEntry(entry, {entry.first + 10, entry.second}, Qt::MetaModifier);
    EXPECT_EQ(Application::beepCount(), beeps + 1);
    // Still one: the refusal has to come before a system drag is started.
    EXPECT_EQ(drop.drags, 1);
    // Not cleared between the drags, so this is the first question plus the refused one.
    EXPECT_EQ(source->dragQuestions.size(), 2u);
    EXPECT_TRUE(posted.notes.empty());
}

TEST_F(CalendarWindow, AShiftDragDuplicatesAnEntryWithoutAskingTheDataSource)
{
    CalendarHourRange range("7-21");
    source->current = localDate(2003, 2, 12);
    // A refusing source makes the test strict: if the calendar asked it, the drag would be turned
    // down.
    source->allowsDrag = false;
    source->setLines("2003-02-11", {calendarLine("Visit", localDate(2003, 2, 11, 9, 0), nullptr, calendarEntryID(8))});
    show(SRCalendarView::WeekMode);
    PostedNotes posted(*calendar);
    // Column 5 of the week that starts on Sunday 9 February is the 14th, and height 373 is 10:00
    // in a range of 7 to 21.
    DropAtPoint drop(*window, 550, 545 - 373);
    const auto entry = middleOfEntry(0);

    dragEntry(entry, {entry.first, entry.second + 10}, Qt::ShiftModifier);
    EXPECT_EQ(drop.drags, 1);
    EXPECT_TRUE(source->dragQuestions.empty());
    ASSERT_EQ(posted.notes.size(), 1u);
    EXPECT_EQ(posted.notes[0].name, "SRCalendarViewEventDuplicatedNotification");
    EXPECT_EQ(posted.notes[0].representedObject, "1_8");
    EXPECT_EQ(posted.notes[0].date, "2003-02-14 10:00");
}

TEST_F(CalendarWindow, ADropPostsOneNotificationPerEntryOnADayAndNoneOutsideTheDaysOrFromElsewhere)
{
    source->current = localDate(2003, 2, 15);
    show(SRCalendarView::MonthMode);
    PostedNotes posted(*calendar);
    Ref<Pasteboard> pasteboard = Pasteboard::pasteboardWithName(*"CalendarDropTest"_s);
    // Declares the types before any data is set for them. Entries to move and entries to duplicate
    // travel in separate lists, so a single drop can hold both.
    pasteboard->declareTypes(*SRCalendarView::pboardTypes(), nullptr);
    pasteboard->setPropertyList(Array::withObjects({"1_5"_s, "1_6"_s}).get(), *"OVObjectsPboardType"_s);
    pasteboard->setPropertyList(Array::withObjects({"2_9"_s}).get(), *"OVObjectsDuplicatedPboardType"_s);

    struct Case {
        // Where the drag comes from; nullptr stands for a drag from elsewhere.
        Object* source;
        Point location;
        std::vector<std::string> expected;
    };
    // (150, 350) is column 1 of row 1, counted from zero: 26 January plus 8 days is 3 February.
    // Moved entries are expected first, in pasteboard order, then the duplicated ones.
    const std::vector<Case> cases {
        {calendar.get(), makePoint(150, 350),
            {"SRCalendarViewEventDraggedNotification 1_5 2003-02-03 00:00", "SRCalendarViewEventDraggedNotification 1_6 2003-02-03 00:00",
                "SRCalendarViewEventDuplicatedNotification 2_9 2003-02-03 00:00"}},
        {calendar.get(), makePoint(150, 520), {}},
        {nullptr, makePoint(150, 350), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location.y);
        posted.notes.clear();
        auto info = make<DraggingInfo>(*pasteboard, c.source, DragOperationEvery, window.get());
        info->setLocations(calendar->convertPointToView(c.location, nullptr), c.location);
        // The drop is performed only if entering was not refused, the order a real drag keeps.
        const bool accepted = calendar->draggingEntered(info.get()) != DragOperationNone && calendar->performDragOperation(info.get());
        // Acceptance depends on the source alone: the calendar's own drop above the grid is
        // accepted although it posts nothing.
        EXPECT_EQ(accepted, c.source != nullptr);
        calendar->concludeDragOperation(info.get());
        std::vector<std::string> seen;
        for (const Posted& note : posted.notes)
            seen.push_back(note.name + " " + note.representedObject + " " + note.date);
        EXPECT_EQ(seen, c.expected);
    }
}

TEST_F(CalendarWindow, TheTimeOfAHeightIsTheNearestQuarterHourWhileTheGridLeavesRoomForHours)
{
    CalendarHourRange range("7-21");
    struct Case {
        int mode;
        double height;
        double y;
        const char* time; // nullptr: none
    };
    // At height 545 the hours span 473 points, 72 less than the view. Height 246 gives 21 - 14 *
    // 245 / 473 = 13.75, so 13:45. A view 73 high leaves one point for the hours, and one 72 high
    // leaves none, hence no time.
    const std::vector<Case> cases {
        {SRCalendarView::WeekMode, 545, 1, "21:00"},
        {SRCalendarView::WeekMode, 545, 474, "07:00"},
        {SRCalendarView::WeekMode, 545, 237.5, "14:00"},
        {SRCalendarView::WeekMode, 545, 246, "13:45"},
        {SRCalendarView::WeekMode, 73, 1, "21:00"},
        {SRCalendarView::WeekMode, 72, 1, nullptr},
        {SRCalendarView::MonthMode, 545, 237.5, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        // No display follows, so the time has to come from the current frame and mode and not from
        // an earlier drawing.
        calendar->setFrameSize(Size {700, c.height});
        calendar->setMode(c.mode);
        Ref<Date> time = calendar->timeAtLocation(makePoint(10, c.y));
        if (!c.time) {
            EXPECT_EQ(time, nullptr);
            continue;
        }
        ASSERT_NE(time, nullptr);
        // The result is a time of day on the fixed day 1 January 1972; callers have to take the
        // day from elsewhere.
        EXPECT_EQ(time->descriptionWithCalendarFormat(*"%Y-%m-%d %H:%M"_s)->utf8(), std::string("1972-01-01 ") + c.time);
    }
}

} // namespace
