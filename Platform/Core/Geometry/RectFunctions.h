#pragma once

#include "Platform/Core/Geometry/Geometry.h"

// The platform's rectangle functions on the plain geometry structs.

// Whether the point lies in the rectangle: the minimum edges belong to it, the maximum ones do not.
constexpr bool pointInRect(Point point, const Rect& rect) noexcept
{
    return point.x >= rect.minX() && point.x < rect.maxX() && point.y >= rect.minY() && point.y < rect.maxY();
}

// The same for a point in a flipped view, where a rectangle's bottom edge is its maximum y: the
// top edge belongs to it, the bottom one does not.
constexpr bool mouseInRect(Point point, const Rect& rect, bool flipped) noexcept
{
    if (!flipped)
        return pointInRect(point, rect);
    return point.x >= rect.minX() && point.x < rect.maxX() && point.y > rect.minY() && point.y <= rect.maxY();
}

constexpr bool intersectsRect(const Rect& a, const Rect& b) noexcept
{
    return !a.isEmpty() && !b.isEmpty() && a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

// The common part of both; the zero rectangle when they do not meet.
constexpr Rect intersectionRect(const Rect& a, const Rect& b) noexcept
{
    if (!intersectsRect(a, b))
        return Rect {};
    double minX = a.minX() > b.minX() ? a.minX() : b.minX();
    double minY = a.minY() > b.minY() ? a.minY() : b.minY();
    double maxX = a.maxX() < b.maxX() ? a.maxX() : b.maxX();
    double maxY = a.maxY() < b.maxY() ? a.maxY() : b.maxY();
    return makeRect(minX, minY, maxX - minX, maxY - minY);
}

// The smallest rectangle holding both; an empty rectangle adds nothing.
constexpr Rect unionRect(const Rect& a, const Rect& b) noexcept
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    double minX = a.minX() < b.minX() ? a.minX() : b.minX();
    double minY = a.minY() < b.minY() ? a.minY() : b.minY();
    double maxX = a.maxX() > b.maxX() ? a.maxX() : b.maxX();
    double maxY = a.maxY() > b.maxY() ? a.maxY() : b.maxY();
    return makeRect(minX, minY, maxX - minX, maxY - minY);
}
