// 10,000 records sent by a measuring program (a client thread connected over 127.0.0.1) through the
// live feed of a graph's values panel, each an addRecord: whose answer the program waits for, in
// ascending and in descending order of the abscissa (goal: at most 1 s each), until they are stored
// in the graph and shown. The anchor appends the same abscissas to a vector and sorts it once.

#include "Appterra/Desktop/bench/DesktopBenchSupport.h"
#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Docuvane/Desktop/SDMFunctionGraph2DKeyValueController.h"
#include "Docuvane/FunctionGraphs/SDMFunctionGraphFormats.h"
#include "Docuvane/FunctionGraphs/SDMMeasuredValues.h"
#include "Docuvane/tests/FunctionGraphTestSupport.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Gui/tests/GuiTestSupport.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int recordCount = 10000;

// Borrows a test fixture outside a test runner, so the constructor calls SetUp itself and an empty
// TestBody makes the class concrete.
class FeedGraph : public FunctionGraphDatabaseTest {
public:
    FeedGraph()
    {
        ensureOffscreenApplication();
        SetUp();
        graph = insertRecord("SDM_FunctionGraph2D");
        graph->takeValueForKey(text("x").get(), text("abscissaKey").get());
        auto trace = insertRecord("SDM_FunctionGraph2DPointTrace");
        graph->addObjectToBothSidesOfRelationshipWithKey(trace.get(), *text("pointTraces"));
        trace->takeValueForKey(text("y").get(), text("ordinateKey").get());
        group = OVDisplayGroup::createDisplayGroupForEntityNamed(*text("SDM_FunctionGraph2D"), context.get());
        group->setObjectArray(Array::withObjects({graph}).get());
        group->selectObject(graph.get());
        values = make<SDMFunctionGraph2DKeyValueController>();
        values->setGraphDisplayGroup(group.get());
        values->loadPanel();
        // Port 0 asks for any free port; its number is kept and the probe let go before the panel
        // opens its own connection there. If no probe could be made, port stays 0.
        Ref<SRConnection> probe = SRConnection::initWithPort(0);
        port = probe ? probe->port() : 0;
        probe = nullptr;
        values->portField()->setStringValue(*String::withUTF8(std::to_string(port)));
        values->openSwitchClicked();
    }
    void TestBody() override {}

    // Sends the records and waits until they are stored; the number stored.
    size_t feed(bool ascending)
    {
        // Records of the run before are dropped, so the count returned belongs to this run alone.
        // The clearing falls within the measured time.
        clearMeasuredValues(*graph);
        std::atomic<bool> done {false};
        // The thread holds a reference to the local done, which holds good because feed joins it
        // before returning.
        std::thread client([this, ascending, &done] {
            Ref<SRConnection> connection = SRConnection::initWithPort(port, *text("127.0.0.1"));
            Ref<SRProxy> root = connection ? connection->rootProxy() : nullptr;
            if (root) {
                root->setProtocolForProxy(&SDMFunctionGraph2DKeyValueController::liveFeedProtocol());
                for (int index = 0; index < recordCount; ++index) {
                    // Ascending gives 0 to 9999, descending 10000 down to 1; within a run no
                    // abscissa repeats.
                    const double x = ascending ? index : recordCount - index;
                    root->forwardInvocation(Selector("addRecord:"), {Dictionary::withEntries({{text("x"), Number::numberWithDouble(x)},
                                                                        {text("y"), Number::numberWithDouble(x * 0.5)}})});
                }
                connection->closeClientConnection();
            }
            // Set even when no connection or root proxy was obtained, so the wait below ends
            // early; the shortfall then shows in the number stored.
            done = true;
        });
        // This thread keeps its loop running while the client waits for its answers, and joins
        // only afterwards.
        runUntil([&done] { return done.load(); }, 600);
        client.join();
        // The condition is never true, so the limit of 0 ends this run; it gives events still
        // waiting a turn before the values are stored.
        runUntil([] { return false; }, 0);
        values->storeArrivedValues();
        return numberArrayFromData(as<Data>(graph->valueForKey(*text("absciassaValues")).get()))->count();
    }

    Ref<OVObject> graph;
    Ref<OVDisplayGroup> group;
    Ref<SDMFunctionGraph2DKeyValueController> values;
    int port = 0;
};

// Built at the first call and never deleted, so both feed orders share one graph, panel and port.
FeedGraph& feedGraph()
{
    static FeedGraph* graph = new FeedGraph();
    return *graph;
}

void BM_LiveFeed(benchmark::State& state, bool ascending)
{
    // Fetched ahead of the loop, which keeps the setup out of the measured time.
    FeedGraph& graph = feedGraph();
    size_t stored = 0;
    for (auto _ : state)
        stored = graph.feed(ascending);
    // Holds the count of the last iteration only: 10,000 when every record arrived.
    state.counters["stored"] = static_cast<double>(stored);
}
BENCHMARK_CAPTURE(BM_LiveFeed, TenThousandAscending, true)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_LiveFeed, TenThousandDescending, false)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Anchor_AppendedAndSortedOnce(benchmark::State& state)
{
    for (auto _ : state) {
        // A new vector for each iteration, so its growth is timed along with the sort; it is
        // filled from 10000 down to 1, as in the descending feed.
        std::vector<double> abscissas;
        for (int index = 0; index < recordCount; ++index)
            abscissas.push_back(recordCount - index);
        std::sort(abscissas.begin(), abscissas.end());
        benchmark::DoNotOptimize(abscissas.data());
    }
}
BENCHMARK(BM_Anchor_AppendedAndSortedOnce)->Unit(benchmark::kMillisecond);

} // namespace
