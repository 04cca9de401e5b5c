#pragma once

#include "Platform/Core/Collections/Dictionary.h"

#include <span>

class ObjectBlock;

// Keys that many dictionaries hold in one order, such as the attribute names of the rows of one
// fetch. The dictionaries made from them are plain immutable dictionaries that share the keys and
// their index: each is one block with its values and counts one reference on the keys, not one
// per key.
class DictionaryKeys {
public:
    // Raises InvalidArgumentException for a nil or repeated key. Mutable string keys are copied.
    explicit DictionaryKeys(std::vector<Ref<Object>> keys);

    size_t count() const noexcept { return shared_->keys.size(); }
    // The dictionary of the keys with one value for each in the keys' order, taken from `values`.
    // Raises InvalidArgumentException for a nil value or a count other than the keys'.
    Ref<Dictionary> dictionaryWithValues(std::span<Ref<Object>> values) const;
    // The same, made in the block when one is given and it has room (bytesInBlock).
    Ref<Dictionary> dictionaryWithValues(std::span<Ref<Object>> values, ObjectBlock* block) const;
    // What a dictionary of these keys takes of an ObjectBlock.
    size_t bytesInBlock() const noexcept;

private:
    void checkValues(std::span<Ref<Object>> values) const;
    Dictionary* makeIn(void* room, std::span<Ref<Object>> values) const;

    // Held by each dictionary through its index, so the keys outlive this list.
    std::shared_ptr<Dictionary::SharedKeys> shared_;
};
