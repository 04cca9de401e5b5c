#include "OVSQLiteBundle/Channel/OVSQLiteDatabaseChannel.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/Adaptors/OVRowDictionaries.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/SQL/OVSQLExpression.h"
#include "Objekto/ClassModel/OBModel.h"
#include "OVSQLiteBundle/Host/OVSQLiteHostChannel.h"
#include "OVSQLiteBundle/SQL/OVSQLiteSQLExpression.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Null.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

DEFINE_CLASS(OVSQLiteDatabaseChannel, OVDatabaseChannel,
    c.method("adaptorName", &OVSQLiteDatabaseChannel::adaptorName);
    c.method("statementsToSynchronizeSchemaForModel:allowDestruction:", &OVSQLiteDatabaseChannel::statementsToSynchronizeSchemaForModel);
    c.method("synchronizeSchemaForObjectModel:allowDestruction:", &OVSQLiteDatabaseChannel::synchronizeSchemaForObjectModel);
    c.adopts<OVClassModelSynchronization>(););

namespace {

// What a failing SQLite result code (extended or not) tells of the failure.
OVDatabaseFailureKind failureKindOfSQLiteResult(int result)
{
    switch (result & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return OVDatabaseFailureKind::Busy;
    case SQLITE_CONSTRAINT:
        return OVDatabaseFailureKind::Constraint;
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
        return OVDatabaseFailureKind::Connection;
    default:
        return OVDatabaseFailureKind::Statement;
    }
}

std::string statementText(const String& statement)
{
    std::string utf8 = statement.utf8();
    if (utf8.empty())
        throw InternalInconsistencyException("Couldn't convert to UTF-8: " + descriptionOf(&statement)->utf8());
    return utf8;
}

bool beginsWithWord(std::string_view text, std::string_view word, bool ignoreCase)
{
    size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos || text.size() - start < word.size())
        return false;
    for (size_t index = 0; index < word.size(); ++index) {
        char character = text[start + index];
        if ((ignoreCase ? static_cast<char>(std::toupper(static_cast<unsigned char>(character))) : character) != word[index])
            return false;
    }
    return true;
}

// Enough for every statement a model's saves and fetches repeat; texts that differ every time
// (a key list, a NULL written into the text) are finalized rather than kept.
constexpr size_t IdleStatementLimit = 256;

// SQL's UPPER of a text as the platform's strings upper-case it, for every script: SQLite's own
// changes only ASCII letters, so a case-insensitive comparison ("Mül" against "MÜLLER") would
// miss umlauts and every other non-ASCII letter. Other values pass unchanged.
void unicodeUpper(sqlite3_context* context, int, sqlite3_value** arguments)
{
    if (sqlite3_value_type(arguments[0]) != SQLITE_TEXT) {
        sqlite3_result_value(context, arguments[0]);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
    std::string_view value(text, static_cast<size_t>(sqlite3_value_bytes(arguments[0])));
    // A search compares every row: ASCII texts, the most, are upper-cased without a string object.
    std::string upper(value);
    bool ascii = true;
    for (char& character : upper) {
        ascii = ascii && static_cast<unsigned char>(character) < 0x80;
        if (character >= 'a' && character <= 'z')
            character = static_cast<char>(character - 'a' + 'A');
    }
    if (!ascii)
        upper = String::withUTF8(value)->uppercaseString()->utf8();
    sqlite3_result_text(context, upper.data(), static_cast<int>(upper.size()), SQLITE_TRANSIENT);
}

void useUnicodeUpper(sqlite3* db)
{
    if (sqlite3_create_function(db, "upper", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, unicodeUpper, nullptr, nullptr) != SQLITE_OK)
        SRLog("SQL's UPPER keeps changing ASCII letters only: %@", String::withUTF8(sqlite3_errmsg(db)));
}

} // namespace

struct OVSQLiteDatabaseChannel::IdleStatements {
    std::unordered_map<std::string_view, sqlite3_stmt*> byText;
    // The statement returned last, kept apart from byText: a save runs one text row after row, and
    // taking it back needs only a comparison of its text.
    sqlite3_stmt* lastReturned = nullptr;
    // The parameter positions of every statement not finalized yet, found at its first binding.
    std::unordered_map<sqlite3_stmt*, std::vector<int>> parameterPositions;

    // The UTF-8 form of the last text run, kept with the text when it cannot change: a save runs
    // one kept INSERT or UPDATE text once per row.
    Ref<String> lastStatement;
    std::shared_ptr<const std::string> lastText;

    void finalize(sqlite3_stmt* statement)
    {
        parameterPositions.erase(statement);
        sqlite3_finalize(statement);
    }

    std::shared_ptr<const std::string> utf8Of(const String& statement)
    {
        if (&statement == lastStatement.get())
            return lastText;
        auto text = std::make_shared<const std::string>(statementText(statement));
        if (!dynamic_cast<const MutableString*>(&statement)) {
            lastStatement = Ref<String>(const_cast<String*>(&statement));
            lastText = text;
        }
        return text;
    }
};

OVSQLiteDatabaseChannel::OVSQLiteDatabaseChannel() : idleStatements_(std::make_unique<IdleStatements>()) { }

OVSQLiteDatabaseChannel::~OVSQLiteDatabaseChannel() { closeConnection(); }

sqlite3_stmt* OVSQLiteDatabaseChannel::preparedStatement(std::string_view text)
{
    if (sqlite3_stmt* last = idleStatements_->lastReturned; last && sqlite3_sql(last) && text == sqlite3_sql(last)) {
        idleStatements_->lastReturned = nullptr;
        return last;
    }
    auto& idle = idleStatements_->byText;
    if (auto found = idle.find(text); found != idle.end()) {
        sqlite3_stmt* statement = found->second;
        idle.erase(found);
        return statement;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, text.data(), static_cast<int>(text.size()), &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    return statement;
}

void OVSQLiteDatabaseChannel::returnStatement(sqlite3_stmt* statement)
{
    if (!statement)
        return;
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    statement = std::exchange(idleStatements_->lastReturned, statement);
    if (!statement)
        return;
    auto& idle = idleStatements_->byText;
    const char* text = sqlite3_sql(statement);
    if (!text || idle.size() >= IdleStatementLimit || !idle.emplace(std::string_view(text), statement).second)
        idleStatements_->finalize(statement);
}

void OVSQLiteDatabaseChannel::finalizeIdleStatements()
{
    for (const auto& [text, statement] : idleStatements_->byText)
        sqlite3_finalize(statement);
    idleStatements_->byText.clear();
    sqlite3_finalize(std::exchange(idleStatements_->lastReturned, nullptr));
    idleStatements_->parameterPositions.clear();
}

bool OVSQLiteDatabaseChannel::initWithConnectionDictionary(const Dictionary& connectionDictionary, bool createSchema, int32_t mode)
{
    SRLog("OVSQLiteDatabaseChannel initWithConnectionDictionary ...");
    auto* pathValue = connectionDictionary.objectForKey("pathToDatabase");
    auto path = pathValue && !Null::isNull(pathValue) ? descriptionOf(pathValue) : nullptr;
    if (!OVDatabaseChannel::initWithConnectionDictionary(connectionDictionary, createSchema, mode) && !path)
        return false;
    Ref<String> file = path && path->length() ? path : nullptr;
    if (!file && database()) {
        // A database folder that is missing or cannot be made ends the connection attempt as an
        // unreadable file does: told once, with the folder and the reason.
        Ref<String> folderFailure;
        file = OVSQLiteHostChannel::pathForDatabaseName(database().get(), &folderFailure);
        if (folderFailure) {
            SRLog("%@", folderFailure.get());
            throw SQLException(folderFailure, OVDatabaseFailureKind::Connection);
        }
    }
    if (!file) {
        SRLog("Can't open database: no file for the database %@", database());
        return false;
    }
    return openFile(*file, createSchema);
}

bool OVSQLiteDatabaseChannel::openFile(const String& path, bool create)
{
    // A log-on to a database that does not exist leaves no empty file behind for the next start
    // to mistake for a database.
    if (!create && !FileManager::defaultManager().fileExistsAtPath(path)) {
        SRLog("Can't open database: %@ does not exist", &path);
        return false;
    }
    // One connection belongs to one thread, so SQLite's own locking is not needed.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    int result = sqlite3_open_v2(path.utf8().c_str(), &db_, flags, nullptr);
    if (result != SQLITE_OK) {
        SRLog("Can't open database: %@", String::withUTF8(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(result)));
        closeConnection();
        return false;
    }
    sqlite3_busy_timeout(db_, BusyTimeoutMilliseconds);
    useUnicodeUpper(db_);
    requireReadableFile(path);
    openedPath_ = String::withCharacters(path.characters());
    useWriteAheadLog();
    return true;
}

void OVSQLiteDatabaseChannel::requireReadableFile(const String& path)
{
    // Reading the schema reads the file's header and its table list, and takes the lock (and in
    // write-ahead-log mode the shared memory file) every later statement needs.
    if (sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK)
        return;
    std::string reason = sqlite3_errmsg(db_);
    // The file system's reason: the last one SQLite met, else why the folder of the file's log and
    // shared memory cannot be written.
    const std::string folder = path.stringByDeletingLastPathComponent()->utf8();
    if (const int error = sqlite3_system_errno(db_))
        reason += " (" + std::string(std::strerror(error)) + ")";
    else if (access(folder.empty() ? "." : folder.c_str(), W_OK) != 0)
        reason += " (" + folder + ": " + std::strerror(errno) + ")";
    closeConnection();
    auto message = String::format(SRErrorManager::messageForErrorCode(17, *"OVSQLiteBundle"_s)->utf8(), &path, String::withUTF8(reason));
    SRLog("%@", message);
    throw SQLException(message, OVDatabaseFailureKind::Connection);
}

// With a write-ahead log, readers keep reading while another connection writes, and a writer only
// waits for the other writer. The mode is stored in the file, so every connection shares it.
void OVSQLiteDatabaseChannel::useWriteAheadLog()
{
    sqlite3_stmt* statement = nullptr;
    std::string mode;
    if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        if (auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)))
            mode = text;
    sqlite3_finalize(statement);
    if (mode != "wal")
        SRLog("%@ keeps the journal mode \"%@\": readers and writers of the file wait for each other (%@)", openedPath_,
            String::withUTF8(mode), String::withUTF8(sqlite3_errmsg(db_)));
}

void OVSQLiteDatabaseChannel::finalizeAllStatements()
{
    for (auto statement = statements_.rbegin(); statement != statements_.rend(); ++statement)
        returnStatement(*statement);
    statements_.clear();
}

void OVSQLiteDatabaseChannel::closeConnection()
{
    finalizeAllStatements();
    finalizeIdleStatements();
    if (db_)
        sqlite3_close_v2(db_);
    db_ = nullptr;
}

Ref<String> OVSQLiteDatabaseChannel::adaptorName() const { return "SQLite"_s; }

const Class* OVSQLiteDatabaseChannel::expressionClass() { return &OVSQLiteSQLExpression::staticClass(); }

Ref<String> OVSQLiteDatabaseChannel::currentUser() { return username(); }

bool OVSQLiteDatabaseChannel::setTransactionMode(int32_t mode)
{
    if (!hasTransaction())
        storeTransactionMode(mode);
    return true;
}

Ref<String> OVSQLiteDatabaseChannel::failureText(const String& statement, const char* operation) const
{
    return String::format("Some error occured while preparing %@ in %@: %@", &statement, String::withUTF8(operation),
        String::withUTF8(db_ ? sqlite3_errmsg(db_) : "the database is closed"));
}

bool OVSQLiteDatabaseChannel::runStatement(const char* sql, Ref<String>* errorMessage)
{
    if (!db_) {
        noteFailureKind(OVDatabaseFailureKind::Connection);
        if (errorMessage)
            *errorMessage = "the database is closed"_s;
        return false;
    }
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    noteFailureKind(failureKindOfSQLiteResult(sqlite3_extended_errcode(db_)));
    if (errorMessage)
        *errorMessage = String::withUTF8(message ? message : sqlite3_errmsg(db_));
    sqlite3_free(message);
    return false;
}

bool OVSQLiteDatabaseChannel::startTransaction(Ref<String>* errorMessage)
{
    // A writing transaction takes the write lock when it begins, waiting within the busy time-out:
    // one that read first could not wait for it later (another writer's commit would leave its
    // reads stale), so it would fail at once.
    const char* begin = transactionMode() >= OptimisticMode ? "BEGIN IMMEDIATE TRANSACTION" : "BEGIN TRANSACTION";
    Ref<String> message;
    if (!runStatement(begin, &message)) {
        SRLog("startTransaction errmsg: %@", message);
        if (errorMessage)
            *errorMessage = String::format("%@ failed: %@", String::withUTF8(begin), message);
        return false;
    }
    setHasTransaction(true);
    return true;
}

bool OVSQLiteDatabaseChannel::executeStatement(const String& statement, OVSQLiteSQLExpression* parameters, const char* operation,
    Ref<String>* errorMessage)
{
    const std::shared_ptr<const std::string> utf8 = idleStatements_->utf8Of(statement);
    const std::string& text = *utf8;
    // Nothing runs outside a transaction: a statement whose transaction cannot begin fails.
    if (!hasTransaction() && !startTransaction(errorMessage))
        return false;
    if (versatile())
        SRLog("%@", &statement);
    statements_.push_back(preparedStatement(text));
    if (!statements_.back()) {
        noteFailureKind(db_ ? failureKindOfSQLiteResult(sqlite3_extended_errcode(db_)) : OVDatabaseFailureKind::Connection);
        if (errorMessage)
            *errorMessage = failureText(statement, operation);
        return false;
    }
    const std::vector<int>* positions = nullptr;
    if (parameters) {
        auto [found, added] = idleStatements_->parameterPositions.try_emplace(statements_.back());
        if (added)
            found->second = OVSQLiteSQLExpression::parameterPositions(statements_.back());
        positions = &found->second;
    }
    const bool query = beginsWithWord(text, "SELECT", true);
    // Anything but a query runs to its end here and goes back with its bindings cleared
    // (returnStatement), while the caller holds the expression and this call the texts.
    OVSQLiteSQLExpression::TextBuffers texts;
    ScopeGuard unbind([&] {
        if (!query && !statements_.empty() && statements_.back())
            sqlite3_clear_bindings(statements_.back());
    });
    const auto bind = [&](size_t row) {
        if (!parameters || parameters->bindParametersOnStatement(statements_.back(), *positions, row, query ? nullptr : &texts, errorMessage))
            return true;
        noteFailureKind(OVDatabaseFailureKind::Statement);
        return false;
    };
    // A query waits for fetchRowsWithSQLExpression; anything else runs now, once per row of values.
    if (query) {
        if (!bind(0))
            return false;
    } else {
        const size_t rows = parameters ? parameters->boundRowCount() : 1;
        for (size_t row = 0; row < rows; ++row) {
            if (row > 0) {
                sqlite3_reset(statements_.back());
                if (versatile())
                    SRLog("%@", &statement);
            }
            if (!bind(row))
                return false;
            if (sqlite3_step(statements_.back()) == SQLITE_DONE)
                continue;
            noteFailureKind(failureKindOfSQLiteResult(sqlite3_extended_errcode(db_)));
            auto failure = failureText(statement, operation);
            SRLogString(*failure);
            if (errorMessage)
                *errorMessage = failure;
            return false;
        }
        // Done: the statement is free for the next run of its text (a save runs one UPDATE per
        // object); its place on the stack stays for the caller's finalizeFetch.
        returnStatement(statements_.back());
        statements_.back() = nullptr;
    }
    setHasTransaction(true);
    return true;
}

bool OVSQLiteDatabaseChannel::executeSQLExpression(OVSQLExpression& expression, Ref<String>* errorMessage)
{
    return executeStatement(expression.statement() ? *expression.statement() : *""_s, dynamic_cast<OVSQLiteSQLExpression*>(&expression),
        "executeSQLExpression:errorMessage:", errorMessage);
}

bool OVSQLiteDatabaseChannel::executeDirectSQL(const String& sql, Ref<String>* errorMessage)
{
    std::string text = statementText(sql);
    if (beginsWithWord(text, "COMMIT", false))
        return endTransaction("COMMIT", "commit", true, errorMessage);
    if (beginsWithWord(text, "ROLLBACK", false))
        return endTransaction("ROLLBACK", "rollback", true, errorMessage);
    return executeStatement(sql, nullptr, "executeDirectSQL:errorMessage:", errorMessage);
}

Ref<Array> OVSQLiteDatabaseChannel::generateRowsWithStatement(sqlite3_stmt* statement)
{
    auto rows = MutableArray::array();
    if (!statement)
        return rows;
    const int columns = sqlite3_column_count(statement);
    int result;
    while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
        Array::Elements row;
        row.reserve(static_cast<size_t>(columns));
        for (int column = 0; column < columns; ++column)
            row.push_back(storedColumnValue(statement, column));
        rows->mutableElements().push_back(Array::withElements(std::move(row)));
    }
    if (result != SQLITE_DONE)
        throw SQLException(std::string("reading rows failed: ") + sqlite3_errmsg(sqlite3_db_handle(statement)),
            failureKindOfSQLiteResult(sqlite3_extended_errcode(sqlite3_db_handle(statement))));
    return rows;
}

void OVSQLiteDatabaseChannel::readRowDictionaries(OVSQLExpression&, OVRowDictionaries& dictionaries)
{
    sqlite3_stmt* statement = statements_.empty() ? nullptr : statements_.back();
    if (!statement)
        return;
    const auto available = static_cast<size_t>(sqlite3_column_count(statement));
    const size_t columns = dictionaries.firstColumn() < available ? std::min(dictionaries.columnCount(), available - dictionaries.firstColumn()) : 0;
    std::vector<ReadForm> forms;
    forms.reserve(columns);
    size_t valueBytes = 0;
    for (size_t column = 0; column < columns; ++column) {
        forms.push_back(readFormOfAttribute(dictionaries.attributeOfColumn(column)));
        valueBytes += valueBytesOfForm(forms.back());
    }
    int result;
    while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
        ObjectBlock& block = dictionaries.blockForRow(valueBytes);
        for (size_t column = 0; column < columns; ++column)
            dictionaries.setValue(column, readColumn(statement, static_cast<int>(dictionaries.firstColumn() + column), forms[column],
                                              dictionaries.attributeOfColumn(column), &block));
        dictionaries.addRow();
    }
    if (result != SQLITE_DONE)
        throw SQLException(std::string("reading rows failed: ") + sqlite3_errmsg(db_), failureKindOfSQLiteResult(sqlite3_extended_errcode(db_)));
}

bool OVSQLiteDatabaseChannel::fetchDecodedRows(const OVSelectListRecord& record, OVDecodedRows& rows)
{
    sqlite3_stmt* statement = statements_.empty() ? nullptr : statements_.back();
    rows.columns = statement ? static_cast<size_t>(sqlite3_column_count(statement)) : 0;
    rows.values.clear();
    rows.found = 0;
    if (!statement)
        return true;
    // Columns outside the record keep their stored form (Stored with no attribute).
    std::vector<std::pair<ReadForm, OVAttribute*>> forms(rows.columns, {ReadForm::Stored, nullptr});
    for (size_t index = 0; index < record.attributes.size() && record.location + index < rows.columns; ++index)
        forms[record.location + index] = {readFormOfAttribute(*record.attributes[index]), record.attributes[index].get()};
    // The record's first column holds the key that tells which held values a row compares with.
    const size_t keyColumn = record.location;
    const bool comparesHeld = rows.held && keyColumn < rows.columns && forms[keyColumn].second;
    int result;
    while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
        bool rowIsHeld = false;
        for (size_t column = 0; column < rows.columns; ++column) {
            const auto& [form, attribute] = forms[column];
            if (!attribute) {
                rows.values.push_back(storedColumnValue(statement, static_cast<int>(column)));
                continue;
            }
            if (rowIsHeld) {
                Object* held = rows.held->heldValue(column - keyColumn);
                if (held && columnHolds(statement, static_cast<int>(column), form, *held)) {
                    rows.values.emplace_back(held);
                    continue;
                }
            }
            rows.values.push_back(readColumn(statement, static_cast<int>(column), form, *attribute));
            if (comparesHeld && column == keyColumn) {
                rowIsHeld = rows.held->selectRowWithKey(rows.values.back().get());
                // The held key too, so that the refresh finds every held value unchanged by address.
                Object* heldKey = rowIsHeld ? rows.held->heldValue(0) : nullptr;
                if (heldKey && columnHolds(statement, static_cast<int>(column), form, *heldKey))
                    rows.values.back() = Ref<Object>(heldKey);
            }
        }
        ++rows.found;
        if (rows.batches && rows.count() >= rows.batches->rowsPerBatch()) {
            const bool more = rows.batches->takeRows(rows);
            rows.values.clear();
            if (!more)
                break;
        }
    }
    if (result == SQLITE_ROW)
        while ((result = sqlite3_step(statement)) == SQLITE_ROW)
            ++rows.found;
    if (result != SQLITE_DONE)
        throw SQLException(std::string("reading rows failed: ") + sqlite3_errmsg(db_), failureKindOfSQLiteResult(sqlite3_extended_errcode(db_)));
    if (rows.batches && rows.count())
        rows.batches->takeRows(rows);
    return true;
}

Ref<Array> OVSQLiteDatabaseChannel::fetchRowsWithSQLExpression(OVSQLExpression&)
{
    auto rows = generateRowsWithStatement(statements_.empty() ? nullptr : statements_.back());
    return rows->count() ? rows : nullptr;
}

void OVSQLiteDatabaseChannel::finalizeFetch()
{
    if (statements_.empty())
        return;
    returnStatement(statements_.back());
    statements_.pop_back();
}

bool OVSQLiteDatabaseChannel::endTransaction(const char* sql, const char* operation, bool notify, Ref<String>* errorMessage)
{
    if (!hasTransaction()) {
        SRLog("%@ requested but we have no transaction. We better do not pass this to the database ...", String::withUTF8(operation));
    } else {
        // Unfinished statements would keep the transaction from ending.
        finalizeAllStatements();
        Ref<String> message;
        bool ended = runStatement(sql, &message);
        // A failed COMMIT may leave the transaction open or SQLite may have rolled it back.
        setHasTransaction(db_ && !sqlite3_get_autocommit(db_));
        if (!ended) {
            SRLog("%@AndNotify errmsg: %@", String::withUTF8(operation), message);
            // SQLite's own reason ("database or disk is full") is what the user is told.
            if (errorMessage)
                *errorMessage = message;
            return false;
        }
    }
    if (notify) {
        if (std::string_view(sql) == "COMMIT")
            postTransactionDidCommit();
        else
            postTransactionDidRollback();
    }
    return true;
}

bool OVSQLiteDatabaseChannel::commitAndNotify(bool notify) { return endTransaction("COMMIT", "commit", notify, nullptr); }

bool OVSQLiteDatabaseChannel::rollbackAndNotify(bool notify) { return endTransaction("ROLLBACK", "rollback", notify, nullptr); }

Ref<Object> OVSQLiteDatabaseChannel::writeValue(Object* value, OVAttribute& attribute) { return storedValue(value, attribute); }

bool OVSQLiteDatabaseChannel::deleteDatabase()
{
    if (!openedPath_)
        return false;
    auto path = openedPath_;
    closeConnection();
    openedPath_ = nullptr;
    setHasTransaction(false);
    // A log left behind by another connection would be replayed into a new file of that name.
    auto& files = FileManager::defaultManager();
    for (const char* suffix : {"-wal", "-shm"})
        if (auto companion = path->stringByAppendingString(*String::withUTF8(suffix)); files.fileExistsAtPath(*companion))
            files.removeItemAtPath(*companion);
    return files.removeItemAtPath(*path);
}
