/*
 * Keeps each save as one line in a ticket table and one line per changed row, and answers
 * questions by reading those lines again. A registration is checked in full, joins the transaction
 * of the current run loop pass and runs in a savepoint of its own; the pass observer commits
 * later. A question first turns the ticket's text into a row number, where -1 stands for unknown,
 * then unpacks the archived rows of one kind and looks for primary keys inside them.
 */
#include "Services/TicketService/TicketStore.h"

#include "Services/Support/ServiceDatabase.h"

#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <chrono>
#include <cmath>

namespace {

constexpr double TicketKeepSeconds = 3600;
// Old tickets are looked for once a minute, not at every registration: the search reads every
// kept ticket.
constexpr double ForgetIntervalSeconds = 60;
// Comfortably longer than the pollers' interval of five seconds.
constexpr double RecentTicketSeconds = 30;

// Wall time, because the stored times must still compare after a restart. It can jump when the
// clock is set, which forgetOldTickets allows for.
double ticketClock() { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); }

[[noreturn]] void refuseShape(const std::string& what)
{
    throw Exception("InvalidArgumentException", "a change registration needs " + what);
}

// Checks the whole registration before anything is stored.
void checkRowsByEntity(const Dictionary* dictionary, bool rowsAreKeys)
{
    // Nil passes as "no entries". storeRows and storeDeletedKeys cast without checking and rely on
    // this having run.
    if (!dictionary)
        return;
    for (const auto& [entityName, rows] : *dictionary) {
        auto* list = as<Array>(rows.get());
        if (!as<String>(entityName.get()) || !list)
            refuseShape("entity names mapped to arrays");
        // An empty array passes too, but stores no line, so the ticket will not name that entity.
        for (const auto& row : *list)
            if (rowsAreKeys ? !as<Number>(row.get()) : !as<Dictionary>(row.get()))
                refuseShape(rowsAreKeys ? "numbers as deleted primary keys" : "dictionaries as rows");
    }
}

// Compares integer values, not objects, and skips candidates that are no numbers. The search is
// linear, so rowsWithKeys costs rows times keys.
bool containsKey(const Array& primaryKeys, const Number& key)
{
    for (const auto& candidate : primaryKeys)
        if (auto* number = as<Number>(candidate.get()); number && number->longLongValue() == key.longLongValue())
            return true;
    return false;
}

} // namespace

// The observer's callback uses the other members. passObserver_ is declared last, so it is made
// after them and destroyed before them.
TicketStore::TicketStore(ServiceDatabase& database)
    : database_(database), passObserver_(RunLoop::main().addPassObserver([this] { commitPassTransaction(); }))
{
    // A ticket lost to a power failure costs the other clients one refresh, so registrations need
    // not wait for the disk at every commit (they would at some 50 a second).
    database_.execute("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL");
    // AUTOINCREMENT matters: forgetOldTickets may empty the table, and a plain integer key would
    // then start again at numbers already handed out. Deleted rows fill primaryKey and leave row
    // NULL, the other kinds do the reverse. The index begins with ticketId and entityName, so it
    // serves the list of names as well as the search for rows of one kind.
    database_.execute(
        "CREATE TABLE IF NOT EXISTS tickets (id INTEGER PRIMARY KEY AUTOINCREMENT, registered REAL NOT NULL,"
        " transactionVersion INTEGER);"
        "CREATE TABLE IF NOT EXISTS ticketRows (ticketId INTEGER NOT NULL, kind INTEGER NOT NULL, entityName TEXT NOT NULL,"
        " primaryKey INTEGER, row BLOB);"
        "CREATE INDEX IF NOT EXISTS ticketRowsByTicket ON ticketRows (ticketId, entityName, kind);"
        "CREATE TABLE IF NOT EXISTS storeIdentity (identity TEXT NOT NULL)");
    ServiceDatabase::Statement select(database_, "SELECT identity FROM storeIdentity");
    // The identity belongs to the file and is made once, so tickets handed out before a restart
    // are still recognised.
    if (select.step()) {
        identity_ = select.text(0);
        return;
    }
    // With "1A2B3C4D" as identity, row 17 becomes the ticket "1A2B3C4D-17".
    identity_ = ProcessInfo::processInfo().globallyUniqueString()->utf8().substr(0, 8);
    ServiceDatabase::Statement insert(database_, "INSERT INTO storeIdentity (identity) VALUES (?1)");
    insert.bind(1, identity_).step();
}

// Commits what the last pass left open, so the database must outlive the store.
TicketStore::~TicketStore() { commitPassTransaction(); }

void TicketStore::joinPassTransaction()
{
    // Only the first registration of a pass begins a transaction; the later ones find the flag
    // set.
    if (passTransactionOpen_)
        return;
    // IMMEDIATE takes the write lock now, so a conflict with another writer shows here and not
    // halfway through the inserts. The flag is set afterwards: if this raises, the next
    // registration tries again.
    ServiceDatabase::Statement(database_, "BEGIN IMMEDIATE").step();
    passTransactionOpen_ = true;
}

// A commit that fails loses the pass's registrations, as a crash would: the clients' next polls
// simply do not find those tickets.
void TicketStore::commitPassTransaction()
{
    if (!passTransactionOpen_)
        return;
    // Cleared before the commit, so whatever its outcome the next registration begins a new
    // transaction.
    passTransactionOpen_ = false;
    try {
        ServiceDatabase::Statement(database_, "COMMIT").step();
    } catch (const Exception& exception) {
        SRLog("The tickets of this pass are lost: %s", exception.what());
        // SQLite can leave the transaction open after a failed COMMIT, and the next BEGIN would
        // then fail.
        database_.execute("ROLLBACK");
    }
}

Ref<String> TicketStore::registerSave(const Dictionary* updated, const Dictionary* validated, const Dictionary* created,
    const Dictionary* deleted, const Number* transactionVersion)
{
    // All four are checked before the transaction is joined, so a refused registration touches no
    // table and opens nothing.
    checkRowsByEntity(updated, false);
    checkRowsByEntity(validated, false);
    checkRowsByEntity(created, false);
    checkRowsByEntity(deleted, true);
    joinPassTransaction();
    // A registration that fails halfway leaves nothing behind, and the others of the pass stay.
    ServiceDatabase::Statement(database_, "SAVEPOINT registration").step();
    try {
        // Runs inside the savepoint, so its deletions are undone together with a registration that
        // fails.
        forgetOldTickets();
        ServiceDatabase::Statement insert(database_, "INSERT INTO tickets (registered, transactionVersion) VALUES (?1, ?2)");
        insert.bind(1, ticketClock());
        // A parameter that is not bound is NULL in SQLite, which is how a missing version is
        // stored.
        if (transactionVersion)
            insert.bind(2, static_cast<int64_t>(transactionVersion->longLongValue()));
        insert.step();
        // Must be read before the rows are stored: their inserts change the connection's last row
        // number.
        const int64_t id = database_.lastInsertRowId();
        storeRows(id, RowKind::Updated, updated);
        storeRows(id, RowKind::Validated, validated);
        storeRows(id, RowKind::Created, created);
        storeDeletedKeys(id, deleted);
        // This only merges the savepoint into the pass's transaction; the ticket is committed with
        // the pass.
        ServiceDatabase::Statement(database_, "RELEASE registration").step();
        return ticketText(id);
    } catch (...) {
        // ROLLBACK TO undoes the changes but keeps the savepoint open, hence the RELEASE after it.
        database_.execute("ROLLBACK TO registration; RELEASE registration");
        throw;
    }
}

// Archives each row by itself. The primary key is not pulled out into its column, because its name
// is known only from a later question.
void TicketStore::storeRows(int64_t ticketId, RowKind kind, const Dictionary* rowsByEntity)
{
    if (!rowsByEntity)
        return;
    ServiceDatabase::Statement insert(database_, "INSERT INTO ticketRows (ticketId, kind, entityName, row) VALUES (?1, ?2, ?3, ?4)");
    for (const auto& [entityName, rows] : *rowsByEntity) {
        for (const auto& row : *as<Array>(rows.get())) {
            auto archive = SRSerializer::serializedObject(row.get());
            insert.bind(1, ticketId).bind(2, static_cast<int64_t>(kind)).bind(3, as<String>(entityName.get())->utf8());
            insert.bindBlob(4, archive->bytes(), archive->length());
            insert.step();
            // SQLite refuses new bindings on a stepped statement until it is reset.
            insert.reset();
        }
    }
}

// Only a number is known of a deleted object, so it goes into the column and there is no archive.
// rowsOf is therefore no use for this kind; primaryKeysOf reads the column.
void TicketStore::storeDeletedKeys(int64_t ticketId, const Dictionary* keysByEntity)
{
    if (!keysByEntity)
        return;
    ServiceDatabase::Statement insert(database_, "INSERT INTO ticketRows (ticketId, kind, entityName, primaryKey) VALUES (?1, ?2, ?3, ?4)");
    for (const auto& [entityName, keys] : *keysByEntity) {
        for (const auto& key : *as<Array>(keys.get())) {
            insert.bind(1, ticketId).bind(2, static_cast<int64_t>(RowKind::Deleted)).bind(3, as<String>(entityName.get())->utf8());
            insert.bind(4, static_cast<int64_t>(as<Number>(key.get())->longLongValue()));
            insert.step();
            insert.reset();
        }
    }
}

void TicketStore::forgetOldTickets()
{
    const double now = ticketClock();
    // forgottenAt_ starts at 0, so the first registration after a start always searches. The
    // absolute value covers a clock set back by an hour: the difference of -3600 still triggers
    // the search instead of suspending it until the clock has caught up.
    if (std::abs(now - forgottenAt_) < ForgetIntervalSeconds)
        return;
    forgottenAt_ = now;
    const double oldest = now - TicketKeepSeconds;
    // The rows go first, since they are found through their tickets; in the other order they would
    // stay behind without one.
    ServiceDatabase::Statement rows(database_, "DELETE FROM ticketRows WHERE ticketId IN (SELECT id FROM tickets WHERE registered < ?1)");
    rows.bind(1, oldest).step();
    ServiceDatabase::Statement tickets(database_, "DELETE FROM tickets WHERE registered < ?1");
    tickets.bind(1, oldest).step();
}

int64_t TicketStore::ticketId(const String& ticket)
{
    const std::string text = ticket.utf8();
    const std::string prefix = identity_ + "-";
    // Only this file's prefix followed by 1 to 18 digits is taken. Eighteen digits always fit into
    // 64 bits, so stoll cannot overflow. With the identity "1A2B3C4D", "1A2B3C4D-17" gives 17,
    // while "1A2B3C4D-", "1A2B3C4D-1x" and any other prefix give -1.
    if (text.compare(0, prefix.size(), prefix) != 0 || text.size() == prefix.size()
        || text.find_first_not_of("0123456789", prefix.size()) != std::string::npos || text.size() - prefix.size() > 18)
        return -1;
    // A well-formed ticket may have been forgotten meanwhile, so the number counts only if its
    // line is still there.
    ServiceDatabase::Statement select(database_, "SELECT id FROM tickets WHERE id = ?1");
    select.bind(1, static_cast<int64_t>(std::stoll(text.substr(prefix.size()))));
    return select.step() ? select.integer(0) : -1;
}

Ref<Dictionary> TicketStore::entityNamesForRecentTickets()
{
    ServiceDatabase::Statement select(database_, "SELECT id FROM tickets WHERE registered >= ?1 ORDER BY id");
    select.bind(1, ticketClock() - RecentTicketSeconds);
    auto answer = MutableDictionary::dictionary();
    // A save without any rows is listed too, with an empty array.
    while (select.step())
        answer->setObjectForKey(entityNamesOf(select.integer(0)).get(), *ticketText(select.integer(0)));
    return answer;
}

// An unknown ticket becomes -1, which no stored row carries, so the answer is empty.
Ref<Array> TicketStore::entityNames(const String& ticket) { return entityNamesOf(ticketId(ticket)); }

Ref<String> TicketStore::ticketText(int64_t ticketId) const { return String::withUTF8(identity_ + "-" + std::to_string(ticketId)); }

Ref<Array> TicketStore::entityNamesOf(int64_t ticketId)
{
    auto names = MutableArray::array();
    // DISTINCT runs across the kinds: an entity with created and deleted rows is named once.
    ServiceDatabase::Statement select(database_, "SELECT DISTINCT entityName FROM ticketRows WHERE ticketId = ?1 ORDER BY entityName");
    select.bind(1, ticketId);
    while (select.step())
        names->addObject(String::withUTF8(select.text(0)).get());
    return names;
}

// Sorting by rowid gives the rows in the order in which they were registered.
Ref<Array> TicketStore::rowsOf(int64_t ticketId, RowKind kind, const String& entityName)
{
    ServiceDatabase::Statement select(database_, "SELECT row FROM ticketRows WHERE ticketId = ?1 AND entityName = ?2 AND kind = ?3 ORDER BY rowid");
    select.bind(1, ticketId).bind(2, entityName.utf8()).bind(3, static_cast<int64_t>(kind));
    auto rows = MutableArray::array();
    while (select.step()) {
        auto archive = select.blob(0);
        // An archive that does not hold a dictionary is skipped, so callers may cast the elements
        // without checking.
        if (auto row = as<Dictionary>(SRDeserializer::deserializedObjectFromData(*Data::withBytes(archive.data(), archive.size()))))
            rows->addObject(row.get());
    }
    return rows;
}

Ref<Array> TicketStore::primaryKeysOf(int64_t ticketId, RowKind kind, const String& entityName, const String& primaryKeyName)
{
    auto keys = MutableArray::array();
    // Deleted keys come from their column, and primaryKeyName plays no part. For the other kinds
    // it says where in the unpacked row the key lies.
    if (kind == RowKind::Deleted) {
        ServiceDatabase::Statement select(database_,
            "SELECT primaryKey FROM ticketRows WHERE ticketId = ?1 AND entityName = ?2 AND kind = ?3 ORDER BY rowid");
        select.bind(1, ticketId).bind(2, entityName.utf8()).bind(3, static_cast<int64_t>(kind));
        while (select.step())
            keys->addObject(Number::numberWithLongLong(select.integer(0)).get());
        return keys;
    }
    const auto rows = rowsOf(ticketId, kind, entityName);
    // A row without a number under that name is left out, so there can be fewer keys than rows.
    for (const auto& row : *rows)
        if (auto* key = as<Number>(static_cast<Dictionary&>(*row).objectForKey(primaryKeyName)))
            keys->addObject(key);
    return keys;
}

Ref<Dictionary> TicketStore::createdUpdatedPrimaryKeys(const String& entityName, const String& ticket, const String& primaryKeyName)
{
    const int64_t id = ticketId(ticket);
    if (id < 0)
        return nullptr;
    auto answer = MutableDictionary::dictionary();
    // Created rows come whole: a display group makes its new objects from them.
    answer->setObjectForKey(rowsOf(id, RowKind::Created, entityName).get(), *"created"_s);
    answer->setObjectForKey(primaryKeysOf(id, RowKind::Deleted, entityName, primaryKeyName).get(), *"deleted"_s);
    // Updated rows are answered by key only; updatedRows gives the whole rows for chosen keys.
    answer->setObjectForKey(primaryKeysOf(id, RowKind::Updated, entityName, primaryKeyName).get(), *"updatedPrimKeys"_s);
    ServiceDatabase::Statement version(database_, "SELECT transactionVersion FROM tickets WHERE id = ?1");
    version.bind(1, id);
    // A NULL version leaves the key out instead of answering 0.
    if (version.step() && !version.isNull(0))
        answer->setObjectForKey(Number::numberWithLongLong(version.integer(0)).get(), *"transactionVersion"_s);
    return answer;
}

Ref<Dictionary> TicketStore::validatedPrimaryKeys(const String& entityName, const String& ticket, const String& primaryKeyName)
{
    const int64_t id = ticketId(ticket);
    if (id < 0)
        return nullptr;
    return Dictionary::withEntries({{"validatedPrimKeys"_s, primaryKeysOf(id, RowKind::Validated, entityName, primaryKeyName)}});
}

Ref<Array> TicketStore::rowsWithKeys(const String& entityName, const String& ticket, RowKind kind, const String& primaryKeyName,
    const Array& primaryKeys)
{
    auto answer = MutableArray::array();
    const int64_t id = ticketId(ticket);
    // Unlike the questions for keys, which answer nil, this gives an empty array for an unknown
    // ticket.
    if (id < 0)
        return answer;
    // Every row of the kind is unpacked and then filtered, as the key lies inside the archive. The
    // answer keeps the stored order, and a key asked for twice does not repeat its row.
    const auto rows = rowsOf(id, kind, entityName);
    for (const auto& row : *rows)
        if (auto* key = as<Number>(static_cast<Dictionary&>(*row).objectForKey(primaryKeyName)); key && containsKey(primaryKeys, *key))
            answer->addObject(row.get());
    return answer;
}

Ref<Array> TicketStore::updatedRows(const String& entityName, const String& ticket, const String& primaryKeyName, const Array& primaryKeys)
{
    return rowsWithKeys(entityName, ticket, RowKind::Updated, primaryKeyName, primaryKeys);
}

Ref<Array> TicketStore::validatedRows(const String& entityName, const String& ticket, const String& primaryKeyName, const Array& primaryKeys)
{
    return rowsWithKeys(entityName, ticket, RowKind::Validated, primaryKeyName, primaryKeys);
}
