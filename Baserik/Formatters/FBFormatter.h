#pragma once

#include "Platform/Core/Formatters/Formatter.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>

class DateFormatter;
class FBNumberFormatter;

// Turns values into the system's texts with a number pattern (FBNumberFormatter) or a date
// pattern (a calendar format), whichever was set last. The shared formatters of the registry are
// found by format key; a key path names one as a suffix ("amount@moneyString") to have the value
// formatted. The registry is built on first use of the class and then only read, from the main
// thread.
class FBFormatter : public Formatter {
    OBJECT_CLASS(FBFormatter)
public:
    FBFormatter();
    ~FBFormatter() override;

    // The formatter whose format key is the text after the key's first "@". On a match
    // *keyWithoutFormat receives the text before the "@"; otherwise the answer is nil and
    // *keyWithoutFormat is left as it is. keyWithoutFormat may be nullptr.
    static FBFormatter* formatterForKey(const String& key, Ref<String>* keyWithoutFormat);
    // The value formatted by the shared formatter of a format key given without "@". Only the
    // money, quantity, liter, GPS, date, time and timestamp keys and the two LaTeX keys are
    // accepted, and "texString" gives the line-feed LaTeX text while "lftexString" gives the text
    // with slashes as blanks; nil for any other key.
    static Ref<String> stringForObjectValue(Object* value, const String& formatKey);
    // Builds the shared formatters anew with the user's current decimal separator.
    static void createFormatters();
    // Adds a formatter under a further format key, or replaces the one registered under that key;
    // a nil formatter is ignored.
    static void registerFormatter(const String& formatKey, Ref<FBFormatter> formatter);
    // Grows with every registration, so that a formatter remembered for a key can tell it is stale.
    static uint64_t registrationCount() noexcept;

    // A new number formatter with the pattern and the user's separators; drops the date formatter.
    void setNumberFormat(const String& pattern);
    // The same with the given separators (nil keeps the user's).
    void setNumberFormat(const String& pattern, String* decimalSeparator, String* thousandSeparator);
    // A new date formatter with the calendar format, natural language allowed; drops the number
    // formatter.
    void setDateFormat(const String& calendarFormat);
    // A new number formatter that records the style and has no pattern yet.
    void setNumberStyle(uint64_t style);
    void setDecimalSeparator(String* separator);
    void setThousandSeparator(String* separator);
    Ref<String> currencyDecimalSeparator() const;

    const Ref<FBNumberFormatter>& numberFormatter() const noexcept { return numberFormatter_; }
    const Ref<DateFormatter>& dateFormatter() const noexcept { return dateFormatter_; }

    // The empty text for nil; else the date formatter's text, or the number formatter's.
    Ref<String> stringForObjectValue(Object* value) override;
    // With a date formatter its answer (none: the platform's date formatter has no attributed
    // form). Otherwise nil for nil and for a value without text, else the text of
    // stringForObjectValue with the given attributes.
    Ref<AttributedString> attributedStringForObjectValue(Object* value, const Dictionary* defaultAttributes) override;
    // With a date formatter its answer. Otherwise the number read from a non-empty text (nil when
    // it cannot be read) or nil for an empty text, with YES; NO with "Undefined error" when there
    // is no place for the result.
    bool getObjectValue(Ref<Object>* value, const String* text, Ref<String>* errorDescription) override;
    // The value getObjectValue reads, nil when reading fails.
    Ref<Object> objectValueForString(const String& text);

private:
    Ref<FBNumberFormatter> numberFormatter_;
    Ref<DateFormatter> dateFormatter_;
};
