/*
 * Draws a location mark in layers, each over the one before: ring and disc in the mark's colour,
 * then the caption's white box, its black frame and the text. A mark without a caption, or with it
 * switched off, is the disc alone. driftPoint moves the stored point itself, so a drift lasts
 * beyond the current drawing.
 */
#include "Mapestra/Drawing/VIZMapLoc.h"

#include "Baserik/Logging/SRLog.h"
#include "Mapestra/Drawing/VIZLabelGeometry.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <cmath>

DEFINE_CLASS(VIZMapLoc, Object);

namespace {

// A circle of the radius around the point: the arc alone, so that a stroke draws no radius to
// the circle's start.
Ref<BezierPath> circleAround(Point center, double radius)
{
    Ref<BezierPath> path = BezierPath::bezierPath();
    path->appendBezierPathWithArcWithCenter(center, radius, 0, 360);
    return path;
}

// Framed like a window's frame: a line one point wide inside the box's edges.
void frameBox(const Rect& box)
{
    // A stroke lies half on either side of its path, so the inset of half a point keeps it inside:
    // for a box from x 10 to 50 the path runs at 10.5 and 49.5 and the line covers 10 to 11 and 49
    // to 50.
    Ref<BezierPath> frame = BezierPath::bezierPathWithRect(makeRect(box.minX() + 0.5, box.minY() + 0.5, box.size.width - 1, box.size.height - 1));
    frame->setLineWidth(1);
    frame->stroke();
}

} // namespace

VIZMapLoc::VIZMapLoc(Point point, Ref<String> mark, const String* colorText)
    : mark_(std::move(mark))
    , color_(colorText ? Color::colorWithString(*colorText) : nullptr)
    , point_(point)
{
}

VIZMapLoc::~VIZMapLoc() = default;

Point VIZMapLoc::shiftedPixelPositionForPoint(Point point, const BezierPath*) { return point; }

void VIZMapLoc::driftPoint() noexcept
{
    point_.x += 3;
    point_.y += 3;
}

void VIZMapLoc::drawLoc() const
{
    SRLog("drawLoc _showMark %d _mark %@", showMark_ ? 1 : 0, mark_);
    const bool showsCaption = showMark_ && mark_ && mark_->length() > 0;
    (color_ ? color_ : Color::redColor())->set();
    if (showsCaption) {
        // At radius 10 and width 4 the ring covers radii 8 to 12, which leaves a gap of 3 around
        // the disc of radius 5.
        Ref<BezierPath> ring = circleAround(point_, 10);
        ring->setLineWidth(4);
        ring->stroke();
    }
    circleAround(point_, 5)->fill();
    if (!showsCaption)
        return;
    const Dictionary& style = systemFont11TextStyle();
    const Size size = sizeWithAttributes(*mark_, &style);
    const Point textOrigin {point_.x - (size.width + 4) * 0.5, point_.y - 0.5 * size.height};
    // For the point (100, 100) and a text of 40 by 14 the text starts at (78, 93) and the box
    // spans x 76 to 124 and y 93 to 107.
    const Rect box = makeRect(std::floor(textOrigin.x - 2), std::floor(textOrigin.y), std::floor(size.width + 8), std::floor(size.height));
    Color::whiteColor()->setFill();
    BezierPath::fillRect(box);
    Color::blackColor()->setStroke();
    frameBox(box);
    drawAtPoint(*mark_, textOrigin, &style);
}
