#pragma once

// Points, sizes and rectangles in points (doubles). The origin is at the bottom left unless a view
// is flipped; a rectangle's origin is its corner with the smallest coordinates.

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

    constexpr double minX() const noexcept { return origin.x; }
    constexpr double minY() const noexcept { return origin.y; }
    constexpr double maxX() const noexcept { return origin.x + size.width; }
    constexpr double maxY() const noexcept { return origin.y + size.height; }
    constexpr double midX() const noexcept { return origin.x + size.width / 2; }
    constexpr double midY() const noexcept { return origin.y + size.height / 2; }
    constexpr bool isEmpty() const noexcept { return !(size.width > 0 && size.height > 0); }
    constexpr bool operator==(const Rect&) const = default;
};

constexpr Point makePoint(double x, double y) { return Point {x, y}; }
constexpr Size makeSize(double width, double height) { return Size {width, height}; }
constexpr Rect makeRect(double x, double y, double width, double height) { return Rect {{x, y}, {width, height}}; }
