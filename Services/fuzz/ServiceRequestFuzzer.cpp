// Fuzz target of the requests the ticket, blob and route servers take from clients of the network.
// The input is a property list array: the server ("ticket", "blob" or "route"), the operation's
// selector and its arguments. Each server runs in this process over a scratch folder of its own,
// served on a loopback port as its program serves it; a client connection sends the request
// through its root proxy, and the server decodes, checks and performs it. A refusal (an exception
// the client receives) is the server's answer; a crash, undefined behaviour or a server that stops
// answering is a fault.

#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Entavo/ChangePropagation/SRBlobServiceProtocol.h"
#include "Entavo/ChangePropagation/ZanterServiceProtocol.h"
#include "FuzzTargetSupport.h"
#include "Mapestra/Framework/Mapestra.h"
#include "Mapestra/RouteServer/VIZRouteServerController.h"
#include "Mapestra/RouteServer/VIZRouteServerMaster.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/String.h"
#include "Services/BlobService/BlobService.h"
#include "Services/TicketService/TicketService.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A server of the process, on a loopback port of its own.
struct ServedRoot {
    Ref<SRConnection> server;
    const SRProtocol* protocol = nullptr;
};

// The folder of the process's servers, removed when the process ends.
struct ScratchRoot {
    ~ScratchRoot()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("ServiceRequestFuzzer-" + std::to_string(getpid()));
};

std::string scratchFolder(const char* name)
{
    static const ScratchRoot root;
    auto folder = root.path / name;
    std::filesystem::create_directories(folder);
    return folder.string();
}

// Runs the main run loop, which serves the requests, until the call on its own thread has ended.
template <class Call>
void callWhileServing(Call&& call)
{
    std::atomic<bool> done = false;
    std::thread caller([&] {
        call();
        done = true;
    });
    while (!done)
        RunLoop::main().runOnce(0.001);
    caller.join();
}

// The named server, made and served at its first request; nullptr for another name.
const ServedRoot* servedRoot(const std::string& name)
{
    static std::map<std::string, ServedRoot> served;
    if (auto known = served.find(name); known != served.end())
        return &known->second;
    Ref<Object> object;
    const SRProtocol* protocol = nullptr;
    if (name == "ticket") {
        object = make<TicketService>(scratchFolder("ticket"), "off");
        protocol = &zanterServiceProtocol();
    } else if (name == "blob") {
        object = make<BlobService>(scratchFolder("blob"));
        protocol = &blobServiceProtocol();
    } else if (name == "route") {
        Mapestra::initialize_Mapestra();
        object = VIZRouteServerController::initWithOption(*String::withUTF8("serve:" + scratchFolder("route")), nullptr,
            VIZRouteServerMaster::sharedRouteServerMaster());
        protocol = &vizRouteServerProtocol();
    } else {
        return nullptr;
    }
    auto server = SRConnection::initWithPort(0);
    if (!server || !object)
        fuzzFault("the " + name + " server cannot be served");
    server->setRootObject(object, protocol);
    return &served.emplace(name, ServedRoot {server, protocol}).first->second;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silenceFuzzLogs();
    Ref<Array> request;
    readRefusingQuietly([&] { request = as<Array>(PropertyList::propertyListFromData(*Data::withBytes(data, size))); });
    auto* name = request && request->count() >= 2 ? as<String>((*request)[0]) : nullptr;
    auto* selectorName = request && request->count() >= 2 ? as<String>((*request)[1]) : nullptr;
    const ServedRoot* served = name ? servedRoot(name->utf8()) : nullptr;
    // Selectors no part of the system knows are refused by the client's protocol as by the server's.
    auto selector = served && selectorName ? Selector::existing(selectorName->utf8()) : std::nullopt;
    if (!selector)
        return 0;
    std::vector<Ref<Object>> arguments;
    for (size_t index = 2; index < request->count(); ++index)
        arguments.push_back((*request)[index]);
    // Each request comes on a connection of its own, as from a client of the network.
    bool answered = false;
    callWhileServing([&] {
        auto client = SRConnection::initWithPort(served->server->port(), *"127.0.0.1"_s);
        auto root = client ? client->rootProxy() : nullptr;
        if (!root)
            return;
        answered = true;
        root->setProtocolForProxy(served->protocol);
        readRefusingQuietly([&] { root->forwardInvocation(*selector, arguments); });
    });
    if (!answered)
        fuzzFault("the " + name->utf8() + " server does not answer a new client");
    return 0;
}
