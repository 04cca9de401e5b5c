// Object locks of the database editing context: rows of "ObjectLocking" written on the context's
// own connection, so that each lock commits at once and other clients see it. The context holds
// its locks until it saves, releases them, or shuts down.

#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"

#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/Adaptors/OVObjectLocks.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"

#include <algorithm>

bool OVDatabaseEditingContext::takeObjectLock(OVObject& object, OVEntity& lockEntity, Ref<String>* holderName)
{
    OVDatabaseChannel* channel = channelForIndependentWork();
    if (!channel)
        return OVEditingContext::takeObjectLock(object, lockEntity, holderName);
    // The lock row names the user taking it; a shared context's acting user changes between
    // visitors, so the lock is released under the name it was taken with.
    HeldLock held {object.entity()->name(), object.primaryKey(), object.editingContext()->objectLockingIdentity(),
        object.editingContext()->currentUserName()};
    if (!OVObjectLocks::takeLock(*channel, lockEntity, *held.entityName, held.primaryKey.get(), held.userName.get(), held.identity, holderName))
        return false;
    auto same = [&](const HeldLock& lock) {
        return lock.identity == held.identity && lock.entityName->isEqualToString(held.entityName.get()) && ::isEqual(lock.primaryKey.get(), held.primaryKey.get());
    };
    if (std::none_of(heldLocks_.begin(), heldLocks_.end(), same))
        heldLocks_.push_back(std::move(held));
    return true;
}

void OVDatabaseEditingContext::releaseObjectLock(OVObject& object, OVEntity& lockEntity)
{
    OVDatabaseChannel* channel = independentChannel();
    if (!channel)
        return;
    auto name = object.entity()->name();
    auto key = object.primaryKey();
    const int32_t identity = object.editingContext()->objectLockingIdentity();
    auto same = [&](const HeldLock& lock) {
        return lock.identity == identity && lock.entityName->isEqualToString(name.get()) && ::isEqual(lock.primaryKey.get(), key.get());
    };
    auto held = std::find_if(heldLocks_.begin(), heldLocks_.end(), same);
    auto user = held != heldLocks_.end() ? held->userName : object.editingContext()->currentUserName();
    OVObjectLocks::releaseLock(*channel, lockEntity, *name, key.get(), user.get(), identity);
    std::erase_if(heldLocks_, same);
}

void OVDatabaseEditingContext::releaseObjectLocksOfIdentity(int32_t identity) { releaseHeldLocks(&identity); }

void OVDatabaseEditingContext::releaseAllObjectLocks() { releaseHeldLocks(nullptr); }

void OVDatabaseEditingContext::releaseHeldLocks(const int32_t* identity)
{
    auto released = [identity](const HeldLock& lock) { return !identity || lock.identity == *identity; };
    auto lockEntity = model() ? model()->entityNamed(*"ObjectLocking"_s) : nullptr;
    OVDatabaseChannel* channel = std::none_of(heldLocks_.begin(), heldLocks_.end(), released) ? nullptr : independentChannel();
    if (lockEntity && channel)
        for (const auto& lock : heldLocks_)
            if (released(lock))
                OVObjectLocks::releaseLock(*channel, *lockEntity, *lock.entityName, lock.primaryKey.get(), lock.userName.get(), lock.identity);
    std::erase_if(heldLocks_, released);
}
