#pragma once

// Private to Entavo/Model: the storage side of OVEntity.

#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModelGeneration.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

// The places of an entity's attribute values and relationship carriers in its objects' rows, and
// what keys resolved to since the entity or an ancestor last changed. Places are handed out once
// per name (in the order of the entity's attributes, then as names appear) and never taken back.
// Used on the main thread, like the objects.
class OVEntitySlots {
public:
    // Valid until the next resolve or the next change of the model.
    const OVKeyResolution& resolve(const OVEntity& entity, const String& text);
    // An interned key lives as long as the process, so no other text can have its address.
    const OVKeyResolution* lastIfKey(const String& text) const noexcept
    {
        return &text == lastKey_ && checkedAt_ == OVModelGeneration::current() ? &last_ : nullptr;
    }
    const std::vector<const Key*>& valueKeys(const OVEntity& entity);
    const std::vector<const Key*>& carrierKeys(const OVEntity& entity);
    // The entity's attributes and relationships with the inherited ones, as of the last change.
    const OVAttributeList& lineageAttributes(const OVEntity& entity);
    const OVRelationshipList& lineageRelationships(const OVEntity& entity);
    // The entity, or the ancestor so many steps up its lineage, whose meta class owns the table
    // (OVEntity::tableEntity); nil for none. Worked out once per tick of the model's clock: the
    // objects of a fetch ask for it one by one.
    OVEntity* tableEntity(const OVEntity& entity);

private:
    struct Entry {
        const Key* key = nullptr;
        OVKeyResolution resolution;
    };

    void refreshIfStale(const OVEntity& entity);
    OVKeyResolution resolved(const OVEntity& entity, const Key& key);
    const OVKeyResolution& remember(const Key& key, const OVKeyResolution& resolution);
    size_t indexOf(const Key& key) const noexcept;

    // The key resolved last and its resolution: reads of one key in a row (a column of a list)
    // skip telling a key from a text and probing the table.
    const Key* lastKey_ = nullptr;
    OVKeyResolution last_;
    // The entity's resolution stamp the cache was filled under; none at first.
    uint64_t resolvedUnder_ = UINT64_MAX;
    // The model tick at the last check of the stamp: until the next tick the stamp cannot move.
    uint64_t checkedAt_ = UINT64_MAX;
    // Open addressing over a power-of-two table, probed by the key's address.
    std::vector<Entry> cache_;
    size_t cached_ = 0;
    std::vector<const Key*> valueKeys_;
    std::unordered_map<const Key*, uint32_t> valueSlots_;
    std::vector<const Key*> carrierKeys_;
    std::unordered_map<const Key*, uint32_t> carrierSlots_;
    // Steps up the lineage to the table entity (-1: none), as of the tick tableCheckedAt_.
    int tableSteps_ = -1;
    uint64_t tableCheckedAt_ = UINT64_MAX;
    // Merged once per change: objects ask for them at every fetch.
    OVAttributeList attributes_;
    OVRelationshipList relationships_;
};
