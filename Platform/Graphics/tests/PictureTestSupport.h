#pragma once

// Pictures for tests: PNG data of one colour.

#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <array>

// A PNG of the size in pixels filled with the colour (red, green, blue from 0 to 1).
inline Ref<Data> solidColourPNG(int width, int height, std::array<double, 3> rgb)
{
    auto bitmap = BitmapImageRep::imageRepWithPixelsWide(width, height, false);
    {
        auto context = GraphicsContext::graphicsContextWithBitmapImageRep(*bitmap);
        CurrentGraphicsContext current(*context);
        Color::colorWithCalibratedRed(rgb[0], rgb[1], rgb[2], 1)->set();
        BezierPath::fillRect(makeRect(0, 0, width, height));
    }
    return bitmap->representationUsingType(BitmapImageFileType::PNG, nullptr);
}
