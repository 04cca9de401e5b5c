// The map server program: hosts the map engine's map server controller.
//
//   MapServer [--address HOST] [--port-file PATH] [--allow-editing] PORT OPTION [CONFIGURATION]
//
// The controller is made from the option and the configuration file (a property list: the data
// folder "path" and the map database's log-on; default "/etc/VIZMapServer.conf" under the root
// prefix). An option beginning with "serve" is served as the root object of a remote-messaging
// server on the port (0: a port the system chooses) and the bind address (127.0.0.1 unless told),
// one controller for all clients on the main run loop, one call at a time; any other option ends
// the program once the controller is made (status 1 when none could be), such as
// "writeTiles:S_0.1:/data@x,y,w,h", which writes the map tiles of the area from the map database. Calls that change map
// data are refused unless the program was started with --allow-editing.

#include "Services/Support/ServiceProgram.h"

#include "Baserik/Defaults/SRUserDefaults.h"
#include "Mapestra/Framework/Mapestra.h"
#include "Mapestra/MapServer/VIZMapServerController.h"
#include "Mapestra/MapServer/VIZMapServerMaster.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Values/String.h"

#include <optional>

int main(int argc, char** argv)
{
    ProcessInfo::setArguments(argc, argv);
    SRUserDefaults::userDefaults().populateToUserDefaults();
    std::optional<EngineServerArguments> arguments = parsedEngineServerArguments(argc, argv, "MapServer", true);
    if (!arguments)
        return 2;
    Mapestra::initialize_Mapestra();
    Ref<String> configPath = arguments->configuration.empty() ? VIZMapServerConfiguration::filePath() : String::withUTF8(arguments->configuration);
    auto option = String::withUTF8(arguments->option);
    auto controller = VIZMapServerController::initWithOption(*option, configPath.get(), *make<VIZMapServerMaster>());
    if (!controller || !option->hasPrefix(*"serve"_s))
        return controller ? 0 : 1;
    controller->editingGate().setEditingAllowed(arguments->allowEditing);
    return serveRootObject("MapServer", controller, vizMapServerProtocol(), arguments->address, arguments->port, arguments->portFile);
}
