/*
 * Takes and releases object locks by reading and writing lock rows through one channel. Taking a
 * lock deletes expired rows of the object, reads what is left, and then either reports another
 * holder, accepts a row of its own or inserts one, all in a single transaction. Releasing deletes
 * the row that matches object, user and identity, then commits. The helpers above the two
 * operations build the qualifiers and statements, so reading, expiring and releasing address an
 * object's rows by the same condition. Both operations need a channel without an open transaction.
 */
#include "Entavo/Adaptors/OVObjectLocks.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/SQL/OVSQLExpression.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <initializer_list>

namespace {

Ref<OVQualifier> lockKeyEquals(const char* key, Object* value)
{
    static const Selector isEqualTo("isEqualTo:");
    return OVKeyValueQualifier::qualifierWithKey(*String::withUTF8(key), isEqualTo, Ref<Object>(value));
}

Ref<OVQualifier> allOfLockConditions(std::initializer_list<Ref<OVQualifier>> conditions)
{
    Array::Elements elements(conditions.begin(), conditions.end());
    return OVAndQualifier::qualifierWithQualifierArray(*Array::withElements(std::move(elements)));
}

// Names the rows of one object by both parts of the unique key; a primary key alone could belong
// to objects of several entities.
Ref<OVQualifier> lockRowsOfObject(const String& entityName, Object* primaryKey)
{
    return allOfLockConditions({lockKeyEquals("entityName", const_cast<String*>(&entityName)), lockKeyEquals("primkey", primaryKey)});
}

bool runLockStatement(OVDatabaseChannel& channel, OVSQLExpression& statement)
{
    Ref<String> message;
    const bool executed = channel.executeSQLExpression(statement, &message);
    // Ends the statement on the channel whether it succeeded or failed, before another one is
    // sent.
    channel.finalizeFetch();
    if (!executed)
        SRLog("Object lock statement failed: %@", message);
    return executed;
}

Ref<Array> lockRows(OVDatabaseChannel& channel, OVEntity& lockEntity, const String& entityName, Object* primaryKey)
{
    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(lockEntity.name().get(),
        lockRowsOfObject(entityName, primaryKey), nullptr);
    Ref<String> message;
    auto rows = channel.fetchRowDictionariesWithSQLExpression(*channel.selectStatementForFetchSpecification(*specification, lockEntity), &message);
    // Nil means the read failed, an empty array that nobody holds a lock. Callers must keep the
    // two apart, or a failed read would look like a free object.
    if (!rows)
        SRLog("Object lock rows of %@ %@ could not be read: %@", &entityName, primaryKey, message);
    return rows;
}

int64_t identityOfLockRow(const Object* row)
{
    auto* number = as<Number>(as<Dictionary>(const_cast<Object*>(row))->objectForKey("editingContext"));
    // A row with a missing or non-numeric "editingContext" counts as identity 0, so it belongs to
    // another holder for every caller whose identity is not 0.
    return number ? number->longLongValue() : 0;
}

Ref<String> userOfLockRow(const Object* row)
{
    auto* user = as<String>(as<Dictionary>(const_cast<Object*>(row))->objectForKey("user"));
    return user ? as<String>(user->copy()) : nullptr;
}

bool insertLockRow(OVDatabaseChannel& channel, OVEntity& lockEntity, const String& entityName, Object* primaryKey,
    const String* userName, int32_t identity)
{
    auto row = MutableDictionary::dictionary();
    // The lock row's own primary key is set only when the channel supplies one and the entity has
    // a primary key attribute to put it under; otherwise the row is inserted without it.
    if (auto key = channel.primaryKeyForNewRow(lockEntity); key && lockEntity.primaryKeyAttribute())
        row->setObjectForKey(key.get(), *lockEntity.primaryKeyAttribute()->name());
    row->setObjectForKey(const_cast<String*>(&entityName), "entityName");
    row->setObjectForKey(primaryKey, "primkey");
    // A dictionary entry needs an object, so a missing user name is stored as the null value.
    row->setObjectForKey(userName ? static_cast<Object*>(const_cast<String*>(userName)) : Null::null(), "user");
    row->setObjectForKey(Number::numberWithInt(identity).get(), "editingContext");
    row->setObjectForKey(Date::date().get(), "timestamp");
    auto external = channel.convertRowToExternal(*row, lockEntity, nullptr);
    return runLockStatement(channel, *channel.insertStatementForRow(external.get(), &lockEntity));
}

bool removeExpiredLockRows(OVDatabaseChannel& channel, OVEntity& lockEntity, const String& entityName, Object* primaryKey)
{
    // A row stamped at second 1000 goes with the first attempt at 87400 or later, because 87400 -
    // 86400 = 1000 and the comparison includes equality. Stamp and limit both come from the clock
    // of the client that runs the code, so differing clocks shift the expiry.
    auto expiry = Date::dateWithTimeIntervalSince1970(Date::date()->timeIntervalSince1970() - OVObjectLocks::ExpirySeconds);
    auto expired = allOfLockConditions({lockRowsOfObject(entityName, primaryKey),
        OVKeyValueQualifier::qualifierWithKey(*"timestamp"_s, Selector("isLessThanOrEqualTo:"), expiry)});
    return runLockStatement(channel, *channel.deleteStatementWithQualifier(expired.get(), &lockEntity));
}

bool refusesLockWork(OVDatabaseChannel& channel, Object* primaryKey)
{
    if (!primaryKey || primaryKey == Null::null()) {
        SRLog("An object without primary key cannot be locked");
        return true;
    }
    // With a transaction already open, the commit of a lock would also commit that other work, and
    // a rollback would discard it.
    if (channel.hasTransaction()) {
        SRLog("The object lock channel has an open transaction: locks commit alone");
        return true;
    }
    return false;
}

} // namespace

bool OVObjectLocks::takeLock(OVDatabaseChannel& channel, OVEntity& lockEntity, const String& entityName, Object* primaryKey,
    const String* userName, int32_t identity, Ref<String>* holderName)
{
    // Cleared before any check, so a NO without a known holder leaves nil and not a name from an
    // earlier call.
    if (holderName)
        *holderName = nullptr;
    if (refusesLockWork(channel, primaryKey))
        return false;
    // Read by reference when the guard runs, so a commit that answers NO is rolled back as well if
    // its transaction is still open.
    bool committed = false;
    // Every way out that does not commit rolls back, so no half of the check stays open.
    ScopeGuard rollbackUnlessCommitted([&] {
        if (!committed && channel.hasTransaction())
            channel.rollbackAndNotify(false);
    });
    // Deleting first makes this transaction the store's writer, so a competitor waits for it.
    if (!removeExpiredLockRows(channel, lockEntity, entityName, primaryKey))
        return false;
    auto rows = lockRows(channel, lockEntity, entityName, primaryKey);
    if (!rows)
        return false;
    Ref<Object> heldByOther;
    bool heldBySelf = false;
    // Looks at all rows without stopping at its own: a row of another identity outweighs it below.
    for (const auto& row : *rows) {
        if (identityOfLockRow(row.get()) == identity)
            heldBySelf = true;
        else
            heldByOther = row;
    }
    if (heldByOther) {
        if (holderName)
            *holderName = userOfLockRow(heldByOther.get());
        return false;
    }
    // A lock the identity already holds is left as it is. Its timestamp is not renewed, so the day
    // until expiry runs from the first taking, however often the lock is taken again.
    if (!heldBySelf && !insertLockRow(channel, lockEntity, entityName, primaryKey, userName, identity)) {
        // Another client's row came in first: the unique key refused ours.
        channel.rollbackAndNotify(false);
        // The failed transaction had to end before this read, which now runs in a new one and can
        // find the winner's row. The guard rolls back whatever transaction the read leaves open.
        auto holders = lockRows(channel, lockEntity, entityName, primaryKey);
        if (holderName && holders && holders->count())
            *holderName = userOfLockRow(holders->lastObject());
        return false;
    }
    committed = channel.commitAndNotify(false);
    return committed;
}

bool OVObjectLocks::releaseLock(OVDatabaseChannel& channel, OVEntity& lockEntity, const String& entityName, Object* primaryKey,
    const String* userName, int32_t identity)
{
    if (refusesLockWork(channel, primaryKey))
        return false;
    // User and identity must both match, so a row of another client, or of the same user in
    // another editing context, stays.
    auto own = allOfLockConditions({lockRowsOfObject(entityName, primaryKey),
        lockKeyEquals("user", const_cast<String*>(userName)), lockKeyEquals("editingContext", Number::numberWithInt(identity).get())});
    // Success means that the statement ran, not that it removed a row: releasing a lock that is no
    // longer there also answers YES.
    if (!runLockStatement(channel, *channel.deleteStatementWithQualifier(own.get(), &lockEntity))) {
        channel.rollbackAndNotify(false);
        return false;
    }
    return channel.commitAndNotify(false);
}

