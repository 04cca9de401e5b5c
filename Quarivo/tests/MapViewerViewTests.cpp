// The map viewer's view in a real offscreen window: Control-clicks create a path, keys finish,
// close and shorten it, presses and drags report points and rectangles; tracks and anchors drawn
// over the map, probed by pixel.

#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Platform/Gui/tests/ViewPictureSupport.h"
#include "Quarivo/tests/FormViewsTestSupport.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/MapViewer/FBMapView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Posts mouse and key events to a shown window holding one map view, lets them be delivered, and
// compares what the view reports and draws with expected values. The fixture's observer turns each
// watched notification into a name and a text in one shared list, so a test empties that list
// before the step it checks. The drawing tests render the view into a picture and probe single
// pixels or count marked ones. Test coordinates count y from the bottom, while posted mouse events
// count from the top, which is why this height is used for the flip as well as for the sizes.
constexpr double mapHeight = 300;

// One notification of the view: its name and its user info's value as text.
struct MapNote {
    std::string name;
    std::string value;
};

// Works recursively: a text stands as it is, and a list becomes its elements' texts joined by one
// space, so two points read "{10, 20} {110, 20}". Any other kind of value gives an empty string.
std::string mapNoteText(Object* value)
{
    if (auto* text = as<String>(value))
        return text->utf8();
    if (auto* list = as<Array>(value)) {
        std::string joined;
        for (const Ref<Object>& each : *list)
            joined += (joined.empty() ? "" : " ") + mapNoteText(each.get());
        return joined;
    }
    return {};
}

// Builds the list form the view takes for one track and for the anchors: an array with one text
// per point, in the given order.
Ref<Array> pointTexts(std::initializer_list<Point> points)
{
    Array::Elements texts;
    for (Point point : points)
        texts.push_back(textFromPoint(point));
    return Array::withElements(std::move(texts));
}

// A white map picture of the view's size.
Ref<Image> whiteMap()
{
    auto bitmap = BitmapImageRep::imageRepWithPixelsWide(400, static_cast<size_t>(mapHeight), false);
    auto context = GraphicsContext::graphicsContextWithBitmapImageRep(*bitmap);
    // The fill calls below name no target, so the bitmap's context has to be made current before
    // them.
    CurrentGraphicsContext current(*context);
    Color::whiteColor()->setFill();
    BezierPath::fillRect(makeRect(0, 0, 400, mapHeight));
    return make<Image>(bitmap);
}

// A 400 by 300 map view filling a shown window, its notifications recorded.
class MapViewWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureQuarivo();
        window = makeShownWindow(makeRect(100, 100, 400, mapHeight));
        view = make<FBMapView>(makeRect(0, 0, 400, mapHeight));
        window->contentView()->addSubview(*view);
        // Keys are posted to the window, not to the view, so the view has to be first responder to
        // receive them.
        window->makeFirstResponder(view.get());
        for (const Key* name : {&MapViewMouseDownNotificationName, &MapViewMouseUpNotificationName, &MapViewMouseDoubleClickedNotificationName,
                 &MapViewSelectedRectNotificationName, &MapViewSelectedObjectsNotificationName, &MapViewCreatedPathNotificationName})
            tokens.push_back(NotificationCenter::defaultCenter().observe(name, view.get(), [this](Notification& note) {
                Object* value = nullptr;
                // The value is the first of these entries present in the user info. A notification
                // carrying none of them is still recorded, with the text made from a null value.
                for (const char* key : {"mouseDownLoc", "rect", "path"})
                    if (!value && note.userInfo())
                        value = note.userInfo()->objectForKey(key);
                notes.push_back({note.name()->utf8(), mapNoteText(value)});
            }));
    }
    // The rubber loop test has already closed the window by the time this runs.
    void TearDown() override { window->close(); }

    // Presses close in time and place count on: a click far off starts afresh.
    void startClickCountAfresh()
    {
        // The spot is 5 below the top right corner, (395, 295) in the view's own coordinates. The
        // click has no modifier, so a path being created keeps its points.
        postMousePress(*window, 395, 5);
        postMouseRelease(*window, 395, 5);
        deliverPostedInput();
        // Clearing comes after delivery, otherwise this click's own notifications would be counted
        // by the test.
        notes.clear();
    }
    // x from the left, y from the bottom (the view's own coordinates).
    void click(double x, double y, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            // Flips y for the window: a click at y 20 is posted at 280. With times 2 both clicks
            // are queued before delivery and count as a double-click.
            postMousePress(*window, x, mapHeight - y, Qt::LeftButton, modifiers);
            postMouseRelease(*window, x, mapHeight - y, Qt::LeftButton, modifiers);
        }
        deliverPostedInput();
    }
    void drag(Point from, Point to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // All four events are queued before any is delivered, so a view that tracks the drag in a
        // loop of its own finds the moves and the release waiting.
        postMousePress(*window, from.x, mapHeight - from.y, Qt::LeftButton, modifiers);
        // The rectangle begins where the first drag event is.
        postMouseMove(*window, from.x, mapHeight - from.y, Qt::LeftButton);
        postMouseMove(*window, to.x, mapHeight - to.y, Qt::LeftButton);
        postMouseRelease(*window, to.x, mapHeight - to.y, Qt::LeftButton, modifiers);
        deliverPostedInput();
    }
    void type(int qtKey, const QString& text)
    {
        postKey(*window, qtKey, Qt::NoModifier, text);
        // The two posts together act as one keystroke: two calls with Escape take exactly two
        // points off the path.
        postKey(*window, qtKey, Qt::NoModifier, text, true);
        deliverPostedInput();
    }

    Ref<Window> window;
    Ref<FBMapView> view;
    std::vector<ObserverToken> tokens;
    // Filled in the order of posting, so tests can check the sequence by index.
    std::vector<MapNote> notes;
};

TEST_F(MapViewWindow, ControlClicksAddPointsAndKeysFinishCloseAndShortenThePath)
{
    startClickCountAfresh();
    click(10, 20, Qt::MetaModifier);
    // A Control-click reports only the press; a plain click also posts a mouse up.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].name, "MapViewMouseDownNotificationName");
    EXPECT_EQ(notes[0].value, "{10, 20}");
    EXPECT_EQ(mapNoteText(view->points().get()), "{10, 20}");

    // "f" with one point posts nothing and is not passed on (the window would beep).
    notes.clear();
    type(Qt::Key_F, "f");
    EXPECT_TRUE(notes.empty());

    // Without this the next Control-click could count as the second of a double-click, which would
    // post the path and empty it.
    startClickCountAfresh();
    click(110, 20, Qt::MetaModifier);
    notes.clear();
    type(Qt::Key_F, "f");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].name, "MapViewCreatedPathNotificationName");
    EXPECT_EQ(notes[0].value, "{10, 20} {110, 20}");
    // Finishing with "f" posts the path but keeps its points, so the next key still has a path to
    // close.
    EXPECT_EQ(view->points()->count(), 2u);

    type(Qt::Key_C, "c");
    // Closing appends the first point again, which makes three points. Each Escape below removes
    // the last one, leaving only the first.
    EXPECT_EQ(mapNoteText(view->points().get()), "{10, 20} {110, 20} {10, 20}");
    type(Qt::Key_Escape, QString(QChar(27)));
    type(Qt::Key_Escape, QString(QChar(27)));
    EXPECT_EQ(mapNoteText(view->points().get()), "{10, 20}");

    // A Control-double-click posts the path also with fewer than two points and empties it.
    startClickCountAfresh();
    notes.clear();
    // The first click adds {200, 200} to the remaining {10, 20} and reports a press; the second
    // posts both points without adding another.
    click(200, 200, Qt::MetaModifier, 2);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].name, "MapViewMouseDownNotificationName");
    EXPECT_EQ(notes[1].name, "MapViewCreatedPathNotificationName");
    EXPECT_EQ(notes[1].value, "{10, 20} {200, 200}");
    EXPECT_EQ(view->points()->count(), 0u);
}

TEST_F(MapViewWindow, ThePathBeingCreatedIsDrawnAndSetImageDropsIt)
{
    startClickCountAfresh();
    click(20, 150, Qt::MetaModifier);
    startClickCountAfresh();
    click(380, 150, Qt::MetaModifier);
    const Pixel blue = pixelOf(*Color::blueColor());
    // Halfway along the line between the clicks at x 20 and 380, far from both end points.
    EXPECT_EQ(Picture::of(*view).at(200, 150), blue);

    view->setImage(whiteMap().get());
    EXPECT_EQ(view->points()->count(), 0u);
    EXPECT_EQ(Picture::of(*view).at(200, 150), (Pixel {255, 255, 255}));
}

TEST_F(MapViewWindow, PressesReportPointsAndDragsRectanglesByTheirModifiers)
{
    startClickCountAfresh();
    click(50, 60);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].name, "MapViewMouseDownNotificationName");
    EXPECT_EQ(notes[1].name, "MapViewMouseUpNotificationName");
    EXPECT_EQ(notes[1].value, "{50, 60}");

    notes.clear();
    // Same place and no fresh start, so this press is the second of a double-click. It posts one
    // notification in place of the down and up pair.
    click(50, 60);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].name, "MapViewMouseDoubleClickedNotificationName");

    struct Case {
        Qt::KeyboardModifiers modifiers;
        Point from;
        Point to;
        const char* name;
        const char* rect;
    };
    // The expected origin takes the smaller x and y and the size the distances, whichever way the
    // drag went: {100, 200} to {150, 120} gives origin {100, 120} and size {50, 80}.
    const std::vector<Case> cases {
        {Qt::NoModifier, {100, 200}, {150, 120}, "MapViewSelectedRectNotificationName", "{{100, 120}, {50, 80}}"},
        {Qt::ShiftModifier, {300, 50}, {200, 100}, "MapViewSelectedObjectsNotificationName", "{{200, 50}, {100, 50}}"},
        {Qt::AltModifier, {10, 10}, {30, 40}, "MapViewSelectedObjectsNotificationName", "{{10, 10}, {20, 30}}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rect);
        startClickCountAfresh();
        drag(c.from, c.to, c.modifiers);
        // A drag posts its rectangle in place of the mouse up, so two notifications are all there
        // is.
        ASSERT_EQ(notes.size(), 2u);
        EXPECT_EQ(notes[0].name, "MapViewMouseDownNotificationName");
        EXPECT_EQ(notes[1].name, c.name);
        EXPECT_EQ(notes[1].value, c.rect);
    }
}

TEST_F(MapViewWindow, ADragEndingWhereItBeganPostsAnEmptyRectangle)
{
    startClickCountAfresh();
    postMousePress(*window, 100, mapHeight - 100);
    // Unlike drag(), no move at the press point comes first, so the corner is fixed at x 140.
    // Ending at 100 gives width 140 - 100 = 40 and height 0, and the rectangle is posted although
    // it has no area.
    postMouseMove(*window, 140, mapHeight - 100, Qt::LeftButton);
    postMouseMove(*window, 100, mapHeight - 100, Qt::LeftButton);
    postMouseRelease(*window, 100, mapHeight - 100);
    deliverPostedInput();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[1].name, "MapViewSelectedRectNotificationName");
    // The rectangle begins at the first drag event.
    EXPECT_EQ(notes[1].value, "{{100, 100}, {40, 0}}");
}

TEST_F(MapViewWindow, ARubberLoopEndsAsAReleaseWhenTheWindowCloses)
{
    startClickCountAfresh();
    postMousePress(*window, 100, mapHeight - 100);
    postMouseMove(*window, 150, mapHeight - 150, Qt::LeftButton);
    bool closed = false;
    // No release is ever posted; closing the window from this timer is what has to end the loop.
    auto timer = make<Timer>(0.05, false, [&](Timer&) {
        closed = true;
        window->close();
    });
    // The timer is added for the event tracking mode, so it fires while the view's own loop runs
    // in that mode.
    RunLoop::main().addTimer(*timer, EventTrackingRunLoopMode);
    deliverPostedInput();
    // The callback refers to locals of this test, so the timer must not outlive it.
    timer->invalidate();
    EXPECT_TRUE(closed) << "the loop waited for more";
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[1].name, "MapViewSelectedRectNotificationName");
}

TEST_F(MapViewWindow, TracksAndAnchorsAreDrawnOverTheMap)
{
    view->setImage(whiteMap().get());
    view->setTrackPaths(Array::withObjects({pointTexts({{100, 100}})}).get());
    view->updateDrawPath();
    Picture cross = Picture::of(*view);
    // A spot far from every mark drawn in this test, used as the reference for unmarked pixels.
    const Pixel background = cross.at(300, 250);
    ASSERT_EQ(background, (Pixel {255, 255, 255}));
    const auto marked = [background](Pixel pixel) { return pixel != background; };
    // A cross 8 px wide and high at line width 2: pixels 96 to 103 along, 99 and 100 across.
    for (Point inked : {Point {96, 100}, Point {103, 99}, Point {100, 96}, Point {99, 103}})
        EXPECT_NE(cross.at(inked.x, inked.y), background) << inked.x << " " << inked.y;
    // The first four lie one pixel past the ends of the arms; the last two lie on the diagonals
    // and show that the cross is upright.
    for (Point clear : {Point {95, 100}, Point {104, 100}, Point {100, 95}, Point {100, 104}, Point {97, 97}, Point {102, 102}})
        EXPECT_EQ(cross.at(clear.x, clear.y), background) << clear.x << " " << clear.y;

    // Two single-point tracks draw nothing visible.
    view->setTrackPaths(Array::withObjects({pointTexts({{100, 100}}), pointTexts({{200, 100}})}).get());
    view->updateDrawPath();
    EXPECT_EQ(Picture::of(*view).count(marked), 0u);

    // Tracks are one grey at half opacity, also where they cross; lines end square at their last
    // point and a corner is closed on its outer side.
    view->setTrackPaths(Array::withObjects({pointTexts({{50, 150}, {250, 150}}), pointTexts({{150, 50}, {150, 250}}),
                                               pointTexts({{300, 50}, {350, 50}, {350, 120}})})
                            .get());
    view->updateDrawPath();
    Picture tracks = Picture::of(*view);
    const Pixel alone = tracks.at(100, 150);
    // Grey 0.2 is 51 of 255, and half of it over white gives (51 + 255) / 2 = 153.
    for (unsigned channel : alone)
        EXPECT_NEAR(channel, 153, 3) << "grey 0.2 over white at half opacity";
    // Tracks blended one after the other would be darker here, (51 + 153) / 2 = 102, so they have
    // to be painted in one go.
    EXPECT_EQ(tracks.at(150, 150), alone) << "where the tracks cross";
    EXPECT_EQ(tracks.at(248, 150), alone);
    EXPECT_EQ(tracks.at(251, 150), background) << "the end of a track";
    // The corner is at (350, 50). This pixel lies beyond the end of both segments, so only the
    // join between them can cover it.
    EXPECT_NE(tracks.at(351, 49), background) << "the outer side of the corner";

    // The first anchor filled, the others outlined (10 by 10 around the point).
    view->setTrackPaths(nullptr);
    view->updateDrawPath();
    view->setSelectionAnchors(pointTexts({{50, 50}, {150, 50}}).get());
    Picture anchors = Picture::of(*view);
    const Pixel black {0, 0, 0};
    EXPECT_EQ(anchors.at(50, 50), black);
    // The square around (50, 50) runs from 45 to 55, so this probes near its corner and shows that
    // the fill is not just a dot.
    EXPECT_EQ(anchors.at(46, 53), black);
    EXPECT_EQ(anchors.at(150, 50), background);
    EXPECT_EQ(anchors.count(marked, makeRect(147, 47, 6, 6)), 0u);
    // The second square's outline runs along 145 and 155, inside this area, and a 10 by 10 outline
    // has a perimeter of 40.
    EXPECT_GE(anchors.count(marked, makeRect(143, 43, 14, 14)), 40u);
    EXPECT_EQ(anchors.count(marked, makeRect(0, 0, 400, 40)), 0u);
}

} // namespace
