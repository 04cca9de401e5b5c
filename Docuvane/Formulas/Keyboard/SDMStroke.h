#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>

class Array;

// One keystroke of formula entry: a 16-bit character code (a key's character or a private-use
// structure code from U+E000), whether Shift was held, the parameters typed after a parameter
// stroke, and whether it is only the prefix of a two-key combination. Immutable.
class SDMStroke : public Object {
    OBJECT_CLASS(SDMStroke)
public:
    // Codes the formula parts react to.
    static constexpr char16_t DeleteForward = 4;
    static constexpr char16_t CarriageReturn = 13;
    static constexpr char16_t Escape = 27;
    static constexpr char16_t DeleteBackward = 127;
    static constexpr char16_t UpArrow = 0xF700;
    static constexpr char16_t DownArrow = 0xF701;
    static constexpr char16_t LeftArrow = 0xF702;
    static constexpr char16_t RightArrow = 0xF703;
    static constexpr char16_t Subscript = 0xE000;
    static constexpr char16_t VectorAccent = 0xE013;
    static constexpr char16_t FirstCalligraph = 0xE030;
    static constexpr char16_t LastCalligraph = 0xE049;

    SDMStroke(char16_t code, bool shiftPressed, Ref<Array> parameters, Ref<String> fontName, Ref<String> fontSize, bool prestroke);

    static Ref<SDMStroke> strokeWithUnicode(char16_t code);
    static Ref<SDMStroke> strokeWithUnicode(char16_t code, bool shiftPressed);
    // The parameters are held as given (texts).
    static Ref<SDMStroke> strokeWithUnicode(char16_t code, Ref<Array> parameters);
    static Ref<SDMStroke> strokeWithUnicode(char16_t code, const String& fontName, const String& fontSize);
    // A prefix stroke of the character: it carries no action.
    static Ref<SDMStroke> prestrokeWithUnicode(char16_t code, bool shiftPressed);

    char16_t strokecode() const noexcept { return strokecode_; }
    bool shiftPressed() const noexcept { return shiftPressed_; }
    bool prestroke() const noexcept { return prestroke_; }
    const Ref<String>& fontName() const noexcept { return fontName_; }
    const Ref<String>& fontSize() const noexcept { return fontSize_; }
    const Ref<Array>& parameters() const noexcept { return parameters_; }
    // The parameter at the index; nil when the index is out of range.
    Ref<String> parameterAtIndex(size_t index) const;
    size_t numberOfParameters() const;

    // The one-character text of the code.
    Ref<String> string() const;
    // The code as a decimal number.
    Ref<String> description() const override;

    bool isDecimalDigit() const noexcept { return strokecode_ >= u'0' && strokecode_ <= u'9'; }
    bool isAllowedInNumber() const noexcept { return isDecimalDigit() || strokecode_ == u'.'; }
    // A letter.
    bool isAllowedInIdentifier() const;
    // One of "+-*/".
    bool isOperator() const noexcept;
    // One of the 26 calligraphic capitals U+E030..U+E049.
    bool isCalligraph() const noexcept { return strokecode_ >= FirstCalligraph && strokecode_ <= LastCalligraph; }
    // NO for control codes (0..31, 127), for the structure codes U+E000..U+E0FF other than the
    // calligraphic capitals and for the function keys U+F700..U+F8FF.
    bool isPrintable() const noexcept;

    // Tests on a key text: its first character is 13, U+F700 or U+F701.
    static bool isCarriageReturn(const String& keyText);
    static bool isCursorUp(const String& keyText);
    static bool isCursorDown(const String& keyText);

private:
    char16_t strokecode_;
    bool shiftPressed_;
    bool prestroke_;
    Ref<Array> parameters_;
    Ref<String> fontName_;
    Ref<String> fontSize_;
};
