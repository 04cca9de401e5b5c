// Filling relationships and invalid objects of a database editing context, one select for many
// objects: a relationship is filled for the objects fetched together with the asking one (up to
// 100 for to-many, 2000 for to-one relationships, more while the read filter checks a fetch),
// invalid objects are read a hundred at a time.

#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Identities/OVEntityManager.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVCustomClassProtocol.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Objects/SRDuplicationManager.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/Qualifiers/OVQualifierGeneration.h"
#include "Entavo/Relationships/OVRelationCarrier.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>
#include <unordered_map>

namespace {

// The two batch limits are floors: validateRelationCarrier takes the larger of the matching one
// and readFilterBatchLimit_. A relationship with its own numberOfFaultsToFire uses that number
// instead.
constexpr size_t ToManyBatchLimit = 100;
constexpr size_t ToOneBatchLimit = 2000;
// The asking object is added on top when it is not among the first hundred, so one refresh can
// hold 101.
constexpr size_t RefreshBatchLimit = 100;

void giveNoObjects(OVRelationCarrier& carrier, OVObject& owner) { carrier.setFetchResult(*Array::array(), &owner, nullptr); }

// "MaxAllowedBlobSize": a number, or a text whose "." separators are left out; -1 when unset.
long long maxAllowedBlobSize(Ref<String>* setting)
{
    // The setting's text goes out through the parameter for the oversize message; it stays null
    // when the result is -1.
    auto value = UserDefaults::standardUserDefaults().objectForKey("MaxAllowedBlobSize"_key);
    if (auto* number = as<Number>(value.get())) {
        *setting = number->stringValue();
        return number->longLongValue();
    }
    auto* text = as<String>(value.get());
    if (!text)
        return -1;
    *setting = Ref<String>(text);
    // The separators are cut before the conversion: "10.000.000" gives 10000000.
    return text->stringByReplacingOccurrencesOfString(*"."_s, *""_s)->longLongValue();
}

// Null when the entity has neither; both callers here test for it.
OVEntity* tableOrRootEntity(const OVEntity& entity)
{
    OVEntity* table = entity.tableEntity();
    return table ? table : entity.rootEntity();
}

} // namespace

// Tries the sources that need no batch first (custom code, a null foreign key, an object known by
// its key, an earlier lookup) and ends with one select that also fills the same relationship of
// other owners.
void OVDatabaseEditingContext::validateRelationCarrier(OVRelationCarrier& carrier, OVObject& object, const String& key)
{
    // Holds the owner while custom code and fetches run, since those may drop other references to
    // it.
    Ref<OVObject> owner(&object);
    auto relationship = object.entity() ? object.entity()->findRelationshipNamed(key) : nullptr;
    if (!relationship) {
        giveNoObjects(carrier, object);
        return;
    }
    // The custom instance supplies the value. An array is taken as the list of a to-many
    // relationship; in the other cases the value is wrapped as a list of one.
    if (relationship->isDerived()) {
        auto* custom = object.customInstance();
        auto value = custom ? custom->valueForKey(key, object) : nullptr;
        if (!value)
            giveNoObjects(carrier, object);
        else if (relationship->isToMany() && as<Array>(value.get()))
            carrier.setFetchResult(*as<Array>(value.get()), &object, nullptr);
        else
            carrier.setFetchResult(*Array::withObjects({value}), &object, nullptr);
        return;
    }
    auto inverse = relationship->isToMany() ? relationship->inverseRelationship() : nullptr;
    Ref<String> backKey = inverse ? inverse->name() : nullptr;
    Ref<Number> faultsToFire = relationship->numberOfFaultsToFire();
    // Key and inverse come from the entity's own relationship, while the join attributes, the
    // destination and the to-many tests below come from its root.
    Ref<OVRelationship> root(relationship->rootRelationship());
    if (!root)
        root = relationship;
    auto qualifier = destinationQualifierForObject(*root, &object);
    OVEntity* destination = root->destinationEntity();
    auto sourceAttribute = root->sourceAttribute();
    auto destinationAttribute = root->destinationAttribute();

    if (!root->isToMany()) {
        Object* source = sourceAttribute ? object.valueForKey(*sourceAttribute->name()).get() : nullptr;
        Ref<Object> sourceValue(nilForNull(source));
        // Without a foreign key value there is no destination to look for, so the carrier is
        // settled with null and no select.
        if (!sourceValue) {
            carrier.setValue(nullptr);
            carrier.validate();
            return;
        }
        if (destination)
            if (auto known = objectWithPrimaryKey(sourceValue.get(), *destination->name(), true, true, 0)) {
                carrier.setFetchResult(*Array::withObjects({known}), &object, nullptr);
                return;
            }
    }
    if (!qualifier || !destination || (object.isInsertedObject() && !suppressDirectUpdateActivity())) {
        // An unsaved owner has no rows that point to it.
        giveNoObjects(carrier, object);
        return;
    }

    // The owners this one fetch answers for.
    auto masters = MutableArray::array();
    Ref<OVQualifier> fetchQualifier = qualifier;
    auto* keyValue = dynamic_cast<OVKeyValueQualifier*>(qualifier.get());
    // Batching needs a key-value qualifier, whose single value can be widened to an IN list. A
    // numberOfFaultsToFire of 0 or 1 switches it off too; the asking object then fetches alone
    // with its own qualifier.
    if (!keyValue || (faultsToFire && faultsToFire->intValue() < 2)) {
        masters->addObject(&object);
    } else {
        // An earlier batch may have fetched this destination already and filed it with setObject,
        // as the grouping loop below does.
        if (!root->isToMany())
            if (auto cached = objectForEntityName(*destination->name(), *keyValue->key(), keyValue->value().get(), false)) {
                carrier.setFetchResult(*Array::withObjects({cached}), &object, backKey.get());
                return;
            }
        OVEntity* table = object.entity() ? tableOrRootEntity(*object.entity()) : nullptr;
        if (!table)
            SRLog("Ups: object %@ has neither table nor root entity", &object);
        // While the read filter checks 2500 objects, both kinds of relationship batch up to 2500
        // owners; with the filter at 300, to-many takes 300 and to-one stays at 2000.
        const size_t limit = faultsToFire ? static_cast<size_t>(faultsToFire->intValue())
                                          : std::max(root->isToMany() ? ToManyBatchLimit : ToOneBatchLimit, readFilterBatchLimit_);
        if (table)
            masters = mastersToValidate(carrier.fetchIdent(), key, *table, limit);
        // The asking object must be among the masters or its own carrier would stay unfilled. It
        // may come on top of the limit.
        if (masters->indexOfObjectIdenticalTo(&object) == NotFound)
            masters->addObject(&object);
        // The set finds repeats, the array keeps the values for the IN list: 300 owners that share
        // 12 foreign keys ask for 12 values.
        auto sources = MutableSet::set();
        auto sourceValues = MutableArray::array();
        for (const auto& master : *masters) {
            auto value = master->valueForKey(*sourceAttribute->name());
            if (value && !Null::isNull(value.get()) && !sources->containsObject(value.get())) {
                sources->addObject(value.get());
                sourceValues->addObject(value.get());
            }
        }
        fetchQualifier = OVInQualifier::qualifierWithKey(*keyValue->key(), sourceValues);
    }

    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(destination->name().get(), fetchQualifier, nullptr);
    auto fetched = objectsWithFetchSpecification(*specification);
    // The masters are recorded before the result is tested, so a failed fetch counts for them as
    // well.
    addValidatedMasters(*masters, carrier.fetchIdent(), key);
    if (!fetched) {
        giveNoObjects(carrier, object);
        return;
    }
    // A lone master owns the whole answer, so it needs no grouping by destination value.
    if (masters->count() < 2) {
        carrier.setFetchResult(*fetched, &object, backKey.get());
        return;
    }

    // Every master gets its share of the one answer.
    const Ref<String> destinationName = destinationAttribute ? destinationAttribute->name() : nullptr;
    // Sorts the rows by the owner value they point to. With owners 5, 7 and 9 and rows pointing to
    // 5, 5 and 9, the lists hold two rows for 5 and one for 9; owner 7 finds no list and gets an
    // empty array.
    auto groups = MutableDictionary::dictionary();
    for (const auto& element : *fetched) {
        auto value = destinationName ? element->valueForKey(*destinationName) : nullptr;
        if (!value || Null::isNull(value.get())) {
            SRLog("object %@ has no value for key %@", element.get(), destinationName);
            continue;
        }
        addToListUnderKey(*groups, *value, element.get());
        // Files each to-one destination under entity, key and value, the same three that
        // objectForEntityName is asked with above.
        if (!root->isToMany())
            setObject(static_cast<OVObject*>(element.get()), *destination->name(), destinationName.get(), value.get());
    }
    for (const auto& element : *masters) {
        auto* master = static_cast<OVObject*>(element.get());
        // The asking object uses the carrier passed in; another master without a carrier for this
        // key is passed over.
        OVRelationCarrier* masterCarrier = master == &object ? &carrier : master->relationCarrierForKey(key, false);
        if (!masterCarrier)
            continue;
        auto value = master->valueForKey(*sourceAttribute->name());
        auto* group = value && !Null::isNull(value.get()) ? as<Array>(groups->objectForKey(*value)) : nullptr;
        masterCarrier->setFetchResult(group ? *group : *Array::array(), master, backKey.get());
    }
}

Ref<Array> OVDatabaseEditingContext::invalidObjectsWithKindOfEntity(OVEntity& entity) const
{
    auto invalid = MutableArray::array();
    // Uses find, as a lookup must not add an empty entry for an entity that has nothing
    // registered.
    auto byKey = registry_.find(OVEntityManager::manager().identifierForEntity(&entity));
    if (byKey == registry_.end())
        return invalid;
    for (const auto& [key, object] : byKey->second)
        if (object->isKindOfEntity(&entity) && !object->isValid())
            invalid->addObject(object.get());
    return invalid;
}

// Refreshes an invalid object from its row. In snapshot mode it reads that object alone; otherwise
// it takes other invalid objects of the same table or root entity along in the same select.
void OVDatabaseEditingContext::validateAttributesOfObject(OVObject& object, bool snapshotMode)
{
    // unregisterObject below can drop the registry's reference while the object is still needed to
    // leave snapshot mode.
    Ref<OVObject> keepAlive(&object);
    OVEntity* table = object.entity() ? tableOrRootEntity(*object.entity()) : nullptr;
    if (!table || object.isValid())
        return;
    Ref<Array> list;
    if (snapshotMode) {
        list = Array::withObjects({keepAlive});
        object.setSnapShotMode(true);
    } else {
        auto invalid = invalidObjectsWithKindOfEntity(*table);
        auto kept = MutableArray::array();
        for (const auto& candidate : *invalid) {
            if (kept->count() >= RefreshBatchLimit)
                break;
            kept->addObject(candidate.get());
        }
        if (kept->indexOfObjectIdenticalTo(&object) == NotFound)
            kept->addObject(&object);
        list = kept;
    }
    // Must come before the fetch: the primary-key shortcut in
    // objectsWithFetchSpecificationFetchMode passes over validating objects, which would otherwise
    // be answered from memory without reading the row.
    for (const auto& element : *list)
        static_cast<OVObject*>(element.get())->setIsValidating();
    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(table->name().get(), qualifierForObjects(*table, *list), nullptr);
    auto found = objectsWithFetchSpecification(*specification);
    if (snapshotMode) {
        // A failed fetch and an empty one are treated alike: the snapshot is cleared and the
        // object leaves the registry.
        if (!found || found->isEmpty()) {
            SRLog("Ouch, %@ probably got deleted externally. clearSnapshotDic ...", &object);
            object.clearSnapshotDic();
            unregisterObject(object);
        }
        object.setSnapShotMode(false);
    }
}

// A row's values were decoded once, when it was read (or are the application's own): a read
// imports only what is still a large object's handle, and checks the size of data values.
Ref<Object> OVDatabaseEditingContext::importValue(Object* value, OVAttribute& attribute, OVObject& object)
{
    if (!value)
        return nullptr;
    OVDatabaseChannel* channel = object.databaseChannel();
    const bool blobHandle = channel && channel->isBlobHandle(value);
    if (!blobHandle && !attribute.isDataType())
        return Ref<Object>(value);
    Ref<Object> handle;
    // handle stays null unless the value may be cached, which also keeps the store at the end from
    // running. A cached value is returned before the size limit is looked at.
    if (cacheBlobs() && attribute.isBlobObject() && blobHandle) {
        handle = value;
        if (blobCacheDic_ && handle)
            if (Object* cached = blobCacheDic_->objectForKey(*handle))
                return Ref<Object>(cached);
    }
    Ref<String> setting;
    const long long maximum = maxAllowedBlobSize(&setting);
    // The size comes from a companion attribute, such as "imageLength" for "image", so it is known
    // without reading the data. Without that attribute, or while duplicating, no limit applies.
    if (attribute.isDataType() && maximum >= 0 && !SRDuplicationManager::sharedManager().isDuplicating() && object.entity()) {
        auto lengthName = attribute.name()->stringByAppendingString(*"Length"_s);
        if (object.entity()->findAttributeNamed(*lengthName)) {
            auto* length = as<Number>(object.valueForKey(*lengthName).get());
            // The limit itself is still allowed: with a maximum of 1000, a length of 1000 loads
            // and 1001 does not.
            if (length && length->longLongValue() > maximum) {
                SRErrorManager::inputMessage(*String::format("%@::%@ is not loaded due to oversize (%@) maxAllowedBlobSize %@ (%d)", &object,
                    attribute.name(), length, setting, static_cast<int>(maximum)));
                return nullptr;
            }
        }
    }
    auto result = channel ? importValue(value, attribute, *channel) : Ref<Object>(value);
    // A null result is not cached, so the next read tries the channel again.
    if (handle && result) {
        if (!blobCacheDic_)
            blobCacheDic_ = MutableDictionary::dictionary();
        blobCacheDic_->setObjectForKey(result.get(), *handle);
    }
    return result;
}

Ref<Object> OVDatabaseEditingContext::importValue(Object* value, OVAttribute& attribute, OVDatabaseChannel& channel)
{
    if (!value)
        return nullptr;
    auto result = channel.readValue(value, attribute, true);
    // A second try is made just for a blob handle that gave nothing, and just when the current
    // channel is a different one.
    if (result || !channel.isBlobHandle(value) || !currentChannel_ || currentChannel_.get() == &channel)
        return result;
    SRLog("%@ failed to give result for value %@", &channel == roChannel_.get() ? "_roChannel"_s : "_databaseChannel"_s, value);
    return currentChannel_->readValue(value, attribute, true);
}
