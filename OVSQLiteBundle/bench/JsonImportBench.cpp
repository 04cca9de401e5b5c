// Importing 10,000 records read from JSON into a database editing context by remote id and saving
// them on a SQLite file, as one timed step. The anchor: the same 10,000 rows inserted with bare
// sqlite3 statements in one transaction.

#include "Baserik/JSON/NSStringJasonExtension.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/Model/OVModel.h"
#include "OVSQLiteBundle/bench/BenchSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace {

// Times the import of already parsed records through an editing context against bare inserts into
// the same table. A shared fixture builds the model, the connection settings and the record array
// once, before the timed loops. Each pass starts on a newly created, empty table; the import pass
// also opens a new context and shuts it down before the table is dropped again. The bare pass
// computes names, stocks and weights from the row number by the same formulas as the records.
constexpr int RecordCount = 10000;

struct ImportDatabase {
    ImportDatabase() : database("Import.sqlite")
    {
        model = make<OVModel>();
        article = addBenchEntity(*model, "Test_Article", "TEST_ARTICLE",
            {{"id", "Integer"}, {"remoteId", "Integer"}, {"name", "String"}, {"stock", "Integer"}, {"weight", "Float"}});
        connection = MutableDictionary::dictionary();
        connection->setObjectForKey("SQLite"_s.get(), "adaptorName");
        connection->setObjectForKey("Import"_s.get(), "databaseName");
        connection->setObjectForKey(database.file.get(), "pathToDatabase");
        connection->setObjectForKey("ROOT"_s.get(), "userName");
        // Every value follows from the record number: record 57 gets stock 57 % 50 = 7 and weight
        // 57 % 7 = 1 with ".5" appended, so 1.5. The separator is written before each record
        // except the first, which leaves no trailing comma.
        std::string text = "[";
        for (int record = 1; record <= RecordCount; ++record)
            text += fmt::format("{}{{\"id\": {}, \"name\": \"Article {}\", \"stock\": {}, \"weight\": {}.5}}", record > 1 ? ",\n" : "", record, record, record % 50, record % 7);
        records = Ref<Array>(as<Array>(jasonValue(*String::withUTF8(text + "]")).get()));
        // A null or short array ends the run here, before a smaller import could be timed as a
        // full one.
        if (!records || records->count() != RecordCount)
            throw std::runtime_error("the records were not read");
    }

    void emptyTable() const
    {
        sqlite3* db = nullptr;
        sqlite3_open(database.file->utf8().c_str(), &db);
        // The new table has no keys in use, so ID 1 can be inserted again on each pass. The bare
        // INSERT names no columns and depends on this column order.
        sqlite3_exec(db, "DROP TABLE IF EXISTS TEST_ARTICLE; CREATE TABLE TEST_ARTICLE (ID INTEGER PRIMARY KEY, REMOTEID INTEGER, NAME TEXT, STOCK INTEGER, WEIGHT REAL)",
            nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

    Ref<OVDatabaseEditingContext> newContext() const { return newBenchContext(*model, *connection); }

    BenchDatabaseFile database;
    Ref<MutableDictionary> connection;
    Ref<OVModel> model;
    Ref<OVEntity> article;
    Ref<Array> records;
};

ImportDatabase& importDatabase()
{
    static ImportDatabase database;
    return database;
}

void BM_ImportJsonRecordsAndSave(benchmark::State& state)
{
    auto& database = importDatabase();
    for (auto _ : state) {
        state.PauseTiming();
        database.emptyTable();
        auto context = database.newContext();
        state.ResumeTiming();
        auto objects = context->generateObjectsOfEntityNamed(*database.article->name(), *database.records);
        context->saveChanges();
        state.PauseTiming();
        // The result is checked with the timer stopped: the full number of objects came back and
        // the context has nothing left to save.
        if (!objects || objects->count() != RecordCount || context->hasChanges())
            state.SkipWithError("the records were not imported and saved");
        context->shutdown();
        // The timer must run again here because the next pass begins by pausing it.
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
}

// The anchor: the rows written by bare statements, prepared once, in one transaction.
void BM_BareSQLiteInsertOfTheSameRows(benchmark::State& state)
{
    auto& database = importDatabase();
    for (auto _ : state) {
        state.PauseTiming();
        database.emptyTable();
        state.ResumeTiming();
        sqlite3* db = nullptr;
        sqlite3_open(database.database.file->utf8().c_str(), &db);
        // Without an open transaction SQLite would commit each of the 10,000 inserts by itself.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO TEST_ARTICLE VALUES (?, ?, ?, ?, ?)", -1, &insert, nullptr);
        for (int row = 1; row <= RecordCount; ++row) {
            const std::string name = fmt::format("Article {}", row);
            sqlite3_bind_int(insert, 1, row);
            sqlite3_bind_int(insert, 2, row);
            // SQLITE_TRANSIENT makes SQLite copy the text, as name is destroyed at the end of each
            // turn of the loop.
            sqlite3_bind_text(insert, 3, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 4, row % 50);
            sqlite3_bind_double(insert, 5, row % 7 + 0.5);
            sqlite3_step(insert);
            // A stepped statement has to be reset before it can take the next row's bindings.
            sqlite3_reset(insert);
        }
        // The statement is finalized before sqlite3_close, which refuses to close a connection
        // that still has one.
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
}

} // namespace

BENCHMARK(BM_ImportJsonRecordsAndSave)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareSQLiteInsertOfTheSameRows)->Unit(benchmark::kMillisecond)->Iterations(3);
