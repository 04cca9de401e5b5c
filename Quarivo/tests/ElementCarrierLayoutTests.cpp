// Element carriers laid out on the design surface: labelled controls, sizes that follow the
// content (radio and switch columns, spaces, info texts), boxes and their surfaces, images.

#include "Desivo/Elements/UIBoxElement.h"
#include "Desivo/Elements/UIChoiceElements.h"
#include "Desivo/Elements/UIInfoElement.h"
#include "Desivo/Elements/UIListElements.h"
#include "Desivo/Elements/UIMediaElements.h"
#include "Desivo/Elements/UISliderElement.h"
#include "Desivo/Elements/UISpaceElement.h"
#include "Desivo/Elements/UIUploadElement.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Controls/ImageView.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Controls/Slider.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Quarivo/CarrierForms/BoxElementCarrier.h"
#include "Quarivo/CarrierForms/ElementLabelLayout.h"
#include "Quarivo/CarrierForms/ImageElementCarrier.h"
#include "Quarivo/CarrierForms/InfoElementCarrier.h"
#include "Quarivo/CarrierForms/PlaceholderElementCarriers.h"
#include "Quarivo/CarrierForms/PopUpElementCarrier.h"
#include "Quarivo/CarrierForms/RadioElementCarrier.h"
#include "Quarivo/CarrierForms/SliderElementCarrier.h"
#include "Quarivo/CarrierForms/SpaceElementCarrier.h"
#include "Quarivo/CarrierForms/SwitchElementCarrier.h"
#include "Quarivo/CarrierForms/UploadElementCarrier.h"
#include "Quarivo/FormViews/FormImageViews.h"
#include "Quarivo/tests/ElementCarrierTestSupport.h"
#include "Quarivo/tests/FormViewsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

// Places elements on a RealCarrierSurface and compares the frames of their carriers and controls
// with the elements' anchor rectangles. Layout runs from the anchor and the content to the
// carrier's frame; for radio and switch columns, spaces and boxes without a place it also writes a
// new anchor back to the element. Elements filled before addToForm can be checked at once, while
// changes to an element already placed show only after updateForDesign. Expected sizes that depend
// on text are measured with elementLabelSize or read from the control.
class ElementCarrierLayout : public ::testing::Test {
protected:
    // Runs before each test body, so ensureQuarivo has been called before a surface is built, and
    // it is called again for every test.
    void SetUp() override { ensureQuarivo(); }
};

// The carrier reaches left of the anchor by the width of the label. Controls may also stand out
// over the anchor: the pop-up button by 2 points left, above and below and 3 right, the slider by
// 2 above and below and 3 right, and the upload field not at all.
TEST_F(ElementCarrierLayout, LabelledCarriersPlaceTheirControlRightOfTheLabel)
{
    RealCarrierSurface surface;
    const Rect anchor = makeRect(100, 50, 120, 22);
    auto popUp = make<UIPopUpElement>();
    popUp->setAnchorRect(anchor);
    popUp->items().addObject("Berlin"_s.get());
    popUp->items().addObject("Hamburg"_s.get());
    surface.addToForm(*popUp, nullptr);
    auto slider = surface.add<UISliderElement>(makeRect(100, 100, 120, 22));
    slider->setLabel("Volume:"_s.get());
    auto upload = surface.add<UIUploadElement>(makeRect(100, 150, 120, 22));
    upload->setLabel("File:"_s.get());
    surface.content().updateForDesign();

    // An empty label is 4 points wide: the pop-up starts 4 points right of the carrier's edge.
    auto& popUpCarrier = surface.carrier<PopUpElementCarrier>(popUp.get());
    // The button covers 98 to 223 on the form, which is the anchor's 100 to 220 with 2 points more
    // on the left and 3 on the right. With the 4 points of the empty label the carrier starts at
    // 94 and is 4 + 125 = 129 wide.
    expectRect(surface.frameOnForm(popUp.get()), makeRect(94, 48, 129, 26), "pop-up carrier");
    expectRect(popUpCarrier.popUpButton()->frame(), makeRect(4, 0, 125, 26), "pop-up button");
    EXPECT_EQ(popUpCarrier.popUpButton()->itemTitles().size(), 2u);
    // Going from two items to one shows that a new layout replaces the button's titles. If it only
    // appended them, the count would be 3.
    popUp->items().removeAllObjects();
    popUp->items().addObject("Bremen"_s.get());
    surface.content().updateForDesign();
    ASSERT_EQ(popUpCarrier.popUpButton()->itemTitles().size(), 1u) << "the items are replaced";
    EXPECT_EQ(popUpCarrier.popUpButton()->itemTitles()[0]->utf8(), "Bremen");

    // The width of a label depends on the font, so it is measured here and not written as a
    // number.
    const Size volume = elementLabelSize("Volume:"_s.get());
    auto& sliderCarrier = surface.carrier<SliderElementCarrier>(slider.get());
    // The slider itself starts exactly at the anchor's 100, since the carrier begins one label
    // width before it.
    expectRect(surface.frameOnForm(slider.get()), makeRect(100 - volume.width, 98, volume.width + 123, 26), "slider carrier");
    expectRect(sliderCarrier.slider()->frame(), makeRect(volume.width, 0, 123, 26), "slider");

    const Size file = elementLabelSize("File:"_s.get());
    auto& uploadCarrier = surface.carrier<UploadElementCarrier>(upload.get());
    expectRect(surface.frameOnForm(upload.get()), makeRect(100 - file.width, 150, file.width + 120, 22), "upload carrier");
    EXPECT_EQ(uploadCarrier.valueField()->stringValue()->utf8(), "Upload");
    EXPECT_FALSE(uploadCarrier.verticallyResizable());
    // The two masks have different answers: null for relationships, but an array with no entries
    // for value keys. A caller has to handle both.
    EXPECT_FALSE(uploadCarrier.outletsForMask(UIConnection::relationshipMask, nullptr, nullptr));
    Ref<Array> none = uploadCarrier.outletsForMask(UIConnection::valueKeyMask, nullptr, nullptr);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->count(), 0u) << "nothing can be connected to an upload element";
}

// For these carriers the content sets the size. Radio and switch columns and spaces write the
// measured size back to the anchor and keep its origin, while an info text enlarges only its
// carrier.
TEST_F(ElementCarrierLayout, ContentSizedCarriersFollowTheirContent)
{
    RealCarrierSurface surface;
    // A 300 × 200 radio element shrinks to its matrix; a switch column sizes the same way.
    auto radio = make<UIRadioElement>();
    radio->setAnchorRect(makeRect(20, 20, 300, 200));
    // Cleared first, so that the row count comes only from the items added here.
    radio->items().removeAllObjects();
    for (const char* item : {"Small", "Medium", "Large"})
        radio->items().addObject(String::withUTF8(item).get());
    surface.addToForm(*radio, nullptr);
    auto& radioCarrier = surface.carrier<RadioElementCarrier>(radio.get());
    const Size matrix = radioCarrier.radioMatrix()->frame().size;
    EXPECT_EQ(radioCarrier.radioMatrix()->numberOfRows(), 3);
    // Both limits are the sides of the original anchor, so they prove that the matrix did not
    // simply take over the 300 × 200.
    EXPECT_LT(matrix.width, 300);
    EXPECT_LT(matrix.height, 200);
    // The anchor takes whole points, so the matrix size is rounded before it is compared.
    expectRect(radio->anchorRect(), makeRect(20, 20, std::round(matrix.width), std::round(matrix.height)), "radio anchor");
    expectRect(surface.frameOnForm(radio.get()), radio->anchorRect(), "radio carrier");
    // The size comes from the items, so the carrier offers no resizing in either direction.
    EXPECT_FALSE(radioCarrier.horizontallyResizable());
    EXPECT_FALSE(radioCarrier.verticallyResizable());
    EXPECT_EQ(radioCarrier.radioMatrix()->mode(), RadioModeMatrix);

    auto toggles = make<UISwitchElement>();
    toggles->setAnchorRect(makeRect(20, 250, 10, 10));
    toggles->items().removeAllObjects();
    // With no items the matrix has no rows, and the anchor's width goes from 10 to 0 instead of
    // keeping its old value.
    surface.addToForm(*toggles, nullptr);
    auto& switchCarrier = surface.carrier<SwitchElementCarrier>(toggles.get());
    EXPECT_EQ(switchCarrier.switchMatrix()->numberOfRows(), 0);
    EXPECT_EQ(toggles->anchorRect().size.width, 0) << "no items: the empty matrix's size";

    // A space shows the marker of its directions and takes the size of that button.
    struct Case {
        bool horizontally, vertically;
        const char* marker;
    } cases[] = {{true, true, "+"}, {true, false, "-"}, {false, true, "|"}, {false, false, ""}};
    // The spaces all lie at the same place on one surface. That does not disturb the checks,
    // because each carrier is looked up by its own element.
    for (const Case& c : cases) {
        auto space = make<UISpaceElement>();
        space->setHorizontallyExpandable(c.horizontally);
        space->setVerticallyExpandable(c.vertically);
        space->setAnchorRect(makeRect(200, 250, 90, 70));
        surface.addToForm(*space, nullptr);
        auto& carrier = surface.carrier<SpaceElementCarrier>(space.get());
        EXPECT_EQ(carrier.title()->utf8(), c.marker);
        EXPECT_EQ(carrier.button()->title()->utf8(), c.marker);
        const Size button = carrier.button()->frame().size;
        // The 90 × 70 given above is dropped in favour of the button's rounded size, and only the
        // origin at 200, 250 remains.
        expectRect(space->anchorRect(), makeRect(200, 250, std::round(button.width), std::round(button.height)), std::string("space ") + c.marker);
    }

    // An info text of 200 points in a 120-point anchor widens the carrier, not the anchor.
    auto info = surface.add<UIInfoElement>(makeRect(10, 330, 120, 10));
    // The text grows by one letter until its label is at least 200 points wide, so it exceeds the
    // 120-point anchor with any font.
    Ref<String> text = "A"_s;
    while (elementLabelSize(text.get()).width < 200)
        text = String::withUTF8(text->utf8() + "a");
    info->setText(text.get());
    surface.content().updateForDesign();
    const Size needed = elementLabelSize(text.get());
    expectRect(info->anchorRect(), makeRect(10, 330, 120, 10), "info anchor");
    // Width and height both come from the text, so the anchor's height of 10 does not limit the
    // carrier either.
    expectRect(surface.frameOnForm(info.get()), makeRect(10, 330, needed.width, needed.height), "info carrier");
    EXPECT_EQ(surface.carrier<InfoElementCarrier>(info.get()).textField()->stringValue()->utf8(), text->utf8());
}

// Covers three things about boxes: which view holds the elements, how selection passes from a box
// to its contents, and how a box without a rectangle gets one.
TEST_F(ElementCarrierLayout, BoxesHoldTheirElementsOnAnInnerSurface)
{
    RealCarrierSurface surface(makeSize(500, 400));
    Ref<UIBoxElement> row = surface.addBox(makeRect(20, 20, 200, 100), UIBoxElement::row);
    surface.content().updateForDesign();
    auto& rowCarrier = surface.carrier<BoxElementCarrier>(row.get());
    ASSERT_TRUE(rowCarrier.contentView());
    // The inner surface leaves 2 points free on each side: 200 - 4 = 196 wide and 100 - 4 = 96
    // high.
    expectRect(rowCarrier.contentView()->frame(), makeRect(2, 2, 196, 96), "row surface");
    // A row has no separate frame view, so box and contentView are the same object. In a titled
    // box they differ, and the Box holds the surface.
    EXPECT_EQ(rowCarrier.box(), rowCarrier.contentView());

    Ref<UIBoxElement> titled = surface.addBox(makeRect(250, 20, 200, 100), UIBoxElement::titledBox);
    titled->setTitle("Address"_s.get());
    surface.content().updateForDesign();
    auto& titledCarrier = surface.carrier<BoxElementCarrier>(titled.get());
    auto* frame = as<Box>(titledCarrier.box());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->title()->utf8(), "Address");
    EXPECT_EQ(frame->contentView(), titledCarrier.contentView());

    // An element of the box lies on the box's surface; deselecting the box deselects it.
    Ref<UIElement> inner = surface.addElement(makeRect(5, 5, 80, 22), row.get());
    surface.content().updateForDesign();
    ElementCarrier& innerCarrier = surface.carrierOf(inner.get());
    EXPECT_EQ(innerCarrier.superview(), rowCarrier.contentView());
    // The inner element is selected on the row's surface and the row on the outer one. Clearing
    // the outer selection then has to reach the inner surface as well.
    rowCarrier.contentView()->selectObject(&innerCarrier);
    surface.view().selectObject(&rowCarrier);
    surface.view().deselectAllObjects();
    EXPECT_TRUE(rowCarrier.contentView()->selectedObjects().empty());

    // A box without place of its own (forms written by code) is laid out around its elements,
    // which keep their place on the surface.
    Ref<UIBoxElement> master = surface.addBox(Rect {}, UIBoxElement::column);
    // Until the box is laid out, its elements' rectangles are given in the coordinates of the
    // form.
    Ref<UIElement> first = surface.addElement(makeRect(40, 200, 100, 22), master.get());
    Ref<UIElement> second = surface.addElement(makeRect(40, 240, 150, 22), master.get());
    surface.content().updateForDesign();
    // The elements together cover x 40 to 190 and y 200 to 262. With the 2-point margin on every
    // side this gives 38, 198 and 154 × 66.
    expectRect(master->anchorRect(), makeRect(38, 198, 154, 66), "box around its elements");
    // The anchor now counts from the inner surface: 40 - 38 - 2 = 0 and 200 - 198 - 2 = 0.
    expectRect(first->anchorRect(), makeRect(0, 0, 100, 22), "first on the box surface");
    auto& masterCarrier = surface.carrier<BoxElementCarrier>(master.get());
    // The field of the (unlabelled) value element stands where it stood.
    expectRect(surface.frameOnForm(second.get()), makeRect(40 - elementLabelSize(nullptr).width, 240, 154, 22), "second on the form");
    EXPECT_EQ(surface.carrierOf(second.get()).superview(), masterCarrier.contentView());
}

// A resource is found by its bare file name only. Names with a folder part or leading dots show no
// image, even if they end in the name of an existing picture.
TEST_F(ElementCarrierLayout, ImagesShowOnlyResourcesOfTheBundles)
{
    RealCarrierSurface surface;
    struct Case {
        const char* resource;
        bool shown;
    } cases[] = {{"SubForm.tiff", true}, {"NoSuchPicture.tiff", false}, {"../Resources/SubForm.tiff", false},
        {"Resources/SubForm.tiff", false}, {"..SubForm.tiff", false}};
    for (const Case& c : cases) {
        auto image = make<UIImageElement>();
        image->setAnchorRect(makeRect(10, 10, 120, 90));
        // The resource is put in through the element's property list. The record is taken after
        // the anchor is set, and the 120-point width still holds when the record has been read
        // back.
        Ref<MutableDictionary> record = image->propertyList();
        record->setObjectForKey(String::withUTF8(c.resource).get(), "resource");
        ASSERT_TRUE(image->initWithPropertyList(*record));
        surface.addToForm(*image, nullptr);
        auto& carrier = surface.carrier<ImageElementCarrier>(image.get());
        EXPECT_EQ(carrier.imageView()->image() != nullptr, c.shown) << c.resource;
        // The width tells the two cases apart: a found image brings its own 32 points, while a
        // view without an image keeps the anchor's 120.
        const Size size = carrier.imageView()->frame().size;
        if (c.shown)
            EXPECT_EQ(size.width, 32) << "the image shows at its own size";
        else
            EXPECT_EQ(size.width, 120) << c.resource;
    }

    // Frame styles 0 to 4 are taken; another value keeps the style shown before.
    auto framed = make<UIImageElement>();
    framed->setAnchorRect(makeRect(200, 10, 60, 60));
    framed->setFrameStyle(ImageFrameGroove);
    surface.addToForm(*framed, nullptr);
    auto& framedCarrier = surface.carrier<ImageElementCarrier>(framed.get());
    auto* view = as<FormImageView>(framedCarrier.imageView());
    EXPECT_EQ(view->imageFrameStyle(), ImageFrameGroove);
    // The value 7 lies outside 0 to 4. The groove style has to be laid out first, so that there is
    // an earlier style to keep.
    framed->setFrameStyle(7);
    framed->setScaling(9);
    surface.content().updateForDesign();
    EXPECT_EQ(view->imageFrameStyle(), ImageFrameGroove);

    // Map and web views are grey placeholders.
    auto map = surface.add<UIMapViewElement>(makeRect(10, 150, 100, 80));
    auto web = surface.add<UIWebViewElement>(makeRect(150, 150, 100, 80));
    // The casts give both pointers the common base type, which the braced list needs in order to
    // have a single element type.
    for (UIElement* element : {static_cast<UIElement*>(map.get()), static_cast<UIElement*>(web.get())}) {
        // The placeholder is reached through firstKeyView, so the same check serves both kinds of
        // carrier.
        auto* placeholder = as<FormImageView>(surface.carrierOf(element).firstKeyView());
        ASSERT_TRUE(placeholder);
        EXPECT_EQ(placeholder->imageFrameStyle(), ImageFrameGrayBezel);
        EXPECT_FALSE(placeholder->image());
    }
}
