/*
 * Translates colours to and from their stored text and tests whether an RGB colour differs from
 * white. Parsing is left to Color; writing picks the format from the name of the colour space,
 * with the alpha as the last part.
 */
#include "Appterra/Desktop/Interface/NSColorExtension.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Values/String.h"

#include <string>

Ref<Color> colorWithString(const String& text)
{
    return Color::colorWithString(text);
}

Ref<Color> colorWithString(const String& text, float alpha)
{
    Ref<Color> color = Color::colorWithString(text);
    // The text must still parse as a whole: a text Color rejects gives nil, whatever alpha is
    // passed.
    return color ? color->colorWithAlphaComponent(alpha) : nullptr;
}

Ref<String> stringRepresentation(const Color& color)
{
    const std::string space = color.colorSpaceName()->utf8();
    // Narrows to float and widens again, because "%f" takes a double while the stored value is to
    // have single precision.
    auto single = [](double component) { return static_cast<double>(static_cast<float>(component)); };
    auto parts = color.components();
    if (space.find("RGB") != std::string::npos)
        return String::format("%f#%f#%f#%f", single(parts[0]), single(parts[1]), single(parts[2]), single(parts[3]));
    if (space.find("CMYK") != std::string::npos)
        return String::format("%f#%f#%f#%f#%f", single(parts[0]), single(parts[1]), single(parts[2]), single(parts[3]), single(parts[4]));
    if (space.find("White") != std::string::npos)
        return String::format("%f#%f", single(parts[0]), single(parts[1]));
    // A space whose name contains none of the three words has no text form.
    return nullptr;
}

bool isPainty(const Color& color)
{
    if (color.colorSpaceName()->utf8().find("RGB") == std::string::npos)
        return false;
    // Pure white (1, 1, 1) answers false, while black and greys in an RGB space answer true.
    return color.redComponent() < 1 || color.greenComponent() < 1 || color.blueComponent() < 1;
}
