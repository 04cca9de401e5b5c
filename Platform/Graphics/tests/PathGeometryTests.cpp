/*
 * Checks the geometry of paths by building small ones and comparing their elements, bounds and
 * point containment with values worked out by hand. Most expectations go through two helpers: one
 * copies a path's elements into rows and compares them one by one, the other compares rectangles,
 * both within a small tolerance for rounding. Covered are winding rules, flattening, reversing,
 * transforming, arcs, rounded corners, relative elements, copies and the exceptions for invalid
 * calls. Tests that change the class-wide defaults use a fixture that sets them back, because
 * those defaults reach every path without a value of its own.
 */
#include "Platform/Graphics/Geometry/AffineTransform.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// One path element with its own copy of the points, to be compared or written down as an expected
// value. MoveTo and LineTo have one point, CurveTo has its two control points and then the end
// point, ClosePath has none.
struct ElementRow {
    BezierPathElement kind;
    std::vector<Point> points;
};

std::vector<ElementRow> rowsOf(const BezierPath& path)
{
    std::vector<ElementRow> rows;
    for (size_t index = 0; index < path.elementCount(); ++index) {
        std::span<const Point> points;
        // Returns the kind and points the span at the element's points, which the row then copies.
        const BezierPathElement kind = path.elementAtIndex(index, points);
        rows.push_back({kind, std::vector<Point>(points.begin(), points.end())});
    }
    return rows;
}

// Compares kinds exactly and coordinates within 1e-9, as turns and arcs leave rounding errors. The
// counts are asserted, not just expected, because the loops index both sides with the same number.
void expectRows(const BezierPath& path, const std::vector<ElementRow>& expected)
{
    const std::vector<ElementRow> rows = rowsOf(path);
    ASSERT_EQ(rows.size(), expected.size()) << path.description()->utf8();
    for (size_t index = 0; index < rows.size(); ++index) {
        EXPECT_EQ(rows[index].kind, expected[index].kind) << "element " << index;
        ASSERT_EQ(rows[index].points.size(), expected[index].points.size()) << "element " << index;
        for (size_t point = 0; point < rows[index].points.size(); ++point) {
            EXPECT_NEAR(rows[index].points[point].x, expected[index].points[point].x, 1e-9) << "element " << index << " point " << point;
            EXPECT_NEAR(rows[index].points[point].y, expected[index].points[point].y, 1e-9) << "element " << index << " point " << point;
        }
    }
}

void expectRect(Rect actual, Rect expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.origin.x, expected.origin.x, tolerance);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, tolerance);
    EXPECT_NEAR(actual.size.width, expected.size.width, tolerance);
    EXPECT_NEAR(actual.size.height, expected.size.height, tolerance);
}

// An open path: the first point becomes a MoveTo, the others LineTo. With a single point it only
// sets a current point, which is how the arc tests get their starting place.
Ref<BezierPath> polyline(std::initializer_list<Point> points)
{
    Ref<BezierPath> path = BezierPath::bezierPath();
    path->appendBezierPathWithPoints(std::vector<Point>(points));
    return path;
}

// A square of side 100 with a square hole of side 40, both drawn counter-clockwise.
Ref<BezierPath> squareRing()
{
    Ref<BezierPath> path = BezierPath::bezierPathWithRect(makeRect(0, 0, 100, 100));
    path->appendBezierPathWithRect(makeRect(30, 30, 40, 40));
    return path;
}

// Restores the class-wide path defaults a test changes.
class PathDefaultsTest : public ::testing::Test {
protected:
    // Runs also when an assertion ended the test early, so a changed default does not reach the
    // tests that follow in the same process.
    void TearDown() override
    {
        // The flatness test counts on this value too: it takes 0.6 as the default in force when it
        // starts.
        BezierPath::setDefaultFlatness(0.6);
        BezierPath::setDefaultLineCapStyle(LineCapStyle::Butt);
        BezierPath::setDefaultWindingRule(WindingRule::NonZero);
        BezierPath::setDefaultLineWidth(1);
    }
};

} // namespace

// Bounds enclose the drawn outline, control point bounds enclose every point stored in the path.
// The two differ only where a curve stays short of its control points.
TEST(BezierPathGeometry, BoundsFollowTheOutlineAndControlPointBoundsTheControlPoints)
{
    struct Case {
        const char* name;
        std::function<Ref<BezierPath>()> make;
        Rect bounds;
        Rect controlPointBounds;
    };
    const Case cases[] = {
        {"empty path", [] { return BezierPath::bezierPath(); }, Rect {}, Rect {}},
        {"rectangle", [] { return BezierPath::bezierPathWithRect(makeRect(10, 20, 30, 40)); }, makeRect(10, 20, 30, 40), makeRect(10, 20, 30, 40)},
        {"oval: curves by their extremes", [] { return BezierPath::bezierPathWithOvalInRect(makeRect(0, 0, 100, 50)); },
            makeRect(0, 0, 100, 50), makeRect(0, 0, 100, 50)},
        {"arch whose control points stick out",
            [] {
                Ref<BezierPath> path = BezierPath::bezierPath();
                path->moveToPoint({0, 0});
                // The end point comes first, then the two control points. With heights 0, 100, 100
                // and 0 the curve peaks in its middle at 3/4 of 100, so the bounds are 75 high and
                // the control point bounds 100.
                path->curveToPoint({100, 0}, {0, 100}, {100, 100});
                return path;
            },
            makeRect(0, 0, 100, 75), makeRect(0, 0, 100, 100)},
        {"polyline with a lone move at its end", [] {
             Ref<BezierPath> path = polyline({{5, 5}, {15, -5}});
             // A move that draws nothing still counts in both bounds: x runs from 5 to 50 and y
             // from -5 to 60, which gives 45 x 65.
             path->moveToPoint({50, 60});
             return path;
         },
            makeRect(5, -5, 45, 65), makeRect(5, -5, 45, 65)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<BezierPath> path = c.make();
        expectRect(path->bounds(), c.bounds);
        expectRect(path->controlPointBounds(), c.controlPointBounds);
    }
}

// Non-zero counts the outlines around a point with their direction, even-odd only whether their
// number is odd. The ring's hole lies within two outlines of the same direction: 2 is not zero,
// hence inside, but even, hence outside.
TEST(BezierPathGeometry, ContainmentUnderBothWindingRules)
{
    Ref<BezierPath> ring = squareRing();
    Ref<BezierPath> ringWithReversedHole = BezierPath::bezierPathWithRect(makeRect(0, 0, 100, 100));
    // Reversed, the hole's outline counts -1 against the outer +1, so the hole is empty under both
    // rules.
    ringWithReversedHole->appendBezierPath(*BezierPath::bezierPathWithRect(makeRect(30, 30, 40, 40))->bezierPathByReversingPath());
    Ref<BezierPath> circle = BezierPath::bezierPathWithOvalInRect(makeRect(0, 0, 100, 100));
    // An open triangle fills as if closed.
    Ref<BezierPath> openTriangle = polyline({{0, 0}, {100, 0}, {0, 100}});

    struct Case {
        const char* name;
        // Not owned: the paths declared above have to outlive the table.
        const BezierPath* path;
        Point point;
        bool insideNonZero;
        bool insideEvenOdd;
    };
    // The circle has radius 50 and is probed 0.1 to either side of its curve, at an angle of 0.7
    // where no curve segment begins. Its box corner (2, 2) is about 68 from the centre. The open
    // triangle's missing side is the line x + y = 100: (20, 20) lies before it, (60, 60) beyond.
    const Case cases[] = {
        {"ring body", ring.get(), {10, 10}, true, true},
        {"ring hole, same direction", ring.get(), {50, 50}, true, false},
        {"ring outside", ring.get(), {150, 50}, false, false},
        {"ring hole, reversed", ringWithReversedHole.get(), {50, 50}, false, false},
        {"ring body, reversed hole", ringWithReversedHole.get(), {10, 90}, true, true},
        {"outer edge counts as inside", ring.get(), {0, 50}, true, true},
        {"corner counts as inside", ring.get(), {100, 100}, true, true},
        {"hole edge counts as inside", ring.get(), {30, 50}, true, true},
        {"circle centre", circle.get(), {50, 50}, true, true},
        {"circle, inside near the curve", circle.get(), {50 + 49.9 * std::cos(0.7), 50 + 49.9 * std::sin(0.7)}, true, true},
        {"circle, outside near the curve", circle.get(), {50 + 50.1 * std::cos(0.7), 50 + 50.1 * std::sin(0.7)}, false, false},
        {"circle, bounding box corner", circle.get(), {2, 2}, false, false},
        {"open triangle inside", openTriangle.get(), {20, 20}, true, true},
        {"open triangle beyond the implicit closing edge", openTriangle.get(), {60, 60}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share their paths and hold them as const, so the winding rule is set on a copy.
        Ref<BezierPath> path = as<BezierPath>(c.path->copy());
        path->setWindingRule(WindingRule::NonZero);
        EXPECT_EQ(path->containsPoint(c.point), c.insideNonZero);
        path->setWindingRule(WindingRule::EvenOdd);
        EXPECT_EQ(path->containsPoint(c.point), c.insideEvenOdd);
    }
    // Points on an edge count as inside, but an empty path has no edge, not even at the origin.
    EXPECT_FALSE(BezierPath::bezierPath()->containsPoint({0, 0}));
}

TEST(BezierPathGeometry, FlatteningKeepsLinesWithinTheFlatnessOfTheCurve)
{
    for (double flatness : {0.6, 0.2, 0.01}) {
        SCOPED_TRACE(flatness);
        // Centred on the origin, so that the distance of a point from the origin is its radius.
        Ref<BezierPath> circle = BezierPath::bezierPathWithOvalInRect(makeRect(-100, -100, 200, 200));
        circle->setFlatness(flatness);
        Ref<BezierPath> flat = circle->bezierPathByFlatteningPath();
        // The flattened path carries the flatness it was made with.
        EXPECT_EQ(flat->flatness(), flatness);
        const std::vector<ElementRow> rows = rowsOf(*flat);
        // At least a move, one line and the close; the accesses to the first and last row below
        // rely on it.
        ASSERT_GE(rows.size(), 3u);
        EXPECT_EQ(rows.front().kind, BezierPathElement::MoveTo);
        EXPECT_EQ(rows.back().kind, BezierPathElement::ClosePath);
        Point previous = rows.front().points[0];
        // Starts after the MoveTo and stops before the ClosePath, so each row in between must be a
        // line.
        for (size_t index = 1; index + 1 < rows.size(); ++index) {
            ASSERT_EQ(rows[index].kind, BezierPathElement::LineTo);
            const Point point = rows[index].points[0];
            // Vertices lie on the curve (which differs from the true circle by 0.03 % of the
            // radius), and the middle of every chord within the flatness of it.
            EXPECT_NEAR(std::hypot(point.x, point.y), 100, 0.03);
            // A chord lies farthest inside the circle at its middle, so checking that one point
            // bounds the error of the whole line.
            const double middleRadius = std::hypot((point.x + previous.x) / 2, (point.y + previous.y) / 2);
            EXPECT_LE(100 - middleRadius, flatness + 0.03);
            previous = point;
        }
        // The last line returns to the start at (100, 0) by itself, which leaves the ClosePath no
        // gap to bridge.
        EXPECT_NEAR(previous.x, 100, 1e-9);
        EXPECT_NEAR(previous.y, 0, 1e-9);
    }
    Ref<BezierPath> rect = BezierPath::bezierPathWithRect(makeRect(0, 0, 10, 10));
    // Without curves there is nothing to flatten: the elements stay as they are.
    expectRows(*rect->bezierPathByFlatteningPath(), rowsOf(*rect));
}

TEST_F(PathDefaultsTest, FlatteningFollowsTheDefaultFlatnessUntilThePathSetsItsOwn)
{
    Ref<BezierPath> circle = BezierPath::bezierPathWithOvalInRect(makeRect(0, 0, 200, 200));
    // Made with the default of 0.6, since the circle has no flatness of its own yet.
    const size_t coarse = circle->bezierPathByFlatteningPath()->elementCount();
    BezierPath::setDefaultFlatness(0.2);
    const size_t fine = circle->bezierPathByFlatteningPath()->elementCount();
    EXPECT_GT(fine, coarse);
    // From here the path's own value wins over the default, still 0.2, and the element count is
    // the first one again.
    circle->setFlatness(0.6);
    EXPECT_EQ(circle->bezierPathByFlatteningPath()->elementCount(), coarse);
}

// Unset attributes are looked up when they are read, not fixed when the path is made: a path older
// than the change of defaults shows the new values.
TEST_F(PathDefaultsTest, AttributesFollowTheClassDefaultsUntilSet)
{
    Ref<BezierPath> early = BezierPath::bezierPath();
    Ref<BezierPath> own = BezierPath::bezierPath();
    own->setLineCapStyle(LineCapStyle::Square);
    BezierPath::setDefaultLineCapStyle(LineCapStyle::Round);
    BezierPath::setDefaultWindingRule(WindingRule::EvenOdd);
    BezierPath::setDefaultLineWidth(3);
    EXPECT_EQ(early->lineCapStyle(), LineCapStyle::Round);
    EXPECT_EQ(BezierPath::bezierPath()->lineCapStyle(), LineCapStyle::Round);
    // Set before the default changed, and not overridden by it.
    EXPECT_EQ(own->lineCapStyle(), LineCapStyle::Square);
    EXPECT_EQ(early->windingRule(), WindingRule::EvenOdd);
    EXPECT_EQ(early->lineWidth(), 3);
    EXPECT_TRUE(squareRing()->containsPoint({10, 10}));
    // Containment follows the default winding rule as well: two outlines surround (50, 50), an
    // even number, so the hole is outside.
    EXPECT_FALSE(squareRing()->containsPoint({50, 50}));
}

// Subpaths keep their order and only the direction within each is turned. The rectangle runs (0,
// 0), (10, 0), (10, 20), (0, 20), so it now begins at (0, 20) and stays closed. A curve swaps its
// control points and ends where it began, and the lone move at the end is kept.
TEST(BezierPathGeometry, ReversedPathsRunEachSubpathBackwards)
{
    Ref<BezierPath> path = BezierPath::bezierPathWithRect(makeRect(0, 0, 10, 20));
    path->moveToPoint({50, 50});
    path->curveToPoint({60, 50}, {52, 55}, {58, 55});
    path->lineToPoint({60, 40});
    path->moveToPoint({90, 90});

    expectRows(*path->bezierPathByReversingPath(), {
        {BezierPathElement::MoveTo, {{0, 20}}},
        {BezierPathElement::LineTo, {{10, 20}}},
        {BezierPathElement::LineTo, {{10, 0}}},
        {BezierPathElement::LineTo, {{0, 0}}},
        {BezierPathElement::ClosePath, {}},
        {BezierPathElement::MoveTo, {{60, 40}}},
        {BezierPathElement::LineTo, {{60, 50}}},
        {BezierPathElement::CurveTo, {{58, 55}, {52, 55}, {50, 50}}},
        {BezierPathElement::MoveTo, {{90, 90}}},
    });
    // Reversing twice has to restore the same elements, the starting points included.
    expectRows(*path->bezierPathByReversingPath()->bezierPathByReversingPath(), rowsOf(*path));
    // A line after a close starts from the closed subpath's start.
    Ref<BezierPath> continued = polyline({{0, 0}, {10, 0}, {10, 10}});
    continued->closePath();
    // After the close the current point is (0, 0) again, so this line is a subpath of its own from
    // there. Reversed, it needs a MoveTo at (-10, 0) that the original did not have.
    continued->lineToPoint({-10, 0});
    expectRows(*continued->bezierPathByReversingPath(), {
        {BezierPathElement::MoveTo, {{10, 10}}},
        {BezierPathElement::LineTo, {{10, 0}}},
        {BezierPathElement::LineTo, {{0, 0}}},
        {BezierPathElement::ClosePath, {}},
        {BezierPathElement::MoveTo, {{-10, 0}}},
        {BezierPathElement::LineTo, {{0, 0}}},
    });
    EXPECT_TRUE(BezierPath::bezierPath()->bezierPathByReversingPath()->isEmpty());
}

TEST(BezierPathGeometry, TransformedPathsMoveEveryPoint)
{
    Ref<AffineTransform> turn = AffineTransform::transform();
    // The operation added last acts on the points first: (10, 0) is turned to (0, 10) and then
    // moved to (100, 60). In the other order the shift would be turned as well.
    turn->translateXBy(100, 50);
    turn->rotateByDegrees(90);

    Ref<BezierPath> path = BezierPath::bezierPath();
    path->moveToPoint({10, 0});
    path->curveToPoint({0, 20}, {10, 10}, {5, 20});
    path->closePath();
    path->transformUsingAffineTransform(*turn);
    expectRows(*path, {
        {BezierPathElement::MoveTo, {{100, 60}}},
        {BezierPathElement::CurveTo, {{90, 60}, {80, 55}, {80, 50}}},
        {BezierPathElement::ClosePath, {}},
    });
    // The current point after a close is the subpath's start, and it has to be transformed
    // together with the elements.
    EXPECT_EQ(path->currentPoint(), (Point {100, 60}));

    Ref<BezierPath> rect = BezierPath::bezierPathWithRect(makeRect(0, 0, 10, 20));
    Ref<AffineTransform> scale = AffineTransform::transform();
    // Mirroring turns y 0 to 20 into -20 to 0; the bounds must come out with a positive height and
    // the origin at the new lower edge.
    scale->scaleXBy(2, -1);
    rect->transformUsingAffineTransform(*scale);
    expectRect(rect->bounds(), makeRect(0, -20, 20, 20));
    EXPECT_TRUE(rect->containsPoint({15, -5}));
    EXPECT_FALSE(rect->containsPoint({15, 5}));
}

// Angles are in degrees around (10, 10) with radius 10, so 0 is the point (20, 10) and 90 is (10,
// 20). An arc has one curve for each quarter turn in these cases.
TEST(BezierPathGeometry, ArcsEndOnTheCircleAndTurnTheWayAsked)
{
    struct Case {
        const char* name;
        double start;
        double end;
        bool clockwise;
        size_t curves;
        Point last;
        Rect bounds;
    };
    // Counter-clockwise from 0 to -90 the end is taken as 270, three quarters of a turn. From 90
    // to 900 is more than a full turn: the circle is drawn once and ends where it began, at 90,
    // not at the angle of 900. Without a sweep only the starting point remains, sqrt(0.5) being
    // the cosine and sine of 45 degrees.
    const Case cases[] = {
        {"quarter counter-clockwise", 0, 90, false, 1, {10, 20}, makeRect(10, 10, 10, 10)},
        {"three quarters counter-clockwise: the end comes after 360", 0, -90, false, 3, {10, 0}, makeRect(0, 0, 20, 20)},
        {"quarter clockwise", 0, -90, true, 1, {10, 0}, makeRect(10, 0, 10, 10)},
        {"more than a full turn draws the circle once", 90, 900, false, 4, {10, 20}, makeRect(0, 0, 20, 20)},
        {"no sweep", 45, 45, false, 0, {10 + 10 * std::sqrt(0.5), 10 + 10 * std::sqrt(0.5)}, makeRect(10 + 10 * std::sqrt(0.5), 10 + 10 * std::sqrt(0.5), 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<BezierPath> path = BezierPath::bezierPath();
        path->appendBezierPathWithArcWithCenter({10, 10}, 10, c.start, c.end, c.clockwise);
        EXPECT_EQ(path->elementAtIndex(0), BezierPathElement::MoveTo);
        // The one element besides the curves is the MoveTo, as the path was empty.
        EXPECT_EQ(path->elementCount(), 1 + c.curves);
        EXPECT_NEAR(path->currentPoint().x, c.last.x, 1e-9);
        EXPECT_NEAR(path->currentPoint().y, c.last.y, 1e-9);
        expectRect(path->bounds(), c.bounds, 1e-9);
    }
    // On a path with a current point the arc is joined by a line.
    Ref<BezierPath> joined = polyline({{0, 0}});
    // The arc begins at 180 degrees, which is (0, 10), so the line leads there from (0, 0).
    joined->appendBezierPathWithArcWithCenter({10, 10}, 10, 180, 270);
    EXPECT_EQ(joined->elementAtIndex(1), BezierPathElement::LineTo);
}

TEST(BezierPathGeometry, TangentArcTouchesBothLines)
{
    Ref<BezierPath> path = polyline({{0, 0}});
    // The first point is the corner, the second gives only the direction of the line leaving it.
    // At a right angle the arc touches both lines at one radius from the corner: 100 - 20 = 80 on
    // the first and 20 up the second. The path ends there and does not go on to (100, 100).
    path->appendBezierPathWithArcFromPoint({100, 0}, {100, 100}, 20);
    // The corner is rounded: a line to (80, 0), then a quarter arc to (100, 20) around (80, 20).
    EXPECT_EQ(path->elementAtIndex(1), BezierPathElement::LineTo);
    std::span<const Point> points;
    path->elementAtIndex(1, points);
    EXPECT_NEAR(points[0].x, 80, 1e-9);
    EXPECT_NEAR(points[0].y, 0, 1e-9);
    EXPECT_NEAR(path->currentPoint().x, 100, 1e-9);
    EXPECT_NEAR(path->currentPoint().y, 20, 1e-9);
    expectRect(path->bounds(), makeRect(0, 0, 100, 20), 1e-9);
    // Turning right bends the arc clockwise: still tangent, ending on the second line.
    Ref<BezierPath> right = polyline({{0, 0}});
    right->appendBezierPathWithArcFromPoint({100, 0}, {100, -100}, 20);
    EXPECT_NEAR(right->currentPoint().x, 100, 1e-9);
    EXPECT_NEAR(right->currentPoint().y, -20, 1e-9);
    // Three points on one line give a line to the corner point.
    Ref<BezierPath> straight = polyline({{0, 0}});
    // There is no corner to round, so the radius has no effect and the path stops at (50, 0), not
    // at (100, 0).
    straight->appendBezierPathWithArcFromPoint({50, 0}, {100, 0}, 20);
    expectRows(*straight, {{BezierPathElement::MoveTo, {{0, 0}}}, {BezierPathElement::LineTo, {{50, 0}}}});
}

TEST(BezierPathGeometry, RoundedRectanglesLimitTheirRadii)
{
    // Radii of 30 are more than half of either side, 20 and 10. They have to be cut down, or the
    // corners would overlap and the outline would leave the rectangle.
    Ref<BezierPath> rounded = BezierPath::bezierPathWithRoundedRect(makeRect(0, 0, 40, 20), 30, 30);
    expectRect(rounded->bounds(), makeRect(0, 0, 40, 20), 1e-9);
    // The corner is rounded away, while the middle of the side, equally close to the edge, is
    // still covered.
    EXPECT_FALSE(rounded->containsPoint({1, 1}));
    EXPECT_TRUE(rounded->containsPoint({20, 1}));
    // One radius of zero is enough to give a plain rectangle: a move, three lines and a close.
    EXPECT_EQ(BezierPath::bezierPathWithRoundedRect(makeRect(0, 0, 40, 20), 0, 5)->elementCount(), 5u);
}

TEST(BezierPathGeometry, CurrentPointAndRelativeElements)
{
    Ref<BezierPath> path = BezierPath::bezierPath();
    path->moveToPoint({10, 10});
    path->relativeLineToPoint({5, 0});
    // All three points, the control points too, are relative to the current point before the
    // curve, here (15, 10). The end is therefore (15, 20) and the control points are (20, 10) and
    // (20, 20).
    path->relativeCurveToPoint({0, 10}, {5, 0}, {5, 10});
    EXPECT_EQ(path->currentPoint(), (Point {15, 20}));
    path->closePath();
    EXPECT_EQ(path->currentPoint(), (Point {10, 10}));
    // Counts from (10, 10), the start to which the close has returned, not from the curve's end.
    path->relativeMoveToPoint({1, 1});
    EXPECT_EQ(path->currentPoint(), (Point {11, 11}));
    std::span<const Point> points;
    EXPECT_EQ(path->elementAtIndex(2, points), BezierPathElement::CurveTo);
    EXPECT_EQ(std::vector<Point>(points.begin(), points.end()), (std::vector<Point> {{20, 10}, {20, 20}, {15, 20}}));

    Ref<BezierPath> twice = BezierPath::bezierPathWithRect(makeRect(0, 0, 1, 1));
    // The source is also the target: the five elements present at the start are appended once, and
    // the path must not go on copying what it has just added.
    twice->appendBezierPath(*twice);
    EXPECT_EQ(twice->elementCount(), 10u);
    path->removeAllPoints();
    EXPECT_TRUE(path->isEmpty());
}

// Drawing elements, closing and relative moves need a current point, which an empty path does not
// have. The calls that raise must leave the path unchanged, as the check for emptiness after them
// shows.
TEST(BezierPathGeometry, OperationsThatNeedACurrentPointOrAValidArgumentRaise)
{
    Ref<BezierPath> empty = BezierPath::bezierPath();
    EXPECT_THROW(empty->lineToPoint({1, 1}), GenericException);
    EXPECT_THROW(empty->curveToPoint({1, 1}, {0, 1}, {1, 0}), GenericException);
    EXPECT_THROW(empty->closePath(), GenericException);
    EXPECT_THROW(empty->relativeMoveToPoint({1, 1}), GenericException);
    EXPECT_THROW(empty->appendBezierPathWithArcFromPoint({1, 1}, {2, 0}, 1), GenericException);
    EXPECT_THROW(empty->currentPoint(), GenericException);
    EXPECT_THROW(empty->elementAtIndex(0), RangeException);
    EXPECT_TRUE(empty->isEmpty());

    const double negative[] = {4, -2};
    // One negative length is enough for the whole pattern to be refused.
    EXPECT_THROW(empty->setLineDash(negative, 0), InvalidArgumentException);
    const double pattern[] = {4, 2};
    empty->setLineDash(pattern, 1);
    EXPECT_EQ(empty->lineDash(), (std::vector<double> {4, 2}));
    EXPECT_EQ(empty->lineDashPhase(), 1);
    // An empty pattern removes the dashes again.
    empty->setLineDash({}, 0);
    EXPECT_TRUE(empty->lineDash().empty());
}

TEST(BezierPathGeometry, CopiesAreIndependent)
{
    Ref<BezierPath> original = BezierPath::bezierPathWithRect(makeRect(0, 0, 1, 1));
    original->setLineWidth(4);
    Ref<BezierPath> copy = as<BezierPath>(original->copy());
    // Allowed directly after the rectangle's close, since the current point is then its start. The
    // line adds just one element, no extra move, so the copy has 6 and the original keeps its 5.
    copy->lineToPoint({5, 5});
    EXPECT_EQ(original->elementCount(), 5u);
    EXPECT_EQ(copy->elementCount(), 6u);
    // Attributes set on the original are copied along with its elements.
    EXPECT_EQ(copy->lineWidth(), 4);
}
