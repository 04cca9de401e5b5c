// Colours, fonts and images written as attribute texts.

#include "Facetta/Markup/GSMarkupTagObject.h"

#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Images/Image.h"

#include <array>
#include <optional>
#include <string_view>

namespace {

// Holds a function instead of a colour, so the table can be constexpr and a colour is made only
// when its name is matched.
struct NamedColor {
    std::u16string_view name;
    Ref<Color> (*make)();
};

constexpr std::array<NamedColor, 15> namedColors {{
    {u"black", &Color::blackColor},
    {u"white", &Color::whiteColor},
    {u"gray", &Color::grayColor},
    {u"lightGray", &Color::lightGrayColor},
    {u"darkGray", &Color::darkGrayColor},
    {u"red", &Color::redColor},
    {u"green", &Color::greenColor},
    {u"blue", &Color::blueColor},
    {u"cyan", &Color::cyanColor},
    {u"magenta", &Color::magentaColor},
    {u"yellow", &Color::yellowColor},
    {u"orange", &Color::orangeColor},
    {u"brown", &Color::brownColor},
    {u"purple", &Color::purpleColor},
    {u"clear", &Color::clearColor},
}};

std::optional<int> hexDigit(char16_t character)
{
    if (character >= u'0' && character <= u'9')
        return character - u'0';
    if (character >= u'A' && character <= u'F')
        return character - u'A' + 10;
    if (character >= u'a' && character <= u'f')
        return character - u'a' + 10;
    return std::nullopt;
}

// Red, green, blue and optionally alpha, two hexadecimal digits each.
Ref<Color> hexColor(std::u16string_view text)
{
    // Six digits leave alpha at the preset 1, eight replace it. "FF8000" gives red 1, green
    // 128/255 (about 0.502), blue 0 and alpha 1. With a "#" in front the length is 7 and the
    // answer is null.
    if (text.size() != 6 && text.size() != 8)
        return nullptr;
    std::array<double, 4> components {0, 0, 0, 1};
    for (size_t index = 0; index < text.size() / 2; ++index) {
        auto high = hexDigit(text[2 * index]);
        auto low = hexDigit(text[2 * index + 1]);
        if (!high || !low)
            return nullptr;
        components[index] = (*high * 16 + *low) / 255.0;
    }
    return Color::colorWithCalibratedRed(components[0], components[1], components[2], components[3]);
}

struct SizeWord {
    std::u16string_view word;
    double factor;
};

// Factors on the default size of the chosen font. Case matters: "small" is 0.8 but "Small" is
// 0.667.
constexpr std::array<SizeWord, 9> sizeWords {{
    {u"tiny", 0.5},
    {u"Tiny", 0.334},
    {u"small", 0.8},
    {u"Small", 0.667},
    {u"medium", 1.0},
    {u"big", 1.25},
    {u"Big", 1.5},
    {u"huge", 2.0},
    {u"Huge", 3.0},
}};

// The maker is called with 0 to learn the kind's default size and, when a factor was given, again
// with the scaled size.
struct FontKind {
    std::u16string_view word;
    Ref<Font> (*make)(double size);
};

constexpr std::array<FontKind, 5> fontKinds {{
    {u"system", &Font::systemFontOfSize},
    {u"boldSystem", &Font::boldSystemFontOfSize},
    {u"label", &Font::labelFontOfSize},
    {u"message", &Font::messageFontOfSize},
    {u"user", &Font::userFontOfSize},
}};

} // namespace

Ref<Color> GSMarkupTagObject::colorValueForAttribute(std::string_view name) const
{
    Ref<String> text = valueForAttribute(name);
    if (!text)
        return nullptr;
    std::u16string_view characters = text->characters();
    // Stands apart from the table because its maker takes arguments, which NamedColor::make does
    // not allow.
    if (characters == u"light")
        return Color::colorWithDeviceWhite(0.9, 1.0);
    for (const auto& color : namedColors) {
        if (color.name == characters)
            return color.make();
    }
    // Text that is no known name is tried as hexadecimal digits, so a misspelt name usually ends
    // as null.
    return hexColor(characters);
}

// Reads words separated by blanks, in any order: one sort picks the font kind, the other the size
// factor, and the last word of each sort wins. "Big boldSystem" takes the bold system font and, if
// its default size is 12, answers it at 1.5 * 12 = 18. Without a kind word the label font is used.
Ref<Font> GSMarkupTagObject::fontValueForAttribute(std::string_view name) const
{
    Ref<String> text = valueForAttribute(name);
    if (!text)
        return nullptr;
    Ref<Font> (*make)(double) = &Font::labelFontOfSize;
    std::optional<double> factor;
    std::u16string_view rest = text->characters();
    while (!rest.empty()) {
        size_t blank = rest.find(u' ');
        std::u16string_view word = rest.substr(0, blank);
        // After the last word the rest becomes empty, which ends the loop; two blanks in a row
        // give an empty word, which is skipped.
        rest = blank == std::u16string_view::npos ? std::u16string_view {} : rest.substr(blank + 1);
        if (word.empty())
            continue;
        bool known = false;
        for (const auto& size : sizeWords) {
            if (size.word == word) {
                factor = size.factor;
                known = true;
            }
        }
        for (const auto& kind : fontKinds) {
            if (kind.word == word) {
                make = kind.make;
                known = true;
            }
        }
        if (known)
            continue;
        // A number is a factor too, not a point size: "2" doubles the default size. A word that
        // yields no positive number is ignored and leaves an earlier factor in place.
        if (double number = markupNumberForText(word); number > 0)
            factor = number;
    }
    // Without a factor the font at its default size is the answer; otherwise it only supplies the
    // point size to scale.
    Ref<Font> font = make(0);
    if (!font || !factor)
        return font;
    return make(*factor * font->pointSize());
}

Ref<Image> GSMarkupTagObject::imageValueForAttribute(std::string_view name) const
{
    Ref<String> imageName = valueForAttribute(name);
    if (!imageName)
        return nullptr;
    // An image known under the full name comes first; only then is a resource file looked for.
    if (Ref<Image> image = Image::imageNamed(*imageName))
        return image;
    Ref<String> type = imageName->pathExtension();
    // "Logo.png" is looked up as "Logo" of type "png", and plain "Logo" as "Logo" of type "tiff".
    if (!type || type->length() == 0)
        type = "tiff"_s;
    Ref<String> path = pathForResource(*imageName->stringByDeletingPathExtension(), type.get());
    return path ? Image::imageWithContentsOfFile(*path) : nullptr;
}
