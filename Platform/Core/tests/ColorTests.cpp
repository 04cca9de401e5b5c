/*
 * Checks that a colour keeps the components of the space it was made in, and that drawing,
 * conversion, blending and storage start from them. Each test builds colours through the factory
 * methods, then compares exact components where values are kept and RGBA within a tolerance where
 * they are computed. Text and property lists are read back through factories that answer null for
 * input they cannot use, while asking a colour for a component its space lacks raises.
 */
#include "Platform/Core/Colors/Color.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Compares what drawing would get, red, green, blue and alpha in that order. The tolerance of
// 1e-12 absorbs rounding from conversion and blending, and a failure names the colour and the
// index of the component.
void expectRGBA(const Color& color, std::array<double, 4> expected)
{
    const auto rgba = color.rgba();
    for (size_t index = 0; index < 4; ++index)
        EXPECT_NEAR(rgba[index], expected[index], 1e-12) << color.description()->utf8() << " component " << index;
}

} // namespace

// In the CMYK row, full cyan leaves no red, while black at 0.5 takes half of green and blue,
// giving 0, 0.5, 0.5. A grey repeats its white value three times.
TEST(Color, SpacesNameTheirComponentsAndConvertForDrawing)
{
    // The components are those of the colour's own space with alpha last, so their number varies:
    // two for grey, four for RGB, five for CMYK. The rgba field has four in every row.
    struct Case {
        Ref<Color> color;
        const char* spaceName;
        std::vector<double> components;
        std::array<double, 4> rgba;
    };
    const Case cases[] = {
        {Color::colorWithDeviceRed(1, 0.5, 0, 0.25), "NSDeviceRGBColorSpace", {1, 0.5, 0, 0.25}, {1, 0.5, 0, 0.25}},
        {Color::colorWithCalibratedRed(0, 0, 1, 1), "NSCalibratedRGBColorSpace", {0, 0, 1, 1}, {0, 0, 1, 1}},
        {Color::colorWithDeviceCyan(1, 0, 0, 0.5, 1), "NSDeviceCMYKColorSpace", {1, 0, 0, 0.5, 1}, {0, 0.5, 0.5, 1}},
        {Color::colorWithDeviceWhite(0.9, 1), "NSDeviceWhiteColorSpace", {0.9, 1}, {0.9, 0.9, 0.9, 1}},
        {Color::colorWithCalibratedWhite(0.5, 0.5), "NSCalibratedWhiteColorSpace", {0.5, 0.5}, {0.5, 0.5, 0.5, 0.5}},
        // Components beyond 0 to 1 are clamped, as values read as they stand (127 for 127/255) are.
        {Color::colorWithDeviceRed(127, -1, 0.5, 2), "NSDeviceRGBColorSpace", {1, 0, 0.5, 1}, {1, 0, 0.5, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spaceName);
        EXPECT_EQ(c.color->colorSpaceName()->utf8(), c.spaceName);
        EXPECT_EQ(std::vector<double>(c.color->components().begin(), c.color->components().end()), c.components);
        // Alpha is the last component whatever the space, so back() finds it without knowing how
        // many come before.
        EXPECT_EQ(c.color->alphaComponent(), c.components.back());
        expectRGBA(*c.color, c.rgba);
    }
}

// A component accessor does not convert: it answers only for a colour whose own space has that
// component. To read red from a grey, a caller has to convert the colour first.
TEST(Color, ComponentsOfAnotherSpaceFamilyRaise)
{
    Ref<Color> grey = Color::colorWithCalibratedWhite(0.5, 1);
    EXPECT_EQ(grey->whiteComponent(), 0.5);
    EXPECT_THROW(grey->redComponent(), InternalInconsistencyException);
    EXPECT_THROW(grey->cyanComponent(), InternalInconsistencyException);
    Ref<Color> cmyk = Color::colorWithDeviceCyan(0.1, 0.2, 0.3, 0.4, 1);
    EXPECT_EQ(cmyk->blackComponent(), 0.4);
    EXPECT_THROW(cmyk->blueComponent(), InternalInconsistencyException);
    EXPECT_THROW(Color::redColor()->whiteComponent(), InternalInconsistencyException);
}

TEST(Color, ConversionBetweenSpaces)
{
    // Black is what the largest component lacks, here 1 - 1 = 0, so the inks are simply 1 - 1 = 0
    // cyan, 1 - 0.5 = 0.5 magenta and 1 - 0 = 1 yellow.
    Ref<Color> orange = Color::colorWithDeviceRed(1, 0.5, 0, 1);
    Ref<Color> cmyk = orange->colorUsingColorSpaceName(*"NSDeviceCMYKColorSpace"_s);
    ASSERT_TRUE(cmyk);
    EXPECT_EQ(std::vector<double>(cmyk->components().begin(), cmyk->components().end()), (std::vector<double> {0, 0.5, 1, 0, 1}));
    expectRGBA(*cmyk, {1, 0.5, 0, 1});
    // Black is the edge case of this conversion: no component is above 0, so the black ink is 1
    // and leaves no remainder to divide the other inks by.
    Ref<Color> black = Color::blackColor()->colorUsingColorSpaceName(*"NSDeviceCMYKColorSpace"_s);
    EXPECT_EQ(black->blackComponent(), 1);
    Ref<Color> grey = Color::colorWithDeviceRed(1, 1, 1, 0.5)->colorUsingColorSpaceName(*"NSCalibratedWhiteColorSpace"_s);
    // The grey is computed from three components and may miss 1 by rounding, hence the tolerance;
    // alpha is carried over unchanged and compared exactly.
    EXPECT_NEAR(grey->whiteComponent(), 1, 1e-12);
    EXPECT_EQ(grey->alphaComponent(), 0.5);
    // Asking for the space a colour is already in gives back the same object, and a space that
    // cannot be converted to gives null instead of raising.
    EXPECT_EQ(orange->colorUsingColorSpaceName(*"NSDeviceRGBColorSpace"_s).get(), orange.get());
    EXPECT_FALSE(orange->colorUsingColorSpaceName(*"NSPatternColorSpace"_s));
}

TEST(Color, AlphaAndBlending)
{
    Ref<Color> red = Color::colorWithDeviceRed(1, 0, 0, 1);
    Ref<Color> translucent = red->colorWithAlphaComponent(0.25);
    EXPECT_EQ(translucent->colorSpaceName()->utf8(), "NSDeviceRGBColorSpace");
    expectRGBA(*translucent, {1, 0, 0, 0.25});
    // The receiver keeps its own alpha; the change is made on a new colour.
    expectRGBA(*red, {1, 0, 0, 1});

    // Each component, alpha included, is mixed as 0.75 of the receiver plus 0.25 of the other:
    // green is 0 + 0.25 * 1 = 0.25 and alpha 0.75 * 1 + 0 = 0.75. The white's alpha of 0 does not
    // lessen its share of the colour.
    Ref<Color> mix = red->blendedColorWithFraction(0.25, *Color::colorWithCalibratedWhite(1, 0));
    EXPECT_EQ(mix->colorSpaceName()->utf8(), "NSDeviceRGBColorSpace");
    expectRGBA(*mix, {1, 0.25, 0.25, 0.75});
    // A fraction above 1 counts as 1, so the result is the other colour entirely.
    expectRGBA(*red->blendedColorWithFraction(2, *Color::blueColor()), {0, 0, 1, 1});
    // The receiver decides between device and calibrated: a calibrated grey mixed with a device
    // red becomes calibrated RGB, since grey alone could not hold the red.
    EXPECT_EQ(Color::colorWithCalibratedWhite(0, 1)->blendedColorWithFraction(0.5, *red)->colorSpaceName()->utf8(), "NSCalibratedRGBColorSpace");
}

TEST(Color, EqualityHashAndDescription)
{
    EXPECT_TRUE(Color::colorWithDeviceRed(1, 0, 0, 1)->isEqual(Color::colorWithDeviceRed(1, 0, 0, 1).get()));
    EXPECT_EQ(Color::colorWithDeviceRed(1, 0, 0, 1)->hash(), Color::colorWithDeviceRed(1, 0, 0, 1)->hash());
    // The same pixels in another space are another colour.
    EXPECT_FALSE(Color::colorWithDeviceRed(1, 0, 0, 1)->isEqual(Color::colorWithCalibratedRed(1, 0, 0, 1).get()));
    // Both draw as opaque white, yet they differ, because equality looks at the space as well as
    // the components.
    EXPECT_FALSE(Color::colorWithDeviceWhite(1, 1)->isEqual(Color::colorWithDeviceRed(1, 1, 1, 1).get()));
    EXPECT_EQ(Color::colorWithDeviceRed(1, 0, 0.5, 1)->description()->utf8(), "NSDeviceRGBColorSpace 1 0 0.5 1");
    EXPECT_EQ(Color::clearColor()->alphaComponent(), 0);
}

TEST(Color, PropertyListsRoundTripAndRefuseOtherValues)
{
    for (Ref<Color> color : {Color::colorWithDeviceCyan(0.1, 0.2, 0.3, 0.4, 0.5), Color::lightGrayColor(), Color::colorWithDeviceRed(0.2, 0.4, 0.6, 0.8)}) {
        Ref<Object> list = color->propertyList();
        Ref<Color> back = Color::colorWithPropertyList(list.get());
        ASSERT_TRUE(back) << descriptionOf(list.get())->utf8();
        EXPECT_TRUE(back->isEqual(color.get()));
    }
    // Builds a list in the stored form, the space name followed by its numbers, so that the cases
    // below can vary the count alone.
    auto numbers = [](std::initializer_list<double> values) {
        Array::Elements elements {"NSDeviceRGBColorSpace"_s};
        for (double value : values)
            elements.push_back(Number::numberWithDouble(value));
        return Array::withElements(std::move(elements));
    };
    // Refused are a missing list, a bare name, RGB with three or five numbers instead of four,
    // strings in place of numbers, and a space name that is not supported. Each gives null, so
    // stored values can be tried without catching anything.
    EXPECT_FALSE(Color::colorWithPropertyList(nullptr));
    EXPECT_FALSE(Color::colorWithPropertyList("NSDeviceRGBColorSpace"_s.get()));
    EXPECT_FALSE(Color::colorWithPropertyList(numbers({1, 0, 0}).get()));
    EXPECT_FALSE(Color::colorWithPropertyList(numbers({1, 0, 0, 1, 1}).get()));
    EXPECT_FALSE(Color::colorWithPropertyList(Array::withObjects({"NSDeviceRGBColorSpace"_s, "1"_s, "0"_s, "0"_s, "1"_s}).get()));
    EXPECT_FALSE(Color::colorWithPropertyList(Array::withObjects({"NSNamedColorSpace"_s, Number::numberWithInt(1), Number::numberWithInt(1)}).get()));
    EXPECT_TRUE(Color::colorWithPropertyList(numbers({1, 0, 0, 1}).get()));
}

// The number of parts between the # signs picks the space: two make a grey, four RGB and five
// CMYK, with alpha last. One, three or six parts give no colour.
TEST(Color, FromTextByNumberOfParts)
{
    struct Case {
        const char* text;
        const char* spaceName; // nullptr: no colour
        std::vector<double> components;
    };
    const Case cases[] = {
        {"1#0#0#1", "NSDeviceRGBColorSpace", {1, 0, 0, 1}},
        {"0.5#1", "NSCalibratedWhiteColorSpace", {0.5, 1}},
        {"0#1#0.25#0#0.5", "NSDeviceCMYKColorSpace", {0, 1, 0.25, 0, 0.5}},
        {"0.2#0.4#0.6#0.8", "NSDeviceRGBColorSpace", {0.2, 0.4, 0.6, 0.8}},
        {"1#0#0", nullptr, {}},
        {"1", nullptr, {}},
        {"", nullptr, {}},
        {"1#0#0#1#1#1", nullptr, {}},
        // Other separators make one part.
        {"255_0_0_1", nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Ref<Color> color = Color::colorWithString(*String::withUTF8(c.text));
        if (!c.spaceName) {
            EXPECT_FALSE(color);
            // A refused text has no colour to inspect, and going on would dereference null.
            continue;
        }
        ASSERT_TRUE(color);
        EXPECT_EQ(color->colorSpaceName()->utf8(), c.spaceName);
        EXPECT_EQ(std::vector<double>(color->components().begin(), color->components().end()), c.components);
    }
}
