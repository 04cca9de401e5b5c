#include "Docuvane/Formulas/Decorations/SDMPathObject.h"

#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Graphics/Geometry/AffineTransform.h"
#include "Platform/Graphics/Paths/BezierPath.h"

DEFINE_CLASS(SDMPathObject, Object);

SDMPathObject::SDMPathObject(Ref<BezierPath> path) : bezierPath_(std::move(path)) {}

SDMPathObject::~SDMPathObject() = default;

Ref<SDMPathObject> SDMPathObject::initWithBezierPath(Ref<BezierPath> path) { return make<SDMPathObject>(std::move(path)); }

void SDMPathObject::translateXBy(float dx, float dy) noexcept
{
    offset_.x += dx;
    offset_.y += dy;
}

void SDMPathObject::drawWithFrame(Rect frame, Object*) const
{
    if (!bezierPath_)
        return;
    const Point shift {frame.origin.x + offset_.x, frame.origin.y + offset_.y};
    Color::blackColor()->set();
    if (action_ == 0) {
        // The same signs recur throughout a formula and in every redraw.
        bezierPath_->strokeRepeated(shift);
        return;
    }
    // A moved copy, so that the kept path stays where the layout put it even when drawing raises.
    auto moved = as<BezierPath>(bezierPath_->copy());
    auto place = AffineTransform::transform();
    place->translateXBy(shift.x, shift.y);
    moved->transformUsingAffineTransform(*place);
    moved->fill();
}
