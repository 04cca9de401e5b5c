// Lookups per second of the locality lookup: a postal code and city (and a street) asked of the
// locate server program on a free port through the form's request path (a locate request of the
// process's choice, its connection, the answer read back and its mappable addresses listed in a
// display group), beside the same server asked alone: the archived request sent over one kept
// connection, and the server's own answer in this process without a connection.
// Run: build-bench/bin/TessarineBench --benchmark_filter=LocalityLookup

#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Locating/SRLocateRequest.h"
#include "Baserik/Locating/SRLocateResponse.h"
#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Baserik/tests/ServiceProcess.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "Mapestra/Locating/VIZLocateFiles.h"
#include "Mapestra/Locating/VIZLocateRequest.h"
#include "Mapestra/Locating/VIZLocateServerController.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "TessarineBundle/Contacts/Logic/ContactsFoundAddresses.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// 1,000 postal codes of a town each, 10 streets of 4 house numbers per code.
constexpr int lookupCodes = 1000;
constexpr int streetsPerCode = 10;
constexpr int numbersPerStreet = 4;

std::string townOf(int code) { return "Ort" + std::to_string(code); }

// The locate files of the codes in the folder's "ZivazaVuz", the locate server program serving
// them, and the process's locate requests asking it.
class LookupServed {
public:
    LookupServed()
    {
        const std::string zivazaVuz = folder.path->utf8() + "/ZivazaVuz";
        std::filesystem::create_directories(zivazaVuz);
        std::vector<std::string> zipCity;
        for (int code = 0; code < lookupCodes; ++code) {
            const double x = 6.0 + (code % 40) * 0.2;
            const double y = 47.5 + (code / 40) * 0.2;
            std::vector<std::string> lines;
            for (int street = 0; street < streetsPerCode; ++street)
                for (int number = 1; number <= numbersPerStreet; ++number)
                    lines.push_back(VIZLocateFiles::tileLine(townOf(code), "Straße " + std::to_string(street), std::to_string(number),
                        x + street * 0.001, y + number * 0.001));
            const std::string zip = VIZLocateFiles::zipText(10000 + code);
            std::ofstream(zivazaVuz + "/" + VIZLocateFiles::tileFileName(zip), std::ios::binary) << VIZLocateFiles::joinedLines(lines);
            zipCity.push_back(VIZLocateFiles::zipCityLine(zip, townOf(code), x + 0.005, y + 0.0025));
        }
        std::ofstream(zivazaVuz + "/" + VIZLocateFiles::zipCityFileName, std::ios::binary) << VIZLocateFiles::joinedLines(zipCity);
        const std::string option = "serve:" + folder.path->utf8();
        server = std::make_unique<ServiceProcess>(LOCATE_SERVER_PROGRAM, [option](int port, const std::string& portFile, const std::string&) {
            return std::vector<std::string> {"--port-file", portFile, std::to_string(port), option};
        });
        host.emplace("OSM_SERVER", String::withUTF8("127.0.0.1"));
        port.emplace("OSM_LOCATE_PORT", Number::numberWithInt(server->port()));
        SRLocateRequest::setLocateServer(1);
        inProcess = VIZLocateServerController::initWithOption(*String::withUTF8(option), Dictionary::dictionary(), nullptr);
    }

    ScratchFolder folder;
    std::unique_ptr<ServiceProcess> server;
    std::optional<ScopedUserDefault> host;
    std::optional<ScopedUserDefault> port;
    Ref<VIZLocateServerController> inProcess;
};

LookupServed& served()
{
    static LookupServed data;
    return data;
}

// The lookup's texts: state.range(0) 0 asks the code and its town, 1 also a street with its house
// number.
struct Lookup {
    Ref<String> zip;
    Ref<String> city;
    Ref<String> street;
};

Lookup lookupNumber(const benchmark::State& state, int number)
{
    const int code = (number * 37) % lookupCodes;
    Lookup lookup {String::withUTF8(VIZLocateFiles::zipText(10000 + code)), String::withUTF8(townOf(code)), nullptr};
    if (state.range(0) == 1)
        lookup.street = String::format("Straße %d %d", number % streetsPerCode, 1 + number % numbersPerStreet);
    return lookup;
}

// The archived locate requests of the lookups, made before the server alone is timed.
std::vector<Ref<Data>> archivedLookups(const benchmark::State& state)
{
    std::vector<Ref<Data>> archives;
    for (int number = 0; number < lookupCodes; ++number) {
        const Lookup lookup = lookupNumber(state, number);
        auto request = make<VIZLocateRequest>();
        request->setZip(lookup.zip.get());
        request->setCity(lookup.city.get());
        if (lookup.street)
            request->setStreet(lookup.street.get());
        archives.push_back(SRSerializer::serializedObject(request.get()));
    }
    return archives;
}

void countLookups(benchmark::State& state, size_t found)
{
    state.SetItemsProcessed(state.iterations());
    state.counters["addresses"] = static_cast<double>(found) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.SetLabel(state.range(0) == 0 ? "zip and city" : "zip, city and street");
}

size_t addressesOf(Object* answer)
{
    auto* response = as<LocateResponseContents>(answer);
    return response && response->resultAddresses() ? response->resultAddresses()->count() : 0;
}

// The form's path: the process's locate request, asked and answered, its mappable addresses listed.
void LocalityLookupThroughForm(benchmark::State& state)
{
    served();
    auto listed = make<OVDisplayGroup>();
    size_t found = 0;
    int number = 0;
    for (auto _ : state) {
        const Lookup lookup = lookupNumber(state, number++);
        auto response = contactsLocateAddress(lookup.zip.get(), lookup.city.get(), lookup.street.get());
        if (!response || !response->requestSucceeded()) {
            state.SkipWithError("the locate server did not answer");
            break;
        }
        listed->setObjectArray(contactsMappableAddresses(response->resultAddresses().get()).get());
        found += listed->displayedObjects().count();
    }
    countLookups(state, found);
}

// The locate server program alone: the archived request sent over one connection kept open, the
// answer read back. The form's path differs by a connection set up and closed per lookup (the
// locate request's own) and its log lines.
void LocalityLookupServerAlone(benchmark::State& state)
{
    LookupServed& data = served();
    auto connection = SRConnection::initWithPort(data.server->port(), *String::withUTF8("127.0.0.1"));
    Ref<SRProxy> proxy = connection ? connection->rootProxy() : nullptr;
    if (!proxy) {
        state.SkipWithError("no connection to the locate server");
        return;
    }
    proxy->setProtocolForProxy(&vizLocateServerProtocol());
    const std::vector<Ref<Data>> archives = archivedLookups(state);
    size_t found = 0;
    size_t number = 0;
    for (auto _ : state) {
        auto answer = as<Data>(proxy->forwardInvocation(Selector("serializedLocateResponseForSerializedLocateRequest:"), {archives[number++ % archives.size()]}));
        found += answer ? addressesOf(SRDeserializer::deserializedObjectOfClassesFromData(*answer, {"SRLocateResponse", "SRLocateResponseAddress"}).get()) : 0;
    }
    countLookups(state, found);
}

// The server's own answer in this process: the archived request answered without a connection.
void LocalityLookupServerInProcess(benchmark::State& state)
{
    VIZLocateServerController& controller = *served().inProcess;
    const std::vector<Ref<Data>> archives = archivedLookups(state);
    size_t found = 0;
    size_t number = 0;
    for (auto _ : state) {
        auto answer = controller.serializedLocateResponseForSerializedLocateRequest(archives[number++ % archives.size()]);
        found += answer ? addressesOf(SRDeserializer::deserializedObjectOfClassesFromData(*answer, {"SRLocateResponse", "SRLocateResponseAddress"}).get()) : 0;
    }
    countLookups(state, found);
}

BENCHMARK(LocalityLookupThroughForm)->Arg(0)->Arg(1)->MinTime(2)->UseRealTime();
BENCHMARK(LocalityLookupServerAlone)->Arg(0)->Arg(1)->MinTime(2)->UseRealTime();
BENCHMARK(LocalityLookupServerInProcess)->Arg(0)->Arg(1)->MinTime(2)->UseRealTime();

} // namespace
