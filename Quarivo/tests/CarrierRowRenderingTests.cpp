// What a carrier form window in design mode shows of its non-visual parts, rendered offscreen and
// checked by pixels: the row along the bottom edge of the editing context, the files owner, the
// anchor display group, two display groups and a controller, each an icon centred at its top with
// its title below. The picture is kept in the build folder ("pictures/CarrierRow.png").

#include "Quarivo/tests/CarrierFormWindowsTestSupport.h"

#include "Desivo/Controllers/UIController.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Quarivo/CarrierForms/ControllerCarrier.h"
#include "Quarivo/CarrierForms/EditingContextCarrier.h"

#include <array>
#include <cmath>

namespace {

using Rgba = std::array<unsigned, 4>;

Rgba pixelOf(const BitmapImageRep& picture, double x, double y)
{
    unsigned samples[4] = {};
    picture.getPixel(samples, static_cast<size_t>(std::floor(x)), static_cast<size_t>(std::floor(y)));
    return {samples[0], samples[1], samples[2], samples[3]};
}

std::string rgbaText(const Rgba& pixel)
{
    return std::to_string(pixel[0]) + " " + std::to_string(pixel[1]) + " " + std::to_string(pixel[2]) + " " + std::to_string(pixel[3]);
}

bool near(const Rgba& pixel, unsigned red, unsigned green, unsigned blue)
{
    auto close = [](unsigned a, unsigned b) { return (a > b ? a - b : b - a) <= 6; };
    return pixel[3] == 255 && close(pixel[0], red) && close(pixel[1], green) && close(pixel[2], blue);
}

bool isDark(const Rgba& pixel) { return pixel[3] > 100 && pixel[0] < 110 && pixel[1] < 110 && pixel[2] < 110; }

// Whether some pixel of the rectangle is text-dark.
bool hasDarkPixel(const BitmapImageRep& picture, const Rect& rect)
{
    for (double y = rect.origin.y; y < rect.origin.y + rect.size.height; ++y)
        for (double x = rect.origin.x; x < rect.origin.x + rect.size.width; ++x)
            if (isDark(pixelOf(picture, x, y)))
                return true;
    return false;
}

bool isEmptyColumn(const BitmapImageRep& picture, double x, double top, double bottom)
{
    for (double y = top; y < bottom; ++y)
        if (pixelOf(picture, x, y)[3] != 0)
            return false;
    return true;
}

} // namespace

TEST_F(CarrierFormWindowTest, TheCarrierRowShowsEachIconAndTitleWhereTheLayoutPutsThem)
{
    auto form = newForm("Row", makeSize(480, 220));
    bool created = false;
    form->anchorDisplayGroupForEntityNamed(text("Test_Person").get(), &created);
    form->filesOwnerCreateIfNotExists(true);
    addGroup(*form, "Test_Person", "Persons");
    addGroup(*form, "Test_Address", "Addresses");
    auto logic = make<UIController>();
    logic->setClassName(text("Test_Business").get());
    logic->setTitle(text("Logic").get());
    form->addControl(logic.get());
    session->designing = true;
    auto controller = openForm(*form);
    FBFormContentView& view = *controller->formContentView();
    ASSERT_EQ(view.bounds().size, makeSize(480, 220));

    Ref<BitmapImageRep> picture = view.bitmapImageRepForCachingDisplayInRect(view.bounds());
    view.cacheDisplayInRect(view.bounds(), *picture);
    const std::string folder = std::string(TEST_BINARY_DIR) + "/pictures";
    ASSERT_TRUE(FileManager::defaultManager().createDirectoryAtPath(*String::withUTF8(folder), true));
    ASSERT_TRUE(picture->representationUsingType(BitmapImageFileType::PNG, nullptr)->writeToFile(*String::withUTF8(folder + "/CarrierRow.png"), true));

    // The row: 52 points of context (icon plus 20), then 72 points for each other carrier (icon
    // plus 40), 10 points apart, on the bottom edge; 32-point icons at the top of each carrier.
    constexpr double icon = 32;
    constexpr double height = 52;
    const double top = 220 - height;
    struct Carrier {
        const char* what;
        double x;
        double width;
        // A point of the icon and the colour it shows there.
        Point sample;
        std::array<unsigned, 3> colour;
    };
    const Carrier row[] = {
        {"context", 0, 52, makePoint(16, 16), {130, 40, 160}},
        {"files owner", 62, 72, makePoint(16, 6), {240, 140, 20}},
        {"anchor", 144, 72, makePoint(7, 9), {40, 150, 60}},
        {"persons", 226, 72, makePoint(7, 9), {30, 90, 200}},
        {"addresses", 308, 72, makePoint(7, 9), {30, 90, 200}},
        {"controller", 390, 72, makePoint(16, 6), {240, 140, 20}},
    };
    for (const Carrier& carrier : row) {
        SCOPED_TRACE(carrier.what);
        const double iconX = carrier.x + (carrier.width - icon) / 2;
        const Rgba inIcon = pixelOf(*picture, iconX + carrier.sample.x, top + carrier.sample.y);
        EXPECT_TRUE(near(inIcon, carrier.colour[0], carrier.colour[1], carrier.colour[2])) << rgbaText(inIcon);
        const Rgba leftOfIcon = pixelOf(*picture, iconX - 3, top + carrier.sample.y);
        EXPECT_EQ(leftOfIcon[3], 0u) << "nothing beside the icon: " << rgbaText(leftOfIcon);
        const Rgba aboveCarrier = pixelOf(*picture, iconX + carrier.sample.x, top - 2);
        EXPECT_EQ(aboveCarrier[3], 0u) << "nothing above the carrier: " << rgbaText(aboveCarrier);
        EXPECT_TRUE(hasDarkPixel(*picture, makeRect(carrier.x + 2, 220 - 16, carrier.width - 4, 16))) << "the title under the icon";
        EXPECT_FALSE(hasDarkPixel(*picture, makeRect(iconX, top + icon + 1, icon, 2))) << "between icon and title";
        if (carrier.x > 0) {
            EXPECT_TRUE(isEmptyColumn(*picture, carrier.x - 5, top, 220)) << "the gap before the carrier";
        }
    }
    // The white ring inside the controller icons and the white lines of the group icons.
    EXPECT_TRUE(near(pixelOf(*picture, 62 + 20 + 16, top + 16), 255, 255, 255));
    EXPECT_TRUE(near(pixelOf(*picture, 226 + 20 + 12, top + 9), 255, 255, 255));
    // Above the row the surface is empty.
    EXPECT_TRUE(isEmptyColumn(*picture, 100, 0, top - 1));
}
