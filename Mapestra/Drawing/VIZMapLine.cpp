/*
 * Builds a hint line point by point into a bezier path, may finish it with an arrow head, and
 * strokes it in a translucent colour. The colour is settled at construction or, when the name does
 * not encode one, picked from the name at each draw. The arrow head goes into the same path as the
 * line, so the points have to be in place before addArrow, which takes its direction from the last
 * two end points.
 */
#include "Mapestra/Drawing/VIZMapLine.h"

#include "Baserik/Logging/SRLog.h"
#include "Mapestra/Drawing/VIZLabelGeometry.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <cmath>

DEFINE_CLASS(VIZMapLine, Object);

namespace {

constexpr double hintLineAlpha = 0.4;
constexpr double arrowLength = 17;
constexpr double arrowAngle = 0.7;

Ref<Color> colorOfName(const String& name)
{
    // The name "255_128_0_1" gives red 1, green about 0.5 and blue 0. With any other number of
    // parts the result is nil, and drawLine goes by the name instead.
    Ref<Array> parts = name.componentsSeparatedByString(*"_"_s);
    if (parts->count() != 4)
        return nullptr;
    auto component = [&](size_t index) { return static_cast<const String*>(parts->objectAtIndex(index))->doubleValue() / 255; };
    return Color::colorWithCalibratedRed(component(0), component(1), component(2), hintLineAlpha);
}

Ref<Color> namedLineColor(const String& name)
{
    if (name.isEqualToASCII("red"))
        return Color::colorWithCalibratedRed(1, 0, 0, hintLineAlpha);
    if (name.isEqualToASCII("green"))
        return Color::colorWithCalibratedRed(0, 1, 0, hintLineAlpha);
    if (name.isEqualToASCII("blue"))
        return Color::colorWithCalibratedRed(0, 0, 1, hintLineAlpha);
    return Color::colorWithCalibratedRed(127.0 / 255, 0, 127.0 / 255, hintLineAlpha);
}

// The vector turned by the angle and brought to the arrow's length (left as it is when it has
// none).
Point arrowStroke(Point vector, double angle)
{
    // Scaling after the turn makes the head the same size however long the last segment is: the
    // vector (-10, 0) turned by 0.7 is about (-7.6, -6.4) and ends up as about (-13, -11).
    const Point turned {vector.x * std::cos(angle) - vector.y * std::sin(angle), vector.x * std::sin(angle) + vector.y * std::cos(angle)};
    const double length = std::hypot(turned.x, turned.y);
    // A zero vector, as from two equal end points, has no direction, and scaling it would divide
    // by zero.
    if (length == 0)
        return turned;
    return Point {turned.x / length * arrowLength, turned.y / length * arrowLength};
}

} // namespace

VIZMapLine::VIZMapLine(Ref<String> colorName) : colorName_(std::move(colorName)), bezierPath_(BezierPath::bezierPath())
{
    if (colorName_)
        color_ = colorOfName(*colorName_);
}

VIZMapLine::VIZMapLine(Ref<Color> color) : color_(std::move(color)), bezierPath_(BezierPath::bezierPath()) {}

VIZMapLine::~VIZMapLine() = default;

// The path must not be nil, since addArrow and drawLine use it unchecked.
void VIZMapLine::setBezierPath(Ref<BezierPath> path) { bezierPath_ = std::move(path); }

void VIZMapLine::addPoint(Point point)
{
    if (started_) {
        bezierPath_->lineToPoint(point);
        return;
    }
    bezierPath_->moveToPoint(point);
    started_ = true;
}

void VIZMapLine::addArrow()
{
    drawThick_ = true;
    const std::vector<Point> ends = elementEndPoints(*bezierPath_);
    if (ends.size() < 2)
        return;
    const Point tip = ends.back();
    const Point before = ends[ends.size() - 2];
    const Point back {before.x - tip.x, before.y - tip.y};
    const Point left = arrowStroke(back, arrowAngle);
    const Point right = arrowStroke(back, -arrowAngle);
    const Point leftArrowPoint {tip.x + left.x, tip.y + left.y};
    const Point rightArrowPoint {tip.x + right.x, tip.y + right.y};
    bezierPath_->moveToPoint(leftArrowPoint);
    bezierPath_->lineToPoint(tip);
    // Both strokes end at the tip, which so stays the current point: a point added afterwards
    // continues the line from there.
    bezierPath_->moveToPoint(rightArrowPoint);
    bezierPath_->lineToPoint(tip);
    bezierPath_->setLineCapStyle(LineCapStyle::Round);
    SRLog("leftArrowPoint %@ rightArrowPoint %@", textFromPoint(leftArrowPoint), textFromPoint(rightArrowPoint));
}

void VIZMapLine::drawLine() const
{
    if (!color_ && !colorName_)
        return;
    (color_ ? color_ : namedLineColor(*colorName_))->setStroke();
    bezierPath_->setLineWidth(8);
    bezierPath_->stroke();
}
