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
    // A moved copy, so that the kept path stays where the layout put it even when drawing raises.
    auto moved = as<BezierPath>(bezierPath_->copy());
    auto shift = AffineTransform::transform();
    shift->translateXBy(frame.origin.x + offset_.x, frame.origin.y + offset_.y);
    moved->transformUsingAffineTransform(*shift);
    Color::blackColor()->set();
    if (action_ != 0)
        moved->fill();
    else
        moved->stroke();
}
