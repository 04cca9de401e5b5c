/*
 * Converts origin-and-size rectangles to edges and tests two of them for overlap.
 */
#include "Mapestra/Geometry/SRRect.h"

SRRect SRRectFromNSRect(const Rect& rect) { return SRRect {rect.minX(), rect.minY(), rect.maxX(), rect.maxY()}; }

bool SRRectIntersectsRect(SRRect a, SRRect b)
{
    // Strict comparisons: right 5 against left 5 is no gap.
    return !(b.left > a.right || a.left > b.right || a.bottom > b.top || b.bottom > a.top);
}
