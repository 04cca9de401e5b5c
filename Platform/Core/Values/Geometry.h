#pragma once

// Plain geometry values in points, origin at the bottom left.

struct Point {
    double x = 0;
    double y = 0;
    constexpr bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    constexpr bool operator==(const Size&) const = default;
};

struct Rect {
    Point origin;
    Size size;
    constexpr bool operator==(const Rect&) const = default;
};

constexpr Rect makeRect(double x, double y, double width, double height)
{
    return Rect {Point {x, y}, Size {width, height}};
}
