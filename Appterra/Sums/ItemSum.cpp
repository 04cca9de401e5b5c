/*
 * Gathers sums under string keys, next to a separate quantity and total, and answers them as
 * numbers or as text through key-value access. setValue and addValue fill the dictionary of sums,
 * while formatters and the black list shape what a lookup returns. ownValueForKey joins these: it
 * splits dotted keys, applies the black list, and then tries the registered accessors, the text
 * form of a sum and the plain sum in that order. The dictionaries, the set and the list are
 * created on first use, so readers have to expect them to be null.
 */
#include "Appterra/Sums/ItemSum.h"

#include "Baserik/Collections/ScalarValues.h"
#include "Baserik/Formatters/FBFormatter.h"
#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Collections/Set.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"

// These names come before stored sums in ownValueForKey. A sum stored as totalSum shows up there
// only while the accessor answers null.
DEFINE_CLASS(ItemSum, Object,
    c.keyAccessor("string", &ItemSum::string);
    c.keyAccessor("valueDic", &ItemSum::valueDic);
    c.keyAccessor("quantitySum", &ItemSum::quantitySum);
    c.keyAccessor("quantitySumString", &ItemSum::quantitySumString);
    c.keyAccessor("totalSum", &ItemSum::totalSum);
    c.keyAccessor("totalSumString", &ItemSum::totalSumString);
    c.keyAccessor("totalByQuantity", &ItemSum::totalByQuantity);
    c.keyAccessor("totalByQuantityString", &ItemSum::totalByQuantityString););

namespace {

// The class-wide formatters, made when an item sum first formats.
Ref<FBFormatter> itemSumFormatterWithPattern(const char* pattern)
{
    auto formatter = make<FBFormatter>();
    formatter->setNumberFormat(*String::withUTF8(pattern));
    return formatter;
}

FBFormatter& itemSumMoneyFormatter()
{
    static const Ref<FBFormatter> formatter = itemSumFormatterWithPattern("#,###.00;0.00;-#,##0.00");
    return *formatter;
}

FBFormatter& itemSumQuantityFormatter()
{
    static const Ref<FBFormatter> formatter = itemSumFormatterWithPattern("#,###.000;0.000;-#,##0.000");
    return *formatter;
}

} // namespace

// The label is copied so that a mutable string changed later by the caller does not change this
// object.
ItemSum::ItemSum(const String* label) : string_(label ? as<String>(label->copy()) : nullptr) {}

ItemSum::~ItemSum() = default;

// Null leaves an existing entry as it is instead of clearing it. Any other value replaces the
// entry, including a sum built by addValue.
void ItemSum::setValue(Object* value, const String& key)
{
    if (!value)
        return;
    if (!valueDic_)
        valueDic_ = MutableDictionary::dictionary();
    valueDic_->setObjectForKey(value, key);
}

// Adding 5, null and 2.5 under net leaves the sum 7.5 and makes nilValuesForKey true for net. A
// key that received only nulls has no sum at all, rather than 0. A value without a number counts
// as 0.
void ItemSum::addValue(Object* value, const String& key)
{
    if (!value) {
        if (!nilKeys_)
            nilKeys_ = MutableSet::set();
        nilKeys_->addObject(const_cast<String*>(&key));
        return;
    }
    double sum = doubleValueOf(storedSum(key)).value_or(0);
    setValue(Number::numberWithDouble(sum + doubleValueOf(value).value_or(0)).get(), key);
}

bool ItemSum::nilValuesForKey(const String& key) const { return nilKeys_ && nilKeys_->containsObject(&key); }

Ref<Object> ItemSum::totalForKey(const String& key) const { return Ref<Object>(storedSum(key)); }

// The pointer is borrowed from the dictionary and may dangle once the entry is replaced;
// totalForKey wraps it in a Ref for callers.
Object* ItemSum::storedSum(const String& key) const { return valueDic_ ? valueDic_->objectForKey(key) : nullptr; }

// The key is the bare one: a formatter set for net serves the request netString. Null takes the
// formatter away again.
void ItemSum::setFormatter(Formatter* formatter, const String& key)
{
    if (!formatterDic_)
        formatterDic_ = MutableDictionary::dictionary();
    if (formatter)
        formatterDic_->setObjectForKey(formatter, key);
    else
        formatterDic_->removeObjectForKey(key);
}

// Entries are compared with the key exactly as requested, so blocking net does not block
// netString. totalForKey does not consult the list.
void ItemSum::addKeyToBlackList(const String& key)
{
    if (!blackList_)
        blackList_ = MutableArray::array();
    if (!blackList_->containsObject(&key))
        blackList_->addObject(const_cast<String*>(&key));
}

Ref<Number> ItemSum::quantitySum() const { return Number::numberWithDouble(quantitySum_); }

Ref<String> ItemSum::quantitySumString() const { return itemSumQuantityFormatter().stringForObjectValue(quantitySum().get()); }

void ItemSum::setTotal(double total) noexcept
{
    totalSum_ = total;
    totalSumValid_ = true;
}

void ItemSum::addTotal(double total) noexcept
{
    totalSum_ += total;
    totalSumValid_ = true;
}

// The flag tells a total of 0 from no total: the answer is null until setTotal or addTotal has
// been called.
Ref<Number> ItemSum::totalSum() const { return totalSumValid_ ? Number::numberWithDouble(totalSum_) : nullptr; }

Ref<String> ItemSum::totalSumString() const { return itemSumMoneyFormatter().stringForObjectValue(totalSum().get()); }

// A total of 10 over a quantity of 4 gives 2.5. A zero or negative quantity gives null, which also
// avoids a division by zero.
Ref<Number> ItemSum::totalByQuantity() const
{
    if (quantitySum_ <= 0)
        return nullptr;
    return Number::numberWithDouble(totalSum_ / quantitySum_);
}

Ref<String> ItemSum::totalByQuantityString() const { return itemSumMoneyFormatter().stringForObjectValue(totalByQuantity().get()); }

// For netString the last 6 characters are cut off, and the sum under net is formatted with net's
// formatter. A sum stored under the full key takes precedence, so the answer is then false. On
// false, text is left untouched.
bool ItemSum::formattedSumForStringKey(const String& key, Ref<Object>* text) const
{
    static const auto suffix = "String"_s;
    if (!key.hasSuffix(*suffix) || storedSum(key))
        return false;
    auto baseKey = key.substringToIndex(key.length() - suffix->length());
    Object* sum = storedSum(*baseKey);
    if (!sum)
        return false;
    // The fallback of 1 keeps a value that is not a number from being taken for zero. A real zero
    // is handed to the formatter as null.
    if (blankStringsForZeros_ && doubleValueOf(sum).value_or(1) == 0)
        sum = nullptr;
    auto* formatter = formatterDic_ ? as<Formatter>(formatterDic_->objectForKey(*baseKey)) : nullptr;
    if (!formatter) {
        SRLog("Got value %@ for key %@ but have no formatter and shall return string!?", sum, &key);
        return false;
    }
    *text = formatter->stringForObjectValue(sum);
    return true;
}

Ref<Object> ItemSum::ownValueForKey(const String& requestedKey)
{
    // Only the first dot splits the key: in a.b.c the value of a is found here and is then asked
    // for b.c.
    Range dot = requestedKey.rangeOfString(*"."_s);
    if (dot.found()) {
        auto head = valueForKey(*requestedKey.substringToIndex(dot.location));
        return head ? head->valueForKeyPath(*requestedKey.substringFromIndex(dot.end())) : nullptr;
    }
    if (blackList_ && blackList_->containsObject(&requestedKey))
        return nullptr;

    // formatterForKey may put another key in place of the requested one. The lookups below use
    // that key, while the black list above has seen the original.
    Ref<String> key(const_cast<String*>(&requestedKey));
    FBFormatter* registryFormatter = FBFormatter::formatterForKey(requestedKey, &key);

    Ref<Object> value;
    // Text from formattedSumForStringKey is finished, so it is returned at once and does not pass
    // through the registry formatter.
    if (const Method* accessor = objectClass().keyAccessor(*key))
        value = accessor->invoke(*this, {});
    else if (formattedSumForStringKey(*key, &value))
        return value;
    if (!value)
        value = Ref<Object>(storedSum(*key));
    return registryFormatter ? registryFormatter->stringForObjectValue(value.get()) : value;
}

// Writes go to the dictionary of sums even for a name such as totalSum; the total itself changes
// only through setTotal and addTotal.
void ItemSum::ownTakeValueForKey(Object* value, const String& key) { setValue(value, key); }
