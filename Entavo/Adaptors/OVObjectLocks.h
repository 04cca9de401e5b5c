#pragma once

#include "Platform/Core/Runtime/Object.h"

#include <cstdint>

class OVDatabaseChannel;
class OVEntity;
class String;

// Application-level object locks, one row of the entity "ObjectLocking" per locked object,
// shared by every client of the store. The model's unique key on (entityName, primkey) lets no
// second row of an object in, so of two clients taking the same lock at once exactly one wins.
// A lock row older than one day no longer counts and is removed by the next attempt.
//
// Each operation is one transaction on the channel, committed or rolled back before it answers;
// the channel serves the locks alone (a connection of the editing context's own), so no other
// work is committed with them. One thread per channel.
namespace OVObjectLocks {

inline constexpr double ExpirySeconds = 24 * 60 * 60;

// YES when the object (entity name and primary key) is locked for the identity now: a new row is
// stored, or the identity holds the lock already. NO when another identity holds it, the holder's
// user name then going to holderName (nil when the store could not be read).
bool takeLock(OVDatabaseChannel& channel, OVEntity& lockEntity, const String& entityName, Object* primaryKey,
    const String* userName, int32_t identity, Ref<String>* holderName);

// Removes the identity's lock rows of the object stored under the user name; NO when the store
// refused.
bool releaseLock(OVDatabaseChannel& channel, OVEntity& lockEntity, const String& entityName, Object* primaryKey,
    const String* userName, int32_t identity);

} // namespace OVObjectLocks
