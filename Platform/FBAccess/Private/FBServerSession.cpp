/*
 * Runs one database session over a libpq connection: a caller's statement is either answered by
 * the session itself or rewritten and sent to the server inside a transaction that opens on
 * demand. Text enters at execute, which splits and checks it, then passes through runStatement to
 * runOnServer; the rows of a query are parked under a numbered handle that fetch and buildRowsFrom
 * consume in batches. Failures come back as a record and are also kept in lastError_. Parked rows
 * and large objects belong to the transaction, so ending it, closing or reconnecting drops them
 * from the session's maps.
 */
#include "Platform/FBAccess/Private/FBServerSession.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/PropertyLists/OpenStepPropertyListWriter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/FBAccess/FBBlobHandle.h"
#include "Platform/FBAccess/FBErrorMetaData.h"
#include "Platform/FBAccess/FBMetaData.h"
#include "Platform/FBAccess/FBPasswordDigest.h"
#include "Platform/FBAccess/Private/FBCatalogAnswers.h"
#include "Platform/FBAccess/Private/FBServerValues.h"
#include "Platform/FBAccess/Private/FBStatementText.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace fbaccess {

// The rows of a query, fetched in batches.
struct ServerSession::OpenResult {
    Result result;
    // Index of the first row not yet handed out. It moves only forward, so a batch cannot be
    // fetched twice through the same handle.
    int next = 0;
};

} // namespace fbaccess

// A batch of rows of an open result, as `fetch` answers it.
class FBRawRows : public Object {
    OBJECT_CLASS(FBRawRows)
public:
    FBRawRows() = default;
    // Shared with the session's table of open results, so a batch can still be turned into rows
    // after its handle was cancelled or its transaction ended.
    std::shared_ptr<fbaccess::ServerSession::OpenResult> result;
    // The batch covers the rows from begin up to but not including end.
    int begin = 0;
    int end = 0;
};
DEFINE_CLASS(FBRawRows, Object);

namespace fbaccess {
namespace {

// Judges by the first word alone and expects words already in upper case. The answer feeds wrote_,
// which decides whether a commit advances the version counter.
bool isWriting(const std::vector<std::string>& words)
{
    static const char* const writingWords[] = {"INSERT", "UPDATE", "DELETE", "CREATE", "ALTER", "DROP", "GRANT", "REVOKE", "COMMENT"};
    if (words.empty())
        return false;
    for (const char* word : writingWords)
        if (words[0] == word)
            return true;
    return false;
}

} // namespace

Ref<FBMetaData> succeededRecord() { return make<FBMetaData>(); }

ServerSession::ServerSession(Connection connection, ServerAddress address)
    : connection_(std::move(connection)), address_(std::move(address))
{
}

ServerSession::~ServerSession() = default;

void ServerSession::setLastError(Ref<FBErrorMetaData> error) { lastError_ = std::move(error); }

// PQstatus reports what libpq last knew and sends nothing, so a server that went away is noticed
// only after an exchange with it has failed.
bool ServerSession::connected() const { return connection_ && PQstatus(connection_.get()) == CONNECTION_OK; }

// Replaces the connection and, if a session had been opened on the old one, opens it again. When
// no new connection can be made, the old one and the session's state stay as they were and only
// lastError_ changes.
bool ServerSession::reconnect()
{
    std::string error;
    Connection connection = openConnection(address_, &error);
    if (!connection) {
        lastError_ = FBErrorMetaData::withMessage(*String::withUTF8(error), FBErrorCause::Connection);
        return false;
    }
    // The new connection knows nothing of the old one's transaction, rows or large objects, so the
    // flags and both maps are reset before anything is run on it.
    connection_ = std::move(connection);
    inTransaction_ = false;
    wrote_ = false;
    openResults_.clear();
    largeObjects_.clear();
    // No session was opened before, so there is no user to restore and the bare connection is
    // enough.
    if (sessionUser_.empty())
        return true;
    // The session opens as it was opened, then takes up the user it had switched to.
    std::string user = user_;
    std::string schema = schema_;
    if (createSession(sessionName_, sessionUser_, sessionPassword_)->errorsFound())
        return false;
    user_ = user;
    schema_ = schema;
    return true;
}

// Keeps the address, the user names and the schema, which reconnect needs to open the session
// again.
void ServerSession::close()
{
    connection_.reset();
    inTransaction_ = false;
    openResults_.clear();
    largeObjects_.clear();
}

// For failures that come without a server result. The cause depends on the connection at this
// moment: a message given after the connection was lost counts as a connection failure, whatever
// its text says.
Ref<FBMetaData> ServerSession::failure(const std::string& message)
{
    lastError_ = FBErrorMetaData::withMessage(*String::withUTF8(message), connected() ? FBErrorCause::Statement : FBErrorCause::Connection);
    return FBMetaData::withError(lastError_);
}

namespace {

// The cause of a server's failure by its SQL state.
FBErrorCause causeOfServerState(std::string_view state)
{
    // The two conflict states are matched whole, while the constraint and connection cases go by
    // the two-character class: "23505" starts with "23" and becomes Constraint. An empty or
    // unlisted state ends as Statement.
    if (state == "40001" || state == "40P01")
        return FBErrorCause::Conflict;
    if (state == "55P03" || state == "55006")
        return FBErrorCause::Busy;
    if (state.starts_with("23"))
        return FBErrorCause::Constraint;
    if (state.starts_with("08"))
        return FBErrorCause::Connection;
    return FBErrorCause::Statement;
}

} // namespace

// Builds the error record from the fields of a server result. The result may be null, in which
// case the text passed as error stands in for the primary message and the state counts as empty.
Ref<FBMetaData> ServerSession::serverFailure(pg_result* result, const std::string& error)
{
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    std::string text = primary ? primary : error;
    auto record = make<FBErrorMetaData>();
    // A lost connection outranks the SQL state, since the state describes the statement and not
    // whether the session can go on.
    record->setCause(!connected() ? FBErrorCause::Connection : causeOfServerState(state ? state : ""));
    if (record->cause() == FBErrorCause::Conflict) {
        // The texts the server's own client library gives for a conflict.
        record->addErrorMessage(*String::withUTF8("Exception 379: Transaction conflict with a concurrent transaction: " + text));
        record->addErrorMessage(*String::withUTF8("Exception 380: The transaction has been rolled back."));
    } else {
        record->addErrorMessage(*String::withUTF8(std::string("Server error ") + (state ? state : "") + ": " + text));
    }
    lastError_ = record;
    return FBMetaData::withError(record);
}

// SET LOCAL lasts only until the transaction ends, so the path has to be set again in each new
// transaction; beginIfNeeded appends this text to its BEGIN.
std::string ServerSession::searchPathStatement() const
{
    return "SET LOCAL search_path TO " + fbstatement::quotedName(schema_);
}

// Opens a transaction unless one is open, and empties the error text first, so callers may test
// that text afterwards. The isolation level and read-only mode are read here, which is why a
// change made by setTransaction does not touch a transaction already running.
bool ServerSession::beginIfNeeded(std::string* error)
{
    error->clear();
    if (inTransaction_)
        return true;
    std::string begin = "BEGIN ISOLATION LEVEL " + isolation_ + (readOnly_ ? " READ ONLY" : "") + "; " + searchPathStatement();
    // Two statements go out in one text, so this needs run; runSingle would have the server refuse
    // it.
    run(connection_.get(), begin, error);
    if (!error->empty())
        return false;
    // Set after the server has accepted the BEGIN, so a failed start is tried again by the next
    // statement.
    inTransaction_ = true;
    wrote_ = false;
    return true;
}

Ref<FBMetaData> ServerSession::execute(const std::string& text)
{
    if (!connected())
        return failure("Not connected to the server");
    // The server's texts hold no NUL, and the text of a statement ends at one.
    if (text.find('\0') != std::string::npos)
        return failure("A statement text cannot hold the character NUL");
    // Splitting comes before anything is run, so a text with two statements fails as a whole and
    // leaves no half of it done.
    std::vector<std::string> statements = fbstatement::splitStatements(text);
    if (statements.empty())
        return succeededRecord();
    if (statements.size() > 1)
        return failure("One statement at a time: the text holds " + std::to_string(statements.size()) + " statements; none was run");
    auto record = runStatement(statements.front());
    // The flags are read after the statement ran. SET COMMIT TRUE given while a transaction is
    // open therefore commits that transaction at once.
    if (record->errorsFound() || !autoCommit_ || !inTransaction_)
        return record;
    // The rows of a query stay fetchable after the commit that follows it.
    auto results = openResults_;
    // commit empties openResults_, so the copy taken before it keeps the results alive through
    // their shared pointers, and the map is put back once the commit has succeeded.
    auto committed = commit();
    if (committed->errorsFound())
        return committed;
    openResults_ = std::move(results);
    return record;
}

// Tries the handlers from the most specific to the most general. Transaction and session
// statements are settled here, then the user, group and schema handlers are asked in turn, each
// answering null for a statement that is not its own. What is left is checked against the
// catalogue, rewritten and sent to the server.
Ref<FBMetaData> ServerSession::runStatement(const std::string& statement)
{
    auto tokens = fbstatement::tokenize(statement);
    // "$" opens a quotation of the server's own dialect, which this library does not read.
    for (const auto& token : tokens)
        if (token.kind == fbstatement::Token::Kind::Symbol && token.text == "$")
            return failure("\"$\" outside quotes is no part of the dialect");
    auto words = fbstatement::upperWords(tokens);
    if (fbstatement::startsWith(words, {"COMMIT"}))
        return commit();
    if (fbstatement::startsWith(words, {"ROLLBACK"}))
        return rollback();
    if (fbstatement::startsWith(words, {"SET", "TRANSACTION"}))
        return setTransaction(words);
    // The third word decides: TRUE turns automatic commits on, and anything else, such as FALSE,
    // turns them off.
    if (fbstatement::startsWith(words, {"SET", "COMMIT"}) && words.size() == 3) {
        autoCommit_ = words[2] == "TRUE";
        return succeededRecord();
    }
    if (fbstatement::startsWith(words, {"SET", "SQL"}))
        return succeededRecord();
    if (auto answered = runUserStatement(tokens, words))
        return answered;
    if (auto answered = runGroupStatement(tokens, words))
        return answered;
    if (auto answered = runSchemaStatement(tokens, words))
        return answered;
    // Checked after the handlers above, because the statements they build name the catalogue
    // themselves and apply their own rules on who may use them. Only text that would go to the
    // server as the caller wrote it is held to this test.
    if (mentionsCatalogue(statement) && !mayReachCatalogue())
        return failure("The library's catalogue is ROOT's: " + user_ + " cannot reach it");
    // The rewriting steps build on each other: foreign key columns are folded first, with the
    // original statement used when there was nothing to fold, then NOT NULL becomes checks, and
    // the last step puts stored large objects in place of their handles.
    std::string text = fbstatement::withNotNullAsChecks(fbstatement::foldedForeignKeyColumns(tokens).value_or(statement));
    std::string sql = fbstatement::rewrite(text, [this](std::string_view handle) { return handleLiteral(handle); });
    auto record = runOnServer(sql, isWriting(words));
    if (record->errorsFound() || !(fbstatement::startsWith(words, {"CREATE", "TABLE"}) || fbstatement::startsWith(words, {"ALTER", "TABLE"})))
        return record;
    // Runs after the server has accepted the table statement, and works from the dialect's own
    // tokens because the rewritten SQL no longer shows the types as they were declared.
    return rememberDeclaredTypes(tokens, record);
}

// Any spelling of the catalogue's schema name anywhere in the text, in quotes too: a text the
// server would run as a statement of its own names it there.
bool ServerSession::mentionsCatalogue(const std::string& statement)
{
    std::string folded = statement;
    // toupper is undefined for negative values, and a plain char may be negative for bytes outside
    // ASCII, hence the unsigned parameter.
    std::transform(folded.begin(), folded.end(), folded.begin(), [](unsigned char character) { return static_cast<char>(std::toupper(character)); });
    return folded.find("_FBACCESS") != std::string::npos;
}

bool ServerSession::mayReachCatalogue() const { return administers() || user_ == "ROOT"; }

// The common way to the server for rewritten statements and for those the library builds. It opens
// a transaction if needed, runs a single statement, and answers with a fetch handle when there are
// rows or with the count of affected rows when there are none.
Ref<FBMetaData> ServerSession::runOnServer(const std::string& sql, bool writes)
{
    std::string error;
    if (!beginIfNeeded(&error))
        return failure(error);
    Result result = runSingle(connection_.get(), sql, &error);
    if (!error.empty())
        return serverFailure(result.get(), error);
    // Accumulates over the transaction: one successful write marks it, and later reads do not
    // clear the mark.
    wrote_ = wrote_ || writes;
    if (PQresultStatus(result.get()) == PGRES_TUPLES_OK)
        return answerQuery(std::move(result));
    auto record = succeededRecord();
    // PQcmdTuples gives an empty string for statements that affect no rows, such as CREATE TABLE,
    // and atoll turns that into 0.
    record->setRowCount(std::atoll(PQcmdTuples(result.get())));
    return record;
}

Ref<FBMetaData> ServerSession::answerQuery(Result result)
{
    auto record = succeededRecord();
    record->setRowCount(PQntuples(result.get()));
    auto open = std::make_shared<OpenResult>();
    open->result = std::move(result);
    // The counter also numbers large objects, so one number is not used for both a result and an
    // object.
    int64_t handle = nextHandle_++;
    openResults_[handle] = std::move(open);
    record->setFetchHandle(Number::numberWithLongLong(handle));
    return record;
}

// Hands out up to count rows and advances the result. With 25 rows and a count of 10 the batches
// are 0 to 10, 10 to 20 and 20 to 25, and the fourth call answers null. An unknown handle or a
// count of zero or less also gives null.
Ref<Object> ServerSession::fetch(int32_t count, const Object* fetchHandle)
{
    auto* number = fetchHandle ? as<Number>(const_cast<Object*>(fetchHandle)) : nullptr;
    auto found = number ? openResults_.find(number->longLongValue()) : openResults_.end();
    if (found == openResults_.end() || count <= 0)
        return nullptr;
    OpenResult& open = *found->second;
    int total = PQntuples(open.result.get());
    if (open.next >= total)
        return nullptr;
    auto rows = make<FBRawRows>();
    rows->result = found->second;
    rows->begin = open.next;
    // The sum is formed in 64 bits because next plus a very large count would overflow an int; the
    // minimum then brings it back within the number of rows.
    rows->end = static_cast<int>(std::min<int64_t>(total, static_cast<int64_t>(open.next) + count));
    open.next = rows->end;
    return rows;
}

// Converts a batch from fetch into an array of row arrays. It reads the range without changing it,
// so the same batch can be built again; an object of another class gives an empty array.
Ref<Array> ServerSession::buildRowsFrom(const Object* rawRows)
{
    auto* rows = rawRows ? as<FBRawRows>(const_cast<Object*>(rawRows)) : nullptr;
    if (!rows)
        return Array::array();
    pg_result* result = rows->result->result.get();
    int columns = PQnfields(result);
    Array::Elements built;
    built.reserve(rows->end - rows->begin);
    for (int row = rows->begin; row < rows->end; ++row) {
        Array::Elements values;
        values.reserve(columns);
        for (int column = 0; column < columns; ++column)
            values.push_back(columnValue(result, row, column));
        built.push_back(Array::withElements(std::move(values)));
    }
    return Array::withElements(std::move(built));
}

// Gives up the session's hold on the result; batches already fetched keep theirs. A handle that is
// unknown or already cancelled is ignored.
void ServerSession::cancelFetch(const Object* fetchHandle)
{
    if (auto* number = fetchHandle ? as<Number>(const_cast<Object*>(fetchHandle)) : nullptr)
        openResults_.erase(number->longLongValue());
}

Ref<FBMetaData> ServerSession::commit() { return endTransaction(true); }
Ref<FBMetaData> ServerSession::rollback() { return endTransaction(false); }

// Ends the transaction and forgets its rows and large objects, even when no transaction was open.
// The flags are reset before the server is asked, so whatever it answers, the next statement
// starts a new transaction.
Ref<FBMetaData> ServerSession::endTransaction(bool commit)
{
    if (!connected())
        return failure("Not connected to the server");
    openResults_.clear();
    largeObjects_.clear();
    if (!inTransaction_)
        return succeededRecord();
    inTransaction_ = false;
    // Saved before the reset, since the step after a successful commit still needs to know whether
    // anything was written.
    bool wrote = wrote_;
    wrote_ = false;
    std::string error;
    // The server answers a COMMIT of a failed transaction by rolling back without reporting an
    // error. Asking for the status first lets the caller learn that the work was lost.
    if (commit && PQtransactionStatus(connection_.get()) == PQTRANS_INERROR) {
        run(connection_.get(), "ROLLBACK", &error);
        return failure("Exception 380: The transaction has been rolled back after an earlier error.");
    }
    Result result = run(connection_.get(), commit ? "COMMIT" : "ROLLBACK", &error);
    if (!error.empty()) {
        // A refused COMMIT or ROLLBACK may leave the transaction open on the server, where the
        // next BEGIN would run into it. The second error is dropped so that the first is the one
        // reported.
        if (PQtransactionStatus(connection_.get()) != PQTRANS_IDLE) {
            std::string ignored;
            run(connection_.get(), "ROLLBACK", &ignored);
        }
        return serverFailure(result.get(), error);
    }
    // Advances the counter that transactionVersion reads, after the commit, so a new version is
    // not seen before the changes it stands for. The commit already holds at this point, so an
    // error here does not alter the answer.
    if (commit && wrote)
        run(connection_.get(), "SELECT nextval('\"_FBACCESS\".\"TVERSION\"')", &error);
    return succeededRecord();
}

// Stores the mode for the next BEGIN and sends nothing. An isolation level that is not mentioned
// keeps its earlier value, whereas read-only is decided afresh each time and ends unless READ ONLY
// is given.
Ref<FBMetaData> ServerSession::setTransaction(const std::vector<std::string>& words)
{
    // Looks for the words next to each other at any position: in SET TRANSACTION READ ONLY the
    // pair READ, ONLY matches at index 2. The bound in the loop keeps index plus matched inside
    // the list.
    auto has = [&](std::initializer_list<const char*> sequence) {
        for (size_t index = 0; index + sequence.size() <= words.size(); ++index) {
            size_t matched = 0;
            for (const char* word : sequence)
                if (words[index + matched] == word)
                    ++matched;
                else
                    break;
            if (matched == sequence.size())
                return true;
        }
        return false;
    };
    if (has({"VERSIONED"})) {
        // Reading a version of the database as it was when the transaction began.
        isolation_ = "REPEATABLE READ";
        readOnly_ = true;
        return succeededRecord();
    }
    if (has({"SERIALIZABLE"}))
        isolation_ = "SERIALIZABLE";
    else if (has({"REPEATABLE", "READ"}))
        isolation_ = "REPEATABLE READ";
    else if (has({"READ", "COMMITTED"}) || has({"READ", "UNCOMMITTED"}))
        isolation_ = "READ COMMITTED";
    readOnly_ = has({"READ", "ONLY"});
    return succeededRecord();
}

Ref<FBMetaData> ServerSession::stopDatabase()
{
    if (!connected())
        return failure("Not connected to the server");
    // Copied while the connection is open, because the name PQdb returns belongs to the connection
    // that close is about to free.
    std::string database = PQdb(connection_.get());
    rollback();
    close();
    std::string error;
    // The qualified name reaches the free function; unqualified, the call would find this method.
    if (!fbaccess::stopDatabase(address_, database, &error))
        return failure(error);
    return succeededRecord();
}

// Keeps the value in memory and answers a handle such as "@1". The value reaches the server when a
// later statement names the handle and handleLiteral writes it into the text, so that statement
// must run before the transaction ends. A null answer leaves its reason in lastError_.
Ref<FBBlobHandle> ServerSession::writeLargeObject(Ref<Object> value)
{
    std::string error;
    if (!connected()) {
        failure("Not connected to the server");
        return nullptr;
    }
    if (readOnly_) {
        failure("A read-only transaction cannot write large objects");
        return nullptr;
    }
    // The object lives as long as the transaction, so one must be open for the handle to belong
    // to.
    if (!beginIfNeeded(&error)) {
        failure(error);
        return nullptr;
    }
    wrote_ = true;
    std::string handle = "@" + std::to_string(nextHandle_++);
    largeObjects_[handle] = std::move(value);
    return make<FBBlobHandle>(String::withUTF8(handle));
}

Ref<Object> ServerSession::readLargeObject(const FBBlobHandle& handle) const
{
    if (!handle.handle())
        return nullptr;
    auto found = largeObjects_.find(handle.handle()->utf8());
    return found == largeObjects_.end() ? nullptr : found->second;
}

// Gives the SQL literal for a stored object, or empty text for an unknown handle. What is not Data
// is taken to be a String without a check, so writeLargeObject must be given one of the two.
std::string ServerSession::handleLiteral(std::string_view handle) const
{
    auto found = largeObjects_.find(std::string(handle));
    if (found == largeObjects_.end())
        return std::string();
    if (auto* data = as<Data>(found->second.get()))
        return byteaLiteral(*data);
    return fbstatement::quotedLiteral(static_cast<String*>(found->second.get())->utf8());
}

int64_t ServerSession::transactionVersion()
{
    if (!connected())
        return -1;
    std::string error;
    // A sequence that was not yet used already shows its start value as last_value. is_called
    // tells the cases apart: a sequence starting at 1 reads as 0 when fresh and as 1 after the
    // first nextval.
    Result result = run(connection_.get(), "SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM \"_FBACCESS\".\"TVERSION\"", &error);
    if (!error.empty() || PQntuples(result.get()) != 1)
        return -1;
    return std::atoll(PQgetvalue(result.get(), 0, 0));
}

} // namespace fbaccess
