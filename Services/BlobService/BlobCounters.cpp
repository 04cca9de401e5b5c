/*
 * Draws numbers for a pair of class name and hint and takes them back. A draw looks in
 * returnedIdents first and advances the row in counters when nothing is waiting there; a give-back
 * is checked against that row's range, first <= ident < next. Both work inside a transaction, so
 * the look-up and the change that follows from it belong together.
 */
#include "Services/BlobService/BlobCounters.h"

#include "Services/Support/ServiceDatabase.h"

BlobCounters::BlobCounters(ServiceDatabase& database) : database_(database)
{
    database_.execute(
        "CREATE TABLE IF NOT EXISTS counters (className TEXT NOT NULL, hint TEXT NOT NULL, first INTEGER NOT NULL, next INTEGER NOT NULL,"
        " PRIMARY KEY (className, hint));"
        "CREATE TABLE IF NOT EXISTS returnedIdents (className TEXT NOT NULL, hint TEXT NOT NULL, ident INTEGER NOT NULL,"
        " PRIMARY KEY (className, hint, ident))");
}

int64_t BlobCounters::next(const std::string& className, const std::string& hint, int64_t start)
{
    ServiceDatabase::Transaction transaction(database_);
    ServiceDatabase::Statement returned(database_,
        "SELECT MIN(ident) FROM returnedIdents WHERE className = ?1 AND hint = ?2");
    returned.bind(1, className).bind(2, hint);
    // MIN yields a row even when nothing matches, with NULL in it, so the null test is what
    // recognises an empty pool.
    if (returned.step() && !returned.isNull(0)) {
        const int64_t ident = returned.integer(0);
        ServiceDatabase::Statement taken(database_, "DELETE FROM returnedIdents WHERE className = ?1 AND hint = ?2 AND ident = ?3");
        taken.bind(1, className).bind(2, hint).bind(3, ident).step();
        transaction.commit();
        return ident;
    }
    // An existing row makes this insert do nothing, so start counts for a new counter only. With
    // start 100 the row begins as first 100, next 100; the update below makes next 101 and returns
    // 101 - 1 = 100.
    ServiceDatabase::Statement created(database_, "INSERT OR IGNORE INTO counters (className, hint, first, next) VALUES (?1, ?2, ?3, ?3)");
    created.bind(1, className).bind(2, hint).bind(3, start).step();
    ServiceDatabase::Statement drawn(database_, "UPDATE counters SET next = next + 1 WHERE className = ?1 AND hint = ?2 RETURNING next - 1");
    drawn.bind(1, className).bind(2, hint);
    drawn.step();
    const int64_t ident = drawn.integer(0);
    // Runs the statement to its end before the commit.
    while (drawn.step()) {
    }
    transaction.commit();
    return ident;
}

bool BlobCounters::giveBack(const std::string& className, const std::string& hint, int64_t ident)
{
    ServiceDatabase::Transaction transaction(database_);
    ServiceDatabase::Statement counter(database_, "SELECT first, next FROM counters WHERE className = ?1 AND hint = ?2");
    counter.bind(1, className).bind(2, hint);
    if (!counter.step() || ident < counter.integer(0) || ident >= counter.integer(1))
        return false;
    ServiceDatabase::Statement returned(database_, "INSERT OR IGNORE INTO returnedIdents (className, hint, ident) VALUES (?1, ?2, ?3)");
    returned.bind(1, className).bind(2, hint).bind(3, ident).step();
    // No changed row means the number was already waiting, since the primary key admits it once.
    if (database_.changes() == 0)
        return false;
    transaction.commit();
    return true;
}
