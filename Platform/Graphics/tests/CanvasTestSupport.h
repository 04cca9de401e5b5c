#pragma once

// A 200 by 200 drawing surface for tests that look at pixels, on the offscreen platform.

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

// Drawing tests never open a display.
inline const int canvasOffscreenPlatform = setenv("QT_QPA_PLATFORM", "offscreen", 1);

using Pixel = std::array<unsigned, 3>;

constexpr Pixel White {255, 255, 255};
constexpr Pixel Red {255, 0, 0};
constexpr Pixel Blue {0, 0, 255};
constexpr Pixel Black {0, 0, 0};

struct InkBox {
    int minX = 1 << 20, minY = 1 << 20, maxX = -1, maxY = -1;
    bool empty() const { return maxX < 0; }
};

// A 200 by 200 opaque white bitmap, current for drawing while the test runs. Pixels are addressed
// as drawing sees them: x from the left, y from the bottom.
class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bitmap_ = BitmapImageRep::imageRepWithPixelsWide(200, 200, false);
        context_ = GraphicsContext::graphicsContextWithBitmapImageRep(*bitmap_);
        current_.emplace(*context_);
    }
    void TearDown() override { current_.reset(); }

    Pixel at(int x, int y) const
    {
        unsigned samples[3] = {};
        bitmap_->getPixel(samples, static_cast<size_t>(x), static_cast<size_t>(199 - y));
        return {samples[0], samples[1], samples[2]};
    }
    // Pixels that are not white.
    InkBox ink() const
    {
        InkBox box;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 200; ++x) {
                if (at(x, y) == White)
                    continue;
                box.minX = std::min(box.minX, x);
                box.maxX = std::max(box.maxX, x);
                box.minY = std::min(box.minY, y);
                box.maxY = std::max(box.maxY, y);
            }
        }
        return box;
    }
    bool anyPixelIs(Pixel pixel) const
    {
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 200; ++x) {
                if (at(x, y) == pixel)
                    return true;
            }
        }
        return false;
    }
    static bool isBlend(Pixel pixel, Pixel ink) { return pixel != ink && pixel != White; }

    Ref<BitmapImageRep> bitmap_;
    Ref<GraphicsContext> context_;
    std::optional<CurrentGraphicsContext> current_;
};

