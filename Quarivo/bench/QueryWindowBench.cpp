// The query window over 10,000 persons of a SQLite file: a fetch of all of them into the window
// (goal: at most 300 ms), the tab-separated text and the LaTeX table of all rows selected (goal: at
// most 100 ms each). Anchors in the same run: the plain SELECT of the rows through sqlite3, and the
// same names joined by a plain loop. Report the medians of five runs:
// --benchmark_repetitions=5 --benchmark_report_aggregates_only=true.

#include "Desivo/Elements/UITableViewElement.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/MetaObjects/TXModule.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Quarivo/Desktop/ObjectBrowserController.h"
#include "Quarivo/FormViews/Quarivo.h"
#include "Quarivo/bench/PlainSelectAnchor.h"
#include "Quarivo/bench/SQLiteBenchFile.h"
#include "Quarivo/ObjectTools/FetchSpecification.h"
#include "Quarivo/ObjectTools/FetchSpecificationController.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

// Measures a query window's fetch and its two text forms over persons that the first benchmark's
// call stores. The ground first defines the class through a setup connection, then opens a second
// connection to create the table, insert the rows and place the query on a desktop. The benchmarks
// share that window, so its fetched rows and selection carry over from one to the next. Unlike
// manual timing, the library's own clock runs here, and preparation is kept before the loop or
// paused.
constexpr int QueryBenchPersons = 10000;

Ref<String> queryBenchText(const std::string& text) { return String::withUTF8(text); }

struct QueryBenchGround {
    Ref<String> file;
    Ref<OVDatabaseConnection> connection;
    Ref<ObjectBrowserController> desktop;
    Ref<FetchSpecification> query;
    Ref<FetchSpecificationController> window;
    // The SQL table of the class, which the plain SELECT anchor reads.
    std::string table;

    QueryBenchGround()
    {
        SQLiteBenchFile ground("Query");
        file = ground.file;
        OVDatabaseEditingContext& meta = *ground.setup->editingContext();
        auto application = meta.createApplication(*queryBenchText("Bench"));
        auto module = meta.createModule(*queryBenchText("People"));
        meta.addModuleToApplication(*module, *application);
        auto person = meta.createClass(*queryBenchText("Person"), *module);
        meta.addAttribute(*queryBenchText("name"), *queryBenchText("String"), *person, *module);
        ground.setup->saveChanges();
        // The definitions are saved before the setup connection is let go. The reference meta
        // points into it and is not used after this; the module is kept for its object id.
        ground.setup = nullptr;

        // Set before the connection is opened, so that its context can load the application by
        // name below.
        OVDatabaseConnection::setContextClass(OVApplicationContext::staticClass());
        connection = OVDatabaseConnection::connectionWithConnectionDictionary(*ground.dictionary, false);
        if (!connection)
            std::abort();
        OVDatabaseEditingContext& context = *connection->editingContext();
        context.loadApplication(queryBenchText("Bench").get());
        // The schema follows from the loaded application, so the loading comes first, and rows can
        // be inserted only once the table exists.
        if (!context.synchronizeSchema())
            std::abort();
        Ref<OVEntity> entity = context.entityNamed(*queryBenchText("People_Person"), true);
        if (!entity)
            std::abort();
        for (int index = 0; index < QueryBenchPersons; ++index) {
            Ref<OVObject> row = context.createObjectForEntity(entity.get());
            context.insertObject(*row);
            // Each name holds a line break, so the two text forms have to deal with cells of more
            // than one line.
            row->takeValueForKey(queryBenchText("Person " + std::to_string(index) + "\nsecond line").get(), &"name"_key);
        }
        context.saveChanges();
        // Invalidates the objects that the inserts left in the context, after they are saved, so
        // that the window does not start from them.
        context.invalidateAllObjects();

        desktop = ObjectBrowserController::initWithEditingContext(context);
        // Despite its name, personClass holds the module. It is looked up by object id in the new
        // context, because the query needs the class object of this connection and not the one
        // made during setup.
        auto* personClass = as<TXModule>(context.objectForObjectID(*module->objectID()).get());
        auto* txclass = personClass ? as<TXClass>(personClass->classNamed(*queryBenchText("Person")).get()) : nullptr;
        if (!desktop || !txclass)
            std::abort();
        // The table name is the letter C and the class id: an id of 12 gives C12. The id is
        // assigned by the database, so the name cannot be written as a constant.
        table = "C" + txclass->valueForKey("txclassId"_key)->description()->utf8();
        query = make<FetchSpecification>();
        query->setItemServiceProvider(desktop.get());
        query->initWithClass(txclass);
        // The column must be inserted before its key, label and width are set, as these address it
        // by index.
        query->element()->insertColumnAtIndex(0);
        query->element()->setKeyForColumnAtIndex(queryBenchText("name").get(), 0);
        query->element()->setLabelForColumnAtIndex(queryBenchText("Name").get(), 0);
        query->element()->setWidthForColumnAtIndex(200, 0);
        desktop->placeItem(*query, makePoint(100, 100));
        window = FetchSpecificationController::initWithFetchSpecification(*query);
        if (!window)
            std::abort();
    }
};

QueryBenchGround& queryBench()
{
    static QueryBenchGround ground;
    return ground;
}

void BM_QueryWindowFetchesAllPersons(benchmark::State& state)
{
    QueryBenchGround& ground = queryBench();
    for (auto _ : state) {
        // Objects are invalidated with the clock paused, so each turn fetches anew and only the
        // fetch is measured.
        state.PauseTiming();
        ground.connection->editingContext()->invalidateAllObjects();
        state.ResumeTiming();
        ground.window->fetch();
    }
    if (ground.window->displayGroup()->displayedObjects().count() != QueryBenchPersons)
        state.SkipWithError("not every person was fetched");
}
BENCHMARK(BM_QueryWindowFetchesAllPersons)->Unit(benchmark::kMillisecond);

// Fetches only when the window does not show all persons yet, so the text benchmarks work alone
// under a filter as well as after the fetch benchmark. The selection covers the displayed rows, so
// the fetch must come first.
void selectAllPersons(QueryBenchGround& ground)
{
    if (ground.window->displayGroup()->displayedObjects().count() != QueryBenchPersons)
        ground.window->fetch();
    ground.window->displayGroup()->selectAll();
}

void BM_QueryWindowTabSeparatedTextOfAllRows(benchmark::State& state)
{
    QueryBenchGround& ground = queryBench();
    selectAllPersons(ground);
    for (auto _ : state)
        benchmark::DoNotOptimize(ground.window->tabSeparatedText());
}
BENCHMARK(BM_QueryWindowTabSeparatedTextOfAllRows)->Unit(benchmark::kMillisecond);

void BM_QueryWindowLaTeXTableOfAllRows(benchmark::State& state)
{
    QueryBenchGround& ground = queryBench();
    selectAllPersons(ground);
    for (auto _ : state)
        benchmark::DoNotOptimize(ground.window->tableContent());
}
BENCHMARK(BM_QueryWindowLaTeXTableOfAllRows)->Unit(benchmark::kMillisecond);

void BM_AnchorPlainSelectOfThePersons(benchmark::State& state)
{
    QueryBenchGround& ground = queryBench();
    // The last argument is the least number of rows that must be stepped through, or the anchor
    // reports an error.
    stepEveryColumnOfAPlainSelect(state, *ground.file, "SELECT * FROM " + ground.table, QueryBenchPersons);
}
BENCHMARK(BM_AnchorPlainSelectOfThePersons)->Unit(benchmark::kMillisecond);

void BM_AnchorNamesJoinedByAPlainLoop(benchmark::State& state)
{
    std::vector<std::string> names;
    // A space stands where the stored name has its line break, so each name has the same length as
    // the stored one. The list is built before the loop and is not measured.
    for (int index = 0; index < QueryBenchPersons; ++index)
        names.push_back("Person " + std::to_string(index) + " second line");
    for (auto _ : state) {
        std::string text;
        for (const std::string& name : names) {
            // No line break goes before the first name, so 10,000 names are joined by 9,999
            // breaks.
            if (!text.empty())
                text += '\n';
            text += name;
        }
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_AnchorNamesJoinedByAPlainLoop)->Unit(benchmark::kMillisecond);

} // namespace
