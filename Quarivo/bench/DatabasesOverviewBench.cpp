// The databases overview's revalidation tick for 20 aimed databases on a host served by the exec
// service program, measured as the time the main thread is held (goal: at most 50 ms). Anchor in
// the same run: the 20 status calls alone, sent bare through a proxy of the same service. Report
// the medians of five runs: --benchmark_repetitions=5 --benchmark_report_aggregates_only=true.

#include "Appterra/Desktop/bench/DesktopBenchSupport.h"
#include "Appterra/Databases/SRDatabasesManager.h"
#include "Baserik/Logging/SRLogSink.h"
#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Baserik/tests/ServiceProcess.h"
#include "Entavo/Adaptors/OVExecProtocol.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Values/Number.h"
#include "Quarivo/DatabaseWindows/SRDatabasesOverviewController.h"
#include "Quarivo/FormViews/Quarivo.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int OverviewBenchDatabases = 20;
// The service listens on this address and the databases are aimed at it; both have to use the same
// text.
constexpr const char* overviewBenchHost = "127.0.0.4";

ServiceProcess& overviewBenchService()
{
    // Started at the first call and kept for the rest of the process. The helper supplies the
    // port, the port file and the folder; the lambda turns them into the program's arguments.
    static ServiceProcess service(EXEC_SERVICE_PROGRAM, [](int port, const std::string& portFile, const std::string& folder) {
        return std::vector<std::string> {"--folder", folder + "/service", "--address", overviewBenchHost, "--port", std::to_string(port),
            "--port-file", portFile};
    });
    return service;
}

// The file in the service's folder, the aimed name and the status call's argument are built from
// this one name, so they cannot drift apart.
std::string overviewBenchDatabase(int index) { return "Bench" + std::to_string(index); }

// The service's 20 databases, aimed at by the shared manager, and the overview showing them.
SRDatabasesOverviewController& overviewWithTwentyDatabases()
{
    static SRDatabasesOverviewController* overview = [] {
        ensureOffscreenApplication();
        Quarivo::initialize_Quarivo();
        // Log lines are dropped, so writing them does not count in the tick.
        setLogSink([](const String&) {});
        ServiceProcess& service = overviewBenchService();
        // The port is stored before a database is aimed at and before the overview is first asked
        // for, so whatever they look up finds the running service.
        UserDefaults::standardUserDefaults().setObjectForKey(Number::numberWithInt(service.port()).get(), *"ExecService_PORT"_s);
        std::filesystem::create_directories(service.folder() / "service");
        auto host = String::withUTF8(overviewBenchHost);
        for (int index = 0; index < OverviewBenchDatabases; ++index) {
            // Creates an empty file and closes it at the end of the statement. The aimed name
            // below adds the adaptor in front, as in "[SQLite]::Bench0".
            std::ofstream(service.folder() / "service" / overviewBenchDatabase(index)) << "";
            SRDatabasesManager::sharedManager().addAimedQualifiedDatabaseName(
                *String::withUTF8("[SQLite]::" + overviewBenchDatabase(index)), *host);
        }
        return &SRDatabasesOverviewController::sharedController();
    }();
    return *overview;
}

void BM_OverviewRevalidationTick(benchmark::State& state)
{
    SRDatabasesOverviewController& overview = overviewWithTwentyDatabases();
    // A tick over fewer rows would look faster than it is, so the bench gives no figure at all
    // then.
    if (overview.displayGroup().numberOfDisplayedObjects() != size_t(OverviewBenchDatabases)) {
        state.SkipWithError("the overview does not show the 20 databases");
        return;
    }
    for (auto _ : state)
        overview.validateStates();
}
BENCHMARK(BM_OverviewRevalidationTick)->Unit(benchmark::kMillisecond);

void BM_OverviewAnchorTwentyBareStatusCalls(benchmark::State& state)
{
    // Called for its setup: the database files have to exist before their status is asked for.
    overviewWithTwentyDatabases();
    auto connection = SRConnection::initWithPort(overviewBenchService().port(), *String::withUTF8(overviewBenchHost));
    Ref<SRProxy> service = connection ? connection->rootProxy() : nullptr;
    if (!service) {
        state.SkipWithError("the exec service cannot be reached");
        return;
    }
    service->setProtocolForProxy(&execServiceProtocol());
    // One iteration makes the 20 calls, so its time can be set directly against one tick.
    // Connecting and setting the protocol stay outside the loop.
    for (auto _ : state)
        for (int index = 0; index < OverviewBenchDatabases; ++index)
            benchmark::DoNotOptimize(service->forwardInvocation(Selector("statusForDatabaseNamed:adaptorName:"),
                {String::withUTF8(overviewBenchDatabase(index)), "SQLite"_s}));
}
BENCHMARK(BM_OverviewAnchorTwentyBareStatusCalls)->Unit(benchmark::kMillisecond);

} // namespace
