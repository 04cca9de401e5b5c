/*
 * Grows a path's bounds by its line width: a 10 by 10 box at (5, 5) with line width 2 becomes 14
 * by 14 at (3, 3).
 */
#include "Quarivo/CarrierForms/NSBezierPathExtension.h"

#include "Platform/Graphics/Paths/BezierPath.h"

Rect correctedBounds(const BezierPath& path)
{
    const Rect bounds = path.bounds();
    const float width = static_cast<float>(path.lineWidth());
    return makeRect(static_cast<float>(bounds.origin.x - width), static_cast<float>(bounds.origin.y - width),
        static_cast<float>(bounds.size.width + 2 * width), static_cast<float>(bounds.size.height + 2 * width));
}
