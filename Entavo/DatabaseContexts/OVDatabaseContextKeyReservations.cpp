// Primary keys reserved in the database, in blocks, so that no two contexts or processes draw the
// same key; and a key that another writer took anyway is drawn again when the save finds it taken.
// Reservations commit on a connection of the context's own, apart from its unsaved work.

#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/Relationships/OVRelationCarrier.h"
#include "Entavo/SQL/OVSQLExpression.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// Blocks grow while a context keeps inserting, so a save of many new objects needs few
// reservations; a block left unused leaves a gap in the keys, nothing more.
constexpr int64_t FirstKeyBlockSize = 10;
constexpr int64_t LargestKeyBlockSize = 1000;
constexpr int ReservationAttempts = 3;
// Keys of one existence check: an IN list of this many at most.
constexpr size_t KeysPerCheck = 500;

bool masterHoldsWriteLock(OVDatabaseChannel* master) { return master && master->hasTransaction() && !master->isReadOnlyTransation(); }

} // namespace

OVDatabaseChannel* OVDatabaseEditingContext::independentChannel()
{
    if (independentChannel_ || !databaseChannel_ || !model())
        return independentChannel_.get();
    independentChannel_ = OVDatabaseChannel::createChannelWithConnectionDic(*model()->connectionDictionary(), false);
    if (!independentChannel_)
        SRLog("%@ has no connection of its own: its reservations and locks share its transaction", databaseIdentifierString());
    else
        independentChannel_->setOptimistic();
    return independentChannel_.get();
}

OVDatabaseChannel* OVDatabaseEditingContext::channelForIndependentWork()
{
    if (masterHoldsWriteLock(databaseChannel_.get())) {
        // The writing part of a save holds the lock until its commit: waiting for it would wait
        // for ourselves.
        if (saving_) {
            SRLog("%@ is writing its save: work on its own connection has to wait for the commit", databaseIdentifierString());
            return nullptr;
        }
        autoRollback();
    }
    return independentChannel();
}

Ref<Number> OVDatabaseEditingContext::reservedPrimaryKey(const OVEntity& entity)
{
    KeyBlock& block = keyBlocks_[rootIdentifier(entity)];
    // Keys already handed out by this context stay below every new one, also when a reservation
    // went with a rolled-back transaction and the database hands its keys out again.
    const int64_t handedOut = primaryKeyHighWaterMarks_[rootIdentifier(entity)];
    block.next = std::max(block.next, handedOut + 1);
    for (int attempt = 0; block.next > block.last; ++attempt) {
        if (attempt == ReservationAttempts)
            return nullptr;
        // A writing transaction of the master holds the database's write lock: a reservation on
        // another connection would wait for it, so it joins that transaction instead.
        const bool inMaster = masterHoldsWriteLock(databaseChannel_.get()) || !independentChannel();
        OVDatabaseChannel* channel = inMaster ? databaseChannel_.get() : independentChannel_.get();
        const int64_t size = std::clamp<int64_t>(block.size * 2, FirstKeyBlockSize, LargestKeyBlockSize);
        auto first = channel ? channel->reservePrimaryKeys(entity, size) : nullptr;
        if (!first)
            return nullptr;
        block = KeyBlock {std::max<int64_t>(first->longLongValue(), handedOut + 1), first->longLongValue() + size - 1, size,
            inMaster && databaseChannel_->hasTransaction()};
    }
    primaryKeyHighWaterMarks_[rootIdentifier(entity)] = block.next;
    return Number::numberWithLongLong(block.next++);
}

void OVDatabaseEditingContext::dropKeyBlocksOfEndedTransaction()
{
    for (auto& [root, block] : keyBlocks_)
        if (block.inMasterTransaction)
            block.next = block.last + 1;
}

namespace {

// Keys this close together are checked by one range select (keys come from reserved blocks, so a
// save's new keys mostly lie side by side); a wider gap starts another range.
constexpr uint64_t LargestGapInCheckedRange = 32;

// The keys of the root table's rows the condition selects, added to `stored`.
void addStoredKeys(OVDatabaseChannel& channel, OVEntity& root, const String& keyName, Ref<OVQualifier> condition,
    std::unordered_set<int64_t>& stored)
{
    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(root.name().get(), std::move(condition), nullptr);
    auto select = channel.selectStatementForFetchSpecification(*specification, root);
    Ref<String> message;
    auto rows = select ? channel.fetchRowDictionariesWithSQLExpression(*select, &message) : nullptr;
    if (!rows)
        throw SQLException(message && message->length() ? message : "The keys of the new objects could not be checked."_s, channel.lastFailureKind());
    for (const auto& row : *rows)
        if (auto* key = as<Number>(static_cast<Dictionary*>(row.get())->objectForKey(keyName)))
            stored.insert(key->longLongValue());
}

Ref<OVQualifier> keyBetween(const String& keyName, int64_t low, int64_t high)
{
    return OVAndQualifier::qualifierWithQualifierArray(*Array::withObjects({
        OVKeyValueQualifier::qualifierWithKey(keyName, Selector("isGreaterThanOrEqualTo:"), Number::numberWithLongLong(low)),
        OVKeyValueQualifier::qualifierWithKey(keyName, Selector("isLessThanOrEqualTo:"), Number::numberWithLongLong(high)),
    }));
}

// The keys among `keys` that rows of the root table hold: runs of close keys by range, at most
// twice as many rows read as keys checked; the other keys by IN lists of KeysPerCheck. Ranges only
// over an integer column: a key column of text would compare them as texts and miss keys.
std::unordered_set<int64_t> storedKeysAmong(OVDatabaseChannel& channel, OVEntity& root, const String& keyName,
    const std::vector<Ref<Object>>& keys)
{
    const Ref<OVAttribute> keyAttribute = root.primaryKeyAttribute();
    const bool byRange = keyAttribute && keyAttribute->isIntegerObject();
    std::vector<int64_t> numbers;
    numbers.reserve(keys.size());
    auto listed = MutableArray::array();
    for (const auto& key : keys) {
        if (auto* number = as<Number>(key.get()))
            numbers.push_back(number->longLongValue());
        else if (key)
            listed->addObject(key.get());
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::unordered_set<int64_t> stored;
    for (size_t first = 0; first < numbers.size();) {
        size_t end = first + 1;
        while (end < numbers.size()
            && static_cast<uint64_t>(numbers[end]) - static_cast<uint64_t>(numbers[end - 1]) <= LargestGapInCheckedRange)
            ++end;
        const uint64_t width = static_cast<uint64_t>(numbers[end - 1]) - static_cast<uint64_t>(numbers[first]);
        if (byRange && width < 2 * (end - first))
            addStoredKeys(channel, root, keyName, keyBetween(keyName, numbers[first], numbers[end - 1]), stored);
        else
            for (size_t index = first; index < end; ++index)
                listed->addObject(Number::numberWithLongLong(numbers[index]).get());
        first = end;
    }
    for (size_t start = 0; start < listed->count(); start += KeysPerCheck) {
        const size_t end = std::min(listed->count(), start + KeysPerCheck);
        const auto elements = listed->elements().begin();
        Array::Elements part(elements + static_cast<std::ptrdiff_t>(start), elements + static_cast<std::ptrdiff_t>(end));
        addStoredKeys(channel, root, keyName, OVInQualifier::qualifierWithKey(keyName, Array::withElements(std::move(part))), stored);
    }
    return stored;
}

} // namespace

// The inserted objects whose keys rows of the database hold already (another writer took them).
Ref<Array> OVDatabaseEditingContext::insertedObjectsWithTakenKeys()
{
    // Each object's key is read once; whether an entity's root table is checked, once per entity.
    struct Inserted {
        std::vector<OVObject*> objects;
        std::vector<Ref<Object>> keys;
    };
    std::vector<std::pair<OVEntity*, Inserted>> byRoot;
    // The checked root table of each entity, with the name of the entity's key.
    std::unordered_map<const OVEntity*, std::pair<OVEntity*, const Key*>> checkedRootOf;
    for (const auto& [objectID, element] : *insertedObjects_) {
        auto* object = static_cast<OVObject*>(element.get());
        OVEntity* entity = object->entity();
        auto [known, added] = checkedRootOf.try_emplace(entity, nullptr, nullptr);
        if (added) {
            OVEntity* root = entity && entity->rootEntity() ? entity->rootEntity() : entity;
            const Ref<String> keyName = entity ? entity->primaryKeyAttributeName() : nullptr;
            if (root && keyName && !root->isViewEntity() && root->externalName() && root->primaryKeyAttributeName())
                known->second = {root, &Key::named(*keyName)};
        }
        const auto [root, keyName] = known->second;
        if (!root)
            continue;
        auto group = std::find_if(byRoot.begin(), byRoot.end(), [&](const auto& entry) { return entry.first == root; });
        if (group == byRoot.end()) {
            group = byRoot.insert(byRoot.end(), {root, {}});
            group->second.objects.reserve(insertedObjects_->count());
            group->second.keys.reserve(insertedObjects_->count());
        }
        group->second.objects.push_back(object);
        group->second.keys.push_back(object->primaryKeyNamed(*keyName));
    }
    auto taken = MutableArray::array();
    OVDatabaseChannel* channel = databaseChannel();
    for (const auto& [root, inserted] : byRoot) {
        const auto stored = storedKeysAmong(*channel, *root, *root->primaryKeyAttributeName(), inserted.keys);
        if (stored.empty())
            continue;
        for (size_t index = 0; index < inserted.objects.size(); ++index)
            if (auto* key = as<Number>(inserted.keys[index].get()); key && stored.count(key->longLongValue()))
                taken->addObject(inserted.objects[index]);
    }
    return taken;
}

void OVDatabaseEditingContext::redrawTakenPrimaryKeys()
{
    std::vector<std::pair<Ref<OVObject>, Ref<Object>>> taken;
    for (const Ref<Array> objects = insertedObjectsWithTakenKeys(); const auto& element : *objects) {
        auto* object = static_cast<OVObject*>(element.get());
        taken.emplace_back(object, object->primaryKey());
    }
    for (const auto& [object, key] : taken) {
        if (object->keyChosenBeforeInsertion())
            continue;
        OVEntity* entity = object->entity();
        auto newKey = entity ? reservedPrimaryKey(*entity) : nullptr;
        if (!newKey)
            throw SQLException(String::format("The key of %@ is taken and no other could be drawn", object.get()));
        SRLog("The key of %@ was taken by another writer: it becomes %@", object.get(), newKey.get());
        rekeyInsertedObject(*object, *newKey);
    }
    // A key the object brought along is what it is saved under: a record holding it already stops
    // the save, unless the object took a new key with the object it shares its key with.
    for (const auto& [object, key] : taken)
        if (object->keyChosenBeforeInsertion() && ::isEqual(object->primaryKey().get(), key.get()))
            throw SQLException(String::format(SRErrorManager::messageForErrorCode(35, *"Entavo"_s)->utf8(),
                object->entity() ? object->entity()->name().get() : nullptr, key.get()));
}

// The inserted object gets another key: its own bookkeeping moves to the new identity, and the
// objects this save writes that refer to it by the old key, or share that key (a role object),
// follow.
void OVDatabaseEditingContext::rekeyInsertedObject(OVObject& object, Number& key)
{
    const Ref<OVObjectID> oldID(object.objectID());
    const Ref<Object> oldKey = object.primaryKey();
    if (!oldID || !oldKey)
        return;
    const Ref<OVObject> keepAlive(&object);
    insertedObjects_->removeObjectForKey(*oldID);
    object.replacePrimaryKey(&key);
    OVObjectID& newID = *object.objectID();
    insertedObjects_->setObjectForKey(&object, newID);
    for (MutableDictionary* byIdentity : {updatedObjects_.get(), flattenedModifications_.get(), validatedObjects().get()}) {
        if (!byIdentity)
            continue;
        if (Ref<Object> entry {byIdentity->objectForKey(*oldID)}) {
            byIdentity->removeObjectForKey(*oldID);
            byIdentity->setObjectForKey(entry.get(), newID);
        }
    }
    auto written = MutableArray::array();
    for (const auto& [identity, inserted] : *insertedObjects_)
        written->addObject(inserted.get());
    for (const auto& [identity, keys] : *updatedObjects_)
        if (OVObject* updated = registeredObject(*static_cast<OVObjectID*>(identity.get())))
            written->addObject(updated);
    for (const auto& element : *written) {
        auto* referring = static_cast<OVObject*>(element.get());
        if (referring == &object || !referring->entity())
            continue;
        for (const auto& relationship : referring->entity()->allRelationships()) {
            OVEntity* destination = relationship->destinationEntity();
            auto source = relationship->sourceAttribute();
            auto target = relationship->destinationAttribute();
            if (relationship->isToMany() || relationship->isFlattened() || !destination || !source || !target
                || !object.isKindOfEntity(destination) || !target->name()->isEqualToString(destination->primaryKeyAttributeName().get()))
                continue;
            if (!::isEqual(nilForNull(referring->rawValueDic().objectForKey(*source->name())), oldKey.get()))
                continue;
            OVRelationCarrier* carrier = referring->relationCarrierForKey(*relationship->name(), false);
            if (carrier && carrier->isValid() && !carrier->containsObject(&object))
                continue;
            referring->takeStoredValueForKey(&key, *source->name());
        }
    }
    // A destination whose key is this object's key (a role object) takes the new key with it.
    for (const auto& relationship : object.entity()->allRelationships()) {
        auto source = relationship->sourceAttribute();
        if (relationship->isToMany() || !source || !source->name()->isEqualToString(object.entity()->primaryKeyAttributeName().get()))
            continue;
        OVRelationCarrier* carrier = object.relationCarrierForKey(*relationship->name(), false);
        auto* sharing = carrier ? as<OVObject>(carrier->value().get()) : nullptr;
        if (sharing && isInsertedObject(*sharing) && ::isEqual(sharing->primaryKey().get(), oldKey.get()))
            rekeyInsertedObject(*sharing, key);
    }
}
