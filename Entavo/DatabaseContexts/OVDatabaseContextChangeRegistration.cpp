// What a commit tells the other clients: the change-registration dictionary, built from the saved
// objects after COMMIT and handed to the ticket thread. Rows of meta entities, of classes without
// the common meta-object columns and of black-listed tables stay private.

#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/MetaModel/TXClassDescription.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Values/Number.h"

namespace {

// The name the black list knows the object's table by: its table entity's, else its entity's.
Ref<String> announcedTableName(const OVEntity& entity)
{
    auto* table = entity.tableEntity();
    return table ? table->name() : entity.name();
}

// Meta entities are refused first. An entity with a class description is then judged by that
// description, whatever needsMetaClass says; the flag decides just the case without one. Changed
// rows pass false and get through, inserted rows pass true and are held back.
bool mayAnnounce(const OVEntity& entity, bool needsMetaClass)
{
    if (entity.isMetaEntity())
        return false;
    auto* metaClass = entity.txclass();
    return metaClass ? metaClass->shouldBeSubclassOfTXObject() : !needsMetaClass;
}

} // namespace

// The elements go into an array of the context's own. Null removes the list, and from then on no
// table or key counts as listed.
void OVDatabaseEditingContext::setUDPBroadcastBlackList(const Array* blackList)
{
    udpBroadcastBlackList_ = blackList ? Array::withElements(blackList->elements()) : nullptr;
}

void OVDatabaseEditingContext::handOverSavedChanges(const Array& inserted, const Dictionary& updatedKeys, const Dictionary& validatedKeys,
    const Array& deleted)
{
    if (!udpBroadcastingEnabled())
        return;
    const Array* blackList = udpBroadcastBlackList_.get();
    // The list holds two kinds of entries, which are both looked up here: plain table names, and
    // single columns written as "table::key". The cast is there because containsObject takes a
    // non-const pointer; the text is just compared.
    const auto listed = [blackList](const String& text) { return blackList && blackList->containsObject(const_cast<String*>(&text)); };

    // Updated and validated objects enter with their recorded keys, unless every key is black-listed.
    const auto rowsOfChanged = [&](const Dictionary& keysByIdentity) {
        auto rows = MutableDictionary::dictionary();
        for (const auto& [identity, keySet] : keysByIdentity) {
            OVObject* object = registeredObject(*static_cast<OVObjectID*>(identity.get()));
            if (!object || !object->entity()) {
                SRLog("_objectDic has no object for %@", identity.get());
                continue;
            }
            const OVEntity& entity = *object->entity();
            auto table = announcedTableName(entity);
            if (!mayAnnounce(entity, false) || listed(*table))
                continue;
            auto keys = static_cast<Set*>(keySet.get())->allObjects();
            // Without a black list the keys need no test. With "T::a" listed, an object of table T
            // whose key set is {a} is left out, while {a, b} is announced because of b. An empty
            // key set is left out too, since the loop finds no key to announce.
            if (blackList) {
                bool announced = false;
                for (const auto& key : *keys)
                    announced = announced || !listed(*String::format("%@::%@", table.get(), key.get()));
                if (!announced)
                    continue;
            }
            // Rows are grouped by the name of the object's own entity, although the black list was
            // asked for the table name. Deleted objects below are grouped by table instead.
            addToListUnderKey(*rows, *entity.name(), object->keyValueDicForUDPPopulation(keys.get()).get());
        }
        return rows;
    };
    auto updatedRows = rowsOfChanged(updatedKeys);
    auto validatedRows = rowsOfChanged(validatedKeys);

    auto createdRows = MutableDictionary::dictionary();
    for (const auto& element : inserted) {
        auto* object = static_cast<OVObject*>(element.get());
        // An inserted object has no recorded keys to choose from, so null is passed in place of a
        // key list.
        if (object->entity() && mayAnnounce(*object->entity(), true) && !listed(*announcedTableName(*object->entity())))
            addToListUnderKey(*createdRows, *object->entity()->name(), object->keyValueDicForUDPPopulation(nullptr).get());
    }
    auto deletedKeys = MutableDictionary::dictionary();
    for (const auto& element : deleted) {
        auto* object = static_cast<OVObject*>(element.get());
        const OVEntity* entity = object->entity();
        // The object ID is required because the primary key taken from it is the whole
        // announcement of a deleted row.
        if (!entity || entity->isMetaEntity() || listed(*announcedTableName(*entity)) || !object->objectID())
            continue;
        if (!entity->tableEntity()) {
            SRLog("%@ has no tableEntity", entity->name());
            continue;
        }
        addToListUnderKey(*deletedKeys, *entity->tableEntity()->name(), Number::numberWithUnsignedInt(object->objectID()->primaryKey()).get());
    }

    auto registration = MutableDictionary::dictionary();
    registration->setObjectForKey(updatedRows.get(), "updatedObjectsDic");
    registration->setObjectForKey(validatedRows.get(), "validatedObjectsDic");
    registration->setObjectForKey(createdRows.get(), "createdObjectsDic");
    registration->setObjectForKey(deletedKeys.get(), "deletedObjectsDic");
    // The version entry is left out as long as this context knows of no transaction version, so
    // readers of the dictionary must expect it to be absent.
    if (latestTransactionVersion_)
        registration->setObjectForKey(latestTransactionVersion_.get(), "transactionVersion");
    // The registration is kept even when its four dictionaries are empty, so it describes the
    // latest save. Queueing comes after the test below and is skipped for an empty one.
    lastChangeRegistration_ = registration;
    if (updatedRows->isEmpty() && validatedRows->isEmpty() && createdRows->isEmpty() && deletedKeys->isEmpty())
        return;
    queueChangeRegistration(*registration);
}
