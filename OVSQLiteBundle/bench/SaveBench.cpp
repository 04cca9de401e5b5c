// Saving through a database editing context on a SQLite file: 1,000 fetched objects changed and
// saved in one transaction (conflict check of their rows, one UPDATE each, COMMIT), and 10,000
// inserted objects saved in one transaction. Only the save is timed. Beside them the bare SQLite
// work of the same saves: the conflict SELECT of the 1,000 rows and one prepared UPDATE stepped per
// row, and one prepared INSERT stepped 10,000 times, each in one transaction.

#include "Entavo/Adaptors/OVAdaptorManager.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "OVSQLiteBundle/bench/BenchSupport.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Values/Number.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace {

// Measures saves of changed and of inserted objects, each paired with a benchmark that does
// comparable work in plain SQLite. All four share one file, created on first use with 1,000
// articles, and open their own context or connection on it. The update benchmarks overwrite the
// stock of those articles and leave the row count alone. The insert benchmarks add 10,000 rows per
// pass and delete them again with the timer paused, so the table is back to its 1,000 keys before
// the next pass.
constexpr int ChangedCount = 1000;
constexpr int InsertedCount = 10000;

// Makes the String objects that keys and values are passed as, from plain literals.
Ref<String> benchText(std::string_view utf8) { return String::withUTF8(utf8); }

// A file with ChangedCount articles and a model of them; a context of its own per benchmark.
struct SavingDatabase {
    SavingDatabase() : database("Saving.sqlite"), file(database.file)
    {
        model = make<OVModel>();
        article = addBenchEntity(*model, "Test_Article", "TEST_ARTICLE", {{"id", "Integer"}, {"name", "String"}, {"stock", "Integer"}, {"weight", "Float"}});
        connection = MutableDictionary::dictionary();
        connection->setObjectForKey("SQLite"_s.get(), "adaptorName");
        connection->setObjectForKey("Saving"_s.get(), "databaseName");
        connection->setObjectForKey(file.get(), "pathToDatabase");
        connection->setObjectForKey("ROOT"_s.get(), "userName");

        sqlite3* db = nullptr;
        sqlite3_open(file->utf8().c_str(), &db);
        // The BEGIN at the end opens the transaction that the following inserts run in, so that
        // they are committed together.
        sqlite3_exec(db, "CREATE TABLE TEST_ARTICLE (ID INTEGER PRIMARY KEY, NAME TEXT, STOCK INTEGER, WEIGHT REAL); BEGIN", nullptr, nullptr, nullptr);
        // The format reuses its arguments: row 57 becomes (57, 'Article 57', 7, 7.5), as 57 % 50 =
        // 7 fills both the stock and the whole part of the weight.
        for (int row = 1; row <= ChangedCount; ++row)
            sqlite3_exec(db, fmt::format("INSERT INTO TEST_ARTICLE VALUES ({0}, 'Article {0}', {1}, {1}.5)", row, row % 50).c_str(), nullptr, nullptr, nullptr);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

    Ref<OVDatabaseEditingContext> newContext() const { return newBenchContext(*model, *connection); }

    // The file is created on the first call, and later calls return the same object. Callers do
    // this before their timed loop, which keeps the setup out of the measurement.
    static SavingDatabase& shared()
    {
        static SavingDatabase database;
        return database;
    }

    // Must stay declared before file, which is initialized from it; members are built in the order
    // of declaration.
    BenchDatabaseFile database;
    Ref<String> file;
    Ref<MutableDictionary> connection;
    Ref<OVModel> model;
    Ref<OVEntity> article;
};

// A connection of its own on the file, in the mode the channel opens it.
struct BareConnection {
    // The flags leave out SQLITE_OPEN_CREATE, so the file has to exist already. With
    // SQLITE_OPEN_NOMUTEX the connection does no locking of its own and must not be used by two
    // threads at once.
    explicit BareConnection(const String& file)
    {
        sqlite3_open_v2(file.utf8().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    }
    // Statements from prepare() must be finalized before this runs, or the close is refused.
    // Copying is deleted because two owners would close the same handle twice.
    ~BareConnection() { sqlite3_close(db); }
    BareConnection(const BareConnection&) = delete;
    BareConnection& operator=(const BareConnection&) = delete;

    // The caller owns the returned statement and has to finalize it. Text that SQLite cannot
    // compile throws with SQLite's own message, so no caller needs to test for null.
    sqlite3_stmt* prepare(const std::string& text) const
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, text.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        return statement;
    }

    sqlite3* db = nullptr;
};

// Takes out the rows an insert benchmark added, so that every benchmark starts on the same
// ChangedCount articles whatever ran before it.
void removeInsertedArticles(const SavingDatabase& database)
{
    BareConnection connection(*database.file);
    // Depends on the original articles holding the keys 1 to 1,000 and the added rows lying above
    // them. The delete runs outside an explicit transaction, so it is committed as soon as it
    // succeeds.
    if (sqlite3_exec(connection.db, fmt::format("DELETE FROM TEST_ARTICLE WHERE ID > {}", ChangedCount).c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(connection.db));
}

void BM_SaveChangedObjects(benchmark::State& state)
{
    auto& database = SavingDatabase::shared();
    auto context = database.newContext();
    // The objects are fetched once, before the loop, and the same ones are changed and saved again
    // in each pass.
    auto everything = OVFetchSpecification::fetchSpecificationWithEntityName(database.article->name().get(), nullptr, nullptr);
    auto objects = context->objectsWithFetchSpecification(*everything);
    context->autoRollback();
    if (!objects || objects->count() != ChangedCount)
        state.SkipWithError("the articles were not fetched");
    // Gives each pass a stock different from the one the pass before it saved. With a constant,
    // the second pass would assign the value the objects already hold.
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        for (const auto& object : *objects)
            static_cast<OVObject*>(object.get())->takeValueForKey(Number::numberWithInt(round).get(), benchText("stock").get());
        state.ResumeTiming();
        context->saveChanges();
        if (context->hasChanges())
            state.SkipWithError("the changes were not saved");
    }
    context->shutdown();
    state.SetItemsProcessed(state.iterations() * ChangedCount);
}

void BM_SaveInsertedObjects(benchmark::State& state)
{
    auto& database = SavingDatabase::shared();
    auto context = database.newContext();
    for (auto _ : state) {
        state.PauseTiming();
        // Creating, inserting and filling the objects happens with the timer paused; the rows are
        // written by saveChanges below.
        for (int count = 0; count < InsertedCount; ++count) {
            auto object = context->createObjectForEntity(database.article.get());
            context->insertObject(*object);
            object->takeValueForKey(benchText("New article").get(), benchText("name").get());
        }
        state.ResumeTiming();
        context->saveChanges();
        if (context->hasChanges())
            state.SkipWithError("the inserts were not saved");
        state.PauseTiming();
        // The rows are deleted over a separate connection, past the context, which stays open for
        // the next pass.
        removeInsertedArticles(database);
        state.ResumeTiming();
    }
    context->shutdown();
    state.SetItemsProcessed(state.iterations() * InsertedCount);
}

void BM_BareConflictSelectAndUpdates(benchmark::State& state)
{
    auto& database = SavingDatabase::shared();
    BareConnection connection(*database.file);
    // Builds the list "1, 2, ..., 1000" for the IN clause ahead of the loop, so that the timed
    // part only prepares and runs the finished text.
    std::string keys;
    for (int row = 1; row <= ChangedCount; ++row)
        keys += fmt::format("{}{}", row == 1 ? "" : ", ", row);
    const std::string select = "SELECT ID, NAME, STOCK, WEIGHT FROM TEST_ARTICLE WHERE ID IN (" + keys + ")";
    int round = 0;
    for (auto _ : state) {
        ++round;
        // IMMEDIATE takes the write lock before the SELECT, so no other connection can change the
        // rows between reading them and updating them.
        sqlite3_exec(connection.db, "BEGIN IMMEDIATE TRANSACTION", nullptr, nullptr, nullptr);
        sqlite3_stmt* conflicts = connection.prepare(select);
        long long sum = 0;
        int rows = 0;
        while (sqlite3_step(conflicts) == SQLITE_ROW) {
            ++rows;
            // Reads all four columns of the row, the name through its byte length. Row 57 with
            // stock 7 adds 57 + 7 + 10 + 7 = 81, the weight 7.5 being cut to 7.
            sum += sqlite3_column_int64(conflicts, 0) + sqlite3_column_int64(conflicts, 2) + sqlite3_column_bytes(conflicts, 1) +
                static_cast<long long>(sqlite3_column_double(conflicts, 3));
        }
        sqlite3_finalize(conflicts);
        sqlite3_stmt* update = connection.prepare("UPDATE TEST_ARTICLE SET STOCK = ?1 WHERE ID = ?2");
        for (int row = 1; row <= ChangedCount; ++row) {
            // Bindings survive a reset, but both are set anew for each row; only the key differs
            // within a pass.
            sqlite3_bind_int64(update, 1, round);
            sqlite3_bind_int64(update, 2, row);
            if (sqlite3_step(update) != SQLITE_DONE)
                state.SkipWithError("an update failed");
            // Ends the finished execution; SQLite rejects new bindings on a statement that has
            // been stepped and not reset.
            sqlite3_reset(update);
        }
        sqlite3_finalize(update);
        // The COMMIT stands first in the condition, so it is executed whatever the row count is.
        // The count then shows whether the SELECT found all 1,000 articles.
        if (sqlite3_exec(connection.db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK || rows != ChangedCount)
            state.SkipWithError("the bare save did not commit every row");
        // Uses the sum, so the compiler cannot drop the column reads that feed it.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * ChangedCount);
}

void BM_BarePreparedInserts(benchmark::State& state)
{
    auto& database = SavingDatabase::shared();
    BareConnection connection(*database.file);
    for (auto _ : state) {
        sqlite3_exec(connection.db, "BEGIN IMMEDIATE TRANSACTION", nullptr, nullptr, nullptr);
        // ID is left out, so SQLite assigns one more than the largest key: 1,001 to 11,000 on a
        // table of 1,000 articles. That puts the new rows in the range that removeInsertedArticles
        // deletes.
        sqlite3_stmt* insert = connection.prepare("INSERT INTO TEST_ARTICLE (NAME, STOCK, WEIGHT) VALUES (?1, NULL, NULL)");
        for (int count = 0; count < InsertedCount; ++count) {
            // SQLITE_STATIC lets SQLite use the literal without copying it, which is valid because
            // a literal outlives the statement.
            sqlite3_bind_text(insert, 1, "New article", -1, SQLITE_STATIC);
            if (sqlite3_step(insert) != SQLITE_DONE)
                state.SkipWithError("an insert failed");
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        if (sqlite3_exec(connection.db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            state.SkipWithError("the bare inserts were not committed");
        // The removal writes over a second connection, so it has to come after the COMMIT; the
        // open transaction would otherwise hold the write lock against it.
        state.PauseTiming();
        removeInsertedArticles(database);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * InsertedCount);
}

} // namespace

// Without Iterations the library picks the number of passes and may call the function several
// times, each call with a new context and round starting at 0.
BENCHMARK(BM_SaveChangedObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveInsertedObjects)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareConflictSelectAndUpdates)->Unit(benchmark::kMillisecond);
// Three fixed passes insert 30,000 rows in all, the number that SetItemsProcessed reports.
BENCHMARK(BM_BarePreparedInserts)->Unit(benchmark::kMillisecond)->Iterations(3);
