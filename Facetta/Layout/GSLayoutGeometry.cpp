/*
 * Rounds sizes and rectangles up to whole points.
 */
#include "Facetta/Layout/GSLayoutGeometry.h"

#include <cmath>

Size buckledSize(Size size)
{
    return makeSize(std::ceil(size.width), std::ceil(size.height));
}

Rect buckledEdges(Rect rect)
{
    const double left = std::ceil(rect.origin.x);
    const double bottom = std::ceil(rect.origin.y);
    // With x 0.4 and width 10.2 the edges go to 1 and 11, so the width is 10, where buckledRect
    // gives 11.
    return makeRect(left, bottom, std::ceil(rect.origin.x + rect.size.width) - left, std::ceil(rect.origin.y + rect.size.height) - bottom);
}

Rect buckledRect(Rect rect)
{
    return makeRect(std::ceil(rect.origin.x), std::ceil(rect.origin.y), std::ceil(rect.size.width), std::ceil(rect.size.height));
}
