/*
 * Keeps a list of shared, ready-configured formatters under format keys and implements the
 * formatter that wraps either a number or a date formatter. A key such as "amount@moneyString" is
 * split by formatterForKey, whose lookup builds the list on first use through createFormatters.
 * Formatting and parsing then go to the wrapped object, the date formatter being asked first when
 * there is one. Registering adds or replaces list entries and raises a counter, which tells
 * holders of a raw formatter pointer to look it up again.
 */
#include "Baserik/Formatters/FBFormatter.h"

#include "Baserik/Formatters/FBNumberFormatter.h"
#include "Baserik/Formatters/FBTextFormatters.h"
#include "Baserik/Formatters/FBValueFormatters.h"
#include "Platform/Core/Formatters/DateFormatter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/AttributedString.h"
#include "Platform/Core/Values/Number.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

DEFINE_CLASS(FBFormatter, Formatter);

namespace {

struct RegisteredFormatter {
    std::u16string formatKey;
    Ref<FBFormatter> formatter;
};

// The formatters in lookup order; filled through formatterRegistry().
std::vector<RegisteredFormatter>& registeredFormatters()
{
    static std::vector<RegisteredFormatter> formatters;
    return formatters;
}

uint64_t formatterRegistrations = 0;

void putFormatter(std::u16string formatKey, Ref<FBFormatter> formatter)
{
    // Raised for replacements too, because the registry then drops its reference to the former
    // object and pointers handed out earlier by formatterForKey may no longer be valid.
    ++formatterRegistrations;
    for (RegisteredFormatter& entry : registeredFormatters()) {
        if (entry.formatKey == formatKey) {
            entry.formatter = std::move(formatter);
            return;
        }
    }
    registeredFormatters().push_back({std::move(formatKey), std::move(formatter)});
}

// The registry, built on first use.
std::vector<RegisteredFormatter>& formatterRegistry()
{
    // createFormatters must fill the list through putFormatter and registeredFormatters; coming
    // back here while this static is being initialised would be undefined behaviour.
    [[maybe_unused]] static const bool created = (FBFormatter::createFormatters(), true);
    return registeredFormatters();
}

FBFormatter* registeredFormatter(std::u16string_view formatKey)
{
    for (const RegisteredFormatter& entry : formatterRegistry()) {
        if (entry.formatKey == formatKey)
            return entry.formatter.get();
    }
    return nullptr;
}

constexpr std::string_view MoneyPattern = "#,###.00;0.00;-#,##0.00";
constexpr std::string_view WholeNumberPattern = "#,###;0;-#,##0";

template <class Kind = FBFormatter>
Ref<FBFormatter> withNumberFormat(std::string_view pattern)
{
    Ref<FBFormatter> formatter = make<Kind>();
    formatter->setNumberFormat(*String::withUTF8(pattern));
    return formatter;
}

Ref<FBFormatter> withDateFormat(std::string_view calendarFormat)
{
    auto formatter = make<FBFormatter>();
    formatter->setDateFormat(*String::withUTF8(calendarFormat));
    return formatter;
}

} // namespace

FBFormatter::FBFormatter() = default;
FBFormatter::~FBFormatter() = default;

// Can be run again after the user's separator changes, since number formatters read it when they
// are constructed. Entries under the built-in keys are then replaced, including those set by
// registerFormatter, while further keys stay.
void FBFormatter::createFormatters()
{
    std::pair<std::u16string, Ref<FBFormatter>> formatters[] = {
        {u"moneyString", withNumberFormat(MoneyPattern)},
        {u"roundedMoneyString", withNumberFormat<FBRoundedMoneyFormatter>(WholeNumberPattern)},
        {u"slashTeXString", make<FBSlashTeXFormatter>()},
        {u"uppercaseString", make<FBUppercaseFormatter>()},
        {u"coloredTeXString", withNumberFormat<FBColoredTeXFormatter>(MoneyPattern)},
        {u"boolTeXString", make<FBBoolTeXFormatter>()},
        {u"boolCSVString", make<FBBoolCSVFormatter>()},
        {u"htmlString", make<FBHTMLFormatter>()},
        {u"zeroAfterDigitsString", withNumberFormat(WholeNumberPattern)},
        {u"oneAfterDigitString", withNumberFormat("#,###.0;0.0;-#,##0.0")},
        {u"quantityString", withNumberFormat("#,###.000;0.000;-#,##0.000")},
        {u"literString", withNumberFormat("#,###.0000;0.0000;-#,##0.0000")},
        {u"gpsString", withNumberFormat("#,###.00000;0.00000;-#,##0.00000")},
        {u"dateString", withDateFormat("%d.%m.%Y")},
        {u"monthString", withDateFormat("%B")},
        {u"weekdayString", withDateFormat("%a")},
        {u"kwString", make<FBDateCalenderWeekFormatter>()},
        {u"timeString", withDateFormat("%H:%M")},
        {u"ncTimestampString", withDateFormat("%Y-%m-%dT%H:%M:%S")},
        {u"timestampString", withDateFormat("%Y-%m-%d %H:%M:%S")},
        {u"texString", make<FBTeXFormatter>()},
        {u"lftexString", make<FBLFTeXFormatter>()},
        {u"nbtexString", make<FBNBTeXFormatter>()},
        {u"nolinefeedsString", make<FBNoLFFormatter>()},
        {u"numberTimeString", make<FBNumberTimeStringFormatter>()},
    };
    for (auto& [formatKey, formatter] : formatters)
        putFormatter(std::move(formatKey), std::move(formatter));
}

uint64_t FBFormatter::registrationCount() noexcept { return formatterRegistrations; }

void FBFormatter::registerFormatter(const String& formatKey, Ref<FBFormatter> formatter)
{
    // The built-in formatters must exist before the new one goes in; otherwise the first lookup
    // would build them later and overwrite a custom formatter under the same key.
    formatterRegistry();
    if (formatter)
        putFormatter(formatKey.characters(), std::move(formatter));
}

FBFormatter* FBFormatter::formatterForKey(const String& key, Ref<String>* keyWithoutFormat)
{
    const std::u16string& characters = key.characters();
    // Only the first "@" splits: "amount@moneyString" is cut at index 6, and in "a@b@c" the format
    // key is "b@c".
    size_t at = characters.find(u'@');
    if (at == std::u16string::npos)
        return nullptr;
    FBFormatter* formatter = registeredFormatter(std::u16string_view(characters).substr(at + 1));
    if (formatter && keyWithoutFormat)
        *keyWithoutFormat = key.substringToIndex(at);
    return formatter;
}

Ref<String> FBFormatter::stringForObjectValue(Object* value, const String& formatKey)
{
    // The two LaTeX keys are crossed, as the callers of this operation expect: "texString" gives
    // the line-feed LaTeX text, "lftexString" the text with slashes as blanks.
    static constexpr std::array<std::pair<std::u16string_view, std::u16string_view>, 10> keys {{
        {u"moneyString", u"moneyString"},
        {u"quantityString", u"quantityString"},
        {u"literString", u"literString"},
        {u"gpsString", u"gpsString"},
        {u"dateString", u"dateString"},
        {u"timeString", u"timeString"},
        {u"ncTimestampString", u"ncTimestampString"},
        {u"timestampString", u"timestampString"},
        {u"lftexString", u"texString"},
        {u"texString", u"lftexString"},
    }};
    for (const auto& [requested, registered] : keys) {
        if (requested != formatKey.characters())
            continue;
        // Looked up on each call, so a replaced formatter takes effect at once.
        FBFormatter* formatter = registeredFormatter(registered);
        return formatter ? formatter->stringForObjectValue(value) : nullptr;
    }
    return nullptr;
}

void FBFormatter::setNumberFormat(const String& pattern) { setNumberFormat(pattern, nullptr, nullptr); }

void FBFormatter::setNumberFormat(const String& pattern, String* decimalSeparator, String* thousandSeparator)
{
    auto formatter = make<FBNumberFormatter>();
    // Separators go in before setFormat, which clears the thousand separator when the pattern has
    // no comma; set afterwards, a given one would bring grouping back into a pattern like "0.00".
    if (decimalSeparator)
        formatter->setDecimalSeparator(decimalSeparator);
    if (thousandSeparator)
        formatter->setThousandSeparator(thousandSeparator);
    formatter->setFormat(pattern);
    numberFormatter_ = std::move(formatter);
    // The date formatter must go, because formatting and parsing prefer it whenever it is set.
    dateFormatter_ = nullptr;
}

void FBFormatter::setDateFormat(const String& calendarFormat)
{
    dateFormatter_ = make<DateFormatter>(calendarFormat, true);
    numberFormatter_ = nullptr;
}

void FBFormatter::setNumberStyle(uint64_t style)
{
    // Pattern and separators set earlier are lost with the old object, and the new one answers nil
    // for every number until it gets a pattern.
    numberFormatter_ = make<FBNumberFormatter>();
    numberFormatter_->setNumberStyle(style);
}

// Has no effect without a number formatter, and the next setNumberFormat or setNumberStyle
// discards the setting. On a shared registry formatter the change reaches everyone who uses that
// key.
void FBFormatter::setDecimalSeparator(String* separator)
{
    if (numberFormatter_)
        numberFormatter_->setDecimalSeparator(separator);
}

void FBFormatter::setThousandSeparator(String* separator)
{
    // Once the pattern is set, a separator turns grouping on even where the pattern has no comma,
    // and nil turns it off.
    if (numberFormatter_)
        numberFormatter_->setThousandSeparator(separator);
}

Ref<String> FBFormatter::currencyDecimalSeparator() const
{
    return numberFormatter_ ? numberFormatter_->decimalSeparator() : nullptr;
}

Ref<String> FBFormatter::stringForObjectValue(Object* value)
{
    if (!value)
        return String::string();
    if (dateFormatter_)
        return dateFormatter_->stringForObjectValue(value);
    // nil, unlike the empty text above, means that no text could be made, for example because the
    // value is no number.
    return numberFormatter_ ? numberFormatter_->stringForObjectValue(value) : nullptr;
}

Ref<AttributedString> FBFormatter::attributedStringForObjectValue(Object* value, const Dictionary* defaultAttributes)
{
    if (dateFormatter_)
        return dateFormatter_->attributedStringForObjectValue(value, defaultAttributes);
    // Checked here because stringForObjectValue would answer the empty text for nil.
    if (!value)
        return nullptr;
    Ref<String> text = stringForObjectValue(value);
    return text ? make<AttributedString>(std::move(text), defaultAttributes) : nullptr;
}

bool FBFormatter::getObjectValue(Ref<Object>* value, const String* text, Ref<String>* errorDescription)
{
    if (dateFormatter_)
        return dateFormatter_->getObjectValue(value, text, errorDescription);
    if (!value) {
        if (errorDescription)
            *errorDescription = "Undefined error"_s;
        return false;
    }
    bool hasText = text && text->length() > 0;
    *value = hasText && numberFormatter_ ? numberFormatter_->objectValueForString(*text) : nullptr;
    // True even when the text was empty or could not be read, so callers must check *value for nil
    // before using it.
    return true;
}

Ref<Object> FBFormatter::objectValueForString(const String& text)
{
    // The local place rules out the "Undefined error" branch, so in this class only a failing date
    // formatter makes the call below answer false.
    Ref<Object> value;
    if (!getObjectValue(&value, &text, nullptr))
        return nullptr;
    return value;
}
