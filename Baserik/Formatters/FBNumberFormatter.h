#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/DecimalArithmetic.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>
#include <optional>
#include <string_view>

class Number;

// Writes and reads numbers by a pattern such as "#,###.00;0.00;-#,##0.00": fraction digits
// rounded half up, "," grouping of thousands, exponent form ("0.00E", "0.00E3"), and hours as
// "Time" ("7:45") and "AccTime" (quarter hours when read). Texts are made with "." and "," inside
// and exchanged for the formatter's decimal and thousand separators at the boundary, which by
// default follow the user's decimal separator (the user default NSDecimalSeparator): "," gives
// German separators ("1.234,50"), anything else English ones ("1,234.50").
class FBNumberFormatter : public Object {
    OBJECT_CLASS(FBNumberFormatter)
public:
    FBNumberFormatter();

    // Keeps the pattern's last ";" section. Its fraction digits are the characters between "."
    // and "E" (or the end); "AccTime" has 2. A section without "," switches grouping off.
    void setFormat(const String& pattern);
    const Ref<String>& format() const noexcept { return format_; }
    int numberOfAfterCommaDigits() const noexcept { return numberOfAfterCommaDigits_; }

    const Ref<String>& decimalSeparator() const noexcept { return decimalSeparator_; }
    const Ref<String>& thousandSeparator() const noexcept { return thousandSeparator_; }
    void setDecimalSeparator(String* separator);
    // nil switches grouping off.
    void setThousandSeparator(String* separator);
    void setNumberStyle(uint64_t style) noexcept { numberStyle_ = style; }

    // nil for a value that is not a number, and (logged) when no pattern is set.
    Ref<String> stringForObjectValue(Object* value) const;
    // The number the text stands for (a two-digit decimal for patterns with two fraction digits,
    // a double for other patterns with fraction digits, a 32-bit integer for patterns without,
    // a single-precision number of hours for "Time" and "AccTime"); nil for empty or unreadable
    // text. A short text with "." but no "," keeps its "." as decimal point under German
    // separators, so that "1.5" reads as 1.5.
    Ref<Object> objectValueForString(const String& text) const;
    // The decimal objectValueForString answers for a plain text ("1,234.50", "-3") under a pattern
    // with two fraction digits, without making it; nullopt where it answers otherwise or reads the
    // text the general way.
    std::optional<DecimalValue> plainTwoDigitDecimalOfString(std::u16string_view text) const;

    // The value with exactly `digits` fraction digits, rounded half up (2.5 gives 3, -2.5 gives
    // -2), "." as decimal point, no grouping. Decimal numbers are rounded as decimals. With no
    // fraction digits nil gives the empty text.
    static Ref<String> stringForNumber(Number* value, int numberOfAfterCommaDigits);

    // "." to the decimal separator and "," to the thousand separator (removed when grouping is
    // off); importString the reverse.
    Ref<String> exportString(const String& text) const;
    Ref<String> importString(const String& text) const;

private:
    Ref<String> format_;
    Ref<String> decimalSeparator_;
    Ref<String> thousandSeparator_;
    uint64_t numberStyle_ = 0;
    int numberOfAfterCommaDigits_ = 0;
    // Of a pattern whose texts may be read as plain decimals, kept from setFormat: every stored
    // money value is read by it.
    std::optional<size_t> plainFractionDigits_;
};
