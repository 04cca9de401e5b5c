// Rectangles, ovals, rounded rectangles, polylines and arcs appended to a path.
#include "Platform/Graphics/Paths/BezierPath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Distance of the control points from the ends of a quarter-circle curve, as part of the radius.
constexpr double QuarterCircleControl = 0.5522847498307936;

// Cosine and sine of an angle in degrees, exact at multiples of 90 degrees so that arcs through
// the axes end on whole coordinates.
Point unitPointAtDegrees(double angle)
{
    // Whole quarter turns come from the table, since std::cos and std::sin of a rounded multiple
    // of pi leave tiny residues. The 1e15 bound keeps the cast to long long in range. Adding 4
    // before the second remainder makes negative angles index correctly: -90 gives -1, then 3,
    // which is (0, -1).
    const double quarters = angle / 90;
    if (std::abs(quarters) < 1e15 && quarters == std::floor(quarters)) {
        static constexpr Point axes[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        return axes[static_cast<size_t>(((static_cast<long long>(quarters) % 4) + 4) % 4)];
    }
    const double radians = angle * std::numbers::pi / 180;
    return {std::cos(radians), std::sin(radians)};
}

Point pointOnCircle(Point center, double radius, double angle)
{
    const Point unit = unitPointAtDegrees(angle);
    return {center.x + radius * unit.x, center.y + radius * unit.y};
}

double vectorLength(Point vector) { return std::hypot(vector.x, vector.y); }

} // namespace

void BezierPath::appendBezierPathWithRect(Rect rect)
{
    moveToPoint({rect.minX(), rect.minY()});
    lineToPoint({rect.maxX(), rect.minY()});
    lineToPoint({rect.maxX(), rect.maxY()});
    lineToPoint({rect.minX(), rect.maxY()});
    closePath();
}

// Starts at the middle of the maxX side and goes through the middles of the maxY, minX and minY
// sides, one curve per quarter. curveToPoint takes the end point first and the two control points
// after it. For a width of 200 controlX is about 55.2, measured from the centre line.
void BezierPath::appendBezierPathWithOvalInRect(Rect rect)
{
    const double centerX = rect.midX();
    const double centerY = rect.midY();
    const double controlX = rect.size.width / 2 * QuarterCircleControl;
    const double controlY = rect.size.height / 2 * QuarterCircleControl;
    moveToPoint({rect.maxX(), centerY});
    curveToPoint({centerX, rect.maxY()}, {rect.maxX(), centerY + controlY}, {centerX + controlX, rect.maxY()});
    curveToPoint({rect.minX(), centerY}, {centerX - controlX, rect.maxY()}, {rect.minX(), centerY + controlY});
    curveToPoint({centerX, rect.minY()}, {rect.minX(), centerY - controlY}, {centerX - controlX, rect.minY()});
    curveToPoint({rect.maxX(), centerY}, {centerX + controlX, rect.minY()}, {rect.maxX(), centerY - controlY});
    closePath();
}

void BezierPath::appendBezierPathWithRoundedRect(Rect rect, double xRadius, double yRadius)
{
    // Limiting each radius to half its side keeps opposite corners from overlapping: an xRadius of
    // 80 on a width of 100 becomes 50, and the straight part between the corners shrinks to
    // nothing. A zero or negative radius on either axis leaves a plain rectangle.
    const double radiusX = std::clamp(xRadius, 0.0, std::abs(rect.size.width) / 2);
    const double radiusY = std::clamp(yRadius, 0.0, std::abs(rect.size.height) / 2);
    if (!(radiusX > 0 && radiusY > 0)) {
        appendBezierPathWithRect(rect);
        return;
    }
    // Here the control points are measured from the corner of the rectangle, not from the ends of
    // the curve, hence 1 minus the constant: a radius of 10 puts them about 4.48 from the corner.
    const double controlX = radiusX * (1 - QuarterCircleControl);
    const double controlY = radiusY * (1 - QuarterCircleControl);
    const double minX = rect.minX(), maxX = rect.maxX(), minY = rect.minY(), maxY = rect.maxY();
    moveToPoint({minX + radiusX, minY});
    lineToPoint({maxX - radiusX, minY});
    curveToPoint({maxX, minY + radiusY}, {maxX - controlX, minY}, {maxX, minY + controlY});
    lineToPoint({maxX, maxY - radiusY});
    curveToPoint({maxX - radiusX, maxY}, {maxX, maxY - controlY}, {maxX - controlX, maxY});
    lineToPoint({minX + radiusX, maxY});
    curveToPoint({minX, maxY - radiusY}, {minX + controlX, maxY}, {minX, maxY - controlY});
    lineToPoint({minX, minY + radiusY});
    curveToPoint({minX + radiusX, minY}, {minX, minY + controlY}, {minX + controlX, minY});
    closePath();
}

// Only a path that is still empty gets a move. On a path with content the first point is joined to
// it by a line, and no closing segment is added after the last.
void BezierPath::appendBezierPathWithPoints(std::span<const Point> points)
{
    for (const Point& point : points) {
        if (isEmpty())
            moveToPoint(point);
        else
            lineToPoint(point);
    }
}

void BezierPath::appendBezierPathWithArcWithCenter(Point center, double radius, double startAngle, double endAngle, bool clockwise)
{
    // Whole turns are added until the sweep has the sign of the requested direction. From 350 to
    // 10 counter-clockwise, -340 becomes 20; from 10 to 350 clockwise, 340 becomes -20. A
    // difference already in the right direction is kept but cut to one turn, so 0 to 720 draws 360
    // degrees.
    double sweep = endAngle - startAngle;
    if (!clockwise && sweep < 0)
        sweep += 360 * std::ceil(-sweep / 360);
    if (clockwise && sweep > 0)
        sweep -= 360 * std::ceil(sweep / 360);
    sweep = std::clamp(sweep, -360.0, 360.0);

    // The start point is added even when no curve follows, as with equal angles.
    // appendBezierPathWithArcFromPoint relies on the line made here for the straight part that
    // leads into its arc.
    const Point start = pointOnCircle(center, radius, startAngle);
    if (isEmpty())
        moveToPoint(start);
    else
        lineToPoint(start);
    if (sweep == 0 || !std::isfinite(sweep))
        return;

    // At most a quarter circle per curve keeps the cubic within a fraction of a thousandth of the radius.
    const int segmentCount = static_cast<int>(std::ceil(std::abs(sweep) / 90 - 1e-9));
    // The step keeps the sign of the sweep, so a clockwise arc has negative steps: a sweep of -270
    // gives three steps of -90.
    const double step = sweep / segmentCount;
    // The control length is 4/3 of the tangent of a quarter of the step, and dividing by 720 both
    // quarters the step and turns degrees into radians. A 90 degree step gives about 0.5523 of the
    // radius, matching QuarterCircleControl. A negative step makes it negative, which reverses the
    // tangents below for clockwise arcs.
    const double control = 4.0 / 3.0 * std::tan(step * std::numbers::pi / 720) * radius;
    double angle = startAngle;
    Point from = start;
    for (int segment = 1; segment <= segmentCount; ++segment) {
        // The last end angle is taken from the whole sweep rather than from the summed steps, so
        // rounding does not build up and an arc from 0 to 270 ends exactly on the axis.
        const double nextAngle = segment == segmentCount ? startAngle + sweep : angle + step;
        const Point to = pointOnCircle(center, radius, nextAngle);
        // The counter-clockwise tangent at an angle is the unit vector 90 degrees further on. The
        // first control point goes forward from the start of the curve, the second back from its
        // end, hence the minus.
        const Point fromTangent = unitPointAtDegrees(angle + 90);
        const Point toTangent = unitPointAtDegrees(nextAngle + 90);
        curveToPoint(to, {from.x + control * fromTangent.x, from.y + control * fromTangent.y},
            {to.x - control * toTangent.x, to.y - control * toTangent.y});
        from = to;
        angle = nextAngle;
    }
}

// Rounds the corner at point1 with a circle touching both of its sides. From (0, 0) with point1
// (10, 0), point2 (10, 10) and radius 5, the centre is (5, 5) and the path runs straight to (5,
// 0), then curves from -90 to 0 degrees and ends at (10, 5), not at point2.
void BezierPath::appendBezierPathWithArcFromPoint(Point point1, Point point2, double radius)
{
    requireCurrentPoint("appendBezierPathWithArcFromPoint");
    const Point current = currentPoint();
    const Point toCurrent {current.x - point1.x, current.y - point1.y};
    const Point toPoint2 {point2.x - point1.x, point2.y - point1.y};
    const double length1 = vectorLength(toCurrent);
    const double length2 = vectorLength(toPoint2);
    const double cross = toCurrent.x * toPoint2.y - toCurrent.y * toPoint2.x;
    // The cross product is length1 * length2 times the sine of the corner angle, so this tolerance
    // does not depend on the scale. Without the exit, coinciding points, a straight line or a fold
    // straight back would lead to divisions by zero or nearly zero below.
    if (radius <= 0 || length1 == 0 || length2 == 0 || std::abs(cross) <= 1e-12 * length1 * length2) {
        lineToPoint(point1);
        return;
    }
    const Point unit1 {toCurrent.x / length1, toCurrent.y / length1};
    const Point unit2 {toPoint2.x / length2, toPoint2.y / length2};
    // Rounding can push the dot product of two unit vectors just past 1 or -1, where std::acos
    // returns NaN.
    const double halfAngle = std::acos(std::clamp(unit1.x * unit2.x + unit1.y * unit2.y, -1.0, 1.0)) / 2;
    // The touching points lie this far from point1 along each side. The distance is not limited to
    // the length of the sides, so a large radius puts them beyond the current point or point2.
    const double tangentDistance = radius / std::tan(halfAngle);
    const Point bisector {unit1.x + unit2.x, unit1.y + unit2.y};
    const double bisectorLength = vectorLength(bisector);
    const double centerDistance = radius / std::sin(halfAngle);
    const Point center {point1.x + bisector.x / bisectorLength * centerDistance, point1.y + bisector.y / bisectorLength * centerDistance};
    const Point tangent1 {point1.x + unit1.x * tangentDistance, point1.y + unit1.y * tangentDistance};
    const Point tangent2 {point1.x + unit2.x * tangentDistance, point1.y + unit2.y * tangentDistance};
    const double startAngle = std::atan2(tangent1.y - center.y, tangent1.x - center.x) * 180 / std::numbers::pi;
    const double endAngle = std::atan2(tangent2.y - center.y, tangent2.x - center.x) * 180 / std::numbers::pi;
    // Turning left along current -> point1 -> point2 bends the arc counter-clockwise.
    appendBezierPathWithArcWithCenter(center, radius, startAngle, endAngle, cross > 0);
}
