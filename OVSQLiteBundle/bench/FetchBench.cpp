// Fetching 10,000 rows (and 200,000, for the cost per row) of a 10-column entity through the
// SQLite channel into row dictionaries (statement built by the adaptor's expression class, values
// bound and read, each value converted by the adaptor: texts unescaped, money parsed, dates made)
// and through a database editing context into registered objects (a first fetch that creates them,
// a second one that refreshes them), beside a bare sqlite3_step loop that reads the same
// statement's columns from the same file into plain C++ values. Then reading a stored attribute of
// the fetched objects by its key, beside the read of one value of a ref-counted row per object.

#include "Entavo/Adaptors/OVAdaptorManager.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/SQL/OVSQLExpression.h"
#include "OVSQLiteBundle/bench/BenchSupport.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Number.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <malloc.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace {

constexpr int RowCount = 10000;
// The fetches again over this many rows: the cost per row should not grow with the rows.
constexpr int LargeRowCount = 200000;

// A database file with the articles, and a channel on it; made once per row count for all
// benchmarks.
struct ArticleDatabase {
    explicit ArticleDatabase(int rows) : database("Articles.sqlite"), file(database.file), rowCount(rows)
    {
        model = make<OVModel>();
        article = addBenchEntity(*model, "Test_Article", "TEST_ARTICLE",
            {{"id", "Integer"}, {"name", "String"}, {"code", "ShortString"}, {"note", "Text"}, {"price", "Money"}, {"stock", "Integer"},
                {"weight", "Float"}, {"delivered", "Date"}, {"changed", "DateTime"}, {"count", "Integer"}});

        connection = MutableDictionary::dictionary();
        connection->setObjectForKey("SQLite"_s.get(), "adaptorName");
        connection->setObjectForKey("Articles"_s.get(), "databaseName");
        connection->setObjectForKey(file.get(), "pathToDatabase");
        connection->setObjectForKey("ROOT"_s.get(), "userName");
        // The channel opens only a file that exists.
        fill();
        channel = openChannel();
        auto everything = OVFetchSpecification::fetchSpecificationWithEntityName(article->name().get(), nullptr, nullptr);
        statement = channel->selectStatementForFetchSpecification(*everything, *article)->statement()->utf8();
    }

    Ref<OVDatabaseChannel> openChannel() const
    {
        auto opened = OVDatabaseChannel::createChannelWithConnectionDic(*connection);
        if (!opened)
            throw std::runtime_error("no SQLite channel");
        return opened;
    }

    // A context on a channel of its own that reads the articles.
    Ref<OVDatabaseEditingContext> newContext() const { return newContext(*openChannel()); }

    Ref<OVDatabaseEditingContext> newContext(OVDatabaseChannel& channel) const
    {
        auto context = make<OVDatabaseEditingContext>();
        context->initWithModel(model.get(), false);
        context->setDatabaseChannel(&channel);
        return context;
    }

    static ArticleDatabase& withRows(int rows)
    {
        static std::map<int, std::unique_ptr<ArticleDatabase>> databases;
        auto& database = databases[rows];
        if (!database)
            database = std::make_unique<ArticleDatabase>(rows);
        return *database;
    }

    // The rows as the system writes them: texts with stored-text escapes, money as formatter texts.
    void fill()
    {
        sqlite3* db = nullptr;
        sqlite3_open(file->utf8().c_str(), &db);
        sqlite3_exec(db,
            "CREATE TABLE TEST_ARTICLE (ID INTEGER PRIMARY KEY, NAME TEXT, CODE TEXT, NOTE TEXT, PRICE TEXT, STOCK INTEGER, "
            "WEIGHT REAL, DELIVERED INTEGER, CHANGED INTEGER, COUNT INTEGER); BEGIN",
            nullptr, nullptr, nullptr);
        for (long long row = 1; row <= rowCount; ++row) {
            auto insert = fmt::format("INSERT INTO TEST_ARTICLE VALUES ({0}, 'Article {0} of O#39;Brien', 'A-{0}', "
                                      "'Delivered in boxes of {1}, stacked on pallets', '{2}.{3:02}', {1}, {4}.5, {5}, {6}, {7})",
                row, row % 97, row * 3, row % 100, row % 40, 1700000000 + row * 86400, 1700000000 + row * 61, row % 7);
            sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

    BenchDatabaseFile database;
    Ref<String> file;
    Ref<MutableDictionary> connection;
    Ref<OVModel> model;
    Ref<OVEntity> article;
    Ref<OVDatabaseChannel> channel;
    std::string statement;
    int rowCount;
};

void BM_ChannelRowDictionaries(benchmark::State& state)
{
    auto& database = ArticleDatabase::withRows(static_cast<int>(state.range(0)));
    auto everything = OVFetchSpecification::fetchSpecificationWithEntityName(database.article->name().get(), nullptr, nullptr);
    for (auto _ : state) {
        auto select = database.channel->selectStatementForFetchSpecification(*everything, *database.article);
        auto rows = database.channel->fetchRowDictionariesWithSQLExpression(*select, nullptr);
        if (!rows || rows->count() != static_cast<size_t>(database.rowCount))
            state.SkipWithError("the channel did not fetch every row");
        benchmark::DoNotOptimize(rows.get());
        database.channel->rollbackAndNotify(false);
    }
    state.SetItemsProcessed(state.iterations() * database.rowCount);
}

// Bytes in use on the heap (the SQLite page cache of the connection included).
double heapBytesInUse()
{
    const auto heap = mallinfo2();
    return static_cast<double>(heap.uordblks + heap.hblkhd);
}

// Every row becomes a registered object of a fresh context, fetch ident, awakening and the
// ascending order by key included. Freeing the objects afterwards is no part of the fetch. The
// contexts read through the channel that stays open, as the application's context reads through
// the connection it opened at log-on and as the anchor reads: a new connection would first read
// the whole table's pages from the file again. Beside the time, the heap the fetched objects hold,
// per object.
void BM_ContextFirstFetch(benchmark::State& state)
{
    auto& database = ArticleDatabase::withRows(static_cast<int>(state.range(0)));
    auto everything = OVFetchSpecification::fetchSpecificationWithEntityName(database.article->name().get(), nullptr, nullptr);
    double heapPerObject = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto context = database.newContext(*database.channel);
        const double heapBefore = heapBytesInUse();
        state.ResumeTiming();
        auto objects = context->objectsWithFetchSpecification(*everything);
        if (!objects || objects->count() != static_cast<size_t>(database.rowCount))
            state.SkipWithError("the context did not fetch every row");
        state.PauseTiming();
        heapPerObject = (heapBytesInUse() - heapBefore) / database.rowCount;
        context->autoRollback();
        context->shutdown();
        objects = nullptr;
        context = nullptr;
        state.ResumeTiming();
    }
    state.counters["heap_bytes_per_object"] = heapPerObject;
    state.SetItemsProcessed(state.iterations() * database.rowCount);
}

// The heap the fetched articles hold per object, beside the heap their values alone hold: each is
// measured as what is freed when it goes (the objects with their context first, their values
// kept; then the values), on a channel that stays open, so that its page cache and statements
// count for neither.
void BM_FetchedObjectBytes(benchmark::State& state)
{
    auto& database = ArticleDatabase::withRows(static_cast<int>(state.range(0)));
    auto everything = OVFetchSpecification::fetchSpecificationWithEntityName(database.article->name().get(), nullptr, nullptr);
    std::vector<Ref<String>> keys;
    for (const auto& attribute : database.article->attributes())
        keys.push_back(attribute->name());
    const double rows = database.rowCount;
    double objectBytes = 0;
    double valueBytes = 0;
    for (auto _ : state) {
        auto channel = database.openChannel();
        auto context = database.newContext(*channel);
        std::vector<Ref<Object>> values;
        values.reserve(keys.size() * static_cast<size_t>(database.rowCount));
        auto objects = context->objectsWithFetchSpecification(*everything);
        if (!objects || objects->count() != static_cast<size_t>(database.rowCount)) {
            state.SkipWithError("the context did not fetch every row");
            break;
        }
        const double withObjects = heapBytesInUse();
        for (const auto& object : *objects)
            for (const auto& key : keys)
                values.emplace_back(static_cast<OVObject*>(object.get())->storedValueForKey(*key));
        context->autoRollback();
        context->shutdown();
        objects = nullptr;
        context = nullptr;
        const double withValues = heapBytesInUse();
        values.clear();
        const double withNeither = heapBytesInUse();
        objectBytes = (withObjects - withNeither) / rows;
        valueBytes = (withValues - withNeither) / rows;
    }
    state.counters["heap_bytes_per_object"] = objectBytes;
    state.counters["value_bytes_per_object"] = valueBytes;
    state.counters["heap_per_value_bytes"] = valueBytes > 0 ? objectBytes / valueBytes : 0;
}

// The same rows again: each refreshes the object registered for it.
void BM_ContextSecondFetch(benchmark::State& state)
{
    auto& database = ArticleDatabase::withRows(static_cast<int>(state.range(0)));
    auto everything = OVFetchSpecification::fetchSpecificationWithEntityName(database.article->name().get(), nullptr, nullptr);
    auto context = database.newContext();
    auto first = context->objectsWithFetchSpecification(*everything);
    context->autoRollback();
    for (auto _ : state) {
        auto objects = context->objectsWithFetchSpecification(*everything);
        if (!objects || objects->count() != static_cast<size_t>(database.rowCount) || objects->objectAtIndex(0) != first->objectAtIndex(0))
            state.SkipWithError("the context did not refresh every registered object");
        context->autoRollback();
    }
    context->shutdown();
    state.SetItemsProcessed(state.iterations() * database.rowCount);
}

// Each column read by its type into a plain value, as little as reading a row can be.
void BM_BareStepLoop(benchmark::State& state)
{
    auto& database = ArticleDatabase::withRows(static_cast<int>(state.range(0)));
    sqlite3* db = nullptr;
    sqlite3_open_v2(database.file->utf8().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    for (auto _ : state) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, database.statement.c_str(), -1, &statement, nullptr);
        long long sum = 0;
        int rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            ++rows;
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                switch (sqlite3_column_type(statement, column)) {
                case SQLITE_INTEGER:
                    sum += sqlite3_column_int64(statement, column);
                    break;
                case SQLITE_FLOAT:
                    sum += static_cast<long long>(sqlite3_column_double(statement, column));
                    break;
                case SQLITE_TEXT:
                    sum += std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                        static_cast<size_t>(sqlite3_column_bytes(statement, column)))
                               .size();
                    break;
                default:
                    break;
                }
            }
        }
        sqlite3_finalize(statement);
        if (rows != database.rowCount)
            state.SkipWithError("the loop did not read every row");
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * database.rowCount);
}

// Each iteration reads the name of the next of the first n fetched articles.
void BM_StoredAttributeRead(benchmark::State& state)
{
    auto& database = ArticleDatabase::withRows(RowCount);
    auto everything = OVFetchSpecification::fetchSpecificationWithEntityName(database.article->name().get(), nullptr, nullptr);
    auto context = database.newContext();
    auto objects = context->objectsWithFetchSpecification(*everything);
    context->autoRollback();
    const auto count = static_cast<size_t>(state.range(0));
    if (!objects || objects->count() < count || !objects->objectAtIndex(0)->valueForKey("name"_key)) {
        state.SkipWithError("the articles were not fetched");
        return;
    }
    std::vector<Object*> articles;
    for (size_t article = 0; article < count; ++article)
        articles.push_back(objects->objectAtIndex(article));
    size_t index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(articles[index]->valueForKey("name"_key));
        if (++index == count)
            index = 0;
    }
    context->shutdown();
}

// The anchor of the attribute read: the second value of a ref-counted row per object.
void BM_RefCountedRowRead(benchmark::State& state)
{
    const auto count = static_cast<size_t>(state.range(0));
    std::vector<Ref<Array>> rows;
    for (size_t row = 0; row < count; ++row)
        rows.push_back(Array::withObjects({Number::numberWithLongLong(static_cast<long long>(row)), String::withUTF8(fmt::format("Article {}", row))}));
    size_t index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Ref<Object>(rows[index]->objectAtIndex(1)));
        if (++index == count)
            index = 0;
    }
}

} // namespace

BENCHMARK(BM_ChannelRowDictionaries)->Arg(RowCount)->Arg(LargeRowCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContextFirstFetch)->Arg(RowCount)->Arg(LargeRowCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FetchedObjectBytes)->Arg(50000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContextSecondFetch)->Arg(RowCount)->Arg(LargeRowCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareStepLoop)->Arg(RowCount)->Arg(LargeRowCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoredAttributeRead)->Arg(1000)->Arg(RowCount);
BENCHMARK(BM_RefCountedRowRead)->Arg(1000)->Arg(RowCount);
