#pragma once

#include "Baserik/Locating/SRLocateRequest.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Baserik/tests/ServiceProcess.h"
#include "Baserik/tests/StringTestSupport.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The locate server program on a free port, serving locate files written under the base folder:
// a town centre for each postal code with its addresses, one of them at no valid position. The
// process's locate requests ask it (kind 1) while this lives.
struct ContactsLocateServed {
    explicit ContactsLocateServed(const std::string& base)
    {
        const std::string locateFolder = base + "/ZivazaVuz";
        std::filesystem::create_directories(locateFolder);
        std::ofstream(locateFolder + "/ZipCity.map", std::ios::binary) << "10115\tBerlin\t13.388000\t52.532000\n"
                                                                          "80331\tMünchen\t11.575000\t48.137000";
        std::ofstream(locateFolder + "/10115.tile", std::ios::binary) << "Berlin\tInvalidenstraße\t1\t13.386000\t52.530000\n"
                                                                         "Berlin\tInvalidenstraße\t3\t13.390000\t52.534000\n"
                                                                         "Berlin\tAm Rand\t1\t200.000000\t52.534000";
        const std::string option = "serve:" + base;
        server = std::make_unique<ServiceProcess>(LOCATE_SERVER_PROGRAM, [option](int port, const std::string& portFile, const std::string&) {
            return std::vector<std::string> {"--port-file", portFile, std::to_string(port), option};
        });
        host.emplace("OSM_SERVER", "127.0.0.1"_s);
        port.emplace("OSM_LOCATE_PORT", Number::numberWithInt(server->port()));
        SRLocateRequest::setLocateServer(1);
    }
    ~ContactsLocateServed() { SRLocateRequest::setLocateServer(1); }

    bool running() const { return server && server->port() != 0; }

    std::unique_ptr<ServiceProcess> server;
    std::optional<ScopedUserDefault> host;
    std::optional<ScopedUserDefault> port;
};

// The addresses a lookup listed as "zip city|street".
inline std::vector<std::string> foundAddressTexts(const OVDisplayGroup& addresses)
{
    std::vector<std::string> texts;
    for (const auto& each : addresses.displayedObjects().elements())
        texts.push_back(textOfValue(each->valueForKey(*text("zip")).get()) + " " + textOfValue(each->valueForKey(*text("city")).get()) + "|"
                        + textOfValue(each->valueForKey(*text("street")).get()));
    return texts;
}
