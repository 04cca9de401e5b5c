#pragma once

// Pixels of what views draw: colours as pixels, and pictures of views and bitmaps read as the view
// draws them (x from the left, y from the bottom).

#include "Platform/Core/Colors/Color.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Gui/Views/View.h"

#include <array>
#include <cmath>
#include <algorithm>
#include <functional>

using Pixel = std::array<unsigned, 3>;

inline Pixel pixelOf(const Color& color)
{
    return {static_cast<unsigned>(std::lround(color.redComponent() * 255)), static_cast<unsigned>(std::lround(color.greenComponent() * 255)),
        static_cast<unsigned>(std::lround(color.blueComponent() * 255))};
}

class Picture {
public:
    explicit Picture(Ref<BitmapImageRep> bitmap) : bitmap_(std::move(bitmap)) {}
    // The view drawn as it shows.
    static Picture of(View& view)
    {
        Ref<BitmapImageRep> bitmap = view.bitmapImageRepForCachingDisplayInRect(view.bounds());
        view.cacheDisplayInRect(view.bounds(), *bitmap);
        return Picture(bitmap);
    }

    Pixel at(double x, double y) const
    {
        unsigned samples[4] = {};
        bitmap_->getPixel(samples, static_cast<size_t>(x), bitmap_->pixelsHigh() - 1 - static_cast<size_t>(y));
        return {samples[0], samples[1], samples[2]};
    }
    size_t count(const std::function<bool(Pixel)>& matches, Rect area) const
    {
        size_t found = 0;
        for (double y = area.minY(); y < area.maxY(); ++y) {
            for (double x = area.minX(); x < area.maxX(); ++x)
                found += matches(at(x, y)) ? 1 : 0;
        }
        return found;
    }
    size_t count(const std::function<bool(Pixel)>& matches) const { return count(matches, bounds()); }
    size_t count(Pixel pixel) const { return count([pixel](Pixel other) { return other == pixel; }); }
    Rect bounds() const { return makeRect(0, 0, static_cast<double>(bitmap_->pixelsWide()), static_cast<double>(bitmap_->pixelsHigh())); }
    const Ref<BitmapImageRep>& bitmap() const { return bitmap_; }

private:
    Ref<BitmapImageRep> bitmap_;
};

// The bounds of the bitmap's pixels that match (rows counted from the top, -1 each when none
// does), within the columns from left to right and the rows from top to bottom (the whole bitmap
// for -1).
struct PixelBounds {
    long top = -1, bottom = -1, left = -1, right = -1;
    long width() const { return right - left + 1; }
    long height() const { return bottom - top + 1; }
};

inline PixelBounds boundsOfPixels(const BitmapImageRep& bitmap, const std::function<bool(const std::array<unsigned, 4>&)>& matches, long fromX = 0,
    long toX = -1, long fromY = 0, long toY = -1)
{
    PixelBounds found;
    const long lastX = toX < 0 ? static_cast<long>(bitmap.pixelsWide()) - 1 : toX;
    const long lastY = toY < 0 ? static_cast<long>(bitmap.pixelsHigh()) - 1 : toY;
    for (long y = std::max(0L, fromY); y <= lastY; ++y) {
        for (long x = std::max(0L, fromX); x <= lastX; ++x) {
            std::array<unsigned, 4> pixel {};
            bitmap.getPixel(pixel, static_cast<size_t>(x), static_cast<size_t>(y));
            if (!matches(pixel))
                continue;
            found.top = found.top < 0 ? y : found.top;
            found.bottom = y;
            found.left = found.left < 0 ? x : std::min(found.left, x);
            found.right = std::max(found.right, x);
        }
    }
    return found;
}
