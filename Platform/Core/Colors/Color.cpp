/*
 * Holds a colour as a colour space and up to five components from 0 to 1, the colour components
 * first and alpha right after them. The factories clamp their input and fill a fixed array whose
 * unused places stay 0, which lets equality compare whole arrays. Conversion between spaces and
 * blending both pass through rgba, which can express a colour of any of the five spaces. A colour
 * is not changed once made: methods that alter something return another one. The property-list
 * form is written and read back by a pair of methods at the end.
 */
#include "Platform/Core/Colors/Color.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>
#include <vector>

DEFINE_CLASS(Color, Object,
    c.keyAccessor("colorSpaceName", &Color::colorSpaceName);
    c.keyAccessor("alphaComponent", &Color::alphaComponent););

namespace {

struct SpaceInfo {
    Color::Space space;
    std::string_view name;
    size_t componentCount; // without alpha
};

// infoOf uses the enum value as the row number, so the rows must stand in the order of
// Color::Space, and a new space needs its row at the matching place.
constexpr SpaceInfo colorSpaces[] = {
    {Color::Space::DeviceRGB, "NSDeviceRGBColorSpace", 3},
    {Color::Space::CalibratedRGB, "NSCalibratedRGBColorSpace", 3},
    {Color::Space::DeviceCMYK, "NSDeviceCMYKColorSpace", 4},
    {Color::Space::DeviceWhite, "NSDeviceWhiteColorSpace", 1},
    {Color::Space::CalibratedWhite, "NSCalibratedWhiteColorSpace", 1},
};

const SpaceInfo& infoOf(Color::Space space) { return colorSpaces[static_cast<size_t>(space)]; }

// Finds a space by its exact name; an unknown name gives null, which the callers pass on as a nil
// colour.
const SpaceInfo* infoNamed(std::string_view name)
{
    for (const SpaceInfo& info : colorSpaces) {
        if (info.name == name)
            return &info;
    }
    return nullptr;
}

bool isRGB(Color::Space space) { return space == Color::Space::DeviceRGB || space == Color::Space::CalibratedRGB; }
bool isWhite(Color::Space space) { return space == Color::Space::DeviceWhite || space == Color::Space::CalibratedWhite; }

// NaN is caught first because it compares false with both bounds, so std::clamp would return it
// unchanged. Otherwise 1.7 becomes 1 and -0.2 becomes 0.
double clampedComponent(double value) { return std::isnan(value) ? 0 : std::clamp(value, 0.0, 1.0); }

[[noreturn]] void raiseWrongFamily(const Color& color, std::string_view component)
{
    throw InternalInconsistencyException(std::string(component) + " asked of a colour in "
        + color.colorSpaceName()->utf8() + "; convert it with colorUsingColorSpaceName first");
}

} // namespace

// Expects the components in the order of the space with alpha last, and no more than five, the
// size of the array; the count is not checked here.
Ref<Color> Color::withComponents(Space space, std::initializer_list<double> components)
{
    std::array<double, 5> values {};
    std::transform(components.begin(), components.end(), values.begin(), clampedComponent);
    return ::make<Color>(space, values);
}

Ref<Color> Color::colorWithDeviceRed(double red, double green, double blue, double alpha)
{
    return withComponents(Space::DeviceRGB, {red, green, blue, alpha});
}

Ref<Color> Color::colorWithCalibratedRed(double red, double green, double blue, double alpha)
{
    return withComponents(Space::CalibratedRGB, {red, green, blue, alpha});
}

Ref<Color> Color::colorWithDeviceCyan(double cyan, double magenta, double yellow, double black, double alpha)
{
    return withComponents(Space::DeviceCMYK, {cyan, magenta, yellow, black, alpha});
}

Ref<Color> Color::colorWithDeviceWhite(double white, double alpha) { return withComponents(Space::DeviceWhite, {white, alpha}); }

Ref<Color> Color::colorWithCalibratedWhite(double white, double alpha)
{
    return withComponents(Space::CalibratedWhite, {white, alpha});
}

Ref<Color> Color::colorWithColorSpaceName(const String& spaceName, std::span<const double> components)
{
    const SpaceInfo* info = infoNamed(spaceName.utf8());
    // The extra component is alpha: a white space needs 2 values, an RGB space 4 and CMYK 5.
    if (!info || components.size() != info->componentCount + 1)
        return nullptr;
    std::array<double, 5> values {};
    std::transform(components.begin(), components.end(), values.begin(), clampedComponent);
    return ::make<Color>(info->space, values);
}

// Reads numbers separated by "#" and lets their count choose the space: "0.2#0.4#0.6#1" has four
// parts and becomes device RGB with alpha 1.
Ref<Color> Color::colorWithString(const String& text)
{
    Ref<Array> parts = text.componentsSeparatedByString(*"#"_s);
    std::vector<double> components;
    for (size_t index = 0; index < parts->count(); ++index)
        components.push_back(static_cast<const String*>(parts->objectAtIndex(index))->doubleValue());
    switch (components.size()) {
    case 5:
        return colorWithDeviceCyan(components[0], components[1], components[2], components[3], components[4]);
    case 4:
        return colorWithDeviceRed(components[0], components[1], components[2], components[3]);
    case 2:
        // Two parts give a calibrated white, while the longer forms give device colours.
        return colorWithCalibratedWhite(components[0], components[1]);
    default:
        return nullptr;
    }
}

// The greys are calibrated white and the hues calibrated RGB. As equality includes the space,
// blackColor does not equal a calibrated RGB colour of 0, 0, 0, 1.
Ref<Color> Color::blackColor() { return colorWithCalibratedWhite(0, 1); }
Ref<Color> Color::whiteColor() { return colorWithCalibratedWhite(1, 1); }
Ref<Color> Color::grayColor() { return colorWithCalibratedWhite(0.5, 1); }
Ref<Color> Color::lightGrayColor() { return colorWithCalibratedWhite(2.0 / 3.0, 1); }
Ref<Color> Color::darkGrayColor() { return colorWithCalibratedWhite(1.0 / 3.0, 1); }
Ref<Color> Color::redColor() { return colorWithCalibratedRed(1, 0, 0, 1); }
Ref<Color> Color::greenColor() { return colorWithCalibratedRed(0, 1, 0, 1); }
Ref<Color> Color::blueColor() { return colorWithCalibratedRed(0, 0, 1, 1); }
Ref<Color> Color::cyanColor() { return colorWithCalibratedRed(0, 1, 1, 1); }
Ref<Color> Color::magentaColor() { return colorWithCalibratedRed(1, 0, 1, 1); }
Ref<Color> Color::yellowColor() { return colorWithCalibratedRed(1, 1, 0, 1); }
Ref<Color> Color::orangeColor() { return colorWithCalibratedRed(1, 0.5, 0, 1); }
Ref<Color> Color::brownColor() { return colorWithCalibratedRed(0.6, 0.4, 0.2, 1); }
Ref<Color> Color::purpleColor() { return colorWithCalibratedRed(0.5, 0, 0.5, 1); }
// Black with alpha 0, so converting it to RGB gives 0 in all four places.
Ref<Color> Color::clearColor() { return colorWithCalibratedWhite(0, 0); }

Ref<String> Color::colorSpaceName() const { return String::withUTF8(infoOf(space_).name); }

size_t Color::numberOfComponents() const noexcept { return infoOf(space_).componentCount + 1; }

// The same place means red, cyan or white depending on the space, so the caller tells whether the
// space fits. Asking a colour of another family raises an exception instead of returning an
// unrelated number.
double Color::componentOfFamily(bool inFamily, size_t index, std::string_view name) const
{
    if (!inFamily)
        raiseWrongFamily(*this, name);
    return components_[index];
}

double Color::redComponent() const { return componentOfFamily(isRGB(space_), 0, "redComponent"); }
double Color::greenComponent() const { return componentOfFamily(isRGB(space_), 1, "greenComponent"); }
double Color::blueComponent() const { return componentOfFamily(isRGB(space_), 2, "blueComponent"); }
double Color::cyanComponent() const { return componentOfFamily(space_ == Space::DeviceCMYK, 0, "cyanComponent"); }
double Color::magentaComponent() const { return componentOfFamily(space_ == Space::DeviceCMYK, 1, "magentaComponent"); }
double Color::yellowComponent() const { return componentOfFamily(space_ == Space::DeviceCMYK, 2, "yellowComponent"); }
double Color::blackComponent() const { return componentOfFamily(space_ == Space::DeviceCMYK, 3, "blackComponent"); }
double Color::whiteComponent() const { return componentOfFamily(isWhite(space_), 0, "whiteComponent"); }

// Unlike the single accessors this works for each space without raising. Device and calibrated
// values are taken alike, with no correction between them.
std::array<double, 4> Color::rgba() const noexcept
{
    const double alpha = alphaComponent();
    if (isRGB(space_))
        return {components_[0], components_[1], components_[2], alpha};
    if (isWhite(space_))
        return {components_[0], components_[0], components_[0], alpha};
    // Only CMYK is left here. Each ink and the black both reduce the light: cyan 0.2 with black
    // 0.5 gives red 0.8 * 0.5 = 0.4.
    const double black = components_[3];
    return {(1 - components_[0]) * (1 - black), (1 - components_[1]) * (1 - black), (1 - components_[2]) * (1 - black), alpha};
}

Ref<Color> Color::colorUsingColorSpaceName(const String& spaceName) const
{
    const SpaceInfo* info = infoNamed(spaceName.utf8());
    if (!info)
        return nullptr;
    // Nothing to convert, so the colour itself is returned and its components stay exact.
    if (info->space == space_)
        return Ref<Color>(const_cast<Color*>(this));
    const auto [red, green, blue, alpha] = rgba();
    if (isRGB(info->space))
        return withComponents(info->space, {red, green, blue, alpha});
    // The grey is a weighted brightness. The weights add up to 1, so white stays 1, while pure
    // green becomes 0.587.
    if (isWhite(info->space))
        return withComponents(info->space, {0.299 * red + 0.587 * green + 0.114 * blue, alpha});
    // Black is what the brightest channel lacks, and the inks are scaled to the remainder. Red
    // 0.2, green 0.4, blue 0.6 gives black 0.4, then cyan 0.4 / 0.6 = 0.667, magenta 0.2 / 0.6 =
    // 0.333 and yellow 0.
    const double black = 1 - std::max({red, green, blue});
    // Pure black leaves a remainder of 0, by which the formula below would divide.
    if (black >= 1)
        return withComponents(info->space, {0, 0, 0, 1, alpha});
    return withComponents(info->space, {(1 - red - black) / (1 - black), (1 - green - black) / (1 - black), (1 - blue - black) / (1 - black), black, alpha});
}

Ref<Color> Color::colorWithAlphaComponent(double alpha) const
{
    std::array<double, 5> values = components_;
    // Alpha lies right behind the colour components: at index 1 for white, 3 for RGB and 4 for
    // CMYK. The other values were clamped when this colour was made.
    values[numberOfComponents() - 1] = clampedComponent(alpha);
    return ::make<Color>(space_, values);
}

// Mixes in RGB, alpha included: fraction 0 gives this colour's values and 1 the other's. At 0.25,
// 0.2 and 0.6 mix to 0.15 + 0.15 = 0.3.
Ref<Color> Color::blendedColorWithFraction(double fraction, const Color& color) const
{
    const double weight = clampedComponent(fraction);
    const auto mine = rgba();
    const auto theirs = color.rgba();
    auto mix = [&](size_t index) { return mine[index] * (1 - weight) + theirs[index] * weight; };
    // This colour alone decides between calibrated and device RGB; a CMYK one gives device RGB.
    // The result is RGB even when both colours are white or CMYK.
    const Space target = space_ == Space::CalibratedRGB || space_ == Space::CalibratedWhite ? Space::CalibratedRGB : Space::DeviceRGB;
    return withComponents(target, {mix(0), mix(1), mix(2), mix(3)});
}

bool Color::isEqual(const Object* other) const
{
    const auto* color = dynamic_cast<const Color*>(other);
    // Compares the numbers exactly and converts nothing, so colours that look alike in two spaces
    // are different.
    return color && color->space_ == space_ && color->components_ == components_;
}

size_t Color::hash() const
{
    size_t result = static_cast<size_t>(space_);
    // Multiplying before each addition makes the order count, so that red and green, which hold
    // the same numbers in different places, do not simply add up to one hash.
    for (double component : components())
        result = result * 31 + std::hash<double>()(component);
    return result;
}

Ref<String> Color::description() const
{
    std::string text(infoOf(space_).name);
    // %g keeps six significant digits, so 2/3 appears as 0.666667. The text is thus less exact
    // than propertyList, which stores the doubles.
    for (double component : components())
        text += ' ' + String::format("%g", component)->utf8();
    return String::withUTF8(text);
}

Ref<Object> Color::propertyList() const
{
    // The space name comes first and the numbers follow, the order colorWithPropertyList expects.
    std::vector<Ref<Object>> elements {colorSpaceName()};
    for (double component : components())
        elements.push_back(Number::numberWithDouble(component));
    return Array::withElements(std::move(elements));
}

Ref<Color> Color::colorWithPropertyList(const Object* propertyList)
{
    const auto* array = dynamic_cast<const Array*>(propertyList);
    // Ensures that there is a name at index 0 and at least one number after it. Whether the count
    // suits the space is decided in colorWithColorSpaceName.
    if (!array || array->count() < 2)
        return nullptr;
    const auto* spaceName = dynamic_cast<const String*>(array->objectAtIndex(0));
    if (!spaceName)
        return nullptr;
    std::vector<double> components;
    for (size_t index = 1; index < array->count(); ++index) {
        const auto* number = dynamic_cast<const Number*>(array->objectAtIndex(index));
        // One element that is not a number rejects the whole list, so no colour is made from part
        // of it.
        if (!number)
            return nullptr;
        components.push_back(number->doubleValue());
    }
    return colorWithColorSpaceName(*spaceName, components);
}
