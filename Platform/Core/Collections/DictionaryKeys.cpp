#include "Platform/Core/Collections/DictionaryKeys.h"

#include "Platform/Core/Runtime/Exception.h"

#include <fmt/format.h>

#include <algorithm>

DictionaryKeys::DictionaryKeys(std::vector<Ref<Object>> keys) : keys_(std::move(keys))
{
    Dictionary::KeyIndex index;
    index.reserve(keys_.size());
    for (size_t position = 0; position < keys_.size(); ++position) {
        Ref<Object>& key = keys_[position];
        if (!key)
            throw InvalidArgumentException("DictionaryKeys: nil cannot be a key");
        // A mutable key changed later would no longer be found under its hash.
        if (as<const MutableString>(key.get()))
            key = key->copy();
        const uint32_t hash = Dictionary::KeyIndex::hashOf(*key);
        if (index.find(*key, hash, [this](size_t known) { return keys_[known].get(); }, position) < position)
            throw InvalidArgumentException(fmt::format("DictionaryKeys: the key {} is repeated", key->description()->utf8()));
        index.add(hash, position);
    }
    if (keys_.size() > Dictionary::UnindexedEntryLimit)
        index_ = std::make_shared<Dictionary::KeyIndex>(std::move(index));
}

Ref<Dictionary> DictionaryKeys::dictionaryWithValues(std::span<Ref<Object>> values) const
{
    if (values.size() != keys_.size())
        throw InvalidArgumentException(fmt::format("DictionaryKeys: {} values for {} keys", values.size(), keys_.size()));
    if (std::find(values.begin(), values.end(), nullptr) != values.end())
        throw InvalidArgumentException("DictionaryKeys: nil cannot be a value");
    auto dictionary = make<Dictionary>();
    dictionary->entries_.reserve(keys_.size());
    for (size_t position = 0; position < keys_.size(); ++position)
        dictionary->entries_.emplace_back(keys_[position], std::move(values[position]));
    dictionary->index_ = index_;
    return dictionary;
}
