/*
 * Checks that frames, hit testing, point conversion and the native widgets agree when flipped and
 * unflipped views are mixed. View frames count y in the superview's direction, while widget
 * geometry counts from the parent's top, so the expected numbers often come in pairs. The cases
 * run in shown windows: some resize the content, some post clicks, and the last one compares the
 * subview order with the order of the widgets.
 */
#include "GuiTestSupport.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Window.h"

#include <QRect>

#include <gtest/gtest.h>

#include <vector>

namespace {

class FlippableView : public View {
    OBJECT_CLASS(FlippableView)
public:
    FlippableView() = default;
    FlippableView(Rect frame, bool flipped) : View(frame), flipped_(flipped) {}
    bool isFlipped() const override { return flipped_; }

private:
    bool flipped_ = false;
};

// Records where its clicks landed, in its own coordinates.
class ClickRecordingView : public View {
    OBJECT_CLASS(ClickRecordingView)
public:
    ClickRecordingView() = default;
    explicit ClickRecordingView(Rect frame) : View(frame) {}
    // The event carries window coordinates, which nullptr stands for in the conversion.
    void mouseDown(Event* event) override { clicks.push_back(convertPointFromView(event->locationInWindow(), nullptr)); }
    std::vector<Point> clicks;
};

// The result is relative to the parent widget with y from the top, whichever way the superview
// counts.
QRect widgetRect(View& view)
{
    return nativeWidgetOfView(view)->geometry();
}

} // namespace

DEFINE_CLASS(FlippableView, View);
DEFINE_CLASS(ClickRecordingView, View);

TEST(ViewGeometry, AutoresizingSharesTheChangeEvenlyAmongTheFlexibleParts)
{
    struct Case {
        unsigned mask;
        Rect frame;
        Size oldSize;
        Size newSize;
        Rect expected;
        // The new superview height minus the top edge of the expected frame: in the first case 100
        // - (10 + 50) = 40, in the last 80 - (10 + 50) = 20.
        int expectedWidgetTopUnflipped;
    };
    // Each axis is shared on its own. In the second case 100 more points of width add 50 to the
    // left margin and 50 more of height add 25 to the bottom one, so (20, 10) becomes (70, 35).
    const Case cases[] = {
        // Width and right margin flexible: 10 more points give each 5.
        {ViewWidthSizable | ViewMaxXMargin, makeRect(20, 10, 100, 50), {200, 100}, {210, 100}, makeRect(20, 10, 105, 50), 40},
        // All four margins flexible: the view keeps its size and stays centred.
        {ViewMinXMargin | ViewMaxXMargin | ViewMinYMargin | ViewMaxYMargin, makeRect(20, 10, 100, 50), {200, 100}, {300, 150},
            makeRect(70, 35, 100, 50), 65},
        // Nothing flexible: the view stays where it is.
        {ViewNotSizable, makeRect(20, 10, 100, 50), {200, 100}, {300, 150}, makeRect(20, 10, 100, 50), 90},
        // Height and bottom margin share a shrink.
        {ViewHeightSizable | ViewMinYMargin, makeRect(0, 20, 50, 60), {200, 100}, {200, 80}, makeRect(0, 10, 50, 50), 20},
    };
    // The expected frame is the same both ways, because the mask speaks of the minimum and maximum
    // edges and not of top and bottom. Only the widget's top differs.
    for (bool flipped : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE("mask " + std::to_string(c.mask) + (flipped ? ", flipped" : ", unflipped"));
            auto window = makeShownWindow(makeRect(100, 100, c.oldSize.width, c.oldSize.height));
            auto superview = make<FlippableView>(Rect {{0, 0}, c.oldSize}, flipped);
            window->setContentView(superview.get());
            auto view = make<View>(c.frame);
            view->setAutoresizingMask(c.mask);
            superview->addSubview(*view);

            // Resizes the content view, and through it the subview; the test never sets the
            // subview's new frame itself.
            window->setContentSize(c.newSize);

            EXPECT_EQ(superview->frame().size, c.newSize);
            EXPECT_EQ(view->frame(), c.expected);
            // In a flipped superview the frame's y already counts from the top, so it is the
            // widget's top as it stands.
            int expectedTop = flipped ? int(c.expected.origin.y) : c.expectedWidgetTopUnflipped;
            EXPECT_EQ(widgetRect(*view), QRect(int(c.expected.origin.x), expectedTop, int(c.expected.size.width), int(c.expected.size.height)));
            window->close();
        }
    }
}

TEST(ViewGeometry, ClicksHitTheViewUnderThePixelInItsOwnCoordinates)
{
    struct Case {
        bool contentFlipped;
        QPointF pixel;
        bool hitsSubview;
        // In the subview's coordinates when it is hit, otherwise in those of the content.
        Point expected;
    };
    // The subview is 20 high at (10, 10). Pixel y 85 is 15 from the bottom of unflipped content,
    // so 5 in the subview. Pixel y 15 in flipped content is 5 below the subview's top, and as the
    // subview itself is unflipped that reads 20 - 5 = 15.
    const Case cases[] = {
        {false, {20, 85}, true, {10, 5}},
        {true, {20, 85}, false, {20, 85}},
        {true, {20, 15}, true, {10, 15}},
        {false, {20, 15}, false, {20, 85}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.contentFlipped ? "flipped" : "unflipped") + " content, pixel (" + std::to_string(c.pixel.x()) + ", "
            + std::to_string(c.pixel.y()) + ")");
        auto window = makeShownWindow(makeRect(100, 100, 200, 100));
        auto content = make<FlippableView>(makeRect(0, 0, 200, 100), c.contentFlipped);
        window->setContentView(content.get());
        auto subview = make<ClickRecordingView>(makeRect(10, 10, 50, 20));
        content->addSubview(*subview);

        // Subtracting from the height of 100 gives the window's upward y. Going into the content
        // and back must return the same point, so a fault in either conversion would spoil the hit
        // test.
        Point inWindow = content->convertPointToView(content->convertPointFromView(makePoint(c.pixel.x(), 100 - c.pixel.y()), nullptr), nullptr);
        View* hit = content->hitTest(inWindow);
        // The cast gives both branches one pointer type, as the two view classes share only their
        // base.
        EXPECT_EQ(hit, c.hitsSubview ? static_cast<View*>(subview.get()) : content.get());

        postMousePress(*window, c.pixel.x(), c.pixel.y());
        postMouseRelease(*window, c.pixel.x(), c.pixel.y());
        deliverPostedInput();
        if (c.hitsSubview) {
            ASSERT_EQ(subview->clicks.size(), 1u);
            EXPECT_EQ(subview->clicks[0], c.expected);
        } else {
            // A miss leaves no click to read, so the point is checked by converting it into the
            // content directly.
            EXPECT_TRUE(subview->clicks.empty());
            EXPECT_EQ(content->convertPointFromView(makePoint(c.pixel.x(), 100 - c.pixel.y()), nullptr), c.expected);
        }
        window->close();
    }
}

TEST(ViewGeometry, ConversionsBetweenViewsOfMixedFlippednessRoundTrip)
{
    auto window = makeShownWindow(makeRect(0, 0, 300, 200));
    auto flipped = make<FlippableView>(makeRect(100, 0, 100, 150), true);
    window->contentView()->addSubview(*flipped);
    auto inner = make<View>(makeRect(10, 10, 50, 20));
    flipped->addSubview(*inner);

    // The inner view's bottom left lies 30 points below the flipped view's top, which is at the
    // content's y 150.
    EXPECT_EQ(inner->convertPointToView(makePoint(0, 0), nullptr), makePoint(110, 120));
    // The rectangle keeps its size and its origin is again the lower left corner, although a
    // flipped view lies in between.
    EXPECT_EQ(inner->convertRectToView(inner->bounds(), nullptr), makeRect(110, 120, 50, 20));
    EXPECT_EQ(inner->convertPointFromView(makePoint(110, 120), nullptr), makePoint(0, 0));
    // The inner view's bottom is at y 30 in the flipped view, and 5 points up from there is 25; x
    // is 10 + 5.
    EXPECT_EQ(flipped->convertPointFromView(makePoint(5, 5), inner.get()), makePoint(15, 25));
    EXPECT_EQ(widgetRect(*inner), QRect(10, 10, 50, 20));
    // The content is 200 high and unflipped, so a view of height 150 at y 0 has its widget's top
    // at 50. The inner widget above keeps its frame as it is, because its superview is flipped.
    EXPECT_EQ(widgetRect(*flipped), QRect(100, 50, 100, 150));
    window->close();
}

namespace {

// The native widgets stack in the order of the subviews, back to front, whether a view is added
// last or put below or above another.
TEST(ViewStacking, NativeWidgetsStackInTheOrderOfTheSubviews)
{
    Ref<Window> window = makeShownWindow(makeRect(100, 100, 200, 200));
    View& content = *window->contentView();
    std::vector<Ref<View>> views;
    for (int index = 0; index < 4; ++index)
        views.push_back(make<View>(makeRect(10, 10, 100, 100)));
    content.addSubview(*views[0]);
    content.addSubview(*views[1]);
    // With false the view goes below the one named, with true above it. The order grows from 0, 1
    // to 2, 0, 1 and then to 2, 3, 0, 1.
    content.addSubview(*views[2], false, views[0].get());
    content.addSubview(*views[3], true, views[2].get());
    std::vector<View*> expected;
    for (const Ref<View>& subview : content.subviews())
        expected.push_back(subview.get());
    ASSERT_EQ(expected, (std::vector<View*> {views[2].get(), views[3].get(), views[0].get(), views[1].get()}));
    std::vector<View*> stacked;
    // Qt keeps child widgets in stacking order, back to front, and raising or lowering one moves
    // it in this list. Children that belong to none of the four views are skipped.
    for (QObject* child : nativeWidgetOfView(content)->children())
        for (View* view : expected)
            if (child == nativeWidgetOfView(*view))
                stacked.push_back(view);
    EXPECT_EQ(stacked, expected);
    window->close();
}

} // namespace
