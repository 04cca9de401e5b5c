// Saving through a database editing context on a SQLite file: 1,000 fetched objects changed and
// saved in one transaction (conflict check of their rows, one UPDATE each, COMMIT), and 10,000
// inserted objects saved in one transaction. Only the save is timed.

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
#include <string_view>

namespace {

constexpr int ChangedCount = 1000;
constexpr int InsertedCount = 10000;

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
        sqlite3_exec(db, "CREATE TABLE TEST_ARTICLE (ID INTEGER PRIMARY KEY, NAME TEXT, STOCK INTEGER, WEIGHT REAL); BEGIN", nullptr, nullptr, nullptr);
        for (int row = 1; row <= ChangedCount; ++row)
            sqlite3_exec(db, fmt::format("INSERT INTO TEST_ARTICLE VALUES ({0}, 'Article {0}', {1}, {1}.5)", row, row % 50).c_str(), nullptr, nullptr, nullptr);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

    Ref<OVDatabaseEditingContext> newContext() const { return newBenchContext(*model, *connection); }

    static SavingDatabase& shared()
    {
        static SavingDatabase database;
        return database;
    }

    BenchDatabaseFile database;
    Ref<String> file;
    Ref<MutableDictionary> connection;
    Ref<OVModel> model;
    Ref<OVEntity> article;
};

void BM_SaveChangedObjects(benchmark::State& state)
{
    auto& database = SavingDatabase::shared();
    auto context = database.newContext();
    auto everything = OVFetchSpecification::fetchSpecificationWithEntityName(database.article->name().get(), nullptr, nullptr);
    auto objects = context->objectsWithFetchSpecification(*everything);
    context->autoRollback();
    if (!objects || objects->count() != ChangedCount)
        state.SkipWithError("the articles were not fetched");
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
        for (int count = 0; count < InsertedCount; ++count) {
            auto object = context->createObjectForEntity(database.article.get());
            context->insertObject(*object);
            object->takeValueForKey(benchText("New article").get(), benchText("name").get());
        }
        state.ResumeTiming();
        context->saveChanges();
        if (context->hasChanges())
            state.SkipWithError("the inserts were not saved");
    }
    context->shutdown();
    state.SetItemsProcessed(state.iterations() * InsertedCount);
}

} // namespace

BENCHMARK(BM_SaveChangedObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveInsertedObjects)->Unit(benchmark::kMillisecond)->Iterations(3);
