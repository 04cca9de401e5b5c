/*
 * Resolves key texts to an entity's attributes and relationships and gives their names fixed slots
 * in object rows. A lookup tries the last key, then a hash table over interned key addresses, and
 * only then searches the entity and stores the outcome. Before cached data is used, the model's
 * tick is compared, and if it has moved, the entity's resolution stamp. A changed stamp empties
 * the table and rebuilds the merged lists, but the slot numbers stay, so a name keeps its place
 * across model changes.
 */
#include "Entavo/Model/OVEntitySlots.h"

#include "Entavo/MetaModel/TXClassDescription.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVRelationship.h"
#include "Platform/Core/Runtime/Key.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Has to be a power of two, because probing masks with size - 1. Growth by doubling keeps it one.
constexpr size_t initialResolutionCapacity = 32;

// A new name gets the current length of the key list as its slot, so keys[slot] leads back to the
// name. With two names known the next one gets slot 2, while a known name keeps its number and the
// list stays unchanged.
uint32_t slotOfName(const Key& key, std::vector<const Key*>& keys, std::unordered_map<const Key*, uint32_t>& slots)
{
    auto [found, added] = slots.try_emplace(&key, static_cast<uint32_t>(keys.size()));
    if (added)
        keys.push_back(&key);
    return found->second;
}

uint8_t traitsOf(const OVAttribute& attribute)
{
    uint8_t traits = 0;
    if (attribute.isConcrete())
        traits |= OVKeyResolution::Concrete;
    if (attribute.hasOperands())
        traits |= OVKeyResolution::HasOperands;
    if (attribute.isRemoteBlobType())
        traits |= OVKeyResolution::RemoteBlob;
    if (attribute.isSnapshotType())
        traits |= OVKeyResolution::SnapshotType;
    if (attribute.isDataType() || attribute.isLargeObject())
        traits |= OVKeyResolution::LargeValue;
    return traits;
}

// The inherited list with the own elements replacing those of the same name, new ones appended.
template <class Element>
std::vector<Ref<Element>> mergedByName(std::vector<Ref<Element>> inherited, const std::vector<Ref<Element>>& own)
{
    // Names are compared by their characters, not by address. Inherited [id, name] merged with own
    // [name, city] gives [id, own name, city], so an override keeps the inherited position. The
    // inherited list is a copy, which leaves the parent's list untouched.
    std::unordered_map<std::u16string, size_t> positions;
    for (size_t index = 0; index < inherited.size(); ++index) {
        if (auto name = inherited[index]->name())
            positions.emplace(name->characters(), index);
    }
    for (const auto& element : own) {
        auto name = element->name();
        auto found = name ? positions.find(name->characters()) : positions.end();
        if (found != positions.end())
            inherited[found->second] = element;
        else
            inherited.push_back(element);
    }
    return inherited;
}

OVAttributeList mergedAttributes(const OVEntity& entity)
{
    OVEntity* parent = entity.parentEntity();
    return parent ? mergedByName(parent->allAttributes(), entity.attributes()) : entity.attributes();
}

OVRelationshipList mergedRelationships(const OVEntity& entity)
{
    OVEntity* parent = entity.parentEntity();
    return parent ? mergedByName(parent->allRelationships(), entity.relationships()) : entity.relationships();
}

} // namespace

const OVKeyResolution& OVEntity::resolutionForKey(const String& key) const
{
    if (!slots_)
        slots_ = std::make_unique<OVEntitySlots>();
    return slots_->resolve(*this, key);
}

// Never creates the slots and never searches. Null means only that this key object was not the
// last one resolved in the current tick, not that the name is unknown.
const OVKeyResolution* OVEntity::lastResolutionOf(const String& key) const noexcept
{
    return slots_ ? slots_->lastIfKey(key) : nullptr;
}

const std::vector<const Key*>& OVEntity::valueSlotKeys() const
{
    if (!slots_)
        slots_ = std::make_unique<OVEntitySlots>();
    return slots_->valueKeys(*this);
}

const std::vector<const Key*>& OVEntity::carrierSlotKeys() const
{
    if (!slots_)
        slots_ = std::make_unique<OVEntitySlots>();
    return slots_->carrierKeys(*this);
}

const OVKeyResolution& OVEntitySlots::resolve(const OVEntity& entity, const String& text)
{
    static const OVKeyResolution none;
    if (const OVKeyResolution* last = lastIfKey(text))
        return *last;
    // Has to come before both the interning lookup and the probe. It interns the names of the
    // merged lists, and on first use it gives the table its size; masking with the size of an
    // empty table would wrap around.
    refreshIfStale(entity);
    // Every attribute and relationship name is interned by now: a text that is no key names none.
    const Key* key = Key::existing(text);
    if (!key)
        return none;
    const OVKeyResolution* found = nullptr;
    // Linear probing that wraps at the end, from 31 to 0 in a table of 32. It terminates because
    // remember keeps at least half of the entries empty. A key that names neither attribute nor
    // relationship is stored too, so asking again costs no new search.
    for (size_t index = indexOf(*key); !found; index = (index + 1) & (cache_.size() - 1)) {
        const Entry& entry = cache_[index];
        if (entry.key == key)
            found = &entry.resolution;
        else if (!entry.key)
            found = &remember(*key, resolved(entity, *key));
    }
    // The caller gets a reference to this copy and not to the table entry, which growth would
    // move.
    last_ = *found;
    lastKey_ = key;
    return last_;
}

const std::vector<const Key*>& OVEntitySlots::valueKeys(const OVEntity& entity)
{
    refreshIfStale(entity);
    return valueKeys_;
}

const std::vector<const Key*>& OVEntitySlots::carrierKeys(const OVEntity& entity)
{
    refreshIfStale(entity);
    return carrierKeys_;
}

const OVAttributeList& OVEntitySlots::lineageAttributes(const OVEntity& entity)
{
    refreshIfStale(entity);
    return attributes_;
}

const OVRelationshipList& OVEntitySlots::lineageRelationships(const OVEntity& entity)
{
    refreshIfStale(entity);
    return relationships_;
}

// Remembers a number of steps rather than a pointer, so a repeated call in the same tick walks the
// parent chain again.
OVEntity* OVEntitySlots::tableEntity(const OVEntity& entity)
{
    auto ancestor = [&](int steps) {
        const OVEntity* found = &entity;
        for (; found && steps > 0; --steps)
            found = found->parentEntity();
        return const_cast<OVEntity*>(found);
    };
    const uint64_t tick = OVModelGeneration::current();
    if (tableCheckedAt_ == tick) {
        // A meta class row or an ancestor gone since answers as the search would.
        OVEntity* found = tableSteps_ < 0 ? nullptr : ancestor(tableSteps_);
        // A remembered -1 answers null at once. If the chain has become too short or the ancestor
        // has lost its meta class, the full search below runs again.
        if (tableSteps_ < 0 || (found && found->txclass()))
            return found;
    }
    tableCheckedAt_ = tick;
    tableSteps_ = 0;
    // The step count moves with the walk: 0 is the entity itself, 2 its grandparent.
    for (const OVEntity* step = &entity; step; step = step->parentEntity(), ++tableSteps_) {
        if (auto* metaClass = step->txclass(); metaClass && metaClass->isTableClass())
            return const_cast<OVEntity*>(step);
    }
    tableSteps_ = -1;
    return nullptr;
}

void OVEntitySlots::refreshIfStale(const OVEntity& entity)
{
    const uint64_t tick = OVModelGeneration::current();
    if (tick == checkedAt_)
        return;
    checkedAt_ = tick;
    const uint64_t stamp = entity.resolutionStamp();
    // The tick moves for changes anywhere in the model. An equal stamp means that this entity's
    // resolutions still hold, so the cache survives.
    if (stamp == resolvedUnder_)
        return;
    resolvedUnder_ = stamp;
    // checkedAt_ already holds the new tick, so lastIfKey would hand out the outdated resolution
    // if the key were left in place.
    lastKey_ = nullptr;
    cache_.assign(initialResolutionCapacity, Entry {});
    cached_ = 0;
    attributes_ = mergedAttributes(entity);
    relationships_ = mergedRelationships(entity);
    // Slots are assigned ahead of any lookup, in list order. Names known from before keep theirs,
    // and new ones go to the end.
    for (const auto& attribute : attributes_)
        slotOfName(Key::named(*attribute->name()), valueKeys_, valueSlots_);
    for (const auto& relationship : relationships_) {
        if (relationship->name())
            slotOfName(Key::named(*relationship->name()), carrierKeys_, carrierSlots_);
    }
}

// The two searches are independent, so a name shared by an attribute and a relationship fills both
// halves and gets a slot in each numbering.
OVKeyResolution OVEntitySlots::resolved(const OVEntity& entity, const Key& key)
{
    OVKeyResolution resolution;
    if (auto attribute = entity.findAttributeNamed(key)) {
        resolution.attribute = attribute.get();
        resolution.valueSlot = slotOfName(key, valueKeys_, valueSlots_);
        resolution.traits = traitsOf(*attribute);
    }
    if (auto relationship = entity.findRelationshipNamed(key)) {
        resolution.relationship = relationship.get();
        resolution.carrierSlot = slotOfName(key, carrierKeys_, carrierSlots_);
    }
    return resolution;
}

// The key must not be in the table yet, as the probe looks only for a free entry. Growth comes
// first: a table of 32 holds 16 keys, and the 17th gives 34 > 32 and doubles it to 64.
const OVKeyResolution& OVEntitySlots::remember(const Key& key, const OVKeyResolution& resolution)
{
    if ((cached_ + 1) * 2 > cache_.size()) {
        std::vector<Entry> previous(cache_.size() * 2);
        // The larger table has to be in place before the entries are put back, because indexOf
        // masks with the size of cache_. The count restarts at 0 since each reinsertion raises it
        // again.
        previous.swap(cache_);
        cached_ = 0;
        for (const Entry& entry : previous) {
            if (entry.key)
                remember(*entry.key, entry.resolution);
        }
    }
    size_t index = indexOf(key);
    while (cache_[index].key)
        index = (index + 1) & (cache_.size() - 1);
    cache_[index] = {&key, resolution};
    ++cached_;
    return cache_[index].resolution;
}

size_t OVEntitySlots::indexOf(const Key& key) const noexcept
{
    // Fibonacci hashing: keys are addresses, aligned alike in their low bits.
    const auto mixed = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&key)) * 0x9E3779B97F4A7C15ull;
    // The bits from 32 up depend on all the lower address bits. The lowest bits of the product
    // would depend only on the lowest address bits, which aligned keys have in common.
    return static_cast<size_t>(mixed >> 32) & (cache_.size() - 1);
}
