#include "Entavo/Objects/OVObject.h"

#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Relationships/OVRelationCarrier.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Null.h"

#include <utility>
#include <vector>

namespace {

uint32_t valueRowSize(const OVEntity* entity)
{
    return entity ? static_cast<uint32_t>(entity->valueSlotKeys().size()) : 0;
}

using NamedValues = std::vector<std::pair<const String*, Ref<Object>>>;

// The row's values under the names of its slots; the keys are interned, so they outlive the row.
NamedValues namedValues(const OVValueRow& row, const std::vector<const Key*>& keys)
{
    NamedValues named;
    for (uint32_t slot = 0; slot < row.size() && slot < keys.size(); ++slot) {
        if (Object* value = row.at(slot))
            named.emplace_back(keys[slot], Ref<Object>(value));
    }
    return named;
}

} // namespace

// The stored values by name.

Object* OVStoredValues::objectForKey(const String& key) const { return object_.rowValueForKey(key); }

Object* OVStoredValues::objectForKey(std::string_view key) const { return objectForKey(*String::withUTF8(key)); }

void OVStoredValues::setObjectForKey(Object* value, const String& key) { object_.setRowValueForKey(value, key); }

void OVStoredValues::setObjectForKey(Object* value, std::string_view key) { setObjectForKey(value, *String::withUTF8(key)); }

Ref<MutableDictionary> OVStoredValues::dictionary() const
{
    auto dictionary = MutableDictionary::dictionary();
    if (object_.entity_) {
        for (const auto& [key, value] : namedValues(object_.values_, object_.entity_->valueSlotKeys()))
            dictionary->setObjectForKey(value.get(), *key);
    }
    if (object_.side_ && object_.side_->otherValues) {
        for (const auto& [key, value] : *object_.side_->otherValues)
            dictionary->setObjectForKey(value.get(), *key);
    }
    return dictionary;
}

// The rows follow the entity's slots by name: the object keeps its values (under names that are no
// attribute now, beside the row) and the carriers of the relationships the new entity has.
void OVObject::setEntity(OVEntity* entity)
{
    if (entity == entity_.get())
        return;
    NamedValues values;
    NamedValues snapshot;
    NamedValues carriers;
    if (entity_) {
        values = namedValues(values_, entity_->valueSlotKeys());
        if (side_)
            snapshot = namedValues(side_->snapshot, entity_->valueSlotKeys());
        carriers = namedValues(carriers_, entity_->carrierSlotKeys());
    }
    const Ref<MutableDictionary> previousOtherValues = side_ ? std::move(side_->otherValues) : nullptr;
    if (previousOtherValues) {
        for (const auto& [key, value] : *previousOtherValues) {
            // The dictionary keeps its keys alive until it goes below.
            if (auto* name = as<String>(key.get()))
                values.emplace_back(name, value);
        }
    }
    entity_ = entity;
    values_.clear();
    carriers_.clear();
    if (side_)
        side_->snapshot.clear();
    for (const auto& [name, value] : values)
        setRowValueForKey(value.get(), *name);
    for (const auto& [name, value] : snapshot) {
        const OVKeyResolution resolution = resolutionForKey(*name);
        if (resolution.attribute)
            side_->snapshot.set(resolution.valueSlot, value.get(), valueRowSize(entity_.get()));
    }
    for (const auto& [name, carrier] : carriers) {
        const OVKeyResolution resolution = resolutionForKey(*name);
        if (resolution.relationship)
            setCarrierInSlot(resolution.carrierSlot, static_cast<OVRelationCarrier*>(carrier.get()));
    }
}

// Loading.

OVStoredValues OVObject::valueDicWithSnapshotMode(bool snapshotMode)
{
    loadRowIfInvalid(snapshotMode);
    return OVStoredValues(*this);
}

void OVObject::loadRow(bool snapshotMode)
{
    Ref<OVObject> keepAlive(this);
    Ref<OVEditingContext> context = editingContext_.get();
    // A load that failed or found no row must not leave the object waiting forever.
    TemporaryChange validating(isValidating_, true);
    context->validateAttributesOfObject(*this, snapshotMode);
}

void OVObject::setValueDic(const Dictionary& values)
{
    // The entries are read before the row is emptied: the dictionary may hold this object's values.
    std::vector<std::pair<Ref<Object>, Ref<Object>>> entries(values.begin(), values.end());
    values_.clear();
    if (side_)
        side_->otherValues = nullptr;
    for (const auto& [key, value] : entries) {
        if (auto* name = as<String>(key.get()))
            setRowValueForKey(value.get(), *name);
    }
    isValid_ = true;
}

Object* OVObject::storedValueForKey(const String& key)
{
    loadRowIfInvalid(false);
    Object* value = rowValueForKey(key);
    if (value || !isObjectProxy_)
        return value;
    return valueBehindRow(key);
}

// A stand-in keeps a value set to nil as the null value: an empty slot would read the object it
// stands for.
void OVObject::takeStoredValueForKey(Object* value, const String& key)
{
    setRowValueForKey(!value && isObjectProxy_ && resolutionForKey(key).attribute ? Null::null() : value, key);
}

// The rows.

const OVKeyResolution& OVObject::resolutionForKey(const String& key) const
{
    static const OVKeyResolution none;
    return entity_ ? entity_->resolutionForKey(key) : none;
}

Object* OVObject::rowValueForKey(const String& key) const
{
    const OVKeyResolution resolution = resolutionForKey(key);
    if (resolution.attribute)
        return rowValue(resolution.valueSlot);
    return side_ && side_->otherValues ? side_->otherValues->objectForKey(key) : nullptr;
}

void OVObject::setRowValue(const OVKeyResolution& resolution, Ref<Object> value)
{
    // The entity's slot count only for a row that grows: a fetch sets every slot of every row.
    const uint32_t fullSize = resolution.valueSlot < values_.size() ? 0 : valueRowSize(entity_.get());
    values_.set(resolution.valueSlot, std::move(value), fullSize);
}

void OVObject::setRowValueForKey(Object* value, const String& key)
{
    const OVKeyResolution resolution = resolutionForKey(key);
    if (resolution.attribute) {
        setRowValue(resolution, value);
        return;
    }
    if (value) {
        auto& otherValues = sideParts().otherValues;
        if (!otherValues)
            otherValues = MutableDictionary::dictionary();
        otherValues->setObjectForKey(value, key);
    } else if (side_ && side_->otherValues) {
        side_->otherValues->removeObjectForKey(key);
        if (side_->otherValues->isEmpty())
            side_->otherValues = nullptr;
    }
}

OVRelationCarrier* OVObject::carrierInSlot(uint32_t slot) const { return static_cast<OVRelationCarrier*>(carriers_.at(slot)); }

void OVObject::setCarrierInSlot(uint32_t slot, OVRelationCarrier* carrier) { carriers_.set(slot, carrier, slot + 1); }

// The snapshot.

void OVObject::takeSnapshot()
{
    loadRowIfInvalid(false);
    sideParts().snapshot = values_;
    hasSnapshot_ = true;
}

Object* OVObject::snapshotValueForKey(const String& key) const
{
    if (!hasSnapshot_)
        return nullptr;
    const OVKeyResolution resolution = resolutionForKey(key);
    if (!resolution.has(OVKeyResolution::SnapshotType))
        return nullptr;
    Object* value = side_ ? side_->snapshot.at(resolution.valueSlot) : nullptr;
    return value ? value : Null::null();
}

Ref<Dictionary> OVObject::snapshotDic() const
{
    if (!hasSnapshot_ || !entity_)
        return nullptr;
    auto snapshot = MutableDictionary::dictionary();
    for (const Key* key : entity_->valueSlotKeys()) {
        if (Object* value = snapshotValueForKey(*key))
            snapshot->setObjectForKey(value, *key);
    }
    return snapshot;
}
