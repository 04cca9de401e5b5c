// The channel choice of the database editing context and statements given directly by callers.
// Reads may go to the replica, writes always go to the master; every switch rolls back what the
// channel left behind.

#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/SQL/OVSQLExpression.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/CharacterSet.h"
#include "Platform/Core/Values/Number.h"

#include <chrono>
#include <thread>

namespace {

// One value for the whole process: setReplicaWaitLimit changes it for each context, not for a
// single one.
double replicaWaitLimitSeconds = 30;

constexpr int64_t SuspiciousVersionJump = 2000;
// These runs come on top of the first, so a statement is tried up to three times on the same
// channel.
constexpr int ExtraAttemptsOnLockTimeout = 2;

// Versions arrive as numbers or as text and are compared as integers. Null and objects of other
// types count as 0.
int64_t versionValue(const Object* version)
{
    auto* number = dynamic_cast<const Number*>(version);
    if (number)
        return number->longLongValue();
    auto* text = dynamic_cast<const String*>(version);
    return text ? text->longLongValue() : 0;
}

// Transaction statements are told by the upper-case form of the text (a SELECT never is one).
Ref<String> statementTestText(const String& sql)
{
    return sql.uppercaseString()->stringByTrimmingCharactersInSet(*CharacterSet::whitespaceAndNewlineCharacterSet());
}

bool isTransactionStatement(const String& sql)
{
    // Most statements are told apart by their first character, without the upper-case copy.
    static const Ref<CharacterSet> space = CharacterSet::whitespaceAndNewlineCharacterSet();
    // Leading white space is skipped. For "  commit work" the loop stops at the c and the full
    // test decides; "select" is turned down at its s. "create" also starts with c and is turned
    // down by the prefix test below. A non-ASCII character is left to the full test as well.
    for (char16_t character : sql.characters()) {
        if (space->characterIsMember(character))
            continue;
        if (character < 0x80 && character != u'c' && character != u'C' && character != u'r' && character != u'R')
            return false;
        break;
    }
    auto test = statementTestText(sql);
    return test->hasPrefix(*"ROLLBACK"_s) || test->hasPrefix(*"COMMIT"_s);
}

bool isCommitStatement(const String& sql) { return statementTestText(sql)->hasPrefix(*"COMMIT"_s); }

} // namespace

// Recognises the failure kind that runDirectSQL puts into its SQLException. Exceptions of other
// types give false.
bool OVDatabaseEditingContext::isSerializationConflict(const Exception& exception)
{
    auto* refusal = dynamic_cast<const SQLException*>(&exception);
    return refusal && refusal->kind() == OVDatabaseFailureKind::Conflict;
}

void OVDatabaseEditingContext::setReplicaWaitLimit(double seconds) { replicaWaitLimitSeconds = seconds; }
double OVDatabaseEditingContext::replicaWaitLimit() { return replicaWaitLimitSeconds; }

// The channel is passed as the sender, so transactionDidEnd: is called for this channel's
// transactions and not for those of other channels. A null channel is ignored.
void OVDatabaseEditingContext::observeChannel(OVDatabaseChannel* channel)
{
    if (!channel)
        return;
    auto& center = NotificationCenter::defaultCenter();
    for (const Key* name : {&OVTransactionDidCommit, &OVTransactionDidRollback})
        center.addObserver(this, Selector("transactionDidEnd:"), name, channel);
}

// Must name the same notifications and sender as observeChannel, or a registration would be left
// behind.
void OVDatabaseEditingContext::stopObservingChannel(OVDatabaseChannel* channel)
{
    if (!channel)
        return;
    auto& center = NotificationCenter::defaultCenter();
    for (const Key* name : {&OVTransactionDidCommit, &OVTransactionDidRollback})
        center.removeObserver(this, name, channel);
}

void OVDatabaseEditingContext::takeChannel(OVDatabaseChannel* channel)
{
    cancelAutoRollback();
    // The local reference keeps the old channel alive until its rollback is done. Observation ends
    // before the rollback, so that the end of the old transaction is not reported to this context
    // as if it concerned the new channel.
    if (auto previous = currentChannel_) {
        stopObservingChannel(previous.get());
        previous->rollback();
        currentChannel_ = nullptr;
    }
    currentChannel_ = channel;
    observeChannel(channel);
}

// Switches to databaseChannel_ if another channel is in use, ending that channel's open
// transaction first. Without a databaseChannel_ the current channel stays as it is. The automatic
// rollback is held off because the transaction has to outlast the event loop.
void OVDatabaseEditingContext::getPessimisticChannel()
{
    if (!databaseChannel_)
        return;
    if (currentChannel_ != databaseChannel_) {
        if (currentChannel_ && currentChannel_->hasTransaction())
            currentChannel_->rollbackAndNotify(false);
        takeChannel(databaseChannel_.get());
    }
    suppressAutoRollbackAtEndOfEventLoop_ = true;
    databaseChannel_->setPessimistic();
}

void OVDatabaseEditingContext::getOptimisticChannel()
{
    if (!databaseChannel_)
        return;
    // On the right channel already, just a read-only transaction is ended, since it cannot take
    // the coming writes. A writing transaction stays open and the new statements join it.
    if (currentChannel_ == databaseChannel_) {
        if (databaseChannel_->hasTransaction() && databaseChannel_->isReadOnlyTransation())
            databaseChannel_->rollbackAndNotify(false);
    } else {
        if (currentChannel_ && currentChannel_->hasTransaction())
            currentChannel_->rollbackAndNotify(false);
        takeChannel(databaseChannel_.get());
    }
    suppressAutoRollbackAtEndOfEventLoop_ = true;
    databaseChannel_->setOptimistic();
}

void OVDatabaseEditingContext::getReadOnlyChannel()
{
    // Moving to the replica is possible just from an idle databaseChannel_. With a transaction
    // open there, reads stay on that channel and so see its uncommitted changes.
    if (currentChannel_ && currentChannel_ == databaseChannel_ && !currentChannel_->hasTransaction()) {
        if (roChannel_)
            takeChannel(roChannel_.get());
        currentChannel_->setReadOnly();
    }
    // With no channel in use there is nothing to roll back, so the choice is made without
    // takeChannel. The replica is preferred, and databaseChannel_ serves when there is none.
    if (!currentChannel_) {
        currentChannel_ = roChannel_ ? roChannel_ : databaseChannel_;
        if (!currentChannel_)
            return;
        observeChannel(currentChannel_.get());
        currentChannel_->setReadOnly();
    }
}

// Mode 1 keeps a channel that is in use, modes 2 and 3 take the optimistic one and mode 4 the
// pessimistic one. The remaining modes read, and so does mode 1 while no channel has been chosen
// yet.
void OVDatabaseEditingContext::selectChannel()
{
    const int32_t mode = accessMode();
    if (mode == 1 && currentChannel_) {
        // Editing keeps the channel; a transaction it opens only reads, so it takes no write lock.
        letNextTransactionOnlyRead();
        return;
    }
    if (mode == 2 || mode == 3) {
        getOptimisticChannel();
        return;
    }
    if (mode == 4) {
        getPessimisticChannel();
        return;
    }
    // Must be worked out before getReadOnlyChannel, which may change currentChannel_. It limits
    // the wait to the moment of moving to the replica; later reads on the replica do not wait
    // again.
    bool mayMoveToReplica = roChannel_ && currentChannel_ != roChannel_ && !(currentChannel_ && currentChannel_->hasTransaction());
    getReadOnlyChannel();
    if (mayMoveToReplica && currentChannel_ == roChannel_ && latestTransactionVersion_)
        waitForReplica();
}

// The replica serves reads only once it has the newest transaction this context knows of. The
// wait is bounded: a replica that stays behind leaves the reads to the master.
void OVDatabaseEditingContext::waitForReplica()
{
    auto& center = NotificationCenter::defaultCenter();
    auto userInfo = MutableDictionary::dictionary();
    userInfo->setObjectForKey(Number::numberWithInt(2).get(), "waitSeconds");
    // Each way out of the loop below is a break, so the stopping notification at the end follows
    // this one after a timeout too.
    center.postNotificationName(OVStartingRepClientSleepNotification, this, userInfo.get());
    // The steady clock keeps the limit independent of changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(replicaWaitLimitSeconds);
    for (;;) {
        auto replicaVersion = roChannel_->transactionVersion();
        // With 105 as the newest known version, a replica at 103 keeps the loop going and one at
        // 105 or higher ends it.
        if (!replicaVersion || versionValue(replicaVersion.get()) >= versionValue(latestTransactionVersion_.get()))
            break;
        if (std::chrono::steady_clock::now() >= deadline) {
            SRLog("The replica stays at version %@ below %@: reading from the master", replicaVersion, latestTransactionVersion_);
            // takeChannel also moves the observation to the master and rolls the replica back. The
            // master is set to read-only because these are still reads.
            takeChannel(databaseChannel_.get());
            databaseChannel_->setReadOnly();
            break;
        }
        SRLog("We are waiting readChannelVersion %@ writeChannelVersion %@ ...", replicaVersion, latestTransactionVersion_);
        // Blocks the calling thread for one second at most, or for the whole limit if that is
        // shorter: a limit of 0.2 gives pauses of 0.2 seconds.
        std::this_thread::sleep_for(std::chrono::duration<double>(std::min(1.0, replicaWaitLimitSeconds)));
    }
    center.postNotificationName(OVStoppingRepClientSleepNotification, this);
}

// A channel in use is kept, whichever it is; a read does not cause a switch here.
void OVDatabaseEditingContext::chooseChannelForReading()
{
    if (!currentChannel_) {
        getReadOnlyChannel();
        return;
    }
    // Outside the writing modes a transaction that a read opens only reads: it takes no write lock.
    if (accessMode() < 2)
        letNextTransactionOnlyRead();
}

// An open transaction keeps its kind, so this can be called at any time without disturbing work in
// progress.
void OVDatabaseEditingContext::letNextTransactionOnlyRead()
{
    if (currentChannel_ && !currentChannel_->hasTransaction() && !currentChannel_->isReadOnlyTransation())
        currentChannel_->setReadOnly();
}

// Not a plain getter: with no channel in use it chooses the optimistic one, which also holds off
// the automatic rollback. The result is still null if no databaseChannel_ was set.
OVDatabaseChannel* OVDatabaseEditingContext::databaseChannel()
{
    if (!currentChannel_)
        getOptimisticChannel();
    return currentChannel_.get();
}

// Refuses to exchange the channel while there are unsaved changes; the caller learns this from the
// false result.
bool OVDatabaseEditingContext::setDatabaseChannel(OVDatabaseChannel* channel)
{
    if (hasChanges())
        return false;
    if (databaseChannel_) {
        cancelAutoRollback();
        stopObservingChannel(databaseChannel_.get());
    }
    databaseChannel_ = channel;
    return true;
}

bool OVDatabaseEditingContext::hasTransaction() const { return currentChannel_ && currentChannel_->hasTransaction(); }

// The known version just moves forward here. With 5000 known, 4999 and 5000 are ignored, 7000 is
// taken, and 7001 is logged and dropped because it is more than 2000 ahead. The first version has
// nothing to be compared with and is taken whatever its size, provided it is above 0.
void OVDatabaseEditingContext::setTransactionVersion(Object* version)
{
    const int64_t value = versionValue(version);
    const int64_t latest = versionValue(latestTransactionVersion_.get());
    if (!version || value <= latest)
        return;
    if (latestTransactionVersion_ && value - latest > SuspiciousVersionJump) {
        SRLog("looksSuspicious transactionVersion %@ _latestTransactionVersion %@", version, latestTransactionVersion_);
        return;
    }
    latestTransactionVersion_ = version;
}

// These four calls go to databaseChannel_ even while the replica is in use, and give false when it
// is not set.
bool OVDatabaseEditingContext::startDatabase() { return databaseChannel_ && databaseChannel_->startDatabase(); }
bool OVDatabaseEditingContext::startDatabaseAndWait() { return databaseChannel_ && databaseChannel_->startDatabaseAndWait(); }
bool OVDatabaseEditingContext::stopDatabase() { return databaseChannel_ && databaseChannel_->stopDatabase(); }
bool OVDatabaseEditingContext::removeDatabaseFile() { return databaseChannel_ && databaseChannel_->removeDatabaseFile(); }

// Direct SQL.

Ref<Object> OVDatabaseEditingContext::executeDirectSQL(const String* sql)
{
    if (!sql)
        throw InternalInconsistencyException("executeDirectSQL: needs a statement");
    return runDirectSQL(*sql, nullptr);
}

// The text serves to classify and log the statement; an ordinary statement is run from the
// expression itself.
Ref<Object> OVDatabaseEditingContext::executeDirectSQLExpression(OVSQLExpression& expression)
{
    return runDirectSQL(expression.statement() ? *expression.statement() : *""_s, &expression);
}

// Returns the new transaction version after a COMMIT and null after other statements. A statement
// that fails in the end throws an SQLException; having no channel is just logged and gives null.
Ref<Object> OVDatabaseEditingContext::runDirectSQL(const String& sql, OVSQLExpression* expression)
{
    const bool transactionStatement = isTransactionStatement(sql);
    // A COMMIT or ROLLBACK has to reach the channel that holds the open transaction. selectChannel
    // could switch away and roll back the very work that is to be committed.
    if (!(transactionStatement && hasTransaction())) {
        selectChannel();
        if (!currentChannel_) {
            SRLog("Trying to executeDirectSQL but _currentChannel = %@", currentChannel_);
            return nullptr;
        }
    }
    Ref<String> message;
    if (transactionStatement) {
        cancelAutoRollback();
        Ref<OVDatabaseChannel> channel = currentChannel_;
        // The channel gets the statement in the form it was classified by.
        if (channel->executeDirectSQL(*statementTestText(sql), &message)) {
            if (!isCommitStatement(sql))
                return nullptr;
            // Taken as it is, without the jump test of setTransactionVersion, because it comes
            // from the channel that has just committed.
            latestTransactionVersion_ = channel->transactionVersion();
            return latestTransactionVersion_;
        }
    } else {
        initiateAutoRollback();
        // Looks up currentChannel_ on each call, so the same lambda runs on the master after the
        // switch below. The message is cleared each time, so an error text comes from the last
        // attempt.
        auto run = [&] {
            message = nullptr;
            return expression ? currentChannel_->executeSQLExpression(*expression, &message) : currentChannel_->executeDirectSQL(sql, &message);
        };
        // Must be read before the first run, because a failing statement can end the transaction.
        const bool inTransaction = currentChannel_->hasTransaction();
        if (run())
            return nullptr;
        // A statement is run again only inside the transaction it belonged to: after the database
        // rolled that transaction back, it would run alone and commit without the rest of its work.
        // A save's statements are never run again one by one: the save runs again as a whole.
        const bool transactionKept = !inTransaction || currentChannel_->hasTransaction();
        for (int attempt = 0;
             attempt < ExtraAttemptsOnLockTimeout && transactionKept && !writingSave_ && currentChannel_->lastFailureKind() == OVDatabaseFailureKind::Conflict;
             ++attempt) {
            SRLog("Repeating SQL statement the %d. time!", attempt + 2);
            if (run())
                return nullptr;
        }
        // A failure on the replica, of whatever kind, gets one more try on the master. The
        // recorded errors are cleared first, so that a success there does not leave the replica's
        // error behind.
        if (roChannel_ && currentChannel_ == roChannel_) {
            SRLog("No success after multiple attempts on the replication client. We try the replication master instead...");
            SRErrorManager::clear();
            getOptimisticChannel();
            if (run())
                return nullptr;
        }
    }
    SRLog("sql: %@ %@", &sql, message);
    // The kind travels with the exception so that callers can tell a conflict by
    // isSerializationConflict.
    const OVDatabaseFailureKind kind = currentChannel_ ? currentChannel_->lastFailureKind() : OVDatabaseFailureKind::Connection;
    throw SQLException(message && message->length() ? message : String::format("Undefined Exception while executing %@", &sql), kind);
}
