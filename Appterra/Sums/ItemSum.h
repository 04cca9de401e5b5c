#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

class MutableArray;
class Formatter;
class MutableDictionary;
class MutableSet;
class Number;

// The sums of one group of items (a VAT rate, a store, a journal page) for a printed or shown
// summary: sums per key, a quantity sum and a total sum. Templates and forms read it by key: a sum
// key ("netAmount"), the key followed by "String" for its text in the key's formatter,
// "totalSumString", or any key with a registry format suffix ("netAmount@moneyString").
//
// Filled by its creator, then only read; main thread only, like the templates that read it.
class ItemSum : public Object {
    OBJECT_CLASS(ItemSum)
public:
    ItemSum() = default;
    // initWithString: — the group's label (copied).
    explicit ItemSum(const String* label);
    ~ItemSum() override;

    const Ref<String>& string() const noexcept { return string_; }

    // setValue:forKey: — nil is ignored. Key-value assignment on an item sum stores here too.
    void setValue(Object* value, const String& key);
    // Adds the value's double value to the key's sum (which starts at 0); a nil value records the
    // key as having had a missing value instead.
    void addValue(Object* value, const String& key);
    bool nilValuesForKey(const String& key) const;
    // The key's sum, or nil.
    Ref<Object> totalForKey(const String& key) const;
    // The sums by key; nil before the first value.
    const Ref<MutableDictionary>& valueDic() const noexcept { return valueDic_; }

    void setFormatter(Formatter* formatter, const String& key);
    // A black-listed key answers nil to every lookup.
    void addKeyToBlackList(const String& key);
    // When on, a per-key sum of exactly 0 is shown as the formatter's text for nothing.
    void setBlankStringsForZeros(bool blank) noexcept { blankStringsForZeros_ = blank; }

    void addQuantity(double quantity) noexcept { quantitySum_ += quantity; }
    Ref<Number> quantitySum() const;
    Ref<String> quantitySumString() const;

    void setTotal(double total) noexcept;
    void addTotal(double total) noexcept;
    // nil until a total was set or added.
    Ref<Number> totalSum() const;
    Ref<String> totalSumString() const;
    // The total divided by the quantity sum; nil unless the quantity sum is above 0.
    Ref<Number> totalByQuantity() const;
    Ref<String> totalByQuantityString() const;

protected:
    Ref<Object> ownValueForKey(const String& key) override;
    void ownTakeValueForKey(Object* value, const String& key) override;

private:
    Object* storedSum(const String& key) const;
    // The text of a "<key>String" lookup, or nothing when the lookup goes on to the stored sums.
    bool formattedSumForStringKey(const String& key, Ref<Object>* text) const;

    Ref<String> string_;
    double quantitySum_ = 0;
    double totalSum_ = 0;
    Ref<MutableDictionary> valueDic_;
    Ref<MutableDictionary> formatterDic_;
    Ref<MutableSet> nilKeys_;
    bool totalSumValid_ = false;
    Ref<MutableArray> blackList_;
    bool blankStringsForZeros_ = false;
};
