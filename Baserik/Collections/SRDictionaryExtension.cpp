/*
 * Reads dictionary entries as numbers, dates, bytes or formatted texts, and builds changed
 * dictionaries from existing ones. The registered category routes a dictionary's valueForKey:
 * through dictionaryValueForKey, which splits off a format suffix and leaves the lookup to
 * entryForKeyPath. The typed readers use objectForKey: instead, so dots and suffixes in their keys
 * have no special meaning. Readers that answer number objects share numberForKey and differ in the
 * conversion they pass in; reads by database type name go through scanNumber or intValueOf.
 * Functions that answer a changed dictionary fill a new one, except that
 * dictionaryByAddingObjectsFromDictionary extends a mutable receiver in place.
 */
#include "Baserik/Collections/SRDictionaryExtension.h"

#include "Baserik/Collections/ScalarValues.h"
#include "Baserik/Data/SRDataExtension.h"
#include "Baserik/Formatters/FBFormatter.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Markup/XMLExtension.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Set.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <cctype>
#include <charconv>
#include <optional>
#include <string>
#include <type_traits>

namespace {

// Values whose classes answer key paths themselves: dictionaries and enterprise objects.
bool continuesKeyPath(const Object& value)
{
    // The test is by class name and climbs the superclass chain, so a subclass qualifies through
    // an ancestor. Renaming such a class changes which dotted keys are followed.
    for (const Class* cls = &value.objectClass(); cls; cls = cls->superclass()) {
        const std::string& name = cls->name();
        if (name.starts_with("OVObject") || name.find("Dictionary") != std::string::npos)
            return true;
    }
    return false;
}

Ref<Object> entryForKeyPath(Dictionary& self, const String& key)
{
    // Only the first dot splits the key: for "a.b.c" the value under "a" is asked for "b.c" and
    // resolves the rest by its own rule. When that value is nil or does not continue paths, the
    // lookup falls through to an entry stored under the whole key "a.b.c".
    size_t dot = key.characters().find(u'.');
    if (dot != std::u16string::npos) {
        Ref<Object> head = self.valueForKey(*key.substringToIndex(dot));
        // From here the nested answer is final: if it is nil, the whole key is not tried.
        if (head && continuesKeyPath(*head))
            return head->valueForKey(*key.substringFromIndex(dot + 1));
    }
    return Ref<Object>(self.objectForKey(key));
}

// The format suffix applies to nested answers too, so "order.amount@moneyString" formats like
// "amount@moneyString" does.
Ref<Object> dictionaryValueForKey(Dictionary& self, const String& key)
{
    Ref<String> keyWithoutFormat;
    FBFormatter* formatter = FBFormatter::formatterForKey(key, &keyWithoutFormat);
    if (!formatter)
        return entryForKeyPath(self, key);
    // A missing entry reaches the formatter as nil, so the formatter decides what is answered for
    // it.
    Ref<Object> value = entryForKeyPath(self, *keyWithoutFormat);
    return formatter->stringForObjectValue(value.get());
}

// Makes the text readable with "." as decimal separator: the separator is the comma when there is
// a comma and no point, or the last comma comes after the last point; the other one groups.
Ref<String> numberTextWithDecimalPoint(const String& text)
{
    const std::u16string& characters = text.characters();
    size_t lastComma = characters.rfind(u',');
    size_t lastPoint = characters.rfind(u'.');
    // With "1,234" the comma is the only separator and so counts as decimal, giving "1.234". With
    // "1.234,56" the comma at position 5 comes after the point at position 1, so the points are
    // dropped and the result is "1234.56".
    bool commaIsDecimal = lastComma != std::u16string::npos && (lastPoint == std::u16string::npos || lastComma > lastPoint);
    char16_t grouping = commaIsDecimal ? u'.' : u',';
    std::u16string normalized;
    normalized.reserve(characters.size());
    for (char16_t character : characters) {
        if (character == grouping)
            continue;
        normalized.push_back(character == u',' ? u'.' : character);
    }
    return String::withCharacters(std::move(normalized));
}

// The number at the start of the text after blanks, or nothing when it does not start with one.
template <class T>
std::optional<T> scanNumber(const String& text)
{
    std::string utf8 = text.utf8();
    const char* begin = utf8.data();
    const char* end = begin + utf8.size();
    while (begin != end && std::isspace(static_cast<unsigned char>(*begin)))
        ++begin;
    // std::from_chars accepts a leading minus but no plus, so the plus is stepped over here.
    if (begin != end && *begin == '+')
        ++begin;
    const char* digits = begin != end && *begin == '-' ? begin + 1 : begin;
    // Requiring a digit or a point also keeps out "inf" and "nan", which std::from_chars would
    // read as numbers.
    if (digits == end || !(std::isdigit(static_cast<unsigned char>(*digits)) || *digits == '.'))
        return std::nullopt;
    T value {};
    // Reading ends at the first character that does not fit, so "12.5 kg" gives 12.5. Commas are
    // not converted here, unlike in numberTextWithDecimalPoint: "1,5" gives 1. A number outside
    // the range of T is an error and gives nothing.
    auto [next, error] = std::from_chars(begin, end, value);
    if (error != std::errc())
        return std::nullopt;
    return value;
}

// Only a text can succeed; any other value, nil included, is logged and answered with nil.
template <class T>
Ref<Object> scannedNumber(Object* value)
{
    auto* text = as<String>(value);
    std::optional<T> scanned = text ? scanNumber<T>(*text) : std::nullopt;
    if (!scanned) {
        SRLog("Warning: %@ cannot be converted to float. We return nil ...", value);
        return nullptr;
    }
    if constexpr (std::is_same_v<T, float>)
        return Number::numberWithFloat(*scanned);
    else
        return Number::numberWithDouble(*scanned);
}

Ref<Object> externalIntValue(Object* value)
{
    // Nil, a value that is neither number nor text, and a true zero all become 0 here; the steps
    // below tell them apart.
    int number = intValueOf(value).value_or(0);
    if (number != 0)
        return Number::numberWithInt(number);
    if (!value)
        return nullptr;
    auto* text = as<String>(value);
    // "YES" in any letter case becomes 1; what else reads as zero, such as "no" or "0", becomes 0.
    bool isYes = text && text->uppercaseString()->isEqualToString("YES"_s.get());
    return Number::numberWithInt(isYes ? 1 : 0);
}

// A number entry unchanged; nil for a missing entry, one that is not a text or an empty text;
// else the number that read makes of the text.
template <class Read>
Ref<Number> numberForKey(const Dictionary& self, const String& key, Read read)
{
    Object* value = self.objectForKey(key);
    // The stored number object itself is answered, without conversion to the requested kind:
    // intNumberForKey gives 2.5 for an entry of 2.5.
    if (auto* number = as<Number>(value))
        return Ref<Number>(number);
    auto* text = as<String>(value);
    if (!text || text->length() == 0)
        return nullptr;
    return read(*text);
}

} // namespace

DEFINE_CATEGORY(Dictionary, SRDictionaryExtension, c.method("valueForKey:", &dictionaryValueForKey););

Ref<Array> arrayForKeys(const Dictionary& self, const Array& keys)
{
    Array::Elements values;
    values.reserve(keys.count());
    for (const Ref<Object>& key : keys) {
        Object* value = self.objectForKey(*key);
        // The null value holds the place of a missing key, so position n of the result belongs to
        // position n of the keys.
        values.emplace_back(value ? value : Null::null());
    }
    return Array::withElements(std::move(values));
}

Ref<Array> objectsForKeys(const Dictionary& self, const Array& keys, bool ignoreNulls)
{
    if (ignoreNulls) {
        // The set merges equal values, which is why the result has no order and can be shorter
        // than the key list. A stored null value is an object and stays in; only missing keys are
        // skipped.
        auto distinct = MutableSet::set();
        for (const Ref<Object>& key : keys) {
            if (Object* value = self.objectForKey(*key))
                distinct->addObject(value);
        }
        return distinct->allObjects();
    }
    Array::Elements values;
    values.reserve(keys.count());
    for (const Ref<Object>& key : keys) {
        Object* value = self.objectForKey(*key);
        // One missing key discards the values gathered so far, so a non-nil result has exactly one
        // value per key.
        if (!value)
            return nullptr;
        values.emplace_back(value);
    }
    return Array::withElements(std::move(values));
}

// A result of 0 does not tell a stored zero from a missing entry; intNumberForKey answers nil for
// the missing one.
int integerForKey(const Dictionary& self, const String& key) { return intValueOf(self.objectForKey(key)).value_or(0); }

float floatForKey(const Dictionary& self, const String& key) { return floatValueOf(self.objectForKey(key)).value_or(0); }

double doubleForKey(const Dictionary& self, const String& key) { return doubleValueOf(self.objectForKey(key)).value_or(0); }

Ref<Number> intNumberForKey(const Dictionary& self, const String& key)
{
    return numberForKey(self, key, [](const String& text) { return Number::numberWithInt(text.intValue()); });
}

Ref<Number> longLongNumberForKey(const Dictionary& self, const String& key)
{
    return numberForKey(self, key, [](const String& text) { return Number::numberWithLongLong(text.longLongValue()); });
}

Ref<Number> floatNumberForKey(const Dictionary& self, const String& key)
{
    return numberForKey(self, key,
        [](const String& text) { return Number::numberWithFloat(numberTextWithDecimalPoint(text)->floatValue()); });
}

Ref<Number> doubleNumberForKey(const Dictionary& self, const String& key)
{
    return numberForKey(self, key,
        [](const String& text) { return Number::numberWithDouble(numberTextWithDecimalPoint(text)->doubleValue()); });
}

Ref<Number> moneyNumberForKey(const Dictionary& self, const String& key)
{
    return numberForKey(self, key,
        [](const String& text) { return DecimalNumber::decimalWithDouble(numberTextWithDecimalPoint(text)->doubleValue()); });
}

Ref<Date> dateForKey(const Dictionary& self, const String& key)
{
    // The formats are tried in this order and the first one that reads the text ends the search.
    static const Ref<String> formats[] = {"%d.%m.%Y"_s, "%Y-%m-%d %H:%M:%S %z"_s};
    auto* text = as<String>(self.objectForKey(key));
    if (!text || text->length() == 0)
        return nullptr;
    for (const Ref<String>& format : formats) {
        if (Ref<Date> date = Date::dateWithStringCalendarFormat(*text, *format))
            return date->dateWithTimeZone(nullptr);
    }
    SRLog("Still no success for '%@'", text);
    return nullptr;
}

Ref<Data> base64DecodedDataForKey(const Dictionary& self, const String& key)
{
    auto* text = as<String>(self.objectForKey(key));
    return text ? dataWithBase64EncodedString(text) : nullptr;
}

Ref<Object> valueForKey(const Dictionary& self, const String& key, const String& externalType)
{
    Object* value = self.objectForKey(key);
    const std::string type = externalType.utf8();
    // The name must match whole and in upper case; "int" or "INTEGER" falls through to the
    // unchanged entry.
    if (type == "DOUBLE PRECISION")
        return scannedNumber<double>(value);
    if (type == "FLOAT")
        return scannedNumber<float>(value);
    if (type == "INT")
        return externalIntValue(value);
    return Ref<Object>(value);
}

Ref<Number> freeNumberKey(const Dictionary& self)
{
    // With the keys 1, 2 and 3 the count is 3, which is taken, so 4 is answered; the gap at 0 is
    // not looked at. The key is not reserved: a second call before an insertion gives the same
    // number.
    for (unsigned long long candidate = self.count();; ++candidate) {
        auto key = Number::numberWithUnsignedLongLong(candidate);
        if (!self.objectForKey(*key))
            return key;
    }
}

Ref<MutableDictionary> dictionaryByAddingObject(const Dictionary& self, Object* object, const Object* key)
{
    // The copy is made even when a nil object or key leaves nothing to add, so the caller can
    // change the result without touching the receiver.
    auto copy = MutableDictionary::withDictionary(self);
    if (object && key)
        copy->setObjectForKey(object, *key);
    return copy;
}

Ref<Dictionary> dictionaryByAddingObjectsFromDictionary(Dictionary& self, const Dictionary& other)
{
    Ref<Dictionary> result(&self);
    // Target stays null for an immutable receiver until the first pair has to be added.
    auto* target = as<MutableDictionary>(&self);
    for (const auto& [key, value] : other) {
        auto* keyText = as<String>(key.get());
        // Text keys are looked up through valueForKey:, so a dotted key counts as present when its
        // path leads to a value, even without an entry of that name.
        Ref<Object> present = keyText ? self.valueForKey(*keyText) : Ref<Object>(self.objectForKey(*key));
        if (present)
            continue;
        if (!target) {
            // Made once at most: later rounds find target set. The assignment to result keeps the
            // copy alive, since target is a plain pointer.
            auto copy = MutableDictionary::withDictionary(self);
            target = copy.get();
            result = copy;
        }
        target->setObjectForKey(value.get(), *key);
    }
    return result;
}

Ref<Dictionary> dictionaryAfterRemovingValuesForKeys(Dictionary& self, const Array& keys)
{
    // The result is then the receiver itself, so a later change to a mutable receiver shows in it.
    if (keys.isEmpty())
        return Ref<Dictionary>(&self);
    auto copy = MutableDictionary::withDictionary(self);
    for (const Ref<Object>& key : keys)
        copy->removeObjectForKey(*key);
    return copy;
}

Ref<Dictionary> dictionaryAfterExchangingKeysAndValues(const Dictionary& self)
{
    auto exchanged = MutableDictionary::dictionary();
    for (const auto& [key, value] : self)
        exchanged->setObjectForKey(key.get(), *value);
    return exchanged;
}

Ref<MutableDictionary> dictionaryFromXML(const String& text)
{
    // The cast only lets the reference hold the text; nothing here changes it.
    Ref<String> xml(const_cast<String*>(&text));
    if (text.hasPrefix(*"<?xml"_s)) {
        Range lineEnd = text.rangeOfString(*"\n"_s);
        // Without a line break the declaration counts as the entire text, and the result is an
        // empty dictionary.
        xml = lineEnd.found() ? text.substringFromIndex(lineEnd.end()) : String::string();
    }
    auto dictionary = MutableDictionary::dictionary();
    size_t position = 0;
    while (position < xml->length()) {
        Ref<String> tag;
        size_t stop = 0;
        Ref<String> contents = contentsForTag(*xml, &tag, nullptr, position, &stop);
        // Besides a failed scan, a stop that has not moved past position ends the loop, since it
        // would otherwise repeat forever. Elements read up to then are kept.
        if (!contents || !tag || stop <= position)
            break;
        if (contents->length() > 0)
            dictionary->setObjectForKey(contents.get(), *tag);
        position = stop;
    }
    return dictionary;
}
