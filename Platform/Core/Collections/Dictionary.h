#pragma once

#include "Platform/Core/Collections/KeyPositionIndex.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

class Array;
class DictionaryKeys;

// An immutable map from keys to objects, neither of which is nil. Keys are compared by isEqual
// and hash. Enumeration order is deterministic: the order in which keys were first inserted
// (replacing a value keeps the key's place; removing a key and adding it again moves it to the end).
class Dictionary : public Object {
    OBJECT_CLASS(Dictionary)
public:
    using Entry = std::pair<Ref<Object>, Ref<Object>>;

    Dictionary() = default;
    // A copy holds its own entries, also of a dictionary that shares its keys.
    Dictionary(const Dictionary& other);
    Dictionary& operator=(const Dictionary& other);
    ~Dictionary() override;
    // A dictionary that shares its keys lies in one block with its values (DictionaryKeys).
    static void operator delete(void* block) { ::operator delete(block); }
    static Ref<Dictionary> dictionary();
    // Pairs of key and value; a later pair replaces an earlier one of the same key.
    static Ref<Dictionary> withEntries(std::initializer_list<Entry> entries);
    static Ref<Dictionary> withEntries(const std::vector<Entry>& entries);

    size_t count() const noexcept { return sharedKeys_ ? sharedKeys_->keys.size() : entries_.size(); }
    bool isEmpty() const noexcept { return count() == 0; }
    Object* objectForKey(const Object& key) const;
    Object* objectForKey(std::string_view utf8Key) const;
    Ref<Array> allKeys() const;
    Ref<Array> allValues() const;
    // Keys sorted by their string compare (keys that are not strings sort by description).
    Ref<Array> sortedKeys() const;
    // A dictionary that shares its keys makes its pairs at the first call.
    const std::vector<Entry>& entries() const noexcept { return sharedKeys_ ? sharedKeyEntries() : entries_; }
    std::vector<Entry>::const_iterator begin() const noexcept { return entries().begin(); }
    std::vector<Entry>::const_iterator end() const noexcept { return entries().end(); }

    bool isEqualToDictionary(const Dictionary& other) const;
    bool isEqual(const Object* other) const override;
    size_t hash() const override;
    // The OpenStep property-list text of the dictionary, keys sorted.
    Ref<String> description() const override;
    Ref<Object> copy() const override;
    Ref<Object> mutableCopy() const override;

protected:
    // A key starting with "@" asks the dictionary itself (its key accessors); any other key is
    // looked up.
    Ref<Object> ownValueForKey(const String& key) override;

    void set(Ref<Object> key, Ref<Object> value);
    // set with the checks of setObjectForKey: a value is required, a mutable key is copied.
    void setObjectChecked(Object* object, const Object& key);
    bool remove(const Object& key);
    void clear();
    void reserve(size_t capacity);

private:
    friend class DictionaryKeys;
    using KeyIndex = KeyPositionIndex;

    // The keys of the dictionaries made from one DictionaryKeys, with their index (empty up to
    // UnindexedEntryLimit keys).
    struct SharedKeys {
        std::vector<Ref<Object>> keys;
        KeyIndex index;
    };

    Dictionary(const SharedKeys& keys, std::shared_ptr<KeyIndex> index) noexcept;
    // The values of a dictionary that shares its keys, in the keys' order, right after it.
    Ref<Object>* sharedValues() const noexcept { return reinterpret_cast<Ref<Object>*>(const_cast<Dictionary*>(this) + 1); }
    const std::vector<Entry>& sharedKeyEntries() const noexcept;
    const Object* keyAt(size_t position) const noexcept { return sharedKeys_ ? sharedKeys_->keys[position].get() : entries_[position].first.get(); }
    Object* valueAt(size_t position) const noexcept { return sharedKeys_ ? sharedValues()[position].get() : entries_[position].second.get(); }

    // The index to change: made when there is none, copied first while other dictionaries share it.
    KeyIndex& ownIndex();
    bool isIndexed() const noexcept { return index_ && !index_->isEmpty(); }

    // Up to this many entries a key is found by comparing it with each, which is quicker than
    // hashing it and saves the index's allocations for the many small dictionaries.
    static constexpr size_t UnindexedEntryLimit = 8;
    static Ref<Dictionary> withEntryRange(const Entry* first, const Entry* last);
    // The key's position in the entries; the count of entries when it is not there.
    size_t positionOfKey(const Object& key) const;
    size_t indexedPositionOfKey(const Object& key, uint32_t hash) const;

    // Set once the pairs of a dictionary that shares its keys are made (read and set atomically).
    mutable bool sharedEntriesMade_ = false;
    // Empty in a dictionary that shares its keys until entries() is asked.
    mutable std::vector<Entry> entries_;
    // The positions of the entries' keys, for more than UnindexedEntryLimit entries; nil below. Shared
    // by copies until one of them changes. In a dictionary that shares its keys it holds their
    // block (an empty index up to the limit).
    std::shared_ptr<KeyIndex> index_;
    // The keys of a dictionary made from DictionaryKeys, its values lying after it; nil otherwise.
    const SharedKeys* sharedKeys_ = nullptr;
};

class MutableDictionary : public Dictionary {
    OBJECT_CLASS(MutableDictionary)
public:
    MutableDictionary() = default;
    static Ref<MutableDictionary> dictionary();
    // Empty, with room for that many entries made at once (a reader that knows the count saves
    // the growing steps).
    static Ref<MutableDictionary> dictionaryWithCapacity(size_t capacity);
    static Ref<MutableDictionary> withDictionary(const Dictionary& dictionary);

    Ref<Object> copy() const override;

    // Raises InvalidArgumentException for a nil key or value. Mutable string keys are copied.
    void setObjectForKey(Object* object, const Object& key);
    void setObjectForKey(Object* object, std::string_view utf8Key);
    void removeObjectForKey(const Object& key);
    void removeAllObjects();
    void addEntriesFromDictionary(const Dictionary& other);

protected:
    // Sets the entry, or removes it for nil.
    void ownTakeValueForKey(Object* value, const String& key) override;
};
