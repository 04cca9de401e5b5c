// Remote messaging on loopback: round trips of a small invoke beside a bare TCP ping-pong of the
// same frame sizes (the anchor), and the throughput of a large data argument. The server runs in
// this process, its run loop on a thread of its own.

#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Baserik/RemoteMessaging/SRMessage.h"
#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <future>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// The object served to the clients. Both methods answer a plain int, so in the large data
// benchmark the bulk travels in one direction only.
class RemoteBenchRoot : public Object {
    OBJECT_CLASS(RemoteBenchRoot)
public:
    int echoInt(int value) { return value; }
    int lengthOfData(Ref<Data> data) { return static_cast<int>(data->length()); }
};

// These selector texts recur in benchProtocol() and in the benchmarks' selectors; a change to one
// has to be made in all three places.
DEFINE_CLASS(RemoteBenchRoot, Object,
    c.method("echoInt:", &RemoteBenchRoot::echoInt);
    c.method("lengthOfData:", &RemoteBenchRoot::lengthOfData););

namespace {

// Used by the server for its root object and by the client for its proxy, so both sides work from
// the same signatures.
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
    // Returns only once the thread has reported its port, so the promise, captured by reference,
    // outlives its use there. A port of 0 stands for a server that could not be created.
    LoopbackServer()
    {
        std::promise<int> ready;
        loop_ = std::thread([this, &ready] {
            RunLoop::markMainThread();
            int port = 0;
            server_ = SRConnection::createConnectionForObject(make<RemoteBenchRoot>(), &benchProtocol(), port);
            // Has to come before run(), which keeps the thread until the loop is stopped; the
            // constructor would otherwise wait on the future for good.
            ready.set_value(server_ ? port : 0);
            RunLoop::main().run();
        });
        port_ = ready.get_future().get();
    }
    ~LoopbackServer()
    {
        // The loop must be stopped first, or join() would wait for a thread that is still running
        // it.
        RunLoop::main().stop();
        loop_.join();
    }

    // Opens a new connection at each call and answers nil when there is no connection or no root
    // proxy; callers check for this and skip the benchmark.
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

// The server starts at the first call, is shared by the benchmarks that use it, and is stopped
// when the static is destroyed at exit.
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
// Wall-clock time is used because most of a round trip is spent waiting for another thread, which
// the CPU time of the calling thread would not show.
BENCHMARK(BM_SmallInvokeRoundTrip)->UseRealTime();

// The frames of one small invoke: the request and its answer, each with its 4-byte length.
struct InvokeFrameSizes {
    size_t request;
    size_t answer;
};

// Builds a request and an answer like those of echoInt: and adds 4 to each length, so a message of
// 100 bytes counts as a 104-byte frame.
InvokeFrameSizes smallInvokeFrameSizes()
{
    int value = 1;
    auto argument = SRSerializer::serializedValueOfObjCType(TypeCode::Int, &value);
    auto request = messageWithCommand(SRInvokeCommand, Array::withObjects({encodeProxy(1), "echoInt:"_s, Array::withObjects({argument})}).get());
    auto answer = messageWithCommand(SRInvokeAnswer, Array::withObjects({argument}).get());
    return {4 + request->length(), 4 + answer->length()};
}

// A stream socket may move fewer bytes than asked: of 100 bytes a first call may move 60, and the
// next then asks for 40. An error or a closed peer gives false. MSG_NOSIGNAL makes a send to a
// closed peer fail instead of raising SIGPIPE.
bool transfer(int socket, uint8_t* bytes, size_t count, bool sending)
{
    for (size_t done = 0; done < count;) {
        ssize_t moved = sending ? ::send(socket, bytes + done, count - done, MSG_NOSIGNAL) : ::recv(socket, bytes + done, count - done, 0);
        if (moved <= 0)
            return false;
        done += static_cast<size_t>(moved);
    }
    return true;
}

// Turns off Nagle's algorithm, which could hold back small frames and distort the round-trip time.
void sendWithoutDelay(int socket)
{
    int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// The anchor of the invoke round trip: a thread that answers each request-sized ping on loopback
// with an answer-sized pong, nothing decoded, over blocking sockets without delay.
void BM_BareTCPPingPong(benchmark::State& state)
{
    auto sizes = smallInvokeFrameSizes();
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so bind picks a free one; getsockname then writes it back into address,
    // which the client connects to.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 1) != 0
        || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener);
        return state.SkipWithError("no loopback socket");
    }
    std::thread echo([listener, sizes] {
        int peer = ::accept(listener, nullptr, nullptr);
        sendWithoutDelay(peer);
        std::vector<uint8_t> request(sizes.request), answer(sizes.answer);
        // Ends when the client closes its socket, since the next receive then gives 0 bytes.
        while (transfer(peer, request.data(), request.size(), false) && transfer(peer, answer.data(), answer.size(), true)) {
        }
        ::close(peer);
    });
    int client = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
    sendWithoutDelay(client);
    std::vector<uint8_t> request(sizes.request), answer(sizes.answer);
    for (auto _ : state) {
        if (!transfer(client, request.data(), request.size(), true) || !transfer(client, answer.data(), answer.size(), false)) {
            state.SkipWithError("the echo thread stopped");
            break;
        }
    }
    ::close(client);
    // The client socket must be closed before this join, because the echo thread otherwise stays
    // blocked in its receive. The listener is closed after it, as the thread accepts on it.
    echo.join();
    ::close(listener);
    state.counters["round_trips_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(std::to_string(sizes.request) + " bytes out, " + std::to_string(sizes.answer) + " back");
}
BENCHMARK(BM_BareTCPPingPong)->UseRealTime();

void BM_TenMegabyteDataArgument(benchmark::State& state)
{
    auto root = loopbackServer().connectRoot();
    if (!root)
        return state.SkipWithError("no loopback server");
    static const Selector lengthOfData("lengthOfData:");
    // Fills 10,485,760 bytes with a pattern that repeats every 256 bytes; index 2 gives 262,
    // stored as 6.
    std::vector<uint8_t> bytes(10 * 1024 * 1024);
    for (size_t index = 0; index < bytes.size(); ++index)
        bytes[index] = static_cast<uint8_t>(index * 131);
    auto data = Data::withBytes(std::move(bytes));
    for (auto _ : state)
        benchmark::DoNotOptimize(root->forwardInvocation(lengthOfData, {data}));
    // Counts the argument's bytes once per call; the small answer and the framing are left out of
    // the rate.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data->length()));
}
BENCHMARK(BM_TenMegabyteDataArgument)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
