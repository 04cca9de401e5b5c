// The selection frame and its handles on a design-mode window: geometry, selecting and deselecting
// in place, and resizing with real drags on a fake monotonic clock.

#include "Quarivo/tests/CarrierFormsTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Desivo/Elements/UIInfoElement.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Quarivo/CarrierForms/AnchorView.h"
#include "Quarivo/CarrierForms/SelectedComponentCarrier.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

// The clock the handles read: the times given, one per event, then the last one again.
std::deque<double>& clockTimes()
{
    // One queue for the whole process: each FakeClock replaces its contents, so two of them in
    // overlapping scopes would share the times of the later one.
    static std::deque<double> times;
    return times;
}

double fakeClock()
{
    // front() needs at least one entry, so a FakeClock must be given one time or more.
    double now = clockTimes().front();
    // The last time stays in the queue, so a test may list fewer times than there are readings:
    // {0, 1} gives 0, 1, 1, 1.
    if (clockTimes().size() > 1)
        clockTimes().pop_front();
    return now;
}

struct FakeClock {
    explicit FakeClock(std::vector<double> times)
    {
        clockTimes().assign(times.begin(), times.end());
        AnchorView::setClock(fakeClock);
    }
    // Takes the fake off at the end of the scope, so that a later test does not read times left in
    // the queue.
    ~FakeClock() { AnchorView::setClock(nullptr); }
};

// A selected 100 by 50 element at (50, 50) and its frame.
struct SelectedElement : DesignSurface {
    // The initializer runs before the constructor's body, so the element is already in the form
    // when the content is updated and its carrier is asked for.
    Ref<UIElement> element = addElement(makeRect(50, 50, 100, 50));
    ElementCarrier* carrier = nullptr;

    SelectedElement()
    {
        content().updateForDesign();
        carrier = &carrierOf(element.get());
        view().selectObject(carrier);
    }
    // Holds while the carrier is selected: selecting puts the carrier inside a frame, deselecting
    // puts it back into the view, and then there is no frame to find here.
    SelectedComponentCarrier& frame() const { return *as<SelectedComponentCarrier>(carrier->superview()); }
    // The centre of the handle at the position, in the form's coordinates.
    Point handleCentre(int position) const
    {
        // A handle's frame is in the selection frame's coordinates, while the mouse events need
        // the form's. Handle 3 has its centre at (102.8125, 27.8125) in a frame at (47.1875,
        // 47.1875), which gives (150, 75), the middle of the element's right edge.
        const Rect handle = view().convertRectFromView(frame().anchorViews()[position]->frame(), &frame());
        return makePoint(handle.midX(), handle.midY());
    }
};

} // namespace

TEST(SelectionFrame, HandlesSitOnTheCornersAndMidpoints)
{
    EXPECT_EQ(SelectedComponentCarrier::halfHandle(), 2.8125);
    SelectedElement selected;
    SelectedComponentCarrier& frame = selected.frame();
    const double h = 2.8125;
    // The frame is larger than the element by half a handle on each side: it starts at 47.1875 and
    // measures 105.625 by 55.625.
    EXPECT_EQ(frame.frame(), makeRect(50 - h, 50 - h, 100 + 2 * h, 50 + 2 * h));
    // Inside the frame the carrier is inset by the same half handle, so 47.1875 + 2.8125 puts it
    // at 50 on the surface and selecting does not move it.
    EXPECT_EQ(selected.carrier->frame(), makeRect(h, h, 100, 50));
    // Positions run clockwise from the top left corner. These are the handles' own top left
    // corners in the frame, so each centre lies on the element's edge.
    const std::vector<Point> origins {
        makePoint(0, 0), makePoint(50, 0), makePoint(100, 0), makePoint(100, 25), makePoint(100, 50), makePoint(50, 50), makePoint(0, 50), makePoint(0, 25)};
    ASSERT_EQ(frame.anchorViews().size(), 8u);
    for (int position = 0; position < 8; ++position) {
        EXPECT_EQ(frame.anchorViews()[position]->position(), position);
        EXPECT_EQ(frame.anchorViews()[position]->frame(), makeRect(origins[position].x, origins[position].y, 5.625, 5.625)) << position;
    }
    EXPECT_EQ(selected.carrier->controlRect(), makeRect(50, 50, 100, 50)) << "in the surface's coordinates, as unselected";

    selected.view().selectObject(nullptr);
    EXPECT_FALSE(selected.carrier->isSelected());
    EXPECT_EQ(selected.carrier->superview(), &selected.view());
    EXPECT_EQ(selected.carrier->frame(), makeRect(50, 50, 100, 50)) << "back where it was";
    EXPECT_EQ(frame.superview(), nullptr);
}

// The bottom-right handle of a carrier that resizes only horizontally changes only the width; the
// other handles do nothing; dragging past zero stops at 0.
TEST(SelectionFrame, HandlesResizeOnlyWhatTheCarrierAllows)
{
    SelectedElement selected;
    auto widthOnly = make<UIInfoElement>();
    widthOnly->setAnchorRect(makeRect(50, 120, 100, 50));
    selected.form->addControl(widthOnly.get());
    selected.content().updateForDesign();
    ElementCarrier& carrier = selected.carrierOf(widthOnly.get());
    ASSERT_NE(as<WidthOnlyTestCarrier>(&carrier), nullptr);
    // The first element was selected by the constructor; this selection replaces it, and the frame
    // has to be taken from the new carrier.
    selected.view().selectObject(&carrier);
    auto& frame = *as<SelectedComponentCarrier>(carrier.superview());
    // The times are a second apart, well over the 0.2 s between updates, so throttling cannot hide
    // what a handle does here.
    FakeClock clock({0, 1, 2, 3, 4, 5, 6, 7});
    PostedNotifications changes(FBComponentDidChangeNotification);

    const Rect corner = selected.view().convertRectFromView(frame.anchorViews()[4]->frame(), &frame);
    const Point start = makePoint(corner.midX(), corner.midY());
    selected.drag({start, makePoint(start.x + 30, start.y + 20)});
    // The drag goes 30 to the right and 20 down; the width takes its 30 and the height stays at
    // 50.
    EXPECT_EQ(widthOnly->anchorRect(), makeRect(50, 120, 130, 50));
    EXPECT_EQ(carrier.controlRect(), makeRect(50, 120, 130, 50));
    EXPECT_EQ(frame.controlRect(), carrier.controlRect()) << "the frame follows the carrier";
    EXPECT_EQ(changes.count(), 1u);

    // Handle places are converted anew before each drag, since the frame follows the carrier and
    // its handles move with every change of size.
    const Rect topLeft = selected.view().convertRectFromView(frame.anchorViews()[0]->frame(), &frame);
    selected.drag({makePoint(topLeft.midX(), topLeft.midY()), makePoint(topLeft.midX() - 20, topLeft.midY() - 20)});
    EXPECT_EQ(widthOnly->anchorRect(), makeRect(50, 120, 130, 50)) << "the top left handle resizes nothing";
    EXPECT_EQ(changes.count(), 1u);

    const Rect right = selected.view().convertRectFromView(frame.anchorViews()[3]->frame(), &frame);
    // The width is 130, so 150 to the left would give -20 and 160 would give -30; both end at 0.
    // The two moves and the release still announce one change.
    selected.drag({makePoint(right.midX(), right.midY()), makePoint(right.midX() - 150, right.midY()), makePoint(right.midX() - 160, right.midY())});
    EXPECT_EQ(widthOnly->anchorRect().size.width, 0) << "no width below 0";
    EXPECT_EQ(changes.count(), 2u);
}

// While dragging, an update comes at most every 0.2 s of the clock; the release is always applied,
// also without any drag, and announces one change.
TEST(SelectionFrame, ResizingIsThrottledButTheReleaseAlwaysApplies)
{
    SelectedElement selected;
    PostedNotifications changes(FBComponentDidChangeNotification);
    const Point start = selected.handleCentre(3);
    {
        // One time for each of the four drags. The first is applied, 0.1 comes too early after 0,
        // 0.25 is far enough from 0, and 0.3 is measured from 0.25 and so is too early again. The
        // widths applied are 110 and 130, then 140 by the release.
        FakeClock clock({0, 0.1, 0.25, 0.3});
        LogCapture log;
        selected.drag({start, makePoint(start.x + 10, start.y), makePoint(start.x + 20, start.y), makePoint(start.x + 30, start.y),
            makePoint(start.x + 40, start.y)});
        EXPECT_EQ(log.lines, (std::vector<std::string> {"TestElementCarrier setAnchorRect {{50, 50}, {110, 50}}",
                                 "TestElementCarrier setAnchorRect {{50, 50}, {130, 50}}", "TestElementCarrier setAnchorRect {{50, 50}, {140, 50}}"}))
            << "the drags at 0 and 0.25 and the release; those at 0.1 and 0.3 are skipped";
        EXPECT_EQ(selected.frame().controlRect(), makeRect(50, 50, 140, 50));
        EXPECT_EQ(changes.count(), 1u);
    }
    {
        FakeClock clock({5});
        LogCapture log;
        // The centre is worked out again because the element is now 140 wide. Handle 5 is the
        // bottom midpoint, and pressing it without moving sets the same rectangle once more.
        selected.click(selected.handleCentre(5));
        EXPECT_EQ(log.lines, std::vector<std::string> {"TestElementCarrier setAnchorRect {{50, 50}, {140, 50}}"}) << "one update, no displacement";
        EXPECT_EQ(changes.count(), 2u);
    }
}
