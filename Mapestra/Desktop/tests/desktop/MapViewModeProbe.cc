// Draws a map view with always-vector on twice in a process that counts as a desktop application,
// with the user default "OSM_USEVECTOR" as given ("unset" leaves it out):
//
//     MapViewModeProbe YES|NO|unset
//
// Writes to standard output which mode each drawing took ("first: vector", "second: raster") and
// whether always-vector is still on afterwards ("always: 1").
#include "Mapestra/Desktop/VIZMapView.h"
#include "Mapestra/Styles/VIZMapStyle.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Gui/Application/Application.h"

#include <cstdlib>
#include <iostream>
#include <string>

namespace {

constexpr size_t probeSize = 40;

Ref<Image> redPicture()
{
    auto bitmap = BitmapImageRep::imageRepWithPixelsWide(probeSize, probeSize, false);
    {
        auto context = GraphicsContext::graphicsContextWithBitmapImageRep(*bitmap);
        CurrentGraphicsContext current(*context);
        Color::redColor()->setFill();
        BezierPath::fillRect(makeRect(0, 0, probeSize, probeSize));
    }
    return make<Image>(bitmap);
}

// "vector" when the middle shows the land colour a map without outlines has, "raster" for the
// red picture, else what it shows.
std::string modeOfDrawing(VIZMapView& view)
{
    Ref<BitmapImageRep> bitmap = view.bitmapImageRepForCachingDisplayInRect(view.bounds());
    view.cacheDisplayInRect(view.bounds(), *bitmap);
    unsigned samples[4] = {};
    bitmap->getPixel(samples, probeSize / 2, probeSize / 2);
    if (samples[0] == 193 && samples[1] == 218 && samples[2] == 135)
        return "vector";
    if (samples[0] == 255 && samples[1] == 0 && samples[2] == 0)
        return "raster";
    return std::to_string(samples[0]) + "," + std::to_string(samples[1]) + "," + std::to_string(samples[2]);
}

} // namespace

int main(int argumentCount, char** arguments)
{
    if (argumentCount != 2) {
        std::cerr << "usage: MapViewModeProbe YES|NO|unset" << std::endl;
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Application::sharedApplication();
    const std::string value = arguments[1];
    if (value != "unset")
        UserDefaults::standardUserDefaults().setObjectForKey(String::withUTF8(value).get(), *"OSM_USEVECTOR"_s);

    auto view = make<VIZMapView>(makeRect(0, 0, probeSize, probeSize));
    view->setImage(redPicture().get());
    view->setVisibleMapSection(makeRect(8.5, 50.1, 0.01, 0.01));
    view->setDrawInDrawRect(true);
    std::cout << "first: " << modeOfDrawing(*view) << std::endl;
    std::cout << "second: " << modeOfDrawing(*view) << std::endl;
    std::cout << "always: " << (view->drawInDrawRect() ? 1 : 0) << std::endl;
    return 0;
}
