/*
 * Stores key and value pairs in the order in which their keys were first added. A small dictionary
 * is searched from front to back; a larger one goes through a hash index from keys to positions,
 * which copies share until one of them changes it. A second form refers to a set of shared keys
 * and holds only its own values, and makes real pairs when they are asked for. Lookups serve both
 * forms, but changes work on the pairs alone, so a dictionary has to be in the plain form before
 * it is modified. Values set one at a time pass through a nil check.
 */
#include "Platform/Core/Collections/Dictionary.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/CollectionCycles.h"
#include "Platform/Core/PropertyLists/OpenStepPropertyListWriter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Runtime/ObjectBlock.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <typeinfo>

namespace {

Object* dictionaryObjectForKey(Dictionary& self, Object* key) { return key ? self.objectForKey(*key) : nullptr; }

// The text that orders a key among the sorted keys.
Ref<String> sortText(const Ref<Object>& key)
{
    if (auto string = as<String>(key))
        return string;
    return key->description();
}

} // namespace

DEFINE_CLASS(Dictionary, Object,
    c.keyAccessor("count", &Dictionary::count);
    c.keyAccessor("allKeys", &Dictionary::allKeys);
    c.keyAccessor("allValues", &Dictionary::allValues);
    c.keyAccessor("description", &Dictionary::description);
    c.method("objectForKey:", &dictionaryObjectForKey););

DEFINE_CLASS(MutableDictionary, Dictionary);

// "@count" asks the dictionary itself, while "count" looks for an entry under that key. An entry
// whose own key starts with "@" is therefore reached through objectForKey, not through here.
Ref<Object> Dictionary::ownValueForKey(const String& key)
{
    if (key.length() > 0 && key.characterAtIndex(0) == u'@')
        return defaultValueForKey(*key.substringFromIndex(1));
    return Ref<Object>(objectForKey(key));
}

void MutableDictionary::ownTakeValueForKey(Object* value, const String& key)
{
    // Setting nil takes the entry away, as a dictionary holds no nil values; a key that is not
    // there is ignored.
    if (value)
        setObjectForKey(value, key);
    else
        removeObjectForKey(key);
}

// Asking for entries() makes the pairs of a shared-key dictionary, so the copy is in the plain
// form. The index records positions and no values, which is why both can use one until ownIndex
// separates them.
Dictionary::Dictionary(const Dictionary& other)
    : Object(other), entries_(other.entries()), index_(other.isIndexed() ? other.index_ : nullptr)
{
}

Dictionary& Dictionary::operator=(const Dictionary& other)
{
    if (&other == this)
        return *this;
    // The keys' block, held by index_, outlives the values.
    if (sharedKeys_) {
        // These values lie outside the entries vector and have to be destroyed by hand. Clearing
        // sharedKeys_ afterwards keeps the destructor from releasing them a second time.
        std::destroy_n(sharedValues(), sharedKeys_->keys.size());
        sharedKeys_ = nullptr;
    }
    entries_ = other.entries();
    index_ = other.isIndexed() ? other.index_ : nullptr;
    return *this;
}

// The keys are held by a bare pointer; the index passed with them is what keeps them alive, so it
// must not be dropped while sharedKeys_ is set.
Dictionary::Dictionary(const SharedKeys& keys, std::shared_ptr<KeyIndex> index) noexcept : index_(std::move(index)), sharedKeys_(&keys) {}

Dictionary::~Dictionary()
{
    if (sharedKeys_)
        ObjectBlock::releaseHeldBy(*this, sharedValues(), sharedKeys_->keys.size());
}

const std::vector<Dictionary::Entry>& Dictionary::sharedKeyEntries() const noexcept
{
    // The quick path without the lock. Reading true here guarantees that the finished pairs are
    // visible too, because the flag is stored with release order after they are filled in.
    if (__atomic_load_n(&sharedEntriesMade_, __ATOMIC_ACQUIRE))
        return entries_;
    // Rows are read by many threads; the pairs are rarely asked for, so one lock serves all.
    static std::mutex making;
    const std::lock_guard lock(making);
    // Tested again under the lock: another thread may have made the pairs while this one waited,
    // and filling them twice would double the entries.
    if (!sharedEntriesMade_) {
        entries_.reserve(count());
        for (size_t position = 0; position < count(); ++position)
            entries_.emplace_back(sharedKeys_->keys[position], sharedValues()[position]);
        // Has to come after the loop, or a reader without the lock could see a half-filled vector.
        __atomic_store_n(&sharedEntriesMade_, true, __ATOMIC_RELEASE);
    }
    return entries_;
}

Ref<Dictionary> Dictionary::dictionary() { return make<Dictionary>(); }

Ref<Dictionary> Dictionary::withEntries(std::initializer_list<Entry> entries)
{
    return withEntryRange(entries.begin(), entries.end());
}

Ref<Dictionary> Dictionary::withEntries(const std::vector<Entry>& entries)
{
    return withEntryRange(entries.data(), entries.data() + entries.size());
}

Ref<Dictionary> Dictionary::withEntryRange(const Entry* first, const Entry* last)
{
    auto result = make<Dictionary>();
    result->reserve(static_cast<size_t>(last - first));
    for (; first != last; ++first) {
        if (!first->first)
            throw InvalidArgumentException("Dictionary: nil cannot be a key");
        // A repeated key keeps its first place and takes the last value: a=1, b=2, a=3 gives a=3,
        // b=2. A nil value raises.
        result->setObjectChecked(first->second.get(), *first->first);
    }
    return result;
}

Object* Dictionary::objectForKey(const Object& key) const
{
    const size_t position = positionOfKey(key);
    // A position equal to the count is the answer for "not found" throughout this class.
    return position == count() ? nullptr : valueAt(position);
}

size_t Dictionary::positionOfKey(const Object& key) const
{
    if (!isIndexed()) {
        const size_t entryCount = count();
        for (size_t position = 0; position < entryCount; ++position) {
            if (::isEqual(keyAt(position), &key))
                return position;
        }
        return entryCount;
    }
    return indexedPositionOfKey(key, KeyIndex::hashOf(key));
}

size_t Dictionary::indexedPositionOfKey(const Object& key, uint32_t hash) const
{
    // The index knows only hashes and positions, so it is given a way to fetch the key at a
    // position and compare it with the one sought.
    return index_->find(key, hash, [this](size_t position) { return keyAt(position); }, count());
}

Object* Dictionary::objectForKey(std::string_view utf8Key) const
{
    // A small dictionary compares an ASCII key with its plain string keys where they lie: a string
    // made per question cost more than the search (a markup tag asks for a dozen attributes).
    const bool ascii = std::all_of(utf8Key.begin(), utf8Key.end(), [](char letter) { return static_cast<unsigned char>(letter) < 0x80; });
    if (isIndexed() || !ascii)
        return objectForKey(*String::withUTF8(utf8Key));
    Ref<String> madeKey;
    for (size_t position = 0; position < count(); ++position) {
        const Object& key = *keyAt(position);
        // Only the exact type takes the direct comparison; a key of a subclass falls through to
        // isEqual below. A plain string that differs is settled here and skipped.
        if (typeid(key) == typeid(String)) {
            if (static_cast<const String&>(key).isEqualToASCII(utf8Key))
                return valueAt(position);
            continue;
        }
        // Made at the first key that needs it and then reused, so a dictionary with plain string
        // keys alone never pays for it.
        if (!madeKey)
            madeKey = String::withUTF8(utf8Key);
        if (key.isEqual(madeKey.get()))
            return valueAt(position);
    }
    return nullptr;
}

Ref<Array> Dictionary::allKeys() const
{
    Array::Elements keys;
    keys.reserve(count());
    for (size_t position = 0; position < count(); ++position)
        keys.emplace_back(const_cast<Object*>(keyAt(position)));
    return Array::withElements(std::move(keys));
}

// Runs in the same order as allKeys, so the value at an index belongs to the key at that index.
Ref<Array> Dictionary::allValues() const
{
    Array::Elements values;
    values.reserve(count());
    for (size_t position = 0; position < count(); ++position)
        values.emplace_back(valueAt(position));
    return Array::withElements(std::move(values));
}

Ref<Array> Dictionary::sortedKeys() const
{
    // Pairs each key with its text up front, so a description is made once per key and not at
    // every comparison. Keys with the same text stay in entry order.
    std::vector<std::pair<Ref<String>, Ref<Object>>> keys;
    keys.reserve(count());
    for (size_t position = 0; position < count(); ++position) {
        Ref<Object> key(const_cast<Object*>(keyAt(position)));
        keys.emplace_back(sortText(key), key);
    }
    std::stable_sort(keys.begin(), keys.end(), [](const auto& left, const auto& right) {
        return left.first->compare(*right.first) == ComparisonResult::Ascending;
    });
    Array::Elements sorted;
    sorted.reserve(keys.size());
    for (auto& key : keys)
        sorted.push_back(std::move(key.second));
    return Array::withElements(std::move(sorted));
}

bool Dictionary::isEqualToDictionary(const Dictionary& other) const
{
    if (count() != other.count())
        return false;
    const CollectionComparison comparison(*this, other);
    if (comparison.isRepeated())
        return true;
    // Checking one direction is enough: keys are unique and the counts agree, so if each key here
    // is matched there, the other has none left over. The order of entries plays no part.
    for (size_t position = 0; position < count(); ++position) {
        if (!::isEqual(valueAt(position), other.objectForKey(*keyAt(position))))
            return false;
    }
    return true;
}

bool Dictionary::isEqual(const Object* other) const
{
    if (other == this)
        return true;
    const auto* dictionary = as<const Dictionary>(other);
    return dictionary && isEqualToDictionary(*dictionary);
}

// Summed key hashes keep the hash independent of the order of entries, as equality is.
size_t Dictionary::hash() const
{
    // Values are left out, so replacing one does not change the hash. Two keys hashing to 10 and
    // 20 give 2 + 10 + 20 = 32, whatever the values.
    size_t result = count();
    for (size_t position = 0; position < count(); ++position)
        result += elementHash(*keyAt(position));
    return result;
}

Ref<String> Dictionary::description() const { return OpenStepPropertyListWriter::text(*this); }

// Nothing can change an immutable dictionary, so it serves as its own copy; MutableDictionary
// overrides this with a real one.
Ref<Object> Dictionary::copy() const { return Ref<Object>(const_cast<Dictionary*>(this)); }

Ref<Object> Dictionary::mutableCopy() const { return MutableDictionary::withDictionary(*this); }

void Dictionary::reserve(size_t capacity)
{
    entries_.reserve(capacity);
}

Dictionary::KeyIndex& Dictionary::ownIndex()
{
    // Has to be called before each change to the index. One that other dictionaries also use is
    // cloned first; otherwise their lookups would follow positions that do not match their
    // entries.
    if (!index_)
        index_ = std::make_shared<KeyIndex>();
    else if (index_.use_count() > 1)
        index_ = std::make_shared<KeyIndex>(*index_);
    return *index_;
}

void Dictionary::set(Ref<Object> key, Ref<Object> value)
{
    if (!isIndexed()) {
        const size_t position = positionOfKey(*key);
        if (position < entries_.size()) {
            // Only the value is replaced; the entry keeps its place and its original key object.
            entries_[position].second = std::move(value);
            return;
        }
        entries_.emplace_back(std::move(key), std::move(value));
        // The entry that takes the count past the limit builds the index for all entries at once,
        // the earlier ones included. Room is reserved for the vector's capacity, not just its
        // present count.
        if (entries_.size() > UnindexedEntryLimit) {
            KeyIndex& index = ownIndex();
            index.reserve(entries_.capacity());
            for (size_t position = 0; position < entries_.size(); ++position)
                index.add(KeyIndex::hashOf(*entries_[position].first), position);
        }
        return;
    }
    // Computed once for both the search and the insertion, and before the key is moved away.
    const uint32_t hash = KeyIndex::hashOf(*key);
    if (const size_t position = indexedPositionOfKey(*key, hash); position < entries_.size()) {
        entries_[position].second = std::move(value);
        return;
    }
    // The size before the append is the position the new entry is about to take, so this line has
    // to stay ahead of emplace_back.
    ownIndex().add(hash, entries_.size());
    entries_.emplace_back(std::move(key), std::move(value));
}

bool Dictionary::remove(const Object& key)
{
    const size_t position = positionOfKey(key);
    if (position == entries_.size())
        return false;
    // Keeps the order of the remaining entries by moving the later ones down a place. Their
    // positions change, so an index has to be updated along with them.
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(position));
    if (!isIndexed())
        return true;
    ownIndex().removePosition(KeyIndex::hashOf(key), position);
    return true;
}

void Dictionary::clear()
{
    entries_.clear();
    // Gives up only this dictionary's hold on the index; others sharing it keep theirs.
    index_.reset();
}

Ref<MutableDictionary> MutableDictionary::dictionary() { return make<MutableDictionary>(); }

Ref<MutableDictionary> MutableDictionary::dictionaryWithCapacity(size_t capacity)
{
    auto result = make<MutableDictionary>();
    result->reserve(capacity);
    return result;
}

Ref<MutableDictionary> MutableDictionary::withDictionary(const Dictionary& dictionary)
{
    auto result = make<MutableDictionary>();
    // The cast selects the assignment of the base class, which copies the pairs and leaves the
    // result in the plain form, even from a shared-key source. The methods that change a
    // dictionary rely on that.
    static_cast<Dictionary&>(*result) = dictionary;
    return result;
}

// A snapshot that later changes do not reach: the pairs are copied, the objects in them shared.
Ref<Object> MutableDictionary::copy() const { return make<Dictionary>(static_cast<const Dictionary&>(*this)); }

void Dictionary::setObjectChecked(Object* object, const Object& key)
{
    if (!object)
        throw InvalidArgumentException(fmt::format("setObjectForKey: nil value for the key {}", key.description()->utf8()));
    // A mutable key changed later would no longer be found under its hash. Plain strings and keys,
    // the usual keys, are told by their exact type before the cast.
    const std::type_info& type = typeid(key);
    const bool mutableKey = type != typeid(String) && type != typeid(Key) && as<const MutableString>(&key);
    set(mutableKey ? key.copy() : Ref<Object>(const_cast<Object*>(&key)), Ref<Object>(object));
}

void MutableDictionary::setObjectForKey(Object* object, const Object& key) { setObjectChecked(object, key); }

void MutableDictionary::setObjectForKey(Object* object, std::string_view utf8Key)
{
    setObjectForKey(object, *String::withUTF8(utf8Key));
}

void MutableDictionary::removeObjectForKey(const Object& key) { remove(key); }

void MutableDictionary::removeAllObjects() { clear(); }

void MutableDictionary::addEntriesFromDictionary(const Dictionary& other)
{
    // Entries of the other win: a=1, b=2 with b=3, c=4 added gives a=1, b=3, c=4. The pairs go
    // straight to set, without the nil check or the copying of mutable keys that setObjectChecked
    // does.
    for (const Entry& entry : other)
        set(entry.first, entry.second);
}
