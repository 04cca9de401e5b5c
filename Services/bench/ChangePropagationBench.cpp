// Change propagation end to end with the change-ticket service program running: context A saves a
// note on an SQLite file, context B (an application context polling the service) shows the new
// name. Reported: the time from A's save to the name in B (one change at a time, polled as fast as
// the interval allows: the default interval's best case) and tickets per second for saves back to
// back, beside the anchor of one bare remote call to the service.
// Run: ServicesBench --benchmark_filter=Propagation --benchmark_counters_tabular=true

#include "OVSQLiteBundle/bench/BenchSupport.h"
#include "Baserik/tests/ServiceProcess.h"
#include "Services/tests/TicketTestModel.h"

#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/ChangePropagation/OVUDPMultiThreading.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Number.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <stdexcept>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double WaitLimitSeconds = 30;

void setBenchDefault(const char* key, Ref<Object> value) { UserDefaults::standardUserDefaults().setObjectForKey(value.get(), *String::withUTF8(key)); }

// The service, the notes file and both contexts, made once for every benchmark of this file.
struct PropagationClients {
    PropagationClients() : database("Notes.sqlite")
    {
        if (service.port() == 0)
            throw std::runtime_error("the ticket service program did not start");
        setBenchDefault("UDP_SERVICE_HOST", "127.0.0.1"_s);
        setBenchDefault("UDP_SERVICE_PORT", Number::numberWithInt(service.port()));
        setBenchDefault("UDP_POLLING", "YES"_s);
        setBenchDefault("UDP_POLLING_INTERVAL", "0.001"_s);
        setBenchDefault("SuppressSQLAffirmation", "YES"_s);
        {
            auto creator = make<OVDatabaseEditingContext>();
            if (!creator->initWithModel(ticketTestModel(*database.file).get(), true, true))
                throw std::runtime_error("the notes file could not be made");
            creator->shutdown();
        }
        sqlite3* file = nullptr;
        char* message = nullptr;
        const bool inserted = sqlite3_open(database.file->utf8().c_str(), &file) == SQLITE_OK
            && sqlite3_exec(file, "INSERT INTO TEST_NOTE (ID, NAME, AMOUNT) VALUES (1, 'one', 1)", nullptr, nullptr, &message) == SQLITE_OK;
        const std::string reason = message ? message : sqlite3_errmsg(file);
        sqlite3_free(message);
        sqlite3_close(file);
        if (!inserted)
            throw std::runtime_error("note 1 could not be stored: " + reason);

        a = make<OVDatabaseEditingContext>();
        b = make<OVApplicationContext>();
        if (!a->initWithModel(ticketTestModel(*database.file).get(), true) || !b->initWithModel(ticketTestModel(*database.file).get(), true))
            throw std::runtime_error("no context on the notes file");
        OVEditingContext::setUDPBroadcastingEnabled(true);
        noteInA = a->objectWithPrimaryKey(Number::numberWithInt(1).get(), *"Test_Note"_s);
        noteInB = b->objectWithPrimaryKey(Number::numberWithInt(1).get(), *"Test_Note"_s);
        if (!noteInA || !noteInB)
            throw std::runtime_error("note 1 is missing");
    }
    ~PropagationClients()
    {
        OVEditingContext::setUDPBroadcastingEnabled(false);
        a->shutdown();
        b->shutdown();
    }

    void save(const std::string& name)
    {
        noteInA->takeValueForKey(String::withUTF8(name).get(), &"name"_key);
        a->saveChanges();
    }

    // Runs the main loop until B shows the name; NO when the limit passed first.
    bool showsInB(const std::string& name)
    {
        const auto deadline = Clock::now() + std::chrono::duration<double>(WaitLimitSeconds);
        while (descriptionOf(noteInB->valueForKey("name"_key).get())->utf8() != name) {
            if (Clock::now() > deadline)
                return false;
            RunLoop::main().runOnce(0.0005);
        }
        return true;
    }

    ServiceProcess service {TICKET_SERVICE_PROGRAM, {"--multicast", "off"}};
    BenchDatabaseFile database;
    Ref<OVDatabaseEditingContext> a;
    Ref<OVApplicationContext> b;
    Ref<OVObject> noteInA;
    Ref<OVObject> noteInB;
};

PropagationClients& clients()
{
    static PropagationClients shared;
    return shared;
}

// One change at a time: from the start of A's save to the new name in B's object.
void BM_PropagationLatencyPolling(benchmark::State& state)
{
    auto& both = clients();
    int version = 0;
    for (auto _ : state) {
        const std::string name = "latency " + std::to_string(++version);
        const auto saving = Clock::now();
        both.save(name);
        if (!both.showsInB(name)) {
            state.SkipWithError("the change did not reach B");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - saving).count());
    }
}
BENCHMARK(BM_PropagationLatencyPolling)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// Saves back to back, each a ticket of its own; the time runs until B shows the last one.
void BM_PropagationTicketsPerSecondPolling(benchmark::State& state)
{
    auto& both = clients();
    const int saves = static_cast<int>(state.range(0));
    int round = 0;
    for (auto _ : state) {
        ++round;
        std::string last;
        for (int save = 1; save <= saves; ++save)
            both.save(last = "round " + std::to_string(round) + " save " + std::to_string(save));
        if (!both.showsInB(last)) {
            state.SkipWithError("the last change did not reach B");
            return;
        }
    }
    state.counters["tickets/s"] = benchmark::Counter(static_cast<double>(state.iterations() * saves), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PropagationTicketsPerSecondPolling)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3);

// The anchor: one remote call to the service over the shared proxy, as the ticket path makes it.
void BM_PropagationAnchorOneRemoteCall(benchmark::State& state)
{
    clients();
    for (auto _ : state) {
        OVSharedServiceLock lock;
        auto proxy = OVUDPMultiThreading::sharedProxyToUDPService();
        if (!proxy) {
            state.SkipWithError("no proxy to the service");
            return;
        }
        benchmark::DoNotOptimize(proxy->forwardInvocation(Selector("isAlive"), {}));
    }
}
BENCHMARK(BM_PropagationAnchorOneRemoteCall)->Unit(benchmark::kMicrosecond);

} // namespace
