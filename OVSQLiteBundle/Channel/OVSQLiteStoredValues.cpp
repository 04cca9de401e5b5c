// The forms in which the SQLite adaptor stores values, and back.

#include "OVSQLiteBundle/Channel/OVSQLiteDatabaseChannel.h"

#include "Baserik/Formatters/FBFormatter.h"
#include "Baserik/Formatters/FBNumberFormatter.h"
#include "Entavo/MetaModel/TXBaseTypes.h"
#include "Platform/Core/Runtime/ObjectBlock.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/StringEncoding.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// The text the value is. Numbers and texts, most of what a row holds, are told by their class
// alone: the cast that finds subclasses costs more than storing a number.
const String* textOfValue(const Object* value)
{
    if (!value)
        return nullptr;
    const Class& valueClass = value->objectClass();
    if (&valueClass == &Number::staticClass())
        return nullptr;
    if (&valueClass == &String::staticClass())
        return static_cast<const String*>(value);
    return as<const String>(value);
}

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
    // Every text written is scanned, most twice (the row's stored form, then the bound value): each
    // character is compared with the three directly.
    const auto needsEscape = [](char16_t character) { return character == u'\'' || character == u'"' || character == u'\u00DF'; };
    if (std::none_of(characters.begin(), characters.end(), needsEscape))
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

// "#39;", "#34;" and "#DF;" back to their characters, in place (no escape's text holds another's
// or its character); whether there was any.
bool unescapeStoredText(std::u16string& characters)
{
    size_t written = characters.find(u'#');
    if (written == std::u16string::npos)
        return false;
    bool unescaped = false;
    const std::u16string_view text(characters);
    for (size_t read = written; read < text.size();) {
        const StoredTextEscape* escape = nullptr;
        if (text[read] == u'#') {
            for (const auto& candidate : storedTextEscapes)
                if (text.substr(read).starts_with(candidate.stored))
                    escape = &candidate;
        }
        if (escape) {
            characters[written++] = escape->character;
            read += escape->stored.size();
            unescaped = true;
        } else {
            characters[written++] = text[read++];
        }
    }
    characters.resize(written);
    return unescaped;
}

Ref<String> unescapedText(const String& text)
{
    if (text.characters().find(u'#') == std::u16string::npos)
        return Ref<String>(const_cast<String*>(&text));
    std::u16string characters = text.characters();
    if (!unescapeStoredText(characters))
        return Ref<String>(const_cast<String*>(&text));
    return String::withCharacters(std::move(characters));
}

// Numbers are immutable: the small integers that most rows repeat (counts, flags, codes) are
// made once instead of once per value.
Ref<Number> integerNumber(sqlite3_int64 value, ObjectBlock* block)
{
    constexpr int CachedLimit = 256;
    static const auto cached = [] {
        std::vector<Ref<Number>> numbers;
        for (int number = 0; number < CachedLimit; ++number)
            numbers.push_back(Number::numberWithInt(number));
        return numbers;
    }();
    if (value >= 0 && value < CachedLimit)
        return cached[static_cast<size_t>(value)];
    if (value >= INT_MIN && value <= INT_MAX)
        return Number::numberWithInt(static_cast<int>(value), block);
    return Number::numberWithLongLong(value, block);
}

bool holdsText(OVAttribute& attribute) { return attribute.valueClassName() && attribute.valueClassName()->isEqualToASCII("NSString"); }

std::string_view columnText(sqlite3_stmt* statement, int column)
{
    // The text first, then its length: the length of the text in the form asked for.
    auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return bytes ? std::string_view(bytes, static_cast<size_t>(sqlite3_column_bytes(statement, column))) : std::string_view();
}

// Whether the stored ASCII text, its escapes read back when `escaped`, spells the characters. NO
// for any byte outside ASCII: those texts are decoded to be compared.
bool storedASCIIEquals(std::string_view stored, std::u16string_view characters, bool escaped)
{
    size_t at = 0;
    for (size_t read = 0; read < stored.size(); ++at) {
        const auto byte = static_cast<unsigned char>(stored[read]);
        if (byte >= 0x80 || at == characters.size())
            return false;
        char16_t character = byte;
        size_t length = 1;
        if (escaped && byte == '#') {
            for (const auto& escape : storedTextEscapes) {
                const std::string_view rest = stored.substr(read);
                if (rest.size() >= escape.stored.size() && std::equal(escape.stored.begin(), escape.stored.end(), rest.begin())) {
                    character = escape.character;
                    length = escape.stored.size();
                }
            }
        }
        if (characters[at] != character)
            return false;
        read += length;
    }
    return at == characters.size();
}

// What integerNumber answers for the value.
bool holdsInteger(const Object& held, sqlite3_int64 value)
{
    if (&held.objectClass() != &Number::staticClass())
        return false;
    const auto& number = static_cast<const Number&>(held);
    const TypeCode type = value >= INT_MIN && value <= INT_MAX ? TypeCode::Int : TypeCode::LongLong;
    return number.objCType() == type && number.longLongValue() == value;
}

// What storedColumnValue answers for a stored real: the same bits, so that a refresh still takes
// a sign change of zero or another NaN.
bool holdsDouble(const Object& held, double value)
{
    if (&held.objectClass() != &Number::staticClass())
        return false;
    const auto& number = static_cast<const Number&>(held);
    return number.objCType() == TypeCode::Double && std::bit_cast<uint64_t>(number.doubleValue()) == std::bit_cast<uint64_t>(value);
}

// The decimal the money formatter reads from a plain stored money text, without making the text;
// nullopt for the texts it reads the general way, and for longer texts and texts outside ASCII.
std::optional<DecimalValue> plainStoredMoney(std::string_view stored)
{
    constexpr size_t LongestPlainText = 40;
    if (stored.empty() || stored.size() > LongestPlainText)
        return std::nullopt;
    const FBNumberFormatter* formatter = moneyFormatter().numberFormatter().get();
    if (!formatter || moneyFormatter().dateFormatter())
        return std::nullopt;
    std::array<char16_t, LongestPlainText> characters;
    for (size_t index = 0; index < stored.size(); ++index) {
        const auto byte = static_cast<unsigned char>(stored[index]);
        if (byte >= 0x80)
            return std::nullopt;
        characters[index] = byte;
    }
    return formatter->plainTwoDigitDecimalOfString(std::u16string_view(characters.data(), stored.size()));
}

// What the money formatter reads from a stored money text, told without making it: a plain
// decimal of the held decimal's digits, exponent and sign. Other texts are read to be compared.
bool holdsMoney(const Object& held, std::string_view stored)
{
    if (&held.objectClass() != &DecimalNumber::staticClass() || static_cast<const DecimalNumber&>(held).isNotANumber())
        return false;
    const auto read = plainStoredMoney(stored);
    const DecimalValue& value = static_cast<const DecimalNumber&>(held).decimalValue();
    return read && read->magnitude == value.magnitude && read->exponent == value.exponent && read->negative == value.negative;
}

// A non-empty text: what storedColumnValue (readColumn for texts: `escaped`) answers for it.
bool holdsStoredText(const Object& held, std::string_view stored, bool escaped)
{
    if (stored.empty() || &held.objectClass() != &String::staticClass())
        return false;
    return storedASCIIEquals(stored, static_cast<const String&>(held).characters(), escaped);
}

// What storedColumnValue answers for a column whose stored type is already asked.
Ref<Object> storedValueOfType(sqlite3_stmt* statement, int column, int type, ObjectBlock* block = nullptr)
{
    switch (type) {
    case SQLITE_INTEGER:
        return integerNumber(sqlite3_column_int64(statement, column), block);
    case SQLITE_FLOAT:
        return Number::numberWithDouble(sqlite3_column_double(statement, column), block);
    case SQLITE_TEXT: {
        std::string_view text = columnText(statement, column);
        if (text.empty())
            return Null::null();
        return String::withCharacters(decodeUTF8Replacing(text), block);
    }
    case SQLITE_BLOB: {
        const void* bytes = sqlite3_column_blob(statement, column);
        int length = sqlite3_column_bytes(statement, column);
        if (!bytes || length == 0)
            return Null::null();
        return Data::withBytes(bytes, static_cast<size_t>(length));
    }
    default:
        return Null::null();
    }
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
    if (const String* text = textOfValue(stored.get()))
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
    if (text && holdsText(attribute))
        return unescapedText(*text);
    return read;
}

OVSQLiteDatabaseChannel::ReadForm OVSQLiteDatabaseChannel::readFormOfAttribute(OVAttribute& attribute)
{
    const int baseType = attribute.baseType();
    const bool text = holdsText(attribute);
    if (baseType == TXBaseTypes::MoneyType)
        return text ? ReadForm::Other : ReadForm::Money;
    if (isDateBaseType(baseType))
        return text ? ReadForm::Other : ReadForm::Date;
    return text ? ReadForm::Text : ReadForm::Stored;
}

Ref<Object> OVSQLiteDatabaseChannel::storedColumnValue(sqlite3_stmt* statement, int column)
{
    return storedValueOfType(statement, column, sqlite3_column_type(statement, column));
}

bool OVSQLiteDatabaseChannel::columnHolds(sqlite3_stmt* statement, int column, ReadForm form, const Object& held)
{
    const int type = sqlite3_column_type(statement, column);
    switch (form) {
    case ReadForm::Stored:
    case ReadForm::Text:
        if (type == SQLITE_INTEGER)
            return holdsInteger(held, sqlite3_column_int64(statement, column));
        if (type == SQLITE_FLOAT)
            return holdsDouble(held, sqlite3_column_double(statement, column));
        if (type == SQLITE_TEXT)
            return holdsStoredText(held, columnText(statement, column), form == ReadForm::Text);
        return false;
    case ReadForm::Date:
        return type == SQLITE_INTEGER && &held.objectClass() == &Date::staticClass()
            && static_cast<const Date&>(held).timeIntervalSince1970() == static_cast<double>(sqlite3_column_int64(statement, column));
    case ReadForm::Money:
        return type == SQLITE_TEXT && holdsMoney(held, columnText(statement, column));
    case ReadForm::Other:
        break;
    }
    return false;
}

size_t OVSQLiteDatabaseChannel::valueBytesOfForm(ReadForm form)
{
    switch (form) {
    case ReadForm::Stored:
        return std::max(ObjectBlock::bytesFor<Number>(), ObjectBlock::bytesFor<String>());
    case ReadForm::Text:
        return ObjectBlock::bytesFor<String>();
    case ReadForm::Money:
        return ObjectBlock::bytesFor<DecimalNumber>();
    case ReadForm::Date:
        return ObjectBlock::bytesFor<Date>();
    case ReadForm::Other:
        break;
    }
    return 0;
}

// Each shortcut answers what readValue answers for the stored value; a stored type the
// shortcut does not expect goes through readValue.
Ref<Object> OVSQLiteDatabaseChannel::readColumn(sqlite3_stmt* statement, int column, ReadForm form, OVAttribute& attribute, ObjectBlock* block)
{
    const int type = sqlite3_column_type(statement, column);
    switch (form) {
    case ReadForm::Stored:
        return storedValueOfType(statement, column, type, block);
    case ReadForm::Text:
        if (type == SQLITE_TEXT) {
            const std::string_view stored = columnText(statement, column);
            std::u16string characters = decodeUTF8Replacing(stored);
            if (characters.empty())
                return Null::null();
            // Escapes are ASCII: most texts hold none, which the bytes tell fastest.
            if (stored.find('#') != std::string_view::npos)
                unescapeStoredText(characters);
            return String::withCharacters(std::move(characters), block);
        }
        return storedValueOfType(statement, column, type, block);
    case ReadForm::Money:
        if (const std::string_view stored = type == SQLITE_TEXT ? columnText(statement, column) : std::string_view(); !stored.empty()) {
            if (const auto plain = plainStoredMoney(stored))
                return DecimalNumber::decimalNumberWithMantissa(static_cast<unsigned long long>(plain->magnitude), plain->exponent, plain->negative, block);
            return moneyFormatter().objectValueForString(*String::withUTF8(stored));
        }
        return storedValueOfType(statement, column, type, block);
    case ReadForm::Date:
        if (type == SQLITE_INTEGER)
            return Date::dateWithTimeIntervalSince1970(static_cast<double>(sqlite3_column_int64(statement, column)), block);
        break;
    case ReadForm::Other:
        break;
    }
    return readValue(storedValueOfType(statement, column, type).get(), attribute, false);
}
