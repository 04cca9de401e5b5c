// The server process of the remote-messaging tests: offers a RemoteTestRoot under
// RemoteTestProtocol on the first free port from 10000 upward (on the loopback address), prints
// the port and writes it to the file named by its one argument. It ends when its last client has
// gone, or after two minutes.

#include "RemoteTestProtocols.h"

#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>

namespace {

// Constructed minus destroyed counters. Clients read it through liveCounters to see whether the
// server still holds counters they have let go.
std::atomic<int> liveCounterCount {0};

} // namespace

// Not archivable: it crosses as a proxy.
class RemoteTestCounter : public Object {
    OBJECT_CLASS(RemoteTestCounter)
public:
    RemoteTestCounter() { ++liveCounterCount; }
    ~RemoteTestCounter() override { --liveCounterCount; }
    // Answers the value after the step, so the first call on a new counter gives 1.
    int increment() { return ++count_; }

private:
    int count_ = 0;
};

DEFINE_CLASS(RemoteTestCounter, Object, c.method("increment", &RemoteTestCounter::increment););

// main makes a single root, so its noted value, call count and registration are shared by all
// clients and last as long as the process.
class RemoteTestRoot : public Object {
    OBJECT_CLASS(RemoteTestRoot)
public:
    // 7 and 'x' give "7 x".
    Ref<String> describeInt(int number, char character) { return String::format("%d %c", number, character); }
    bool isNil(Ref<Object> object) { return !object; }
    Ref<Array> reversedStrings(Ref<Array> strings)
    {
        auto reversed = MutableArray::array();
        for (auto element = strings->elements().rbegin(); element != strings->elements().rend(); ++element)
            reversed->addObject(element->get());
        return reversed;
    }
    Ref<Object> counter() { return make<RemoteTestCounter>(); }
    // Hands back the reference it received, which lets a client check what an object becomes after
    // a round trip.
    Ref<Object> echoCounter(Ref<Object> counter) { return counter; }
    // The protocol declares a plain Object here, but this method needs the server's own counter
    // and calls it directly.
    int incrementCounter(Ref<RemoteTestCounter> counter) { return counter->increment(); }
    int liveCounters() { return liveCounterCount; }
    // The client chooses both name and reason, so it can compare them with the exception that
    // reaches it.
    void failWithName(Ref<String> name, Ref<String> reason) { throw Exception(name->utf8(), reason->utf8()); }
    void noteValue(int value) { lastNotedValue_ = value; }
    int lastNotedValue() { return lastNotedValue_; }
    // Counts its own runs. The served protocol leaves this method out, so refusedCalls stays 0 as
    // long as no call gets through.
    int notServed() { return ++refusedCalls_; }
    int refusedCalls() { return refusedCalls_; }
    // The text puts the identifier first, the reverse of the argument order: port 10001 for "app"
    // gives "app=10001".
    void registerPort(Ref<Number> port, Ref<String> identifier) { registered_ = String::format("%@=%@", identifier, port); }
    Ref<String> registeredApplication() { return registered_; }
    // _Exit ends the process at once, without destructors or a return value, so the caller is left
    // waiting on a connection that breaks.
    int quitWithoutAnswer() { std::_Exit(0); }
    int peakResidentKilobytes()
    {
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        // Linux reports ru_maxrss in kilobytes, so no conversion is needed.
        return static_cast<int>(usage.ru_maxrss);
    }

private:
    int lastNotedValue_ = 0;
    int refusedCalls_ = 0;
    Ref<String> registered_;
};

// notServed is registered like the others; only its absence from the served protocol sets it
// apart.
DEFINE_CLASS(RemoteTestRoot, Object,
    c.method("describeInt:char:", &RemoteTestRoot::describeInt);
    c.method("isNil:", &RemoteTestRoot::isNil);
    c.method("reversedStrings:", &RemoteTestRoot::reversedStrings);
    c.method("counter", &RemoteTestRoot::counter);
    c.method("echoCounter:", &RemoteTestRoot::echoCounter);
    c.method("incrementCounter:", &RemoteTestRoot::incrementCounter);
    c.method("liveCounters", &RemoteTestRoot::liveCounters);
    c.method("failWithName:reason:", &RemoteTestRoot::failWithName);
    c.method("noteValue:", &RemoteTestRoot::noteValue);
    c.method("lastNotedValue", &RemoteTestRoot::lastNotedValue);
    c.method("notServed", &RemoteTestRoot::notServed);
    c.method("refusedCalls", &RemoteTestRoot::refusedCalls);
    c.method("registerPort:forApplicationIdentifier:", &RemoteTestRoot::registerPort);
    c.method("registeredApplication", &RemoteTestRoot::registeredApplication);
    c.method("quitWithoutAnswer", &RemoteTestRoot::quitWithoutAnswer);
    c.method("peakResidentKilobytes", &RemoteTestRoot::peakResidentKilobytes););

// Exit codes: 2 for a wrong argument count, 1 when no port is free, 0 when the run loop ends, be
// it through the last disconnect or the time limit.
int main(int argc, char** argv)
{
    ProcessInfo::setArguments(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s port-file\n", argv[0]);
        return 2;
    }
    // Must precede SRProtocol::named below, which looks the protocol up by name.
    defineRemoteTestProtocols();
    // Filled in by createConnectionForObject with the port it took.
    int port = 0;
    auto server = SRConnection::createConnectionForObject(make<RemoteTestRoot>(), SRProtocol::named(RemoteTestProtocolName), port);
    if (!server) {
        std::fprintf(stderr, "no free port from %d upward\n", SRConnection::FirstServerPort);
        return 1;
    }
    std::printf("%d\n", port);
    // Output to a pipe is buffered in full, so without the flush a waiting parent would not see
    // the port while the run loop runs.
    std::fflush(stdout);
    // Written under another name and renamed, so that a reader never sees half a number.
    std::string portFile = argv[1];
    // The temporary stream is destroyed at the end of this statement, which writes out and closes
    // the file before the rename.
    std::ofstream(portFile + ".part") << port << '\n';
    std::rename((portFile + ".part").c_str(), portFile.c_str());

    // One client leaving is not enough: the loop stops once no port remains. A server that no
    // client ever reaches runs to the time limit.
    auto token = NotificationCenter::defaultCenter().addObserverForName(&SRClientDidDisconnectNotification, server.get(), [&](Notification&) {
        if (server->ports().empty())
            RunLoop::main().stop();
    });
    RunLoop::main().runUntilDate(120);
    // The handler refers to the local server, so it is removed before main returns.
    NotificationCenter::defaultCenter().removeObserver(token.get());
    return 0;
}
