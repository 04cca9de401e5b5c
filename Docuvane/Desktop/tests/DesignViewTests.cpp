// The design view in a shown window with synthetic input over primitives of a database file:
// snapping, selecting, creating every kind, handles, and what is saved.

#include "Docuvane/Desktop/tests/ShapeViewTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Docuvane/Shapes/CachedBezierPathExtension.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Events/Event.h"
#include "Quarivo/tests/PanelsTestSupport.h"

#include <string>
#include <vector>

namespace {

// Plays mouse and key input into a design view in a window and checks the records it makes, the
// notifications it sends and the rows it saves. A creating test arms the view with a kind, posts
// its presses and compares the record's geometry as text in grid units, where one unit is 4 view
// points at zoom level 1. A polyline or curve tracks the mouse in a loop of its own, so checks in
// the middle of such a gesture run from timers in the event tracking mode. Tests that hit existing
// records draw first, since an undrawn record has no placed path.
class DesignView : public DesignWindowTest {
protected:
    OVObject& primitive() { return *source->primitive; }
    Ref<Array> shapes() { return membersOf(primitive(), "bezierPaths"); }
    Ref<Array> connectors() { return membersOf(primitive(), "connectors"); }
    std::string dataOf(OVObject& record) { return geometryText(shapeDataObject(record).get()); }
    // Arming lasts for one creation, whether it succeeds, is cancelled or is refused, so a test
    // calls this again before the next one. The view takes the kind from the source, which is why
    // the kind is set before clicks are accepted.
    void arm(int32_t kind)
    {
        source->kind = kind;
        design->setAcceptClicksForPathCreation(true);
    }
    // Draws the view, so that records get their placed paths.
    void draw() { Picture::of(*design); }
};

std::string gridText(double x, double y) { return geometryText(gridPoint(x, y).get()); }

} // namespace

TEST_F(DesignView, PointsSnapToTheGridOrTheFineGridOfTheZoomLevel)
{
    design->setZoomLevel(2);
    // Zoom level 2 gives 2 x 4 = 8 view points a unit. The point 13 is then 1.625 units, which
    // snaps to node 2 and so to view point 16.
    EXPECT_EQ(design->viewPointsPerSquareGrid(), 8);
    EXPECT_EQ(design->nodePointForPoint({13, 13}), (Point {2, 2}));
    EXPECT_EQ(design->correctPoint({13, 13}), (Point {16, 16}));
    EXPECT_EQ(geometryText(design->gridPointForPoint({13, 13}).get()), gridText(2, 2));
    // -12 / 8 is -1.5 and goes to -2, while 4 / 8 is 0.5 and goes to 1; rounding halves upward
    // would give -1 for the first.
    EXPECT_EQ(design->nodePointForPoint({-12, 4}), (Point {-2, 1})) << "halves away from zero";
    design->setFine(true);
    // The fine grid takes the same 1.625 units to 1.6, which is 12.8 view points.
    EXPECT_EQ(design->nodePointForPoint({13, 13}), (Point {1.6, 1.6}));
    EXPECT_EQ(design->correctPoint({13, 13}), (Point {12.8, 12.8}));
    EXPECT_EQ(geometryText(design->fineGridPointForPoint({13, 13}).get()), gridText(1.6, 1.6));
    EXPECT_EQ(design->pointForGridPoint(design->gridPointForPoint({13, 13}).get()), (Point {12.8, 12.8}));
    // A negative size is turned round: from x 10 with width -4 the rectangle covers 6 to 10, so
    // its origin becomes 6 and its width 4.
    EXPECT_EQ(PrimitiveDesignView::correctRect(makeRect(10, 10, -4, -6)), makeRect(6, 4, 4, 6));
    design->setZoomLevel(0);
    EXPECT_EQ(design->viewPointsPerSquareGrid(), 4) << "a zoom level below 1 counts as 1";
}

TEST_F(DesignView, AZoomChangeDropsEveryBuiltAndPlacedPath)
{
    auto box = newShape(primitive(), ShapeKindRect, rectValue(1, 1, 2, 2));
    auto pin = newConnector(primitive(), 5, 5);
    draw();
    // Makes sure a path was cached at all; without this the checks after the zoom change would
    // pass even if nothing had been dropped.
    ASSERT_TRUE(box->iVarObjectForKey("cachedBezierPath"_key));
    design->setZoomLevel(2);
    EXPECT_FALSE(box->iVarObjectForKey("cachedBezierPath"_key));
    EXPECT_FALSE(pin->iVarObjectForKey("cachedBezierPath"_key));
    draw();
    // The built path stays in grid units at every zoom level; only the placed one is scaled, as
    // the filled bounds on the next line show.
    EXPECT_EQ(secureExistenceOfCachedBezierPathForBezierPath(box.get(), nullptr)->bounds(), makeRect(1, 1, 2, 2));
    // At 8 points a unit the rectangle starts at 8 and the pin at (5, 5) reaches to 48, a span of
    // 40. A margin of 18 on each side gives the origin -10 and the size 76.
    EXPECT_EQ(design->filledBounds(), makeRect(8 - 18, 8 - 18, 40 + 36, 40 + 36)) << "the rectangle and the pin placed at 8 points a unit";
}

TEST_F(DesignView, FilledBoundsAreEmptyWithoutRecordsAndCountUnplacedRecordsAtTheOrigin)
{
    EXPECT_EQ(design->filledBounds(), Rect {});
    newShape(primitive(), ShapeKindRect, rectValue(1, 1, 2, 2));
    EXPECT_EQ(design->filledBounds(), makeRect(-18, -18, 36, 36)) << "not drawn yet: the empty rectangle at the origin";
    draw();
    // Once drawn, the rectangle covers 4 to 12 in view points; the margin of 18 on each side makes
    // that -14 to 30, a size of 44.
    EXPECT_EQ(design->filledBounds(), makeRect(-14, -14, 44, 44));
}

TEST_F(DesignView, RectanglesOvalsAndTorroidsAreDraggedOutOnTheGrid)
{
    DesignViewNotes notes(*design);
    // From lower right to upper left: stored with its origin at the lower left and a positive size.
    arm(ShapeKindRect);
    // Divided by 4 and rounded, the corners are (15, 5) and (5, 15), so the stored rectangle has
    // its origin at (5, 5) and the size 10 x 10.
    drag({61, 21}, {{40, 40}, {19, 59}});
    ASSERT_EQ(shapes()->count(), 1u);
    auto* box = as<OVObject>(shapes()->objectAtIndex(0));
    EXPECT_EQ(box->integerForKey("kind"_key), ShapeKindRect);
    EXPECT_EQ(dataOf(*box), geometryText(rectValue(5, 5, 10, 10).get()));
    EXPECT_FALSE(design->acceptsClicksForPathCreation()) << "one record per arming";
    EXPECT_FALSE(design->rubberPath());
    // The number in the note is the kind of the touched record, 0 for a rectangle; later tests
    // expect 2 for a polyline, 3 for a curve and 4 for a text.
    EXPECT_EQ(notes.notes, (std::vector<std::string> {"touched pathObject 0"}));

    for (int kind : {ShapeKindOval, ShapeKindTorroid}) {
        arm(kind);
        drag({100, 100}, {{120, 120}});
        EXPECT_EQ(as<OVObject>(shapes()->lastObject())->integerForKey("kind"_key), kind);
        EXPECT_EQ(dataOf(*as<OVObject>(shapes()->lastObject())), geometryText(rectValue(25, 25, 5, 5).get()));
    }
    // A click without drag makes nothing and disarms.
    for (int kind : {ShapeKindRect, ShapeKindOval, ShapeKindTorroid}) {
        arm(kind);
        click({150, 150});
        // Still the rectangle, the oval and the torroid from above: a rectangle without size is
        // not kept as a record.
        EXPECT_EQ(shapes()->count(), 3u);
        EXPECT_FALSE(design->acceptsClicksForPathCreation());
    }
    EXPECT_EQ(notes.notes.size(), 3u);
}

TEST_F(DesignView, APolylineTakesClicksUntilADoubleClickWithoutRepeatingItsLastPoint)
{
    DesignViewNotes notes(*design);
    arm(ShapeKindPolyline);
    // The whole gesture is queued before deliver() starts it, because the first press enters a
    // tracking loop that returns only when the polyline is finished.
    press({8, 8});
    release({8, 8});
    postMouseMove(*window, qtPositionOf({30, 30}).x(), qtPositionOf({30, 30}).y());
    press({20, 9});
    release({20, 9});
    press({40, 20});
    release({40, 20});
    press({40, 39});
    release({40, 39});
    // One point away from the press before it, so the two count as a double click although their
    // positions differ. (41, 40) snaps to (10, 10) just as (40, 39) does, so both presses name the
    // same node.
    press({41, 40});
    release({41, 40});
    deliver();
    ASSERT_EQ(shapes()->count(), 1u);
    auto* line = as<OVObject>(shapes()->objectAtIndex(0));
    EXPECT_EQ(line->integerForKey("kind"_key), ShapeKindPolyline);
    EXPECT_EQ(dataOf(*line), geometryText(listOf({gridPoint(2, 2), gridPoint(5, 2), gridPoint(10, 5), gridPoint(10, 10)}).get()))
        << "the double click's second press adds no duplicate";
    EXPECT_FALSE(design->isCreatingPolygon());
    EXPECT_TRUE(design->trackingAreas().empty()) << "the tracking area goes with the polyline";
    EXPECT_FALSE(design->rubberPath());
    EXPECT_EQ(notes.notes, (std::vector<std::string> {"touched pathObject 2"}));
}

TEST_F(DesignView, EscapeTakesPointsBackAndDeletesThePolylineWithItsLastPoint)
{
    DesignViewNotes notes(*design);
    arm(ShapeKindPolyline);
    press({8, 8});
    release({8, 8});
    press({20, 8});
    release({20, 8});
    escape();
    // Seen from inside the gesture, which then takes the second Escape.
    bool creatingAfterFirstEscape = false;
    Ref<OVObject> line;
    std::string pointsAfterFirstEscape;
    // The timer is set for the event tracking mode, because the outer deliver() is still inside
    // the gesture's loop when it fires. By then the first Escape has removed (5, 2) and left (2,
    // 2).
    auto second = after(0.3, EventTrackingRunLoopMode, [&] {
        creatingAfterFirstEscape = design->isCreatingPolygon();
        // The reference keeps the record alive past its deletion, so that its absence from the
        // primitive's shapes can be checked by identity afterwards.
        line = Ref<OVObject>(as<OVObject>(shapes()->lastObject()));
        pointsAfterFirstEscape = line ? dataOf(*line) : "";
        escape();
    });
    deliver();
    EXPECT_TRUE(creatingAfterFirstEscape) << "one point is left";
    EXPECT_EQ(pointsAfterFirstEscape, geometryText(listOf({gridPoint(2, 2)}).get()));
    EXPECT_FALSE(design->isCreatingPolygon());
    ASSERT_TRUE(line);
    EXPECT_EQ(shapes()->indexOfObjectIdenticalTo(line.get()), NotFound) << "Escape on the only point deletes the record";
    EXPECT_TRUE(notes.notes.empty()) << "no touched notification follows";

    arm(ShapeKindPolyline);
    press({8, 8});
    release({8, 8});
    escape();
    deliver();
    EXPECT_FALSE(design->isCreatingPolygon()) << "Escape before the first click";
    EXPECT_EQ(fetch("Test_Shape")->count(), 0u);
}

TEST_F(DesignView, ACurveEndsByItselfAtItsFourthPointAndNotAtADoubleClick)
{
    DesignViewNotes notes(*design);
    arm(ShapeKindCurve);
    // Five clicks give four points, since the repeated (8, 16) counts once. Had the repeat been
    // taken as a point, the curve would have ended at (24, 16) without its real end point.
    for (Point point : {Point {0, 0}, Point {8, 16}, Point {8, 16}, Point {24, 16}, Point {32, 0}}) {
        press(point);
        release(point);
    }
    deliver();
    EXPECT_FALSE(design->isCreatingPolygon());
    ASSERT_EQ(shapes()->count(), 1u);
    auto* curve = as<OVObject>(shapes()->objectAtIndex(0));
    EXPECT_EQ(dataOf(*curve), geometryText(listOf({gridPoint(0, 0), gridPoint(2, 4), gridPoint(6, 4), gridPoint(8, 0)}).get()))
        << "the double click at the second point neither repeats it nor ends the curve";
    // The first and fourth points are the ends of the curve and the two between them its control
    // points.
    EXPECT_EQ(pathElementsText(*secureExistenceOfCachedBezierPathForBezierPath(curve, nullptr)), "M 0 0 | C 2 4 6 4 8 0");
    EXPECT_EQ(notes.notes, (std::vector<std::string> {"touched pathObject 3"}));
    // Shows that the curve's end also disarmed the view: this click is handled as a selection and
    // adds no point.
    click({100, 100});
    EXPECT_EQ(notes.notes.back(), "touched") << "the next click selects";
}

TEST_F(DesignView, TextsAndConnectorsAreNamedInTheInputPanelACancelledConnectorStillComes)
{
    DesignViewNotes notes(*design);
    // Moves the visible area so that negative coordinates can be clicked, which the truncation
    // check below needs. The fine grid keeps the fractions that truncation then removes.
    design->setBoundsOrigin({-100, -100});
    design->setFine(true);
    // Builds the handler for one modal panel: null presses Cancel, any other text is typed and
    // confirmed with OK. It has to be installed before the click, which opens the panel and waits
    // for it.
    auto answer = [](const char* typed) {
        return [typed] {
            GetObjectNameController& panel = GetObjectNameController::controller();
            if (!typed) {
                buttonTitled(*panel.mainWin()->contentView(), "Cancel")->performClick(nullptr);
                return;
            }
            EXPECT_EQ(panel.labelField()->stringValue()->utf8(), "Text:");
            typeIntoNameField(panel, typed);
            panel.okButton()->performClick(nullptr);
        };
    };
    {
        ModalAnswer cancel(answer(nullptr));
        arm(ShapeKindConnector);
        click({2.7 * 4, -1.3 * 4});
    }
    ASSERT_EQ(connectors()->count(), 1u);
    auto* unnamed = as<OVObject>(connectors()->objectAtIndex(0));
    // A cancelled panel leaves the connector without a name; the value may come back as a null
    // object, which nilForNull turns into nil before the check.
    EXPECT_FALSE(nilForNull(unnamed->valueForKey("name"_key)));
    EXPECT_EQ(unnamed->doubleForKey("x"_key), 2) << "2.7 truncated toward zero";
    EXPECT_EQ(unnamed->doubleForKey("y"_key), -1) << "-1.3 truncated toward zero";
    {
        ModalAnswer named(answer("P1"));
        arm(ShapeKindConnector);
        click({20, 8});
    }
    ASSERT_EQ(connectors()->count(), 2u);
    EXPECT_EQ(textOfValue(as<OVObject>(connectors()->lastObject())->valueForKey("name"_key).get()), "P1");
    {
        ModalAnswer typed(answer("Hello"));
        arm(ShapeKindText);
        click({4, 6});
    }
    ASSERT_EQ(shapes()->count(), 1u);
    auto* label = as<OVObject>(shapes()->objectAtIndex(0));
    EXPECT_EQ(label->integerForKey("kind"_key), ShapeKindText);
    // A text's data is a list of its position and its string. (4, 6) is (1, 1.5) in units, and
    // unlike a connector's position it keeps its fraction.
    EXPECT_EQ(dataOf(*label), geometryText(listOf({gridPoint(1, 1.5), text("Hello")}).get()));
    EXPECT_EQ(textOfValue(label->valueForKey("customLogicValue_kindString"_key).get()), "Hello");
    // The cast gives both list elements the same type; with a bare nullptr the type of the list
    // could not be deduced.
    for (const char* typed : {static_cast<const char*>(nullptr), ""}) {
        ModalAnswer nothing(answer(typed));
        arm(ShapeKindText);
        click({40, 40});
        EXPECT_EQ(shapes()->count(), 1u) << "a cancelled panel or an empty text makes no text";
        EXPECT_FALSE(design->acceptsClicksForPathCreation());
    }
    EXPECT_EQ(notes.notes, (std::vector<std::string> {"touched connector (nil)", "touched connector P1", "touched pathObject 4"}));
}

TEST_F(DesignView, AKindBeyondTheSevenDisarmsWithoutCreating)
{
    DesignViewNotes notes(*design);
    // Valid kinds run from 0 to 6, so 7 is the first one past the end; -1 and 99 cover a negative
    // kind and one far out.
    for (int kind : {7, -1, 99}) {
        arm(kind);
        drag({20, 20}, {{40, 40}});
        EXPECT_FALSE(design->acceptsClicksForPathCreation()) << kind;
    }
    EXPECT_EQ(shapes()->count(), 0u);
    EXPECT_TRUE(notes.notes.empty());
}

TEST_F(DesignView, ClicksTouchTheFirstShapeHitAndEveryConnectorHit)
{
    auto lower = newShape(primitive(), ShapeKindRect, rectValue(2, 2, 10, 10));
    auto upper = newShape(primitive(), ShapeKindRect, rectValue(4, 4, 10, 10));
    newConnector(primitive(), 6, 6, "A");
    newConnector(primitive(), 6.5, 6, "B");
    newConnector(primitive(), 30, 30, "far");
    draw();
    DesignViewNotes notes(*design);
    // The click is at (6.25, 6) in units, inside both rectangles and on both near connectors. Only
    // one shape is reported but both connectors are, after a first note without a record.
    click({25, 24});
    EXPECT_EQ(notes.notes, (std::vector<std::string> {"touched", "touched pathObject 0", "touched connector A", "touched connector B"}));
    EXPECT_EQ(notes.touchedRecords.front(), lower) << "the first of the primitive's shapes whose path holds the point";
    notes.notes.clear();
    click({190, 190});
    EXPECT_EQ(notes.notes, (std::vector<std::string> {"touched"})) << "a click on nothing, without drag: no selection notification";
    (void)upper;
}

TEST_F(DesignView, ARubberBandSelectsWhatItMeetsLinesIncluded)
{
    auto horizontal = newShape(primitive(), ShapeKindPolyline, listOf({pointValue(5, 10), pointValue(15, 10)}));
    auto vertical = newShape(primitive(), ShapeKindPolyline, listOf({pointValue(30, 5), pointValue(30, 15)}));
    newShape(primitive(), ShapeKindRect, rectValue(40, 40, 5, 5));
    auto pin = newConnector(primitive(), 12, 12, "A");
    draw();
    DesignViewNotes notes(*design);
    // The band starts on an empty spot and covers x 30 to 72 and y 30 to 52. The horizontal line
    // at y 40 and the pin at (48, 48) lie in its reach, the vertical line at x 120 does not.
    drag({72, 30}, {{50, 45}, {30, 52}});
    // The first number counts the selected shapes, the second the connectors.
    ASSERT_EQ(notes.notes.back(), "selected 1 1");
    EXPECT_EQ(notes.lastShapes->objectAtIndex(0), horizontal.get()) << "the line of height 0";
    EXPECT_EQ(notes.lastConnectors->objectAtIndex(0), pin.get());
    EXPECT_FALSE(design->rubberPath());
    // Meets only the vertical line, at x 120 between y 20 and 60. Like the first line its bounds
    // have no area, so a test for a nonempty intersection of rectangles would miss it.
    drag({110, 30}, {{130, 70}});
    EXPECT_EQ(notes.notes.back(), "selected 1 0");
    EXPECT_EQ(notes.lastShapes->objectAtIndex(0), vertical.get()) << "the line of width 0";
}

TEST_F(DesignView, HandlesMoveThePointsOfTheOneShapeEvenPastTheOppositeCorner)
{
    auto box = newShape(primitive(), ShapeKindRect, rectValue(5, 5, 10, 10));
    design->activateAnchorViewsForBezierPath(box.get());
    ASSERT_EQ(design->anchorViews().size(), 2u);
    EXPECT_EQ(design->anchorViews()[0]->frame(), makeRect(15, 15, 10, 10)) << "centred on the origin";
    EXPECT_EQ(design->anchorViews()[1]->frame(), makeRect(55, 55, 10, 10)) << "centred on the opposite corner";
    // The origin handle goes from (5, 5) to the node (20, 20) while the opposite corner stays at
    // (15, 15), so the size becomes 15 - 20 = -5 both ways.
    drag({20, 20}, {{50, 50}, {81, 79}});
    EXPECT_EQ(dataOf(*box), geometryText(rectValue(20, 20, -5, -5).get())) << "a negative size stays in the data";
    draw();
    // The path is built from the turned-round rectangle, so drawing copes with the negative size
    // that the data keeps.
    EXPECT_EQ(secureExistenceOfCachedBezierPathForBezierPath(box.get(), nullptr)->bounds(), makeRect(15, 15, 5, 5)) << "the same area";
    EXPECT_EQ(design->anchorViews()[0]->frame(), makeRect(75, 75, 10, 10)) << "the handle follows the snapped pointer";

    design->setZoomLevel(4);
    auto line = newShape(primitive(), ShapeKindPolyline, listOf({pointValue(1, 1), pointValue(2, 2), pointValue(3, 1)}));
    design->activateAnchorViewsForBezierPath(line.get());
    ASSERT_EQ(design->anchorViews().size(), 3u);
    // At zoom level 4 a unit is 16 points, so the press at 32 takes the handle of the middle point
    // (2, 2). The release at (49, 111) is about (3.06, 6.94) and snaps to (3, 7); the other two
    // points stay.
    drag({32, 32}, {{40, 80}, {49, 111}});
    EXPECT_EQ(dataOf(*line), geometryText(listOf({pointValue(1, 1), gridPoint(3, 7), pointValue(3, 1)}).get())) << "the grid point itself";
    auto label = newShape(primitive(), ShapeKindText, listOf({pointValue(10, 10), text("T")}));
    design->activateAnchorViewsForBezierPath(label.get());
    EXPECT_EQ(design->anchorViews().size(), 1u) << "a text's position only";
    design->activateAnchorViewsForBezierPath(nullptr);
    EXPECT_TRUE(design->anchorViews().empty());
    // The handles are subviews of the design view, so clearing them must also take them out of the
    // view.
    EXPECT_EQ(design->subviews().size(), 0u);
}

TEST_F(DesignView, WhereTheFormMayNotChangeThePrimitiveGesturesMakeNothing)
{
    auto box = newShape(primitive(), ShapeKindRect, rectValue(5, 5, 10, 10));
    // The shape is made and saved while changes are still allowed. That leaves the context without
    // changes, so the last check can tell whether a refused gesture touched it.
    context->saveChanges();
    const std::string before = dataOf(*box);
    context->setAccesslevel(0);
    DesignViewNotes notes(*design);
    const unsigned long beeps = Application::beepCount();
    for (int kind : {ShapeKindRect, ShapeKindPolyline, ShapeKindConnector}) {
        arm(kind);
        // No panel answer is installed for the connector: the refusal comes before a name is asked
        // for.
        drag({100, 100}, {{120, 120}});
        EXPECT_FALSE(design->acceptsClicksForPathCreation());
    }
    EXPECT_EQ(Application::beepCount(), beeps + 3) << "each refused creation beeps";
    EXPECT_EQ(shapes()->count(), 1u);
    EXPECT_EQ(connectors()->count(), 0u);
    design->activateAnchorViewsForBezierPath(box.get());
    ASSERT_EQ(design->anchorViews().size(), 2u);
    EXPECT_FALSE(design->anchorViews()[0]->isMovable());
    drag({20, 20}, {{40, 40}});
    EXPECT_EQ(dataOf(*box), before) << "fixed handles only select";
    EXPECT_FALSE(context->hasChanges());
}

TEST_F(DesignView, ThePolylineEndsWhenItsWindowClosesOrItsRecordIsDeleted)
{
    DesignViewNotes notes(*design);
    arm(ShapeKindPolyline);
    press({8, 8});
    release({8, 8});
    press({20, 8});
    release({20, 8});
    Ref<OVObject> deleted;
    auto deletion = after(0.3, EventTrackingRunLoopMode, [&] {
        deleted = Ref<OVObject>(as<OVObject>(shapes()->lastObject()));
        context->deleteObject(*deleted);
        // The mouse move gives the waiting gesture an event after the deletion, on which it can
        // find its record gone and end.
        postMouseMove(*window, 50, 50);
    });
    deliver();
    ASSERT_TRUE(runUntil([&] { return !design->isCreatingPolygon(); }));
    ASSERT_TRUE(deleted);
    EXPECT_EQ(dataOf(*deleted), geometryText(listOf({gridPoint(2, 2), gridPoint(5, 2)}).get())) << "left as it was";
    EXPECT_TRUE(notes.notes.empty());

    arm(ShapeKindPolyline);
    press({8, 8});
    release({8, 8});
    press({28, 8});
    release({28, 8});
    // Here the window goes while the record still exists, so the gesture has to end through the
    // closing and not through a missing record.
    auto closing = after(0.3, EventTrackingRunLoopMode, [&] { window->close(); });
    deliver();
    ASSERT_TRUE(runUntil([&] { return !design->isCreatingPolygon(); }));
    EXPECT_TRUE(notes.notes.empty()) << "the gesture ended with its window, touching nothing";
    EXPECT_FALSE(design->rubberPath());
}

TEST_F(DesignView, TheRecordsOfEveryGestureAreRowsInTheFileAfterSave)
{
    arm(ShapeKindRect);
    drag({20, 20}, {{40, 48}});
    arm(ShapeKindPolyline);
    // The repeated last point is the double click that ends the polyline, so three points are
    // expected in the file.
    for (Point point : {Point {8, 8}, Point {20, 8}, Point {20, 20}, Point {20, 20}}) {
        press(point);
        release(point);
    }
    deliver();
    {
        ModalAnswer named([] {
            GetObjectNameController& panel = GetObjectNameController::controller();
            typeIntoNameField(panel, "Pin");
            panel.okButton()->performClick(nullptr);
        });
        arm(ShapeKindConnector);
        click({60, 60});
    }
    context->saveChanges();
    auto rows = rowsInFile(*file, "SELECT KIND, PRIMITIVEID FROM TEST_SHAPE ORDER BY KIND");
    const std::string primitiveKey = textOfValue(primitive().primaryKey().get());
    // Kind 0 is the rectangle and kind 2 the polyline; both rows carry the key of the primitive
    // they were drawn in, which ties them to it in the file.
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>> {{"0", primitiveKey}, {"2", primitiveKey}}));
    // The click at (60, 60) is 60 / 4 = 15 units, and the columns give it back as a real number.
    EXPECT_EQ(rowsInFile(*file, "SELECT NAME, X, Y, PRIMITIVEID FROM TEST_CONNECTOR"),
        (std::vector<std::vector<std::string>> {{"Pin", "15.0", "15.0", primitiveKey}}));
    auto stored = fetch("Test_Shape", keyEquals("kind", Number::numberWithInt(2)));
    ASSERT_EQ(stored->count(), 1u);
    EXPECT_EQ(dataOf(*as<OVObject>(stored->objectAtIndex(0))), geometryText(listOf({gridPoint(2, 2), gridPoint(5, 2), gridPoint(5, 5)}).get()));
}
