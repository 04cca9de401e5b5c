// Remote calls to the change-ticket service program per second, beside a bare TCP ping-pong on
// the loopback address. Run: ServicesBench --benchmark_counters_tabular=true

#include "Baserik/tests/ServiceProcess.h"

#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Entavo/ChangePropagation/OVUDPMultiThreading.h"
#include "Entavo/ChangePropagation/ZanterServiceProtocol.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Values/Number.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// The service, started once for all benchmarks, without multicast.
ServiceProcess& benchService()
{
    static ServiceProcess service(TICKET_SERVICE_PROGRAM, {"--multicast", "off"});
    return service;
}

Ref<SRProxy> directProxy(Ref<SRConnection>& connection)
{
    connection = SRConnection::initWithPort(benchService().port(), *"127.0.0.1"_s);
    auto proxy = connection ? connection->rootProxy() : nullptr;
    if (proxy)
        proxy->setProtocolForProxy(&zanterServiceProtocol());
    return proxy;
}

Ref<Dictionary> benchRows(int count, int firstKey)
{
    auto rows = MutableArray::array();
    for (int key = firstKey; key < firstKey + count; ++key)
        rows->addObject(Dictionary::withEntries({{"txobjectId"_s, Number::numberWithInt(key)}, {"text"_s, "a changed text"_s},
            {"amount"_s, Number::numberWithInt(key * 10)}}).get());
    return Dictionary::withEntries({{"CRM_Invoice"_s, rows}});
}

void reportCalls(benchmark::State& state, int callsPerIteration)
{
    state.counters["calls/s"] = benchmark::Counter(static_cast<double>(state.iterations() * callsPerIteration), benchmark::Counter::kIsRate);
}

// One remote call on a proxy held by the caller: the round trip of remote messaging.
void BM_IsAlive(benchmark::State& state)
{
    Ref<SRConnection> connection;
    auto proxy = directProxy(connection);
    if (!proxy) {
        state.SkipWithError("no ticket service");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(proxy->forwardInvocation(Selector("isAlive")));
    reportCalls(state, 1);
}
BENCHMARK(BM_IsAlive)->UseRealTime();

// As the ticket thread calls: shared lock, shared proxy (with its health check) and the call.
void BM_IsAliveThroughSharedProxy(benchmark::State& state)
{
    auto& defaults = UserDefaults::standardUserDefaults();
    defaults.setObjectForKey("127.0.0.1"_s.get(), *"UDP_SERVICE_HOST"_s);
    defaults.setObjectForKey(Number::numberWithInt(benchService().port()).get(), *"UDP_SERVICE_PORT"_s);
    for (auto _ : state) {
        OVSharedServiceLock lock;
        auto proxy = OVUDPMultiThreading::sharedProxyToUDPService();
        if (!proxy) {
            state.SkipWithError("no ticket service");
            return;
        }
        benchmark::DoNotOptimize(proxy->forwardInvocation(Selector("isAlive")));
    }
    reportCalls(state, 1);
}
BENCHMARK(BM_IsAliveThroughSharedProxy)->UseRealTime();

// A registration of a save of one updated row, as the ticket thread makes after each save; with
// several threads, that many clients register at once, each over its own connection.
void BM_Register(benchmark::State& state)
{
    Ref<SRConnection> connection;
    auto proxy = directProxy(connection);
    if (!proxy) {
        state.SkipWithError("no ticket service");
        return;
    }
    auto updated = benchRows(1, 1);
    auto version = Number::numberWithInt(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(proxy->forwardInvocation(
            Selector("registerUpdatedObjectsDic:validatedObjectsDic:createdObjectsDic:deletedObjectsDic:transactionVersion:"),
            {updated, nullptr, nullptr, nullptr, version}));
    }
    reportCalls(state, 1);
}
BENCHMARK(BM_Register)->UseRealTime()->Threads(1)->Threads(4)->Threads(16);

// A registration of a save of n updated rows, and the replicator's key query for it.
void BM_RegisterAndQuery(benchmark::State& state)
{
    Ref<SRConnection> connection;
    auto proxy = directProxy(connection);
    if (!proxy) {
        state.SkipWithError("no ticket service");
        return;
    }
    auto updated = benchRows(static_cast<int>(state.range(0)), 1);
    auto version = Number::numberWithInt(1);
    for (auto _ : state) {
        auto ticket = proxy->forwardInvocation(
            Selector("registerUpdatedObjectsDic:validatedObjectsDic:createdObjectsDic:deletedObjectsDic:transactionVersion:"),
            {updated, nullptr, nullptr, nullptr, version});
        benchmark::DoNotOptimize(proxy->forwardInvocation(Selector("createdUpdatedPrimKeyDicsForEntityNamed:ticket:primaryKeyName:"),
            {"CRM_Invoice"_s, ticket, "txobjectId"_s}));
    }
    reportCalls(state, 2);
}
BENCHMARK(BM_RegisterAndQuery)->Arg(1)->Arg(20)->UseRealTime();

// The anchor: a 4-byte message and its echo over a bare loopback TCP connection.
void BM_BareTCPPingPong(benchmark::State& state)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    listen(listener, 1);
    std::thread echo([listener] {
        const int peer = accept(listener, nullptr, nullptr);
        char message[4];
        while (recv(peer, message, sizeof message, MSG_WAITALL) == sizeof message)
            send(peer, message, sizeof message, 0);
        close(peer);
    });
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
    const int noDelay = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    char message[4] = {'p', 'i', 'n', 'g'};
    for (auto _ : state) {
        send(client, message, sizeof message, 0);
        recv(client, message, sizeof message, MSG_WAITALL);
    }
    close(client);
    echo.join();
    close(listener);
    reportCalls(state, 1);
}
BENCHMARK(BM_BareTCPPingPong)->UseRealTime();

} // namespace
