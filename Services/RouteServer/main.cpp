// The route/tile server program: hosts the map engine's route server controller.
//
//   RouteServer [--address HOST] [--port-file PATH] PORT COMMAND [CONFIGURATION]
//
// The controller is made from the command ("serve", "serve:/data/path", or a one-shot job such as
// "writeTiles:/data@x,y,w,h" run with port 0) and the configuration
// file (a property list: "path", the map database's log-on) with the process's tile cache. When a
// controller comes back, the tile cache is warmed up for the area of "/etc/VIZService.conf" (when it
// names one) and the controller is served as the root object of a remote-messaging server on the port,
// a copy of it per client connection; port 0 is a port the system chooses. Commands that leave no
// controller end the program.

#include "Services/Support/ServiceProgram.h"

#include "Baserik/Defaults/SRUserDefaults.h"
#include "Mapestra/Framework/Mapestra.h"
#include "Mapestra/RouteServer/VIZRouteServerController.h"
#include "Mapestra/RouteServer/VIZRouteServerMaster.h"
#include "Mapestra/Tiles/VIZRect.h"
#include "Mapestra/Tiles/VIZServiceConfiguration.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Values/String.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* routeServerUsage = "usage: RouteServer [--address HOST] [--port-file PATH] PORT COMMAND [CONFIGURATION]";

struct RouteServerArguments {
    std::string address;
    std::string portFile;
    int port = 0;
    std::string command;
    std::string configuration;
};

bool parsedRouteServerArguments(int argc, char** argv, RouteServerArguments& arguments)
{
    std::vector<std::string> positional;
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument == "--address" || argument == "--port-file") {
            if (index + 1 >= argc) {
                std::fprintf(stderr, "RouteServer: %s needs a value\n", argv[index]);
                return false;
            }
            (argument == "--address" ? arguments.address : arguments.portFile) = argv[++index];
        } else {
            positional.emplace_back(argument);
        }
    }
    if (positional.size() < 2 || positional.size() > 3)
        return false;
    char* end = nullptr;
    const long port = std::strtol(positional[0].c_str(), &end, 10);
    if (positional[0].empty() || *end || port < 0 || port > 65535) {
        std::fprintf(stderr, "RouteServer: the port is a number from 0 to 65535, not \"%s\"\n", positional[0].c_str());
        return false;
    }
    arguments.port = static_cast<int>(port);
    arguments.command = positional[1];
    if (positional.size() == 3)
        arguments.configuration = positional[2];
    return true;
}

// With an area ("rect") in the route service's settings, the big tiles of that area are read and
// the warm-up routes computed before the first request is taken.
void warmUpTileCache(VIZRouteServerController& controller, const String* configPath)
{
    auto rectText = as<String>(vizServiceConfigurationValue("rect"));
    auto rect = rectText ? VIZRect::rectWithString(*rectText) : nullptr;
    if (!rect)
        return;
    controller.routeServerMaster().preloadBigTilesInVIZRect(*rect, *controller.dataPath(), configPath,
        [](const String& zip) { return VIZRouteServerMaster::pointValueForZipCity(&zip, nullptr); });
}

} // namespace

int main(int argc, char** argv)
{
    ProcessInfo::setArguments(argc, argv);
    SRUserDefaults::userDefaults().populateToUserDefaults();
    RouteServerArguments arguments;
    if (!parsedRouteServerArguments(argc, argv, arguments)) {
        std::fprintf(stderr, "%s\n", routeServerUsage);
        return 2;
    }
    Mapestra::initialize_Mapestra();
    auto configPath = arguments.configuration.empty() ? nullptr : String::withUTF8(arguments.configuration);
    auto controller = VIZRouteServerController::initWithOption(*String::withUTF8(arguments.command), configPath.get(),
        VIZRouteServerMaster::sharedRouteServerMaster());
    if (!controller)
        return 0;
    warmUpTileCache(*controller, configPath.get());
    return serveRootObject("RouteServer", controller, vizRouteServerProtocol(), arguments.address, arguments.port, arguments.portFile);
}
