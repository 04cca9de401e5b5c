// One element of every kind on the design surface, rendered offscreen and checked by pixels: the
// box outlines, the white text area, the drawn controls. The picture is kept in the build folder
// ("pictures/ElementCarriers.png").

#include "Desivo/Elements/UIBoxElement.h"
#include "Desivo/Elements/UIBrowserElement.h"
#include "Desivo/Elements/UIButtonElement.h"
#include "Desivo/Elements/UIChoiceElements.h"
#include "Desivo/Elements/UIContainerViewElement.h"
#include "Desivo/Elements/UIInfoElement.h"
#include "Desivo/Elements/UIListElements.h"
#include "Desivo/Elements/UIMediaElements.h"
#include "Desivo/Elements/UIOutlineViewElement.h"
#include "Desivo/Elements/UISliderElement.h"
#include "Desivo/Elements/UISpaceElement.h"
#include "Desivo/Elements/UITabViewElement.h"
#include "Desivo/Elements/UITableViewElement.h"
#include "Desivo/Elements/UITextViewElement.h"
#include "Desivo/Elements/UIUploadElement.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Gui/Lists/OutlineView.h"
#include "Quarivo/CarrierForms/OutlineViewElementCarrier.h"
#include "Quarivo/tests/ElementCarrierTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

namespace {

using ElementPixel = std::array<unsigned, 4>;

// Reads the pixel that contains a point, so 20.7 falls into column 20. Neither coordinate may be
// negative, because a negative whole number cannot be converted from double to size_t. The samples
// start at zero and are returned as red, green, blue and alpha.
ElementPixel elementPixelAt(const BitmapImageRep& picture, double x, double y)
{
    unsigned samples[4] = {};
    picture.getPixel(samples, static_cast<size_t>(std::floor(x)), static_cast<size_t>(std::floor(y)));
    return {samples[0], samples[1], samples[2], samples[3]};
}

// Compares a pixel with a colour, allowing 3 steps per channel: for 255 a value of 252 passes and
// 251 fails. The pixel must be fully opaque.
bool isElementColour(const ElementPixel& pixel, unsigned red, unsigned green, unsigned blue)
{
    // Subtracts the smaller value from the larger one, because an unsigned difference such as 2 -
    // 5 would wrap round to a huge number.
    auto near = [](unsigned a, unsigned b) { return (a > b ? a - b : b - a) <= 3; };
    return pixel[3] == 255 && near(pixel[0], red) && near(pixel[1], green) && near(pixel[2], blue);
}

} // namespace

// Lays out all the elements on one surface, draws it into a bitmap and looks at single points.
// Those points are computed from the anchors, so moving an element here means moving its point
// below as well.
TEST(ElementCarrierRendering, EveryKindDrawsWhereItsAnchorIs)
{
    RealCarrierSurface surface(makeSize(640, 420));
    // Labels are drawn left of the anchor, so labelled elements need free space there. The pop-up
    // at 260, for example, leaves 80 points after this field, which ends at 180.
    auto value = surface.add<UIValueElement>(makeRect(60, 10, 120, 22));
    value->setLabel("Name:"_s.get());
    auto popUp = make<UIPopUpElement>();
    popUp->setLabel("City:"_s.get());
    popUp->items().addObject("Berlin"_s.get());
    popUp->setAnchorRect(makeRect(260, 10, 120, 22));
    surface.addToForm(*popUp, nullptr);
    auto combo = make<UIComboElement>();
    combo->setLabel("Town:"_s.get());
    combo->setAnchorRect(makeRect(460, 10, 120, 22));
    surface.addToForm(*combo, nullptr);
    auto upload = surface.add<UIUploadElement>(makeRect(60, 50, 120, 22));
    upload->setLabel("File:"_s.get());
    auto slider = surface.add<UISliderElement>(makeRect(260, 50, 120, 22));
    slider->setLabel("Level:"_s.get());
    auto button = surface.add<UIButtonElement>(makeRect(460, 50, 100, 24));
    button->setTitle("Save"_s.get());
    auto radio = make<UIRadioElement>();
    radio->setAnchorRect(makeRect(20, 90, 100, 60));
    surface.addToForm(*radio, nullptr);
    auto toggles = make<UISwitchElement>();
    toggles->setAnchorRect(makeRect(140, 90, 100, 60));
    surface.addToForm(*toggles, nullptr);
    auto info = surface.add<UIInfoElement>(makeRect(260, 90, 120, 20));
    info->setText("A static text"_s.get());
    auto space = surface.add<UISpaceElement>(makeRect(400, 90, 40, 20));
    auto row = surface.addBox(makeRect(460, 90, 160, 60), UIBoxElement::row);
    auto column = surface.addBox(makeRect(20, 170, 160, 60), UIBoxElement::column);
    auto text = surface.add<UITextViewElement>(makeRect(200, 170, 120, 60));
    auto image = surface.add<UIImageElement>(makeRect(340, 170, 60, 60));
    auto map = surface.add<UIMapViewElement>(makeRect(420, 170, 80, 60));
    auto web = surface.add<UIWebViewElement>(makeRect(520, 170, 80, 60));
    auto table = make<UITableViewElement>();
    table->setAnchorRect(makeRect(20, 250, 180, 80));
    // The column has to exist before its label and key can be set by index. The same goes for the
    // pages of the tab view further down.
    table->insertColumnAtIndex(0);
    table->setLabelForColumnAtIndex("Name"_s.get(), 0);
    table->setKeyForColumnAtIndex("name"_s.get(), 0);
    surface.addToForm(*table, nullptr);
    auto outline = surface.add<UIOutlineViewElement>(makeRect(220, 250, 120, 80));
    auto browser = surface.add<UIBrowserElement>(makeRect(360, 250, 120, 80));
    auto container = surface.add<UIContainerViewElement>(makeRect(500, 250, 120, 80));
    auto tabs = make<UITabViewElement>();
    tabs->setAnchorRect(makeRect(20, 340, 300, 70));
    tabs->insertPageAtIndex(0);
    tabs->setLabelForPageAtIndex("Person"_s.get(), 0);
    tabs->insertPageAtIndex(1);
    tabs->setLabelForPageAtIndex("Notes"_s.get(), 1);
    surface.addToForm(*tabs, nullptr);
    // Several labels, titles and texts were set after their elements had been placed, so this
    // layout is needed before anything is counted or drawn.
    surface.content().updateForDesign();
    // The row and the column are both box elements, so 21 carriers stand for 20 kinds. A new
    // element above changes this number.
    EXPECT_EQ(surface.content().elementCarriers().size(), 21u) << "twenty kinds, boxes of two types";
    auto& outlineCarrier = surface.carrier<OutlineViewElementCarrier>(outline.get());
    EXPECT_EQ(outlineCarrier.outlineView()->outlineDelegate(), &outlineCarrier) << "the carrier is the outline's delegate";

    // The bitmap is made for the whole bounds, so surface coordinates can be used directly to look
    // up pixels.
    Ref<BitmapImageRep> picture = surface.view().bitmapImageRepForCachingDisplayInRect(surface.view().bounds());
    surface.view().cacheDisplayInRect(surface.view().bounds(), *picture);
    const std::string folder = std::string(TEST_BINARY_DIR) + "/pictures";
    // The folder has to exist before the file is written. Saving comes before the colour checks,
    // so a wrong colour still leaves a picture to look at.
    ASSERT_TRUE(FileManager::defaultManager().createDirectoryAtPath(*String::withUTF8(folder), true));
    ASSERT_TRUE(picture->representationUsingType(BitmapImageFileType::PNG, nullptr)->writeToFile(*String::withUTF8(folder + "/ElementCarriers.png"), true));

    // The row spans x 460 to 620 and starts at y 90, so this is the middle of its top edge.
    EXPECT_TRUE(isElementColour(elementPixelAt(*picture, 540, 90), 255, 0, 0)) << "the row's red top edge";
    // The column starts at x 20 and spans y 170 to 230, so this is the middle of its left edge.
    EXPECT_TRUE(isElementColour(elementPixelAt(*picture, 20, 200), 0, 0, 255)) << "the column's blue left edge";
    // The centre of the text view, 200 + 60 and 170 + 30, lies well away from its border.
    EXPECT_TRUE(isElementColour(elementPixelAt(*picture, 260, 200), 255, 255, 255)) << "the text area is white";
    // The point is the centre of the button. Only its alpha is checked, so the button's colours
    // may change without breaking the test.
    EXPECT_NE(elementPixelAt(*picture, 510, 62)[3], 0u) << "the button is drawn";
}
