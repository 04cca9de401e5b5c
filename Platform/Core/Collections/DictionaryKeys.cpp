/*
 * Makes dictionaries that share one list of keys, each laid out as the Dictionary object with its
 * values directly behind it. The constructor checks the keys and indexes them once. After that, a
 * dictionary is made by checking its values, finding room for object and values together, and
 * constructing both in place.
 */
#include "Platform/Core/Collections/DictionaryKeys.h"

#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/ObjectBlock.h"

#include <fmt/format.h>

#include <algorithm>
#include <new>

DictionaryKeys::DictionaryKeys(std::vector<Ref<Object>> keys) : shared_(std::make_shared<Dictionary::SharedKeys>())
{
    shared_->keys = std::move(keys);
    std::vector<Ref<Object>>& list = shared_->keys;
    Dictionary::KeyIndex& index = shared_->index;
    index.reserve(list.size());
    for (size_t position = 0; position < list.size(); ++position) {
        Ref<Object>& key = list[position];
        if (!key)
            throw InvalidArgumentException("DictionaryKeys: nil cannot be a key");
        // A mutable key changed later would no longer be found under its hash.
        if (as<const MutableString>(key.get()))
            key = key->copy();
        const uint32_t hash = Dictionary::KeyIndex::hashOf(*key);
        // The index holds just the keys before this one, so `position` can stand for not found and
        // a smaller result means a repeat: in a, b, a the third key finds 0, which is less than 2.
        if (index.find(*key, hash, [&list](size_t known) { return list[known].get(); }, position) < position)
            throw InvalidArgumentException(fmt::format("DictionaryKeys: the key {} is repeated", key->description()->utf8()));
        index.add(hash, position);
    }
    // Few keys are compared one by one, as in any dictionary.
    if (list.size() <= Dictionary::UnindexedEntryLimit)
        index = Dictionary::KeyIndex();
}

void DictionaryKeys::checkValues(std::span<Ref<Object>> values) const
{
    const size_t count = shared_->keys.size();
    if (values.size() != count)
        throw InvalidArgumentException(fmt::format("DictionaryKeys: {} values for {} keys", values.size(), count));
    if (std::find(values.begin(), values.end(), nullptr) != values.end())
        throw InvalidArgumentException("DictionaryKeys: nil cannot be a value");
}

Dictionary* DictionaryKeys::makeIn(void* room, std::span<Ref<Object>> values) const
{
    // This pointer leads to the index but counts its reference on the whole SharedKeys, so the
    // keys passed by reference live as long as the dictionary holds it.
    auto* dictionary = new (room) Dictionary(*shared_, std::shared_ptr<Dictionary::KeyIndex>(shared_, &shared_->index));
    // The memory behind the object is raw, so the values are constructed there, not assigned. The
    // caller's references are left moved from.
    std::uninitialized_move(values.begin(), values.end(), dictionary->sharedValues());
    return dictionary;
}

Ref<Dictionary> DictionaryKeys::dictionaryWithValues(std::span<Ref<Object>> values) const { return dictionaryWithValues(values, nullptr); }

Ref<Dictionary> DictionaryKeys::dictionaryWithValues(std::span<Ref<Object>> values, ObjectBlock* block) const
{
    // Checked before any room is taken or value moved, so a refused call leaves the caller's
    // values as they were.
    checkValues(values);
    void* room = block ? block->roomFor<Dictionary>(values.size() * sizeof(Ref<Object>)) : nullptr;
    return room ? block->adopt(makeIn(room, values)) : adopt(makeIn(::operator new(sizeof(Dictionary) + values.size() * sizeof(Ref<Object>)), values));
}

size_t DictionaryKeys::bytesInBlock() const noexcept { return ObjectBlock::bytesFor<Dictionary>(count() * sizeof(Ref<Object>)); }
