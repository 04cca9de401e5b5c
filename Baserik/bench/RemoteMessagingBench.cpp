// Remote messaging on loopback: round trips of a small invoke, and the throughput of a large data
// argument. The server runs in this process, its run loop on a thread of its own.

#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"

#include <benchmark/benchmark.h>

#include <future>
#include <thread>

class RemoteBenchRoot : public Object {
    OBJECT_CLASS(RemoteBenchRoot)
public:
    int echoInt(int value) { return value; }
    int lengthOfData(Ref<Data> data) { return static_cast<int>(data->length()); }
};

DEFINE_CLASS(RemoteBenchRoot, Object,
    c.method("echoInt:", &RemoteBenchRoot::echoInt);
    c.method("lengthOfData:", &RemoteBenchRoot::lengthOfData););

namespace {

const SRProtocol& benchProtocol()
{
    static const SRProtocol& protocol = SRProtocol::define("RemoteBenchProtocol", {
        SRProtocol::method<int(int)>("echoInt:"),
        SRProtocol::method<int(Ref<Data>)>("lengthOfData:"),
    });
    return protocol;
}

// A server on 127.0.0.1 whose main run loop runs on its own thread, so that the benchmark's thread
// can be its client.
class LoopbackServer {
public:
    LoopbackServer()
    {
        std::promise<int> ready;
        loop_ = std::thread([this, &ready] {
            RunLoop::markMainThread();
            SRFileHandle::setServerBindAddress("127.0.0.1"_s.get());
            int port = 0;
            server_ = SRConnection::createConnectionForObject(make<RemoteBenchRoot>(), &benchProtocol(), port);
            ready.set_value(server_ ? port : 0);
            RunLoop::main().run();
        });
        port_ = ready.get_future().get();
    }
    ~LoopbackServer()
    {
        RunLoop::main().stop();
        loop_.join();
    }

    Ref<SRProxy> connectRoot() const
    {
        auto connection = SRConnection::initWithPort(port_, *"127.0.0.1"_s);
        auto root = connection ? connection->rootProxy() : nullptr;
        if (root)
            root->setProtocolForProxy(&benchProtocol());
        return root;
    }

private:
    std::thread loop_;
    Ref<SRConnection> server_;
    int port_ = 0;
};

LoopbackServer& loopbackServer()
{
    static LoopbackServer server;
    return server;
}

void BM_SmallInvokeRoundTrip(benchmark::State& state)
{
    auto root = loopbackServer().connectRoot();
    if (!root)
        return state.SkipWithError("no loopback server");
    static const Selector echo("echoInt:");
    int value = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(root->forwardInvocation(echo, {Number::numberWithInt(++value)}));
    state.counters["round_trips_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SmallInvokeRoundTrip)->UseRealTime();

void BM_TenMegabyteDataArgument(benchmark::State& state)
{
    auto root = loopbackServer().connectRoot();
    if (!root)
        return state.SkipWithError("no loopback server");
    static const Selector lengthOfData("lengthOfData:");
    std::vector<uint8_t> bytes(10 * 1024 * 1024);
    for (size_t index = 0; index < bytes.size(); ++index)
        bytes[index] = static_cast<uint8_t>(index * 131);
    auto data = Data::withBytes(std::move(bytes));
    for (auto _ : state)
        benchmark::DoNotOptimize(root->forwardInvocation(lengthOfData, {data}));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data->length()));
}
BENCHMARK(BM_TenMegabyteDataArgument)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
