/*
 * Turns the attributes of a button tag into settings of the platform button. The base class runs
 * first, then title, font, images, key and type are applied to the existing object, and the bezel
 * is chosen last because it depends on the type and the image position. The helpers above
 * platformObjectInit translate the words of the markup into button types and keys. An object that
 * is no Button gets only what the base class sets.
 */
#include "Facetta/Controls/GSMarkupTagButton.h"

#include "Appterra/Desktop/Controls/GSButton.h"
#include "Baserik/Strings/SpecialExtension.h"
#include "Facetta/Markup/GSMarkupConnector.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Images/Image.h"

DEFINE_CLASS(GSMarkupTagButton, GSMarkupTagControl, );

namespace {

struct ButtonTypeName {
    const char* name;
    int type;
};

constexpr ButtonTypeName buttonTypeNames[] = {
    {"momentaryPushIn", MomentaryPushInButton},
    {"momentaryChange", MomentaryChangeButton},
    {"pushOnPushOff", PushOnPushOffButton},
    {"switch", SwitchButton},
    {"toggle", ToggleButton},
};

// The button type the word names; nothing for another word.
std::optional<int> buttonTypeForText(const String& text)
{
    for (const auto& entry : buttonTypeNames) {
        if (text.isEqualToASCII(entry.name))
            return entry.type;
    }
    return std::nullopt;
}

void setButtonType(Button& button, int type)
{
    if (auto* markupButton = as<GSButton>(&button))
        markupButton->setButtonType(type);
    else
        button.setButtonType(type);
}

// The names of non-printable keys replaced by the keys. Return stays a carriage return: it is the
// key of the default button, which the general replacement would turn into a line feed.
Ref<String> keyEquivalentForText(const String& text)
{
    // Two spellings arrive here: the two characters backslash and r as typed in markup, and a real
    // carriage return. Both must be caught before the general replacement below.
    if (text.isEqualToASCII("\\r") || text.isEqualToASCII("\r"))
        return String::withUTF8("\r");
    return stringAfterReplacingKnownNonPrintables(text);
}

// Image-only, below, above and overlapping images fill the button: it takes the square bezel and
// draws its border only when "bordered" allows.
bool imageFillsButton(int imagePosition)
{
    return imagePosition != NoImage && imagePosition != ImageLeft && imagePosition != ImageRight;
}

} // namespace

const Class* GSMarkupTagButton::defaultPlatformObjectClass() const { return &GSButton::staticClass(); }

void GSMarkupTagButton::platformObjectInit()
{
    GSMarkupTagControl::platformObjectInit();
    auto* button = as<Button>(existingPlatformObject());
    if (!button)
        return;
    // All four margins stretch and neither width nor height does, so the button keeps its size.
    button->setAutoresizingMask(ViewMinXMargin | ViewMaxXMargin | ViewMinYMargin | ViewMaxYMargin);

    Ref<String> title = localizedStringValueForAttribute("title");
    button->setTitle(title ? *title : *String::withUTF8(""));
    if (Ref<Font> font = fontValueForAttribute("font"))
        button->setFont(font.get());
    Ref<Image> image = imageValueForAttribute("image");
    if (image)
        button->setImage(image.get());
    if (Ref<Image> alternateImage = imageValueForAttribute("alternateImage"))
        button->setAlternateImage(alternateImage.get());
    Ref<String> imagePosition = valueForAttribute("imagePosition");
    // A position without a loaded image becomes NoImage, so the title is not laid out around a
    // picture that is absent. Without the attribute the button keeps the position it had.
    if (imagePosition && imagePosition->length() > 0)
        button->setImagePosition(image ? intValueForAttribute("imagePosition") : NoImage);
    if (Ref<String> key = valueForAttribute("keyEquivalent"))
        button->setKeyEquivalent(*keyEquivalentForText(*key));
    if (Ref<String> alternateTitle = localizedStringValueForAttribute("alternateTitle"))
        button->setAlternateTitle(*alternateTitle);
    if (auto* markupButton = as<GSButton>(button))
        markupButton->setEditable(setFlagValueForAttribute("editable").value_or(true));

    Ref<String> typeName = valueForAttribute("type");
    // A missing "type" means a momentary push button. An unknown word gives an empty optional
    // instead, and the button then keeps the type it already has.
    std::optional<int> type = typeName ? buttonTypeForText(*typeName) : MomentaryPushInButton;
    if (type)
        setButtonType(*button, *type);
    // A check box leaves before any bezel is set. An empty optional never equals SwitchButton, so
    // a button with an unknown type goes on to the bezel choice.
    if (type == SwitchButton)
        return;
    // This asks for the "image" attribute, not for the loaded image. An image to the left or right
    // of the title falls through to the rounded bezel.
    if (valueForAttribute("image") && imageFillsButton(intValueForAttribute("imagePosition"))) {
        button->setBordered(setFlagValueForAttribute("bordered").value_or(true));
        button->setBezelStyle(RegularSquareBezelStyle);
        return;
    }
    button->setBezelStyle(RoundedBezelStyle);
}
