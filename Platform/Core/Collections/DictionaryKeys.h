#pragma once

#include "Platform/Core/Collections/Dictionary.h"

#include <span>

// Keys that many dictionaries hold in one order, such as the attribute names of the rows of one
// fetch. The dictionaries made from them are plain immutable dictionaries that share one index
// of the keys, so making one costs its entries and nothing per key beyond them.
class DictionaryKeys {
public:
    // Raises InvalidArgumentException for a nil or repeated key. Mutable string keys are copied.
    explicit DictionaryKeys(std::vector<Ref<Object>> keys);

    size_t count() const noexcept { return keys_.size(); }
    // The dictionary of the keys with one value for each in the keys' order, taken from `values`.
    // Raises InvalidArgumentException for a nil value or a count other than the keys'.
    Ref<Dictionary> dictionaryWithValues(std::span<Ref<Object>> values) const;

private:
    std::vector<Ref<Object>> keys_;
    // Made only beyond the dictionaries' unindexed limit, as a dictionary would make it.
    std::shared_ptr<Dictionary::KeyIndex> index_;
};
