/*
 * Runs SQL over one client connection, tracks whether a transaction is open, and starts, stops or
 * deletes the database through the exec handler. Opening leads from initWithConnectionDictionary
 * through openSession and connect to setTransactionMode. The executeSQL form with a row count
 * keeps the result's metadata in latestMetaData_, whose handle fetch and cancelFetch use, so rows
 * must be read before the next such statement. A failing statement records its error and failure
 * kind and rolls back. Statements go through databaseConnection(), which may reconnect; the data
 * path uses connection_ directly.
 */
#include "OVFrontBaseBundle/Channel/OVFrontBaseDatabaseChannel.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "OVFrontBaseBundle/SQL/OVFrontBaseSQLExpression.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/FBAccess/FBBlobHandle.h"
#include "Platform/FBAccess/FBDatabaseConnection.h"
#include "Platform/FBAccess/FBErrorMetaData.h"
#include "Platform/FBAccess/FBExecHandler.h"
#include "Platform/FBAccess/FBMessageSocket.h"
#include "Platform/FBAccess/FBMetaData.h"
#include "Platform/FBAccess/FBPasswordDigest.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

// Some lambdas choose one overload, as for executeSQL. The last two call static functions, so the
// receiving channel plays no part in them.
DEFINE_CLASS(OVFrontBaseDatabaseChannel, OVFrontBaseChannelBase,
    using C = OVFrontBaseDatabaseChannel;
    c.method("setSessionAuthorization:superPassword:", +[](C& channel, const String& user, String* password) {
        channel.setSessionAuthorization(user, password);
    });
    c.method("currentSchema", &C::currentSchema);
    c.method("latestMetaData", +[](C& channel) { return channel.latestMetaData(); });
    c.method("numberOfSessions:", &C::numberOfSessions);
    c.method("executeSQL:", +[](C& channel, const String& sql) { return channel.executeSQL(sql); });
    c.method("setFBExecPassword:", +[](C& channel, String* password) { channel.setFBExecPassword(password); });
    c.method("receiveFBExecBroadcast:", &C::receiveFBExecBroadcast);
    c.method("statusForDatabaseNamed:", +[](C&, const String& name) { return C::statusForDatabaseNamed(name); });
    c.method("startDatabaseNamed:withOptions:", +[](C&, const String& name, String* options) { C::startDatabaseNamed(name, options); }););

namespace {

// There is no default: Statement leaves the switch and shares the final return with any value
// outside the enumeration.
OVDatabaseFailureKind failureKindOfCause(FBErrorCause cause)
{
    switch (cause) {
    case FBErrorCause::Busy:
        return OVDatabaseFailureKind::Busy;
    case FBErrorCause::Conflict:
        return OVDatabaseFailureKind::Conflict;
    case FBErrorCause::Constraint:
        return OVDatabaseFailureKind::Constraint;
    case FBErrorCause::Connection:
        return OVDatabaseFailureKind::Connection;
    case FBErrorCause::Statement:
        break;
    }
    return OVDatabaseFailureKind::Statement;
}

// Whether the text, upper-cased, begins with the word (only its first 20 characters count).
bool upperPrefixIs(const String& text, std::string_view prefix)
{
    // Leading blanks are not skipped, so " COMMIT" is not recognised as COMMIT. A prefix has to
    // fit into the 20 characters; the longest used here, "SET TRANSACTION", has 15.
    return text.substringToIndex(std::min<size_t>(20, text.length()))->uppercaseString()->utf8().rfind(prefix, 0) == 0;
}

// The statements that select a transaction mode, sent one at a time; empty for a mode without any.
std::vector<const char*> modeStatements(int32_t mode, bool versioned)
{
    switch (mode) {
    case OVDatabaseChannel::ReadOnlyMode:
    case OVDatabaseChannel::ReplicaMode:
        // Only the two reading modes look at `versioned`. That form is a single statement and
        // leaves the SET COMMIT setting as it was.
        if (versioned)
            return {"SET TRANSACTION ISOLATION LEVEL VERSIONED;"};
        return {"SET TRANSACTION READ ONLY, ISOLATION LEVEL REPEATABLE READ, LOCKING DEFERRED;", "SET COMMIT TRUE;"};
    case OVDatabaseChannel::OptimisticMode:
        // The save checks its rows and writes them in one transaction: under repeatable read a
        // commit of another client in between makes the write fail instead of going unnoticed.
        return {"SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, LOCKING OPTIMISTIC;", "SET COMMIT FALSE;"};
    case OVDatabaseChannel::PessimisticMode:
        return {"SET TRANSACTION ISOLATION LEVEL SERIALIZABLE, LOCKING PESSIMISTIC;", "SET COMMIT FALSE;"};
    // The empty list is the sign by which setTransactionMode refuses an unknown mode.
    default:
        return {};
    }
}

Ref<String> stringForKey(const Dictionary& dictionary, std::string_view key)
{
    // A value of another class counts as missing, like an absent key.
    auto* value = as<String>(dictionary.objectForKey(key));
    return value ? Ref<String>(value) : nullptr;
}

Ref<String> loginName()
{
    // The name belongs to the effective user of the process. A user without a password-file entry
    // gives the empty string, so the session can still be created.
    if (const passwd* entry = getpwuid(geteuid()))
        return String::withUTF8(entry->pw_name);
    return String::string();
}

// Masks the literal that starts at or after `from` (the quotes stay): "'****'".
size_t maskLiteralAfter(std::string& text, size_t from)
{
    // Inside the literal a doubled quote is text and is stepped over as a pair: 'a''b' is masked
    // as a whole to '****'. A literal that is never closed is masked up to the end of the text.
    size_t open = text.find('\'', from);
    if (open == std::string::npos)
        return std::string::npos;
    size_t close = open + 1;
    while (close < text.size() && !(text[close] == '\'' && (close + 1 >= text.size() || text[close + 1] != '\'')))
        close += text[close] == '\'' ? 2 : 1;
    text.replace(open + 1, std::min(close, text.size()) - open - 1, "****");
    // One past the closing quote: the opening quote, four asterisks and the closing quote take six
    // places.
    return open + 6;
}

} // namespace

OVFrontBaseDatabaseChannel::OVFrontBaseDatabaseChannel() = default;

OVFrontBaseDatabaseChannel::~OVFrontBaseDatabaseChannel()
{
    // forgetConnection may already have dropped the connection; then there is nothing to close.
    if (connection_)
        connection_->close();
}

Ref<String> OVFrontBaseDatabaseChannel::textWithoutPasswords(const String& statement)
{
    std::string text = statement.utf8();
    // Upper case byte by byte, so that positions stay those of the text.
    std::string upper = text;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    for (size_t found = upper.find("PASSWD"); found != std::string::npos; found = upper.find("PASSWD", found + 1))
        maskLiteralAfter(text, found);
    // A text such as AUTHORIZATION 'ROOT', 'abc' becomes AUTHORIZATION 'ROOT', '****'. The user's
    // name stays readable, and a second literal counts as the password only when a comma leads to
    // it.
    for (size_t found = upper.find("AUTHORIZATION"); found != std::string::npos; found = upper.find("AUTHORIZATION", found + 1)) {
        // The user's literal, then, after a comma, the password's.
        size_t open = text.find('\'', found);
        if (open == std::string::npos)
            break;
        size_t close = text.find('\'', open + 1);
        size_t comma = close == std::string::npos ? std::string::npos : text.find_first_not_of(" \t", close + 1);
        if (comma != std::string::npos && text[comma] == ',')
            maskLiteralAfter(text, comma);
    }
    return String::withUTF8(text);
}

bool OVFrontBaseDatabaseChannel::initWithConnectionDictionary(const Dictionary& connectionDictionary, bool createSchema, int32_t mode)
{
    return initWithConnectionDictionary(connectionDictionary, createSchema, mode, nullptr);
}

bool OVFrontBaseDatabaseChannel::initWithConnectionDictionary(const Dictionary& connectionDictionary, bool createSchema, int32_t mode,
    const String* execPassword)
{
    // Set before openSession asks for a connection. The channel keeps its own transaction flag and
    // latest result, which would no longer hold if another channel worked on the same connection.
    FBDatabaseConnection::setShareDatabaseConnections(false);
    if (openSession(connectionDictionary, createSchema, mode, execPassword))
        return true;
    // The text is taken now because the error manager is cleared before the second way in is
    // tried.
    auto failure = SRErrorManager::errorMessage();
    auto user = stringForKey(connectionDictionary, "userName");
    // The first letter is left out of the search text so that "No such user" and "no such user"
    // both match. Only a log-on as ROOT with createSchema takes this way.
    if (createSchema && user && user->isEqualToASCII("ROOT") && failure->rangeOfString(*"o such user"_s).location != NotFound) {
        SRErrorManager::clear();
        if (openAsSystemUserOfFreshDatabase(connectionDictionary, createSchema, mode))
            return true;
        SRErrorManager::addMessage(*"connect failed!"_s);
        return false;
    }
    SRErrorManager::outputMessage(*failure);
    SRErrorManager::addMessage(*"connect failed!"_s);
    return false;
}

// A database without ROOT: the system user creates ROOT and its schema. The password given for
// ROOT becomes ROOT's and, when the system user has none yet (a fresh database), the system
// user's too.
bool OVFrontBaseDatabaseChannel::openAsSystemUserOfFreshDatabase(const Dictionary& connectionDictionary, bool createSchema, int32_t mode)
{
    auto password = stringForKey(connectionDictionary, "password");
    // The user name and perhaps the password are replaced in a copy; the caller's dictionary stays
    // as it was.
    auto systemDictionary = as<MutableDictionary>(connectionDictionary.mutableCopy());
    systemDictionary->setObjectForKey("_SYSTEM"_s.get(), "userName");
    // The system user is first tried with the password given for ROOT, which fits when it was set
    // on an earlier run.
    bool opened = openSession(*systemDictionary, createSchema, mode, nullptr);
    // Without a password, or with an empty one, a retry with the empty password would bring
    // nothing new, so the failure stands.
    if (!opened && password && password->length() > 0) {
        SRErrorManager::clear();
        systemDictionary->setObjectForKey(String::string().get(), "password");
        opened = openSession(*systemDictionary, createSchema, mode, nullptr);
        if (!opened)
            return false;
        // The digest is made with the name "_SYSTEM", just as connect() makes it with the
        // session's user, so that later log-ons present the same value.
        executeSQL(*String::format("ALTER USER \"_SYSTEM\" SET PASSWD '%@';", digestedPassword(password.get(), &*"_SYSTEM"_s)));
        if (!commit())
            return false;
        // Taken over only after the commit, so userPassword() does not give a password the server
        // has not kept. The base still holds the empty one used for this log-on.
        setUserPassword(*password);
    }
    if (!opened)
        return false;
    // This is the step that makes ROOT and its schema when they are missing; the commit after it
    // keeps them.
    setSessionAuthorization(*"ROOT"_s, password.get());
    commit();
    return true;
}

bool OVFrontBaseDatabaseChannel::openSession(const Dictionary& connectionDictionary, bool createSchema, int32_t mode,
    const String* execPassword)
{
    // A channel can be opened more than once, as the fresh-database path does, so the previous
    // connection is closed first.
    forgetConnection();
    if (!OVDatabaseChannel::initWithConnectionDictionary(connectionDictionary, createSchema, mode))
        return false;
    databasePassword_ = stringForKey(connectionDictionary, "databasePassword");
    sessionName_ = stringForKey(connectionDictionary, "sessionName");
    // Only a database given by name needs the exec handler, which looks up its status and starts
    // it. Without a name connect() goes by the port.
    if (database() && database()->length() > 0) {
        exec_ = FBExecHandler::handlerForHost(*host());
        if (!exec_) {
            SRErrorManager::addMessage(*String::format("No OVExec on host %@", host()));
            return false;
        }
        // Must come before startDatabaseAndWait, because startDatabase hands this password to the
        // exec handler.
        setFBExecPassword(execPassword);
        if (!startDatabaseAndWait()) {
            SRErrorManager::addMessage(*"startDatabaseAndWait failed!"_s);
            return false;
        }
    }
    return connect();
}

void OVFrontBaseDatabaseChannel::setFBExecPassword(const String* password)
{
    execPassword_ = password ? String::withCharacters(password->characters()) : nullptr;
}

const Class* OVFrontBaseDatabaseChannel::expressionClass() { return &OVFrontBaseSQLExpression::staticClass(); }

bool OVFrontBaseDatabaseChannel::connect()
{
    const String& databasePassword = databasePassword_ ? *databasePassword_ : *String::string();
    // The name goes before the port. With neither, connection_ stays null and the attempt ends as
    // a failed connection.
    if (database() && database()->length() > 0)
        connection_ = FBDatabaseConnection::connectToDatabaseNamed(*database(), *host(), databasePassword);
    else if (port())
        connection_ = FBDatabaseConnection::connectToDatabaseUsingPort(port()->intValue(), *host(), databasePassword);
    if (!connection_) {
        SRErrorManager::addMessage(*String::format("%@", FBDatabaseConnection::errorMessage()));
        return false;
    }
    auto sessionName = sessionName_ ? sessionName_ : SRErrorManager::applicationName();
    const String& user = username() ? *username() : *String::string();
    Ref<String> password = this->password() ? this->password() : String::string();
    auto record = connection_->createSession(sessionName.get(), user, *digestedPassword(password.get(), &user), loginName().get());
    if (record->errorsFound()) {
        // The messages are read from the connection, so they must be fetched before
        // forgetConnection drops it.
        auto messages = connectionErrorMessages();
        forgetConnection();
        SRErrorManager::addMessage(*messages);
        return false;
    }
    // The wanted mode is read before -1 overwrites it. setTransactionMode stores a mode only after
    // all its statements have succeeded, so until then the channel does not claim a mode the new
    // session lacks.
    int32_t mode = transactionMode();
    storeTransactionMode(-1);
    return setTransactionMode(mode);
}

void OVFrontBaseDatabaseChannel::forgetConnection()
{
    if (connection_)
        connection_->close();
    connection_ = nullptr;
}

// Gives a connection that is up, after at most one attempt to reconnect, or null. After a failed
// attempt the connection is dropped, so later calls return null at once. The pointer stays owned
// by connection_ and must not be kept.
FBDatabaseConnection* OVFrontBaseDatabaseChannel::databaseConnection()
{
    if (!connection_)
        return nullptr;
    if (connection_->connected())
        return connection_.get();
    logString(*"-- Database connection is down, we try to reconnect..."_s);
    if (connection_->reconnect())
        return connection_.get();
    logString(*"-- Database connection is still down, reconnect failed!"_s);
    forgetConnection();
    return nullptr;
}

bool OVFrontBaseDatabaseChannel::setTransactionMode(int32_t mode)
{
    // Within an open transaction an equal or higher mode is good enough: with 2 stored and 1
    // wanted nothing is sent. Without an open transaction the statements are sent even for the
    // same mode.
    if (static_cast<uint32_t>(transactionMode()) >= static_cast<uint32_t>(mode) && hasTransaction())
        return true;
    // Only the string "YES" turns this on; a default of another class counts as off.
    auto versionedDefault = as<String>(UserDefaults::standardUserDefaults().objectForKey(*"Versioned"_s));
    bool versioned = versionedDefault && versionedDefault->isEqualToASCII("YES");
    if (versatile())
        SRLog("setTransactionMode %d _mode %d hasTransaction %d versioned %d", mode, transactionMode(), hasTransaction(), versioned);
    // A mode cannot be changed inside a running transaction, so that one is ended first, without a
    // notification. Its uncommitted work is lost.
    if (hasTransaction())
        rollbackAndNotify(false, nullptr);
    auto statements = modeStatements(mode, versioned);
    if (statements.empty()) {
        SRLog("setTransactionMode: no transaction mode %d", mode);
        return false;
    }
    // The first failure stops the sequence and the mode is not stored, so transactionMode() does
    // not report one that was only half set.
    for (const char* statement : statements)
        if (!executeSQL(*String::withUTF8(statement)))
            return false;
    storeTransactionMode(mode);
    return true;
}

bool OVFrontBaseDatabaseChannel::executeSQLExpression(OVSQLExpression& expression, Ref<String>* errorMessage)
{
    return executeSQL(*expression.statement(), nullptr, errorMessage);
}

bool OVFrontBaseDatabaseChannel::executeDirectSQL(const String& sql, Ref<String>* errorMessage)
{
    return executeSQL(sql, nullptr, errorMessage);
}

bool OVFrontBaseDatabaseChannel::executeSQL(const String& sql, int32_t* rowCount, Ref<String>* errorMessage)
{
    Ref<FBMetaData> meta;
    bool succeeded = executeSQL(sql, &meta);
    // Replaced after a failure too, and by null without a connection, so fetch cannot go on
    // reading the result of an earlier statement.
    latestMetaData_ = meta;
    if (errorMessage) {
        *errorMessage = nullptr;
        if (!succeeded) {
            // The sources are tried in turn until one has text: the recorded error, the message of
            // this result, then the errors of this result. errorMetaData_ is looked at only after
            // a failure, since a success does not clear it.
            Ref<String> text = errorMetaData_ ? errorMetaData_->allErrorMessages() : nullptr;
            if ((!text || text->length() == 0) && meta)
                text = meta->message();
            if ((!text || text->length() == 0) && meta && meta->errorMetaData())
                text = meta->errorMetaData()->allErrorMessages();
            *errorMessage = text;
        }
    }
    // The count is 0 when no metadata came back, as without a connection.
    if (rowCount)
        *rowCount = latestMetaData_ ? static_cast<int32_t>(latestMetaData_->rowCount()) : 0;
    return succeeded;
}

bool OVFrontBaseDatabaseChannel::executeSQL(const String& sql, Ref<FBMetaData>* meta)
{
    auto* connection = databaseConnection();
    if (meta)
        *meta = nullptr;
    if (!connection) {
        SRLog("WARNING: No fbdc %@", textWithoutPasswords(sql));
        noteFailureKind(OVDatabaseFailureKind::Connection);
        return false;
    }
    // COMMIT and ROLLBACK sent as text take the same way as the methods, so that the transaction
    // flag is cleared and the notifications are posted.
    if (upperPrefixIs(sql, "COMMIT"))
        return commitAndNotify(true, meta);
    if (upperPrefixIs(sql, "ROLLBACK"))
        return rollbackAndNotify(true, meta);
    // These statements only prepare a transaction. After them the flag is set to false, after any
    // other successful statement to true.
    bool setsTransaction = upperPrefixIs(sql, "SET TRANSACTION") || upperPrefixIs(sql, "SET COMMIT");
    logString(sql);
    // This check only reports; the statement is sent all the same.
    if (sql.rangeOfString(*"\"A1000998\" = NULL WHERE"_s).location != NotFound)
        SRErrorManager::outputMessage(*String::format("Alarm, alarm: Der Adaptor schickt gerade folgendes los: %@", textWithoutPasswords(sql)));
    auto record = connection->executeDirectSQL(sql);
    if (meta)
        *meta = record;
    if (!record->errorsFound()) {
        setHasTransaction(!setsTransaction);
        return true;
    }
    SRLog("Errors found...");
    // The error of the connection goes first; the record's own serves when the connection has
    // none.
    noteError(connection->errorMetaData() ? connection->errorMetaData() : record->errorMetaData());
    auto messages = errorMetaData_ ? errorMetaData_->allErrorMessages() : String::string();
    SRLog("sql: %@", textWithoutPasswords(sql)->stringByReplacingOccurrencesOfString(*"%"_s, *String::string()));
    SRLog("Error: %@", messages);
    SRErrorManager::addMessage(*messages);
    logString(*messages);
    // The rollback comes last: the error texts are taken and reported before another exchange with
    // the server takes place.
    rollback();
    return false;
}

// The form for queries whose rows come back with the call. It leaves latestMetaData_ alone, so a
// result still being fetched keeps its handle. It does not treat COMMIT or ROLLBACK specially, and
// errors are recorded and logged but not added to the error manager.
bool OVFrontBaseDatabaseChannel::executeSQL(const String& sql, int32_t preFetch, Ref<Object>* rows, Ref<FBMetaData>* meta)
{
    auto* connection = databaseConnection();
    if (meta)
        *meta = nullptr;
    if (rows)
        *rows = nullptr;
    if (!connection) {
        noteFailureKind(OVDatabaseFailureKind::Connection);
        return false;
    }
    logString(sql);
    auto record = connection->executeDirectSQL(sql, preFetch, rows);
    if (meta)
        *meta = record;
    if (!record->errorsFound()) {
        // There is no exception for SET statements here: each success counts as an open
        // transaction.
        setHasTransaction(true);
        return true;
    }
    noteError(connection->errorMetaData());
    logString(errorMetaData_ ? *errorMetaData_->allErrorMessages() : *String::string());
    rollback();
    return false;
}

// Null stands for a failed query as well as for one without rows. Up to 1000 rows may arrive with
// the call, of which only the first is used.
Ref<Array> OVFrontBaseDatabaseChannel::firstRowOfQuery(const String& sql)
{
    Ref<Object> rawRows;
    Ref<FBMetaData> meta;
    if (!executeSQL(sql, 1000, &rawRows, &meta) || !connection_)
        return nullptr;
    auto rows = connection_->buildRowsFrom(rawRows.get());
    // The rest of the result is given up, because nobody will fetch through this handle again.
    connection_->cancelFetch(meta->fetchHandle().get());
    return rows->count() ? Ref<Array>(as<Array>(rows->firstObject())) : nullptr;
}

// The value is raw: it has not gone through readValue, so a NULL column is still its null object.
Ref<Object> OVFrontBaseDatabaseChannel::firstValueOfQuery(const String& sql)
{
    auto row = firstRowOfQuery(sql);
    return row && row->count() ? Ref<Object>(row->firstObject()) : nullptr;
}

// Keeps the details and the broad kind together. Without details the failure counts as one of the
// statement.
void OVFrontBaseDatabaseChannel::noteError(FBErrorMetaData* error)
{
    errorMetaData_ = error;
    noteFailureKind(error ? failureKindOfCause(error->cause()) : OVDatabaseFailureKind::Statement);
}

// Null means there was no connection. A commit or rollback the server refused still returns its
// record, and the caller must check it for errors. The transaction flag is left to the callers.
Ref<FBMetaData> OVFrontBaseDatabaseChannel::endTransaction(bool commit, Ref<FBMetaData>* meta)
{
    auto* connection = databaseConnection();
    if (!connection) {
        noteFailureKind(OVDatabaseFailureKind::Connection);
        return nullptr;
    }
    // The two commands do not pass through logString, so they are logged here under the same
    // condition.
    if (versatile())
        SRLog(commit ? "COMMIT;" : "ROLLBACK;");
    auto record = commit ? connection->commit() : connection->rollback();
    if (meta)
        *meta = record;
    return record;
}

Ref<String> OVFrontBaseDatabaseChannel::connectionErrorMessages()
{
    auto* error = connection_ ? connection_->errorMetaData() : nullptr;
    // The answer is an empty string rather than null, so callers can take its length or log it
    // directly.
    return error ? error->allErrorMessages() : String::string();
}

bool OVFrontBaseDatabaseChannel::commitAndNotify(bool notify, Ref<FBMetaData>* meta)
{
    auto record = endTransaction(true, meta);
    if (!record)
        return false;
    if (record->errorsFound()) {
        noteError(connection_ ? connection_->errorMetaData() : record->errorMetaData());
        // The messages are read before rollback(), which talks to the server again over the same
        // connection.
        auto messages = connectionErrorMessages();
        SRErrorManager::addMessage(*messages);
        SRLog("%@", messages);
        rollback();
        return false;
    }
    // The flag is cleared before the notification, so that whoever receives it already finds no
    // open transaction.
    setHasTransaction(false);
    if (notify)
        postTransactionDidCommit();
    return true;
}

bool OVFrontBaseDatabaseChannel::rollbackAndNotify(bool notify, Ref<FBMetaData>* meta)
{
    auto record = endTransaction(false, meta);
    if (!record)
        return false;
    // Errors without a text count as success.
    if (auto messages = record->errorsFound() ? connectionErrorMessages() : String::string(); messages->length() > 0) {
        // The transaction flag stays as it was, because the rollback did not succeed. No further
        // rollback is tried from here.
        noteError(connection_ ? connection_->errorMetaData() : record->errorMetaData());
        SRLog("errorMessage length %d", static_cast<int>(messages->length()));
        SRLog("%@", messages);
        return false;
    }
    setHasTransaction(false);
    if (notify)
        postTransactionDidRollback();
    return true;
}

int32_t OVFrontBaseDatabaseChannel::rowCount() { return latestMetaData_ ? static_cast<int32_t>(latestMetaData_->rowCount()) : 0; }

// The data path reads the kept connection, as it was when the query ran.

Ref<Object> OVFrontBaseDatabaseChannel::fetch(int32_t count)
{
    // Without a connection or a kept result there is no handle to fetch by; null then ends the
    // reading loops of the base class.
    if (!connection_ || !latestMetaData_)
        return nullptr;
    return connection_->fetch(count, latestMetaData_->fetchHandle().get());
}

Ref<Array> OVFrontBaseDatabaseChannel::buildRowsFrom(Object* rawRows)
{
    return connection_ ? connection_->buildRowsFrom(rawRows) : nullptr;
}

void OVFrontBaseDatabaseChannel::cancelFetch()
{
    if (connection_ && latestMetaData_)
        connection_->cancelFetch(latestMetaData_->fetchHandle().get());
}

void OVFrontBaseDatabaseChannel::finalizeFetch() { cancelFetch(); }

Ref<Object> OVFrontBaseDatabaseChannel::writeBLOB(const Data& data)
{
    auto handle = connection_ ? connection_->writeBLOB(data) : nullptr;
    if (!handle) {
        SRLog("Could not write blob on _fbdc! Are we on a read client? %@", connectionErrorMessages());
        return nullptr;
    }
    // The large object belongs to a transaction even when no statement has run yet. The flag makes
    // a later change of mode end that transaction first.
    setHasTransaction(true);
    return handle;
}

// A refusal is not logged here; the null answer makes writeValue keep the text, which the
// statement then carries itself.
Ref<Object> OVFrontBaseDatabaseChannel::writeCLOB(const String& text)
{
    auto handle = connection_ ? connection_->writeCLOB(text) : nullptr;
    if (handle)
        setHasTransaction(true);
    return handle;
}

Ref<Object> OVFrontBaseDatabaseChannel::readBLOB(Object& handle)
{
    // An object that is not a blob handle gives null, as does a missing connection.
    auto* blobHandle = as<FBBlobHandle>(&handle);
    return connection_ && blobHandle ? connection_->readBLOB(*blobHandle) : nullptr;
}

Ref<Object> OVFrontBaseDatabaseChannel::readCLOB(Object& handle)
{
    auto* blobHandle = as<FBBlobHandle>(&handle);
    return connection_ && blobHandle ? connection_->readCLOB(*blobHandle) : nullptr;
}

int64_t transactionVersionOfConnection(FBDatabaseConnection& connection)
{
    // Asks over the connection's own socket instead of sending SQL. A reply with "tversion=42"
    // gives 42: the nine characters of the key are skipped and the number after them is read. Each
    // failure gives -1.
    FBMessageSocket& socket = connection.dbSocket();
    if (!socket.connected()) {
        connection.setErrorMessage(*"Socket is not connected"_s);
        return -1;
    }
    if (!socket.writeMessage(*"U"_s)) {
        // The closed connection makes the next databaseConnection() call try to reconnect.
        connection.close();
        connection.setErrorMessage(*"Write message failed"_s);
        return -1;
    }
    auto reply = socket.readMessage();
    if (!reply)
        return -1;
    Range found = reply->rangeOfString(*"tversion="_s);
    if (found.location == NotFound)
        return -1;
    return reply->substringFromIndex(found.location + found.length)->longLongValue();
}

Ref<Object> OVFrontBaseDatabaseChannel::transactionVersion()
{
    auto* connection = databaseConnection();
    if (!connection)
        return nullptr;
    // The two kinds of failure differ: null means no connection, the number -1 that the connection
    // did not tell its version.
    return Number::numberWithLongLong(transactionVersionOfConnection(*connection));
}

// Database start and stop through the exec handler.

bool OVFrontBaseDatabaseChannel::startDatabase()
{
    // No exec handler means the database was opened by port, so it cannot be started from here.
    if (!exec_)
        return false;
    int32_t status = exec_->statusForDatabaseNamed(*database());
    SRLog("startDatabase %@ status %d", database(), status);
    // Not being allowed to start is no failure: startDatabaseAndWait still waits for status 2, so
    // a database that already has it can be used.
    if (!startingDatabaseAllowed()) {
        SRLog("Starting databases is not allowed! :-(");
        return true;
    }
    // Status 0 starts the database without options, -1 starts it with "-create". Any other status
    // needs no start and answers true.
    if (status == 0)
        return exec_->startDatabaseNamed(*database(), nullptr, execPassword_.get());
    if (status == -1)
        return exec_->startDatabaseNamed(*database(), "-create"_s.get(), execPassword_.get());
    return true;
}

// Looks at the status up to `attempts` times and sleeps a second after each miss, so 10 attempts
// take about ten seconds before the answer is false. The exec handler must exist; both callers
// have made sure of that.
bool OVFrontBaseDatabaseChannel::waitForStatus(int32_t wanted, int attempts)
{
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (exec_->statusForDatabaseNamed(*database()) == wanted)
            return true;
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    return false;
}

bool OVFrontBaseDatabaseChannel::startDatabaseAndWait()
{
    if (!startDatabase())
        return false;
    // A successful start request does not yet mean the database takes connections, so connecting
    // waits for status 2.
    return waitForStatus(2, 10);
}

bool OVFrontBaseDatabaseChannel::stopDatabase()
{
    auto* connection = databaseConnection();
    if (!connection)
        return false;
    auto record = connection->stopDatabase();
    if (record->errorsFound()) {
        SRErrorManager::outputMessage(*record->errorMetaData()->allErrorMessages());
        return false;
    }
    // Without an exec handler the status cannot be asked for, so the server's answer to the stop
    // request has to do.
    if (!exec_) {
        forgetConnection();
        return true;
    }
    // When status 0 does not come within the five attempts, the connection is kept and the stop
    // counts as failed.
    if (!waitForStatus(0, 5))
        return false;
    forgetConnection();
    return true;
}

bool OVFrontBaseDatabaseChannel::removeDatabaseFile()
{
    // The files are deleted only at status 0, the one stopDatabase waits for, so a database in any
    // other state is left alone.
    if (!exec_ || exec_->statusForDatabaseNamed(*database()) != 0)
        return false;
    return exec_->deleteDatabaseNamed(*database(), execPassword_.get());
}

// The order matters: without an exec handler the database is not even stopped, as its files could
// not be removed afterwards.
bool OVFrontBaseDatabaseChannel::deleteDatabase() { return exec_ && stopDatabase() && removeDatabaseFile(); }

void OVFrontBaseDatabaseChannel::logString(const String& text)
{
    if (!versatile() || upperPrefixIs(text, "EXTRACT"))
        return;
    // "%@" is turned into "#@" before the remaining percent signs are removed; the other way round
    // only "@" would be left of it. A logged LIKE 'a%' therefore reads LIKE 'a'.
    auto line = textWithoutPasswords(text)->stringByReplacingOccurrencesOfString(*"%@"_s, *"#@"_s);
    SRLogString(*line->stringByReplacingOccurrencesOfString(*"%"_s, *String::string()));
}

// Null means the list of sessions could not be had; 0 means that none in the list has the given
// name.
Ref<Object> OVFrontBaseDatabaseChannel::numberOfSessions(const String& sessionName)
{
    if (!connection_)
        return nullptr;
    Ref<String> usage;
    // The statements go straight to the connection, past executeSQL, so the transaction flag and
    // the latest result of the channel do not change.
    for (const char* statement : {"SET TRANSACTION READ ONLY, ISOLATION LEVEL REPEATABLE READ, LOCKING OPTIMISTIC;", "SET COMMIT FALSE;",
             "SET SQL IN USAGE TRUE;", "EXTRACT USAGE;", "COMMIT;"}) {
        auto record = connection_->executeDirectSQL(*String::withUTF8(statement));
        // The answer of EXTRACT comes as the message of its record, not as rows. The records of
        // the other statements are not looked at.
        if (std::string_view(statement).starts_with("EXTRACT"))
            usage = record->message();
    }
    Ref<Object> list;
    try {
        // The usage text is expected to be a property list; one that cannot be parsed gives null
        // instead of an exception.
        list = usage ? PropertyList::propertyListFromString(*usage) : nullptr;
    } catch (const ParseErrorException&) {
        return nullptr;
    }
    auto* sessions = as<Array>(list.get());
    if (!sessions)
        return nullptr;
    int count = 0;
    for (const auto& entry : *sessions) {
        auto* dictionary = as<Dictionary>(entry.get());
        auto* name = dictionary ? dictionary->objectForKey("SESSION") : nullptr;
        // The comparison adds 1 for a match and 0 otherwise. Entries that are no dictionary or
        // have no "SESSION" add 0.
        count += name && name->isEqual(&sessionName);
    }
    return Number::numberWithInt(count);
}

void OVFrontBaseDatabaseChannel::receiveFBExecBroadcast(const String& message)
{
    SRLog("receiveFBExecBroadcast %@", database());
}

// The catalogue.

Ref<String> OVFrontBaseDatabaseChannel::extractionMessage(const String& statement)
{
    Ref<FBMetaData> meta;
    // This form of executeSQL hands the metadata to the caller only, so reading the catalogue does
    // not disturb a result that is still being fetched.
    if (!executeSQL(statement, &meta) || !meta)
        return nullptr;
    return meta->message();
}

// A query that fails answers false too, so false alone does not prove that there are no rows.
bool OVFrontBaseDatabaseChannel::queryAnswersRows(const String& statement) { return firstRowOfQuery(statement) != nullptr; }
