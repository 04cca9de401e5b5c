/*
 * Wraps a rectangle that has an area as an object, readable by key.
 */
#include "Mapestra/Geometry/VIZRectObject.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Value.h"

DEFINE_CLASS(VIZRectObject, Object,
    c.keyAccessor("rect", &VIZRectObject::rect););

Ref<VIZRectObject> VIZRectObject::initWithRect(const Rect& rect)
{
    // Written as a negation so that a NaN width or height is refused too.
    if (!(rect.size.width > 0 && rect.size.height > 0))
        return nullptr;
    return adopt(new VIZRectObject(rect));
}
