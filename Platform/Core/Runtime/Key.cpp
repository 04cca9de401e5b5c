/*
 * Interns texts as Key objects, so that equal texts share one object. Key::named returns a text
 * that is a key already and otherwise goes to the table, which finds or makes the key under a
 * mutex; Key::existing only probes, without a lock. Tables and the keys in them stay allocated
 * once made, which is what lets readers go without locking.
 */
#include "Platform/Core/Runtime/Key.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

DEFINE_CLASS(Key, String);

namespace {

// The dot is tested first, so a text with both, such as "customer.amount@moneyString", is a Path.
Key::Kind kindOfCharacters(std::u16string_view characters)
{
    if (characters.find(u'.') != std::u16string_view::npos)
        return Key::Kind::Path;
    if (characters.find(u'@') != std::u16string_view::npos)
        return Key::Kind::Special;
    return Key::Kind::Plain;
}

bool isKey(const String& text)
{
    static const Class* const keyClass = &Key::staticClass();
    return &text.objectClass() == keyClass;
}

// The interned keys by text. Lookups take no lock: the slots are published whole through an atomic
// pointer and each is filled once; interning is serialised by a mutex. A full table is replaced by
// a larger copy, and the old one is kept, since a reader may still be probing it.
class KeyTable {
public:
    KeyTable() { current_.store(newSlots(1024), std::memory_order_release); }

    const Key* find(std::u16string_view characters, size_t hash) const noexcept
    {
        const Slots* slots = current_.load(std::memory_order_acquire);
        // The probe ends at an empty slot; intern keeps at least half of the slots empty, so there
        // is one to reach.
        for (size_t index = hash & slots->mask;; index = (index + 1) & slots->mask) {
            const Key* key = slots->keys[index].load(std::memory_order_acquire);
            if (!key)
                return nullptr;
            if (key->hash() == hash && key->characters() == characters)
                return key;
        }
    }

    template <class Make>
    const Key& intern(std::u16string_view characters, size_t hash, Make make)
    {
        std::lock_guard lock(mutex_);
        // Searching under the mutex sees the keys of earlier callers, so two threads interning one
        // text get the same key.
        if (const Key* key = find(characters, hash))
            return *key;
        Slots* slots = current_.load(std::memory_order_relaxed);
        // Counts the key about to be added: with 1024 slots the 513th key gives 1026 > 1024, and
        // the table doubles first.
        if ((slots->count + 1) * 2 > slots->mask + 1)
            slots = grown(*slots);
        // The table keeps the new key's first reference for the life of the process.
        const Key* key = make();
        slots->insert(*key);
        return *key;
    }

private:
    struct Slots {
        // The capacity must be a power of two, since "& mask" stands for the remainder.
        explicit Slots(size_t capacity) : mask(capacity - 1), keys(std::make_unique<std::atomic<const Key*>[]>(capacity)) {}

        void insert(const Key& key)
        {
            size_t index = key.hash() & mask;
            while (keys[index].load(std::memory_order_relaxed))
                index = (index + 1) & mask;
            keys[index].store(&key, std::memory_order_release);
            ++count;
        }

        const size_t mask;
        std::unique_ptr<std::atomic<const Key*>[]> keys;
        size_t count = 0;
    };

    Slots* newSlots(size_t capacity)
    {
        tables_.push_back(std::make_unique<Slots>(capacity));
        return tables_.back().get();
    }

    Slots* grown(const Slots& slots)
    {
        Slots* larger = newSlots((slots.mask + 1) * 2);
        for (size_t index = 0; index <= slots.mask; ++index) {
            if (const Key* key = slots.keys[index].load(std::memory_order_relaxed))
                larger->insert(*key);
        }
        // Published only after the copy is complete, or a reader could miss a key interned long
        // ago.
        current_.store(larger, std::memory_order_release);
        return larger;
    }

    std::atomic<Slots*> current_ {nullptr};
    std::mutex mutex_;
    std::vector<std::unique_ptr<Slots>> tables_;
};

KeyTable& keyTable()
{
    static auto* table = new KeyTable;
    return *table;
}

} // namespace

// String::hash() is called by its qualified name because Key's hash() would return hash_ before it
// is set; kind_ reads characters_, as the parameter has been moved from.
Key::Key(std::u16string characters)
    : String(std::move(characters))
    , hash_(String::hash())
    , kind_(kindOfCharacters(characters_))
{
}

const Key& Key::named(std::string_view utf8) { return named(*String::withUTF8(utf8)); }

const Key& Key::named(const String& text)
{
    if (isKey(text))
        return static_cast<const Key&>(text);
    return keyTable().intern(text.characters(), text.hash(), [&text] { return new Key(text.characters()); });
}

const Key* Key::existing(const String& text)
{
    if (isKey(text))
        return static_cast<const Key*>(&text);
    return keyTable().find(text.characters(), text.hash());
}

Key::Kind Key::kindOf(const String& text)
{
    if (isKey(text))
        return static_cast<const Key&>(text).kind_;
    return kindOfCharacters(text.characters());
}
