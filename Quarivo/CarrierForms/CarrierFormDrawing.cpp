/*
 * Draws a rectangle's outline as four filled bars, which keeps the line wholly inside the edges.
 */
#include "Quarivo/CarrierForms/CarrierFormDrawing.h"

#include "Platform/Graphics/Paths/BezierPath.h"

#include <algorithm>

void frameRectInside(const Rect& rect)
{
    // Caps the bar thickness at the rectangle's own size: a height of 0.5 gives bars 0.5 high, not
    // ones that stick out.
    const double width = std::min(1.0, rect.size.width);
    const double height = std::min(1.0, rect.size.height);
    BezierPath::fillRect(makeRect(rect.minX(), rect.minY(), rect.size.width, height));
    BezierPath::fillRect(makeRect(rect.minX(), rect.maxY() - height, rect.size.width, height));
    BezierPath::fillRect(makeRect(rect.minX(), rect.minY(), width, rect.size.height));
    BezierPath::fillRect(makeRect(rect.maxX() - width, rect.minY(), width, rect.size.height));
}
