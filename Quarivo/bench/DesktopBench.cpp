// The desktop of 500 items over a SQLite file: the items rebuilt from the saved state as at log-on,
// after the context forgot its objects (goal: at most 200 ms); one item moved and the state saved
// (goal: at most 16 ms); 50 watched copies of checked-out files compared once, none changed (goal:
// at most 2 ms). Anchors in the same run: a plain SELECT of the 500 rows through sqlite3, the 500
// item property lists archived alone, and 50 stat calls of the same files. Report the medians of
// five runs: --benchmark_repetitions=5 --benchmark_report_aggregates_only=true.

#include "Appterra/Desktop/bench/DesktopBenchSupport.h"
#include "Appterra/Framework/Appterra.h"
#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Logging/SRLogSink.h"
#include "Entavo/Adaptors/OVAdaptorManager.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/ChangePropagation/SRBlobServiceClient.h"
#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/MetaObjects/TXBase.h"
#include "Facetta/Desktop/Facetta.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Graphics/Images/Image.h"
#include "Quarivo/Desktop/EnterpriseObject.h"
#include "Quarivo/Desktop/ObjectBrowserController.h"
#include "Quarivo/Files/SRBlobManagerQuarivoExtension.h"
#include "Quarivo/Files/StoredFileSupport.h"
#include "Quarivo/FormViews/Quarivo.h"
#include "Quarivo/bench/PlainSelectAnchor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

constexpr int DesktopBenchItems = 500;
constexpr int DesktopBenchFiles = 50;

// One ground serves all the benchmarks, so what one leaves behind is what the next finds. The
// plain SELECT reads file, the stat anchor walks copies, and the watched copies are known to
// manager only by number, which is their index in copies plus 1.
struct DesktopBenchGround {
    Ref<String> folder;
    Ref<String> file;
    Ref<OVDatabaseConnection> connection;
    Ref<ObjectBrowserController> desktop;
    Ref<SRBlobServiceClient> manager;
    std::vector<std::string> copies;

    // Two connections are used in turn on the same database file: the first creates the
    // application and the rows and is let go, the second loads them as a running desktop would.
    // Any missing piece aborts the process, so no benchmark measures a half-built ground.
    DesktopBenchGround()
    {
        ensureOffscreenApplication();
        Appterra::initialize_Appterra();
        Facetta::initialize_Facetta();
        Quarivo::initialize_Quarivo();
        // The empty sink drops every message it is handed, so printing log lines adds nothing to
        // the measured times.
        setLogSink([](const String&) {});
        UserDefaults::standardUserDefaults().setObjectForKey(String::withUTF8("YES").get(), *String::withUTF8("SuppressSQLAffirmation"));
        // The adaptor is looked up under the same name that the connection dictionary gives below
        // as adaptorName. The check comes before any folder or file is made.
        if (!OVAdaptorManager::sharedManager().bundleDic()->objectForKey("SQLite"))
            std::abort();
        folder = FileManager::defaultManager().createPrivateTemporaryDirectory();
        file = folder->stringByAppendingPathComponent(*String::withUTF8("Bench.sqlite"));
        auto dictionary = MutableDictionary::dictionary();
        dictionary->setObjectForKey(String::withUTF8("SQLite").get(), "adaptorName");
        dictionary->setObjectForKey(String::withUTF8("Bench").get(), "databaseName");
        dictionary->setObjectForKey(file.get(), "pathToDatabase");
        dictionary->setObjectForKey(String::withUTF8("ROOT").get(), "userName");
        auto setup = OVDatabaseConnection::connectionWithConnectionDictionary(*dictionary, true);
        if (!setup)
            std::abort();
        // The name must match the one given to loadApplication() below, which reads the
        // application back through the second connection.
        setup->editingContext()->createApplication(*String::withUTF8("Bench"));
        // The objects on the desktop: rows of a meta entity, which every database has.
        for (int index = 0; index < DesktopBenchItems; ++index) {
            // The names run from "Group 0" to "Group 499". The same rows are fetched below to make
            // the items and are read by the plain SELECT anchor, which is told to expect
            // DesktopBenchItems of them.
            auto row = TXBase::insertRow(*setup->editingContext(), "TXMenuGroup");
            row->takeValueForKey(String::withUTF8("Group " + std::to_string(index)).get(), String::withUTF8("name").get());
        }
        // The rows must be in the file before the reference is dropped, since the second
        // connection finds them only there.
        setup->saveChanges();
        setup = nullptr;

        // The context class is set before the second connection is made, because the desktop is to
        // work on that connection's editing context.
        OVDatabaseConnection::setContextClass(OVApplicationContext::staticClass());
        connection = OVDatabaseConnection::connectionWithConnectionDictionary(*dictionary, false);
        if (!connection)
            std::abort();
        OVDatabaseEditingContext& context = *connection->editingContext();
        context.loadApplication(String::withUTF8("Bench").get());
        desktop = ObjectBrowserController::initWithEditingContext(context);
        if (!desktop)
            std::abort();
        auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(String::withUTF8("TXMenuGroup").get(), nullptr, nullptr);
        Ref<Array> rows = context.objectsWithFetchSpecification(*specification);
        int index = 0;
        for (const Ref<Object>& row : *rows) {
            Ref<EnterpriseObject> item = EnterpriseObject::createEnterpriseObjectForObject(*as<OVObject>(row.get()), desktop.get());
            if (!item)
                std::abort();
            // The items fill a grid of 25 columns, and the integer division gives the row. Index
            // 26 is column 1 of row 1, at (110, 90); the last, index 499, is column 24 of row 19,
            // at (2180, 1350).
            item->setAnchorOrigin(makePoint(20 + 90 * (index % 25), 20 + 70 * (index / 25)));
            desktop->addItem(*item);
            ++index;
        }
        // The change is reported once, after the last item is added, so the state covers all 500
        // items and not a part of them. loadItems() later rebuilds from it.
        desktop->objectBrowserViewDidChange(nullptr);
        context.saveChanges();

        manager = SRBlobServiceClient::initWithHost(*String::withUTF8("127.0.0.1"), 1);
        for (int copy = 0; copy < DesktopBenchFiles; ++copy) {
            copies.push_back(folder->utf8() + "/copy" + std::to_string(copy) + ".txt");
            // The temporary stream is destroyed at the end of this statement, which flushes and
            // closes the file. The copy is therefore complete on disk before the next line starts
            // to watch it.
            std::ofstream(copies.back()) << "contents of copy " << copy;
            watchCheckedOutCopy(*manager, *Number::numberWithInt(copy + 1), *String::withUTF8(copies.back()), *String::withUTF8("ROOT"));
        }
    }
};

DesktopBenchGround& desktopBench()
{
    // The ground is built on the first call, whichever benchmark makes it. Each benchmark calls
    // this before its timed loop, so the building never counts as measured time.
    static DesktopBenchGround ground;
    return ground;
}

void BM_DesktopRebuildAtLogOn(benchmark::State& state)
{
    DesktopBenchGround& ground = desktopBench();
    OVEditingContext& context = *ground.connection->editingContext();
    for (auto _ : state) {
        // Forgetting the objects is preparation, so the clock stands still for it. Without it,
        // later iterations would find the objects already in the context and measure less than a
        // log-on.
        state.PauseTiming();
        // A fresh log-on knows none of the objects yet.
        context.invalidateAllObjects();
        state.ResumeTiming();
        ground.desktop->loadItems();
    }
    // The count is checked after the loop, outside the timing, and so on the result of the last
    // rebuild. A wrong count marks the run as failed instead of reporting a time for fewer items.
    if (ground.desktop->items().size() != DesktopBenchItems)
        state.SkipWithError("not every item was rebuilt");
}
BENCHMARK(BM_DesktopRebuildAtLogOn)->Unit(benchmark::kMillisecond);

void BM_DesktopMoveSavesTheState(benchmark::State& state)
{
    DesktopBenchGround& ground = desktopBench();
    // The reference is taken anew for each run, since loadItems() in the benchmark above may have
    // replaced the items. Nothing in the loop below may reload them while it is held.
    ObjectBrowserItem& moved = *ground.desktop->items().front();
    double x = 20;
    for (auto _ : state) {
        // The position flips between 40 and 20, so each pass differs from the one before it and
        // there is a new place to save.
        x = x == 20 ? 40 : 20;
        moved.setAnchorOrigin(makePoint(x, 20));
        ground.desktop->objectBrowserViewDidChange(nullptr);
    }
}
BENCHMARK(BM_DesktopMoveSavesTheState)->Unit(benchmark::kMillisecond);

// One iteration compares all 50 copies, so the figure is for the whole round and not for one file.
// The copies count as unchanged because nothing writes to them after the ground is made.
void BM_WatchedCopiesComparedUnchanged(benchmark::State& state)
{
    DesktopBenchGround& ground = desktopBench();
    for (auto _ : state)
        for (int copy = 0; copy < DesktopBenchFiles; ++copy)
            checkForChanges(*ground.manager, *Number::numberWithInt(copy + 1));
}
BENCHMARK(BM_WatchedCopiesComparedUnchanged)->Unit(benchmark::kMicrosecond);

void BM_AnchorPlainSelectOfTheRows(benchmark::State& state)
{
    DesktopBenchGround& ground = desktopBench();
    // The helper is handed the state and runs the timed loop itself.
    stepEveryColumnOfAPlainSelect(state, *ground.file, "SELECT * FROM TXMENUGROUP", DesktopBenchItems);
}
BENCHMARK(BM_AnchorPlainSelectOfTheRows)->Unit(benchmark::kMillisecond);

void BM_AnchorPropertyListsArchivedAlone(benchmark::State& state)
{
    DesktopBenchGround& ground = desktopBench();
    // The property lists are gathered before the loop, so that only the archiving is timed and not
    // the making of the lists.
    Ref<MutableArray> lists = MutableArray::array();
    for (const Ref<ObjectBrowserItem>& item : ground.desktop->items())
        lists->addObject(item->propertyList().get());
    for (auto _ : state)
        benchmark::DoNotOptimize(SRSerializer::serializedObject(lists.get()));
}
BENCHMARK(BM_AnchorPropertyListsArchivedAlone)->Unit(benchmark::kMillisecond);

void BM_AnchorStatOfTheCopies(benchmark::State& state)
{
    DesktopBenchGround& ground = desktopBench();
    // One buffer is reused for all calls. Each result goes through DoNotOptimize so that the
    // compiler keeps the calls, and one iteration covers the same 50 files as the comparison it
    // anchors.
    struct stat status {};
    for (auto _ : state)
        for (const std::string& copy : ground.copies)
            benchmark::DoNotOptimize(stat(copy.c_str(), &status));
}
BENCHMARK(BM_AnchorStatOfTheCopies)->Unit(benchmark::kMicrosecond);

} // namespace
