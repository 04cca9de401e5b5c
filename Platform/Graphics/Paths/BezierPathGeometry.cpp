// Bounds, flattening, containment and reversal of paths, computed from the elements alone.
#include "Platform/Graphics/Paths/BezierPath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Containment follows curves within a hundredth of a point.
constexpr double ContainmentFlatness = 0.01;
// Bounds the work for huge curves and for a flatness that is not positive. With the containment
// flatness of 0.01, curves whose control points deviate by more than about 13,333 can stray
// further than that from their chords.
constexpr int MaximumCurveSegments = 1000;

// Starts inverted, with the minimum above the maximum, so the first point added sets all four
// sides and an extent without points can be recognized.
struct Extent {
    double minX = std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();

    void add(Point point)
    {
        minX = std::min(minX, point.x);
        minY = std::min(minY, point.y);
        maxX = std::max(maxX, point.x);
        maxY = std::max(maxY, point.y);
    }
    // A single point gives a rectangle of zero size at that point, whereas no points at all give
    // the zero rectangle.
    Rect rect() const { return minX > maxX ? Rect {} : makeRect(minX, minY, maxX - minX, maxY - minY); }
};

// The four weights sum to 1. At t = 0.5 they are 1/8, 3/8, 3/8 and 1/8, so the coordinates 0, 10,
// 10, 0 give 7.5.
Point pointOnCubic(Point start, Point control1, Point control2, Point end, double t)
{
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {a * start.x + b * control1.x + c * control2.x + d * end.x, a * start.y + b * control1.y + c * control2.y + d * end.y};
}

// Parameters in (0, 1) where one coordinate of the cubic has a zero derivative.
int extremeParameters(double start, double control1, double control2, double end, double (&parameters)[2])
{
    // A third of the derivative, written as a·t² + b·t + c. The coordinates 0, 10, 10, 0 give a =
    // 0, b = -20, c = 10, and so the single parameter 0.5.
    const double a = -start + 3 * control1 - 3 * control2 + end;
    const double b = 2 * (start - 2 * control1 + control2);
    const double c = control1 - start;
    int count = 0;
    auto keep = [&](double t) {
        // The ends are left out because bounds adds them itself. A quadratic has at most two
        // roots, so the array of two cannot overflow.
        if (t > 0 && t < 1)
            parameters[count++] = t;
    };
    // Without a square term the quadratic formula would divide by about zero, so the linear
    // equation is solved instead. If b vanishes too, the slope is constant and there is no turning
    // point to report.
    if (std::abs(a) < 1e-12) {
        if (std::abs(b) > 1e-12)
            keep(-c / b);
        return count;
    }
    const double discriminant = b * b - 4 * a * c;
    // No real root means the coordinate only rises or only falls along the curve. A discriminant
    // of zero may report one parameter twice, which does not matter to an extent.
    if (discriminant < 0)
        return count;
    const double root = std::sqrt(discriminant);
    keep((-b + root) / (2 * a));
    keep((-b - root) / (2 * a));
    return count;
}

// Number of equal parameter steps that keep a cubic's chords within the flatness of the curve.
int flatteningSegmentCount(Point start, Point control1, Point control2, Point end, double flatness)
{
    // The larger second difference of the control points bounds the curve's bending; n equal steps
    // then stay within 0.75 · deviation / n² of it. For (0,0), (0,10), (10,10), (10,0) the
    // deviation is about 14.14, which needs 5 steps at flatness 0.6.
    const double deviation = std::max(std::hypot(start.x - 2 * control1.x + control2.x, start.y - 2 * control1.y + control2.y),
        std::hypot(control1.x - 2 * control2.x + end.x, control1.y - 2 * control2.y + end.y));
    // The control points are evenly spaced on a line, so one chord matches the curve exactly.
    if (deviation == 0)
        return 1;
    // Also true for NaN, and keeps the division below from seeing zero.
    if (!(flatness > 0))
        return MaximumCurveSegments;
    const double count = std::ceil(std::sqrt(0.75 * deviation / flatness));
    // Compared as a double before the cast, since converting a value too large for int is
    // undefined.
    return count >= MaximumCurveSegments ? MaximumCurveSegments : std::max(1, static_cast<int>(count));
}

// Passes on the points after the start, which the caller has already reached. The last one is the
// given end itself rather than a computed point, so rounding leaves no gap before the next
// segment.
template <class LineVisitor>
void flattenCubic(Point start, Point control1, Point control2, Point end, double flatness, LineVisitor&& lineTo)
{
    const int count = flatteningSegmentCount(start, control1, control2, end, flatness);
    for (int step = 1; step < count; ++step)
        lineTo(pointOnCubic(start, control1, control2, end, static_cast<double>(step) / count));
    lineTo(end);
}

// Visits the straight edges of the path's outline as filling sees it: curves flattened, every
// subpath closed back to its start.
template <class EdgeVisitor>
void forEachFillEdge(const BezierPath& path, double flatness, EdgeVisitor&& edge)
{
    Point start {};
    Point current {};
    // True while the current subpath still needs its closing edge, so that an explicit close is
    // not followed by a second one.
    bool open = false;
    auto lineTo = [&](Point to) {
        edge(current, to);
        current = to;
    };
    for (const BezierPath::Element& element : path.elements()) {
        const Point* points = path.points().data() + element.firstPoint;
        switch (element.kind) {
        case BezierPathElement::MoveTo:
            if (open)
                edge(current, start);
            start = current = points[0];
            open = true;
            break;
        case BezierPathElement::LineTo:
            lineTo(points[0]);
            open = true;
            break;
        case BezierPathElement::CurveTo:
            // flattenCubic holds its own copy of the starting point, so it does not matter that
            // lineTo advances current during the walk.
            flattenCubic(current, points[0], points[1], points[2], flatness, lineTo);
            open = true;
            break;
        case BezierPathElement::ClosePath:
            edge(current, start);
            // The start is kept, so a line following the close without a move begins there, as
            // currentPoint reports.
            current = start;
            open = false;
            break;
        }
    }
    if (open)
        edge(current, start);
}

bool liesOnEdge(Point from, Point to, Point point)
{
    // The cross product is the point's distance from the line times the edge's length. Scaling the
    // tolerance by the length makes it a distance of 1e-9 for edges longer than 1.
    const double cross = (to.x - from.x) * (point.y - from.y) - (point.x - from.x) * (to.y - from.y);
    if (std::abs(cross) > 1e-9 * std::max(1.0, std::hypot(to.x - from.x, to.y - from.y)))
        return false;
    // The cross product alone accepts the whole infinite line: for the edge (0,0) to (10,0) the
    // point (12,0) passes above and is rejected here.
    return point.x >= std::min(from.x, to.x) && point.x <= std::max(from.x, to.x) && point.y >= std::min(from.y, to.y)
        && point.y <= std::max(from.y, to.y);
}

// Holds no start point: that is the end of the previous segment or, for the first one, the
// subpath's start. The control points matter only for curves.
struct Segment {
    BezierPathElement kind;
    Point control1;
    Point control2;
    Point end;
};

struct Subpath {
    Point start;
    std::vector<Segment> segments;
    bool closed = false;
};

// Splits the elements so that each subpath can be walked backwards. A move opens an entry even if
// no segment follows, so lone moves survive reversal.
std::vector<Subpath> subpathsOf(const BezierPath& path)
{
    std::vector<Subpath> subpaths;
    Point start {};
    bool inSubpath = false;
    for (const BezierPath::Element& element : path.elements()) {
        const Point* points = path.points().data() + element.firstPoint;
        if (element.kind == BezierPathElement::MoveTo) {
            start = points[0];
            subpaths.push_back({start, {}, false});
            inSubpath = true;
            continue;
        }
        // Drawing went on after a close without a move, so a new subpath begins at the start of
        // the closed one.
        if (!inSubpath) {
            subpaths.push_back({start, {}, false});
            inSubpath = true;
        }
        // Taken only after any push_back above, which may relocate the subpaths.
        Subpath& subpath = subpaths.back();
        switch (element.kind) {
        case BezierPathElement::LineTo:
            subpath.segments.push_back({element.kind, {}, {}, points[0]});
            break;
        case BezierPathElement::CurveTo:
            subpath.segments.push_back({element.kind, points[0], points[1], points[2]});
            break;
        default:
            subpath.closed = true;
            inSubpath = false;
            break;
        }
    }
    return subpaths;
}

} // namespace

// Moves count as well, so the move that appendBezierPathWithGlyphs leaves after the last glyph can
// widen the result.
Rect BezierPath::bounds() const
{
    Extent extent;
    Point start {};
    Point current {};
    for (const Element& element : elements_) {
        const Point* points = points_.data() + element.firstPoint;
        switch (element.kind) {
        case BezierPathElement::MoveTo:
            start = points[0];
            [[fallthrough]];
        case BezierPathElement::LineTo:
            extent.add(points[0]);
            current = points[0];
            break;
        case BezierPathElement::CurveTo: {
            extent.add(points[2]);
            double parameters[2];
            // Each turning point in x or y is added as a whole point; it lies on the curve, so it
            // cannot make the rectangle too large.
            const int countX = extremeParameters(current.x, points[0].x, points[1].x, points[2].x, parameters);
            for (int index = 0; index < countX; ++index)
                extent.add(pointOnCubic(current, points[0], points[1], points[2], parameters[index]));
            const int countY = extremeParameters(current.y, points[0].y, points[1].y, points[2].y, parameters);
            for (int index = 0; index < countY; ++index)
                extent.add(pointOnCubic(current, points[0], points[1], points[2], parameters[index]));
            current = points[2];
            break;
        }
        case BezierPathElement::ClosePath:
            current = start;
            break;
        }
    }
    return extent.rect();
}

// A curve stays within the hull of its control points, so this rectangle holds bounds() but may be
// larger: heights 0, 10, 10, 0 reach 10 here and 7.5 there.
Rect BezierPath::controlPointBounds() const
{
    Extent extent;
    for (const Point& point : points_)
        extent.add(point);
    return extent.rect();
}

bool BezierPath::containsPoint(Point point) const
{
    int winding = 0;
    int crossings = 0;
    bool onOutline = false;
    forEachFillEdge(*this, ContainmentFlatness, [&](Point from, Point to) {
        // The traversal cannot be stopped early, so once the point is found on an edge the
        // remaining edges are skipped here.
        if (onOutline || liesOnEdge(from, to, point)) {
            onOutline = true;
            return;
        }
        const double side = (to.x - from.x) * (point.y - from.y) - (point.x - from.x) * (to.y - from.y);
        // Counts edges crossed by a ray from the point towards larger x, rising ones as +1 and
        // falling ones as -1. Including only the lower end of an edge counts a shared vertex once
        // and leaves out horizontal edges.
        if (from.y <= point.y && to.y > point.y && side > 0) {
            ++winding;
            ++crossings;
        } else if (from.y > point.y && to.y <= point.y && side < 0) {
            --winding;
            ++crossings;
        }
    });
    if (onOutline)
        return true;
    // Inside two nested squares drawn in the same direction, both counts are 2: inside under the
    // non-zero rule, outside under even-odd.
    return windingRule() == WindingRule::EvenOdd ? crossings % 2 == 1 : winding != 0;
}

Ref<BezierPath> BezierPath::bezierPathByFlatteningPath() const
{
    // Copied and then emptied, so the result keeps the attributes, the dash pattern and the record
    // of which attributes are set.
    Ref<BezierPath> flat = make<BezierPath>(*this);
    flat->removeAllPoints();
    const double tolerance = flatness();
    Point current {};
    for (const Element& element : elements_) {
        const Point* points = points_.data() + element.firstPoint;
        switch (element.kind) {
        case BezierPathElement::MoveTo:
            flat->moveToPoint(points[0]);
            current = points[0];
            break;
        case BezierPathElement::LineTo:
            flat->lineToPoint(points[0]);
            current = points[0];
            break;
        case BezierPathElement::CurveTo:
            flattenCubic(current, points[0], points[1], points[2], tolerance, [&](Point to) { flat->lineToPoint(to); });
            current = points[2];
            break;
        case BezierPathElement::ClosePath:
            flat->closePath();
            // The next curve has to be flattened from the start of the closed subpath, which the
            // new path already knows.
            current = flat->currentPoint();
            break;
        }
    }
    return flat;
}

// Move A, line B, line C, close becomes move C, line B, line A, close: the closing edge then runs
// from A to C instead of from C to A.
Ref<BezierPath> BezierPath::bezierPathByReversingPath() const
{
    Ref<BezierPath> reversed = make<BezierPath>(*this);
    reversed->removeAllPoints();
    for (const Subpath& subpath : subpathsOf(*this)) {
        const std::vector<Segment>& segments = subpath.segments;
        reversed->moveToPoint(segments.empty() ? subpath.start : segments.back().end);
        // Tests before decrementing, so the unsigned index stops after 0 and an empty list is
        // skipped.
        for (size_t index = segments.size(); index-- > 0;) {
            const Point previous = index == 0 ? subpath.start : segments[index - 1].end;
            // Walked backwards, a curve meets its second control point first, so the two change
            // places.
            if (segments[index].kind == BezierPathElement::CurveTo)
                reversed->curveToPoint(previous, segments[index].control2, segments[index].control1);
            else
                reversed->lineToPoint(previous);
        }
        if (subpath.closed)
            reversed->closePath();
    }
    return reversed;
}
