// Reading the lines of 1,000 articles through a database editing context after a save: the
// articles were fetched together, one of them was changed and saved, and then every article's
// to-many "lines" is read. The relationship is filled in batches for the articles of one fetch;
// "fetch lists dropped" forgets those lists after the save, as a context that forgot them at every
// commit did. Beside them, a bare sqlite3_step loop reads the same lines into plain structs. Each
// benchmark reports the selects of the lines it ran as the counter "selects".

#include "Baserik/Logging/SRLogSink.h"
#include "Entavo/Adaptors/OVAdaptorManager.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/tests/RelationshipTestSupport.h"
#include "OVSQLiteBundle/bench/BenchSupport.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Values/Number.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int ArticleCount = 1000;

Ref<String> linesText(std::string_view utf8) { return String::withUTF8(utf8); }

// A file with ArticleCount articles of one line each, and the model of both.
struct LinesDatabase {
    LinesDatabase() : database("Lines.sqlite"), file(database.file)
    {
        sqlite3* db = nullptr;
        sqlite3_open(file->utf8().c_str(), &db);
        std::string sql = "CREATE TABLE TEST_ARTICLE (ID INTEGER PRIMARY KEY, NAME TEXT);"
                          "CREATE TABLE TEST_LINE (ID INTEGER PRIMARY KEY, ARTICLEID INTEGER, QUANTITY INTEGER); BEGIN;";
        for (int key = 1; key <= ArticleCount; ++key)
            sql += "INSERT INTO TEST_ARTICLE VALUES (" + std::to_string(key) + ", 'A'); INSERT INTO TEST_LINE VALUES (" + std::to_string(100000 + key)
                + ", " + std::to_string(key) + ", " + std::to_string(key) + ");";
        sqlite3_exec(db, (sql + "COMMIT;").c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

    // A context on a model of its own, logged on to the file.
    Ref<OVDatabaseEditingContext> openContext()
    {
        auto model = make<OVModel>();
        auto article = addBenchEntity(*model, "Test_Article", "TEST_ARTICLE", {{"id", "Integer"}, {"name", "String"}});
        auto line = addBenchEntity(*model, "Test_Line", "TEST_LINE", {{"id", "Integer"}, {"articleId", "Integer"}, {"quantity", "Integer"}});
        addJoinRelationship(*article, "lines", *line, "id", "articleId", true);
        models.push_back(model);
        return openBenchContext(*model, *file, "Lines");
    }

    BenchDatabaseFile database;
    Ref<String> file;
    std::vector<Ref<OVModel>> models;
};

LinesDatabase& linesDatabase()
{
    static LinesDatabase database;
    return database;
}

void endOfLinesEvent()
{
    for (int pass = 0; pass < 20 && RunLoop::main().runOnce(0.001); ++pass) {
    }
}

// The articles fetched together, one of them changed and saved.
Ref<Array> articlesAfterASave(OVDatabaseEditingContext& context, bool dropFetchLists)
{
    auto articles = context.objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(linesText("Test_Article").get(), nullptr, nullptr));
    static_cast<OVObject*>(articles->objectAtIndex(7))->takeValueForKey(linesText("renamed").get(), linesText("name").get());
    context.saveChanges();
    endOfLinesEvent();
    if (dropFetchLists)
        context.forgetFetchIdentsAndValidatedMasters();
    return articles;
}

size_t readLines(const Array& articles)
{
    static const Ref<String> lines = linesText("lines");
    size_t read = 0;
    for (const auto& article : articles)
        read += as<Array>(article->valueForKey(*lines))->count();
    return read;
}

// The selects of the lines table that reading the lines after a save runs.
size_t selectsOfReadingLines(bool dropFetchLists)
{
    auto context = linesDatabase().openContext();
    auto articles = articlesAfterASave(*context, dropFetchLists);
    size_t selects = 0;
    setLogSink([&](const String& message) {
        auto line = message.utf8();
        selects += line.find("SELECT") != std::string::npos && line.find("\"TEST_LINE\"") != std::string::npos;
    });
    OVDatabaseChannel::setVersatile(true);
    readLines(*articles);
    OVDatabaseChannel::setVersatile(false);
    setLogSink(nullptr);
    context->shutdown();
    return selects;
}

void readLinesAfterASave(benchmark::State& state, bool dropFetchLists)
{
    setLogSink([](const String&) {});
    for (auto _ : state) {
        state.PauseTiming();
        auto context = linesDatabase().openContext();
        auto articles = articlesAfterASave(*context, dropFetchLists);
        state.ResumeTiming();
        benchmark::DoNotOptimize(readLines(*articles));
        state.PauseTiming();
        context->shutdown();
        state.ResumeTiming();
    }
    setLogSink(nullptr);
    state.counters["selects"] = static_cast<double>(selectsOfReadingLines(dropFetchLists));
}

void BM_LinesAfterSave(benchmark::State& state) { readLinesAfterASave(state, false); }
void BM_LinesAfterSaveFetchListsDropped(benchmark::State& state) { readLinesAfterASave(state, true); }

struct BareLine {
    long long id;
    long long articleId;
    long long quantity;
};

void BM_BareStepLoopOverTheLines(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open(linesDatabase().file->utf8().c_str(), &db);
    for (auto _ : state) {
        std::vector<BareLine> lines;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT ID, ARTICLEID, QUANTITY FROM TEST_LINE", -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW)
            lines.push_back({sqlite3_column_int64(statement, 0), sqlite3_column_int64(statement, 1), sqlite3_column_int64(statement, 2)});
        sqlite3_finalize(statement);
        benchmark::DoNotOptimize(lines.data());
    }
    sqlite3_close(db);
    state.counters["selects"] = 1;
}

} // namespace

BENCHMARK(BM_LinesAfterSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinesAfterSaveFetchListsDropped)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareStepLoopOverTheLines)->Unit(benchmark::kMillisecond);
