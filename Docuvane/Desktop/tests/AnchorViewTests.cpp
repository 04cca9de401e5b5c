// Handles with synthetic events: their size and drawing from the user defaults, drags snapped by
// the host, shift double clicks, and a host without a fine grid.

#include "Docuvane/Desktop/tests/ShapeViewTestSupport.h"

#include "Baserik/tests/ScopedUserDefault.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <string>
#include <vector>

namespace {

// A host that snaps to tens and has no fine grid: its grid points are a tenth of its points.
class CoarseAnchorHost : public View, public PrimitiveAnchorHostProtocol {
    OBJECT_CLASS(CoarseAnchorHost)
public:
    using View::View;
    Point correctPoint(Point point) override { return Point {std::round(point.x / 10) * 10, std::round(point.y / 10) * 10}; }
    Ref<SRGrid2DPoint> gridPointForPoint(Point point) override { return SRGrid2DPoint::gridPointWithPoint(Point {point.x / 10, point.y / 10}); }
};

// The handle's notifications while it lives: "moved <value>" or "shift <value>", each value the
// grid point's text, with the record and point index checked.
class HandleNotes {
public:
    HandleNotes(PrimitiveAnchorView& handle, OVObject& record)
    {
        // The returned lambda keeps this and references to the handle and the record, so a
        // HandleNotes must stay at the address where it was built, and both objects must be alive
        // whenever a notification is posted.
        auto note = [this, &handle, &record](const char* what) {
            return [this, what, &handle, &record](Notification& notification) {
                Dictionary* info = notification.userInfo().get();
                EXPECT_EQ(notification.object().get(), &handle);
                EXPECT_EQ(info->objectForKey("pathObject"), &record);
                EXPECT_EQ(as<Number>(info->objectForKey("pointIndex"))->intValue(), handle.pointIndex());
                notes.push_back(std::string(what) + " " + geometryText(info->objectForKey("value")));
            };
        };
        moved_ = NotificationCenter::defaultCenter().observe(&PrimitiveAnchorViewWasMovedNotificationName, &handle, note("moved"));
        shifted_ = NotificationCenter::defaultCenter().observe(&PrimitiveAnchorViewWasShiftDoubleClickedNotificationName, &handle, note("shift"));
    }
    std::vector<std::string> notes;

private:
    ObserverToken moved_;
    ObserverToken shifted_;
};

class AnchorView : public DesignWindowTest {
protected:
    void SetUp() override
    {
        // The base set-up must run first, as the next line needs source->primitive. The polyline
        // has two points so that the handles' point index 1 exists.
        DesignWindowTest::SetUp();
        shape = newShape(*source->primitive, ShapeKindPolyline, listOf({pointValue(0, 0), pointValue(5, 5)}));
    }
    // A handle of the shape's point 1, centred on the view point.
    Ref<PrimitiveAnchorView> handleAt(View& host, Point point)
    {
        auto handle = make<PrimitiveAnchorView>(*shape, 1, 1.0f);
        host.addSubview(*handle);
        handle->setLocation(point);
        return handle;
    }
    Ref<OVObject> shape;
};

std::string grid(double x, double y) { return geometryText(gridPoint(x, y).get()); }

} // namespace

DEFINE_CLASS(CoarseAnchorHost, View, c.adopts<PrimitiveAnchorHostProtocol>(););

TEST_F(AnchorView, ItsSideIsKnoteSizeTenWhenUnsetOrOutOfReason)
{
    struct Case {
        const char* what;
        Ref<Object> setting;
        double side;
    };
    // A value outside 2 to 100 falls back to 10 and is not moved to the nearer limit: 1 does not
    // become 2, nor 500 become 100. A text counts when it reads as a number.
    const Case cases[] = {
        {"unset", nullptr, 10},
        {"a number", Number::numberWithInt(20), 20},
        {"a text", text("30"), 30},
        {"below 2", Number::numberWithDouble(1), 10},
        {"beyond 100", Number::numberWithInt(500), 10},
        {"no number", text("big"), 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The setting must be in place before the handle is made, since the frame is checked
        // straight after construction. For the unset case the optional stays empty.
        std::optional<ScopedUserDefault> setting;
        if (c.setting)
            setting.emplace("KnoteSize", c.setting);
        auto handle = make<PrimitiveAnchorView>(*shape, 0, 1.0f);
        EXPECT_EQ(handle->frame(), makeRect(0, 0, c.side, c.side));
        EXPECT_TRUE(handle->isMovable());
        EXPECT_EQ(handle->pathObject(), shape.get());
    }
}

TEST_F(AnchorView, ItDrawsAnEightTenthsSquareOverItsShadowOnlyForYES)
{
    // The cast gives the list's elements one type, without which the loop's list could not be
    // deduced. The null stands for a default that is not set.
    for (const char* shadow : {"YES", "NO", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(shadow ? shadow : "none");
        std::optional<ScopedUserDefault> setting;
        if (shadow)
            setting.emplace("KnoteShadowEnabled", text(shadow));
        auto handle = handleAt(*design, {20, 20});
        EXPECT_EQ(handle->frame(), makeRect(15, 15, 10, 10));
        Picture picture = Picture::of(*design);
        // The square covers 15 to 23; the shadow lies 10/6 right and up of it, to 24.67.
        const Pixel darkGrey {85, 85, 85};
        EXPECT_EQ(picture.at(16, 16), darkGrey);
        EXPECT_EQ(picture.at(22, 22), darkGrey);
        const bool shadowed = shadow && std::string(shadow) == "YES";
        // The shadow spans 16.67 to 24.67. Pixel 23 lies wholly inside it and is pure black; pixel
        // 24 is covered only in part, so the next check just asks that it is not white. Column 15
        // lies left of the shadow, hence the white at (15, 24).
        EXPECT_EQ(picture.at(23, 23), shadowed ? (Pixel {0, 0, 0}) : (Pixel {255, 255, 255}));
        EXPECT_EQ(isWhite(picture.at(24, 24)), !shadowed);
        EXPECT_TRUE(isWhite(picture.at(15, 24))) << "nothing above the square's left part";
        handle->removeFromSuperview();
    }
}

TEST_F(AnchorView, ADragOfThreeStepsPostsFourSnappedMovesTheLastAtTheRelease)
{
    auto handle = handleAt(*design, {20, 20});
    HandleNotes notes(*handle, *shape);
    // A grid unit is 4 points here. (29, 21) is 7.25 by 5.25 units and snaps to (7, 5); (33, 26)
    // is 8.25 by 6.5 and snaps to (8, 7); (41, 30) is 10.25 by 7.5 and snaps to (10, 8). The
    // release reports the last point again.
    drag({20, 20}, {{29, 21}, {33, 26}, {41, 30}});
    EXPECT_EQ(notes.notes, (std::vector<std::string> {"moved " + grid(7, 5), "moved " + grid(8, 7), "moved " + grid(10, 8), "moved " + grid(10, 8)}));
    EXPECT_EQ(handle->frame(), makeRect(35, 27, 10, 10)) << "centred on the snapped (40, 32)";

    design->setFine(true);
    notes.notes.clear();
    // Snapping is now to tenths of a unit: (43, 33) is 10.75 by 8.25 units and becomes (10.8,
    // 8.3). The drag starts at (40, 32), where the first one left the handle.
    drag({40, 32}, {{43, 33}});
    EXPECT_EQ(notes.notes, (std::vector<std::string> {"moved " + grid(10.8, 8.3), "moved " + grid(10.8, 8.3)})) << "the host's fine grid";
}

TEST_F(AnchorView, AFixedHandleStillReportsTheShiftDoubleClickAndAPlainDoubleClickDrags)
{
    auto fixed = handleAt(*design, {20, 20});
    fixed->disableMovability();
    HandleNotes fixedNotes(*fixed, *shape);
    // Two presses queued with no delivery between them make the double click. It lies at (21, 19),
    // off the centre (20, 20), but both snap to grid (5, 5) at 4 points a unit, so the expected
    // note does not tell which of them is reported.
    for (int time = 0; time < 2; ++time) {
        press({21, 19}, Qt::ShiftModifier);
        release({21, 19});
    }
    deliver();
    EXPECT_EQ(fixedNotes.notes, (std::vector<std::string> {"shift " + grid(5, 5)}));
    drag({20, 20}, {{40, 40}});
    EXPECT_EQ(fixed->frame(), makeRect(15, 15, 10, 10)) << "a fixed handle does not follow";
    EXPECT_EQ(fixedNotes.notes.size(), 1u);
    fixed->removeFromSuperview();

    auto movable = handleAt(*design, {100, 100});
    HandleNotes movableNotes(*movable, *shape);
    press({100, 100});
    release({100, 100});
    press({100, 100});
    dragTo({120, 100});
    release({120, 100});
    deliver();
    EXPECT_EQ(movableNotes.notes, (std::vector<std::string> {"moved " + grid(25, 25), "moved " + grid(30, 25), "moved " + grid(30, 25)}))
        << "the first click reports its release, the second press of the double click starts a drag";
}

TEST_F(AnchorView, AHostWithoutAFineGridGivesItsGridPoints)
{
    auto host = make<CoarseAnchorHost>(makeRect(0, 0, 200, 200));
    window->setContentView(host.get());
    auto handle = handleAt(*host, {50, 50});
    HandleNotes notes(*handle, *shape);
    // The posting functions count y from the top of the window, the view from the bottom: 150 is
    // the handle's 50 in a height of 200. The move ends at 117 from the top, which is (74, 83) in
    // the view, snaps to (70, 80) and gives grid (7, 8).
    const QPointF from = QPointF(50, 150);
    postMousePress(*window, from.x(), from.y());
    postMouseMove(*window, 74, 150 - 33, Qt::LeftButton);
    postMouseRelease(*window, 74, 150 - 33);
    deliver();
    EXPECT_EQ(notes.notes, (std::vector<std::string> {"moved " + grid(7, 8), "moved " + grid(7, 8)}));
    EXPECT_EQ(handle->frame(), makeRect(65, 75, 10, 10));
}
