// The route/tile server program: hosts the map engine's route server controller.
//
//   RouteServer [--address HOST] [--port-file PATH] PORT OPTION [CONFIGURATION]
//
// The controller is made from the option, a command ("serve", "serve:/data/path", or a one-shot job such as
// "writeTiles:/data@x,y,w,h" run with port 0) and the configuration
// file (a property list: "path", the map database's log-on) with the process's tile cache. When a
// controller comes back, the tile cache is warmed up for the area of "/etc/VIZService.conf" (when it
// names one) and the controller is served as the root object of a remote-messaging server on the port,
// a copy of it per client connection; port 0 is a port the system chooses. Commands that leave no
// controller end the program. "updateRect:/data@x,y,w,h" is not served: the program turns its main
// run loop until the area is downloaded, imported and rebuilt, and exits with that job's status.

#include "Services/Support/ServiceProgram.h"

#include "Baserik/Defaults/SRUserDefaults.h"
#include "Mapestra/Framework/Mapestra.h"
#include "Mapestra/RouteServer/VIZRouteServerController.h"
#include "Mapestra/RouteServer/VIZRouteServerMaster.h"
#include "Mapestra/Tiles/VIZRect.h"
#include "Mapestra/Tiles/VIZServiceConfiguration.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Values/String.h"

#include <optional>

namespace {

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

int statusOfAreaUpdate(const VIZRouteServerController& controller)
{
    while (!controller.areaUpdateStatus())
        RunLoop::main().runOnce(1);
    return *controller.areaUpdateStatus();
}

} // namespace

int main(int argc, char** argv)
{
    ProcessInfo::setArguments(argc, argv);
    SRUserDefaults::userDefaults().populateToUserDefaults();
    std::optional<EngineServerArguments> arguments = parsedEngineServerArguments(argc, argv, "RouteServer", false);
    if (!arguments)
        return 2;
    Mapestra::initialize_Mapestra();
    auto configPath = arguments->configuration.empty() ? nullptr : String::withUTF8(arguments->configuration);
    auto controller = VIZRouteServerController::initWithOption(*String::withUTF8(arguments->option), configPath.get(),
        VIZRouteServerMaster::sharedRouteServerMaster());
    if (!controller)
        return 0;
    if (arguments->option.starts_with("updateRect"))
        return statusOfAreaUpdate(*controller);
    warmUpTileCache(*controller, configPath.get());
    return serveRootObject("RouteServer", controller, vizRouteServerProtocol(), arguments->address, arguments->port, arguments->portFile);
}
