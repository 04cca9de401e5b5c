// The forms in which the SQLite adaptor stores values, and back.

#include "OVSQLiteBundle/Channel/OVSQLiteDatabaseChannel.h"

#include "Baserik/Formatters/FBFormatter.h"
#include "Entavo/MetaModel/TXBaseTypes.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"

#include <cmath>

namespace {

bool isDateBaseType(int baseType)
{
    return baseType == TXBaseTypes::DateType || baseType == TXBaseTypes::TimeType || baseType == TXBaseTypes::DateTimeType;
}

// Kept for the life of the process, so stored money texts keep one form whatever formatters are
// made later.
FBFormatter& moneyFormatter()
{
    static Ref<FBFormatter> formatter(FBFormatter::formatterForKey(*"@moneyString"_s, nullptr));
    if (!formatter)
        throw InternalInconsistencyException("the formatter registry has no money formatter");
    return *formatter;
}

// Characters that a stored text cannot hold as they are, and their stored forms.
struct StoredTextEscape {
    char16_t character;
    std::u16string_view stored;
};
constexpr StoredTextEscape storedTextEscapes[] = {{u'\'', u"#39;"}, {u'"', u"#34;"}, {u'\u00DF', u"#DF;"}};

Ref<String> escapedText(const String& text)
{
    const std::u16string& characters = text.characters();
    if (characters.find_first_of(u"'\"\u00DF") == std::u16string::npos)
        return Ref<String>(const_cast<String*>(&text));
    std::u16string escaped;
    escaped.reserve(characters.size() + 8);
    for (char16_t character : characters) {
        const StoredTextEscape* escape = nullptr;
        for (const auto& candidate : storedTextEscapes)
            if (candidate.character == character)
                escape = &candidate;
        if (escape)
            escaped += escape->stored;
        else
            escaped += character;
    }
    return String::withCharacters(std::move(escaped));
}

// "#39;", then "#34;", then "#DF;" back, each over the whole text.
Ref<String> unescapedText(const String& text)
{
    if (text.characters().find(u'#') == std::u16string::npos)
        return Ref<String>(const_cast<String*>(&text));
    std::u16string characters = text.characters();
    for (const auto& escape : storedTextEscapes) {
        for (size_t found = characters.find(escape.stored); found != std::u16string::npos;
             found = characters.find(escape.stored, found + 1))
            characters.replace(found, escape.stored.size(), 1, escape.character);
    }
    if (characters == text.characters())
        return Ref<String>(const_cast<String*>(&text));
    return String::withCharacters(std::move(characters));
}

} // namespace

Ref<Object> OVSQLiteDatabaseChannel::storedValue(Object* value, OVAttribute& attribute)
{
    Ref<Object> stored(value);
    const int baseType = attribute.baseType();
    if (baseType == TXBaseTypes::MoneyType && as<Number>(value)) {
        stored = moneyFormatter().stringForObjectValue(value);
    } else if (isDateBaseType(baseType)) {
        // Whole seconds toward zero, as 64-bit values: dates after 2038 keep their place.
        if (auto* date = as<Date>(value))
            stored = Number::numberWithLongLong(static_cast<long long>(std::trunc(date->timeIntervalSince1970())));
    }
    if (auto* text = as<String>(stored.get()))
        return escapedText(*text);
    return stored;
}

Ref<Object> OVSQLiteDatabaseChannel::readValue(Object* value, OVAttribute& attribute, bool convertHandle)
{
    Ref<Object> read = OVDatabaseChannel::readValue(value, attribute, convertHandle);
    const int baseType = attribute.baseType();
    if (baseType == TXBaseTypes::MoneyType) {
        if (auto* text = as<String>(read.get()))
            read = moneyFormatter().objectValueForString(*text);
    } else if (isDateBaseType(baseType)) {
        if (auto* seconds = as<Number>(read.get()))
            read = Date::dateWithTimeIntervalSince1970(static_cast<double>(seconds->longLongValue()));
    }
    auto* text = as<String>(read.get());
    if (text && attribute.valueClassName() && attribute.valueClassName()->isEqualToASCII("NSString"))
        return unescapedText(*text);
    return read;
}
