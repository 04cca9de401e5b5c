/*
 * Builds the value that stands for one key press or structure code in formula entry. The factories
 * funnel into one constructor and differ in which fields they leave nil or false, so code reading
 * a stroke must expect absent parameters and font texts. The queries classify the stored code
 * without changing the stroke, while the static key tests work on raw key text and need no stroke.
 */
#include "Docuvane/Formulas/Keyboard/SDMStroke.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/CharacterSet.h"

DEFINE_CLASS(SDMStroke, Object);

SDMStroke::SDMStroke(char16_t code, bool shiftPressed, Ref<Array> parameters, Ref<String> fontName, Ref<String> fontSize, bool prestroke)
    : strokecode_(code)
    , shiftPressed_(shiftPressed)
    , prestroke_(prestroke)
    , parameters_(std::move(parameters))
    , fontName_(std::move(fontName))
    , fontSize_(std::move(fontSize))
{
}

Ref<SDMStroke> SDMStroke::strokeWithUnicode(char16_t code) { return make<SDMStroke>(code, false, nullptr, nullptr, nullptr, false); }

Ref<SDMStroke> SDMStroke::strokeWithUnicode(char16_t code, bool shiftPressed)
{
    return make<SDMStroke>(code, shiftPressed, nullptr, nullptr, nullptr, false);
}

Ref<SDMStroke> SDMStroke::strokeWithUnicode(char16_t code, Ref<Array> parameters)
{
    return make<SDMStroke>(code, false, std::move(parameters), nullptr, nullptr, false);
}

Ref<SDMStroke> SDMStroke::strokeWithUnicode(char16_t code, const String& fontName, const String& fontSize)
{
    return make<SDMStroke>(code, false, nullptr, String::withCharacters(fontName.characters()), String::withCharacters(fontSize.characters()), false);
}

Ref<SDMStroke> SDMStroke::prestrokeWithUnicode(char16_t code, bool shiftPressed)
{
    // Shift is kept along with the prefix flag, so a prefix stroke can still tell both letter
    // cases apart.
    return make<SDMStroke>(code, shiftPressed, nullptr, nullptr, nullptr, true);
}

Ref<String> SDMStroke::parameterAtIndex(size_t index) const
{
    // A stroke built without a parameter list answers like one with an empty list: nil here, 0
    // from numberOfParameters.
    if (!parameters_ || index >= parameters_->count())
        return nullptr;
    return as<String>(parameters_->objectAtIndex(index));
}

size_t SDMStroke::numberOfParameters() const { return parameters_ ? parameters_->count() : 0; }

Ref<String> SDMStroke::string() const { return String::withCharacter(strokecode_); }

Ref<String> SDMStroke::description() const { return String::format("%d", static_cast<int>(strokecode_)); }

bool SDMStroke::isAllowedInIdentifier() const { return CharacterSet::letterCharacterSet()->characterIsMember(strokecode_); }

bool SDMStroke::isOperator() const noexcept
{
    return strokecode_ == u'+' || strokecode_ == u'-' || strokecode_ == u'*' || strokecode_ == u'/';
}

bool SDMStroke::isPrintable() const noexcept
{
    if (strokecode_ < 32 || strokecode_ == 127)
        return false;
    // This block must be tested before the last line, which would accept it as lying below U+F700.
    // U+E030 is printable as a calligraphic capital, U+E013 is not, and U+E100 passes on to the
    // last line.
    if (strokecode_ >= 0xE000 && strokecode_ <= 0xE0FF)
        return isCalligraph();
    return strokecode_ < 0xF700 || strokecode_ > 0xF8FF;
}

namespace {

// The length is tested first, so an empty key text matches no key and its character 0 is not read.
bool firstCharacterIs(const String& keyText, char16_t character) { return keyText.length() > 0 && keyText.characterAtIndex(0) == character; }

} // namespace

bool SDMStroke::isCarriageReturn(const String& keyText) { return firstCharacterIs(keyText, CarriageReturn); }
bool SDMStroke::isCursorUp(const String& keyText) { return firstCharacterIs(keyText, UpArrow); }
bool SDMStroke::isCursorDown(const String& keyText) { return firstCharacterIs(keyText, DownArrow); }
