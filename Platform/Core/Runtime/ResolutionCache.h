#pragma once

// Private to the runtime's sources: include only in .cpp files.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// Remembers what identities (interned keys, selectors) resolved to, for one generation of the
// method tables: a change of the tables starts a new generation, and what was remembered before
// is stale. Lookups take no lock: a table is published whole through an atomic pointer and each
// slot is filled once; additions are serialised by the cache's mutex. Tables and entries live as
// long as the cache, since a reader may still be probing an older table.
template <class Value>
class ResolutionCache {
public:
    explicit ResolutionCache(const std::atomic<uint64_t>& generation) : generation_(generation) {}
    ResolutionCache(const ResolutionCache&) = delete;
    ResolutionCache& operator=(const ResolutionCache&) = delete;

    // The current generation; read it before resolving, so that remember can tell a resolution
    // that a change of the tables overtook.
    uint64_t generation() const noexcept { return generation_.load(std::memory_order_acquire); }

    // What the identity resolved to in the generation; nullptr when it is not remembered.
    const Value* find(const void* identity, uint64_t generation) const noexcept
    {
        const Table* table = current_.load(std::memory_order_acquire);
        if (!table || table->generation != generation)
            return nullptr;
        for (size_t index = table->indexOf(identity);; index = (index + 1) & table->mask) {
            const Entry* entry = table->slots[index].load(std::memory_order_acquire);
            if (!entry)
                return nullptr;
            if (entry->identity == identity)
                return &entry->value;
        }
    }

    // Remembers what the identity resolved to in the generation, unless the tables changed since.
    void remember(const void* identity, uint64_t generation, const Value& value)
    {
        std::lock_guard lock(mutex_);
        if (generation != this->generation() || find(identity, generation))
            return;
        Table* table = current_.load(std::memory_order_relaxed);
        if (!table || table->generation != generation)
            table = publish(newTable(generation, MinimumCapacity));
        else if ((table->count + 1) * 2 > table->capacity())
            table = publish(grown(*table));
        entries_.push_back(std::make_unique<Entry>(Entry {identity, value}));
        table->insert(*entries_.back());
    }

private:
    static constexpr size_t MinimumCapacity = 16;

    struct Entry {
        const void* identity;
        Value value;
    };

    struct Table {
        Table(uint64_t generation, unsigned bits)
            : generation(generation)
            , mask((size_t(1) << bits) - 1)
            , shift(64 - bits)
            , slots(std::make_unique<std::atomic<const Entry*>[]>(size_t(1) << bits))
        {
        }

        size_t capacity() const noexcept { return mask + 1; }

        // Fibonacci hashing: identities are addresses, aligned alike in their low bits.
        size_t indexOf(const void* identity) const noexcept
        {
            return static_cast<size_t>((reinterpret_cast<uintptr_t>(identity) * 0x9E3779B97F4A7C15ull) >> shift);
        }

        void insert(const Entry& entry)
        {
            size_t index = indexOf(entry.identity);
            while (slots[index].load(std::memory_order_relaxed))
                index = (index + 1) & mask;
            slots[index].store(&entry, std::memory_order_release);
            ++count;
        }

        const uint64_t generation;
        const size_t mask;
        const unsigned shift;
        std::unique_ptr<std::atomic<const Entry*>[]> slots;
        size_t count = 0;
    };

    Table* newTable(uint64_t generation, size_t capacity)
    {
        unsigned bits = 0;
        while ((size_t(1) << bits) < capacity)
            ++bits;
        tables_.push_back(std::make_unique<Table>(generation, bits));
        return tables_.back().get();
    }

    Table* grown(const Table& table)
    {
        Table* larger = newTable(table.generation, table.capacity() * 2);
        for (size_t index = 0; index < table.capacity(); ++index) {
            if (const Entry* entry = table.slots[index].load(std::memory_order_relaxed))
                larger->insert(*entry);
        }
        return larger;
    }

    Table* publish(Table* table)
    {
        current_.store(table, std::memory_order_release);
        return table;
    }

    const std::atomic<uint64_t>& generation_;
    std::atomic<Table*> current_ {nullptr};
    std::mutex mutex_;
    std::vector<std::unique_ptr<Table>> tables_;
    std::vector<std::unique_ptr<Entry>> entries_;
};
