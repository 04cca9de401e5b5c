#pragma once

// Pixels of map pictures: colours of the map style as pixels, and pictures of views and bitmaps
// read as the view draws them (x from the left, y from the bottom).

#include "Platform/Core/Colors/Color.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Gui/Views/View.h"

#include <array>
#include <cmath>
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
