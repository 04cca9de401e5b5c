// The locate server program: hosts the map engine's locate server controller.
//
//   LocateServer [--address HOST] [--port-file PATH] [--allow-editing] PORT OPTION [CONFIGURATION]
//
// The controller is made from the option ("serve", "serve:/base", "writeTiles", "writeTiles:/base")
// and the configuration file (a property list: the map database's log-on, the postal-code range to
// write; default "/etc/VIZLocateService.conf" under the root prefix) with the process's shared
// master. An option beginning with "serve" is served as the root object of a remote-messaging
// server on the port (0: a port the system chooses) and the bind address (127.0.0.1 unless told),
// one controller for all clients on the main run loop, one call at a time; any other option ends
// the program once the controller is made (status 1 when none could be, as when writing the
// locate files failed). Calls that change data are refused unless the program was started with
// --allow-editing.

#include "Services/Support/ServiceProgram.h"

#include "Baserik/Defaults/SRUserDefaults.h"
#include "Mapestra/Framework/Mapestra.h"
#include "Mapestra/Locating/VIZLocateServerController.h"
#include "Mapestra/Locating/VIZLocateServerMaster.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Values/String.h"

#include <optional>

int main(int argc, char** argv)
{
    ProcessInfo::setArguments(argc, argv);
    SRUserDefaults::userDefaults().populateToUserDefaults();
    std::optional<EngineServerArguments> arguments = parsedEngineServerArguments(argc, argv, "LocateServer", true);
    if (!arguments)
        return 2;
    Mapestra::initialize_Mapestra();
    Ref<String> configPath = arguments->configuration.empty() ? VIZLocateServerController::configurationFilePath()
                                                              : String::withUTF8(arguments->configuration);
    auto option = String::withUTF8(arguments->option);
    auto controller = VIZLocateServerController::initWithOption(*option, *configPath, &VIZLocateServerMaster::sharedLocateServerMaster());
    if (!controller || !option->hasPrefix(*"serve"_s))
        return controller ? 0 : 1;
    controller->editingGate().setEditingAllowed(arguments->allowEditing);
    return serveRootObject("LocateServer", controller, vizLocateServerProtocol(), arguments->address, arguments->port, arguments->portFile);
}
