#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <functional>
#include <map>
#include <optional>
#include <string>

class Object;
class SRProtocol;

// What a service program is told on its command line:
//   --folder PATH     its folder (created when missing), holding its SQLite file and contents;
//                     default "/Library/Services/<program>" under the root prefix
//   --address HOST    the address to listen on (default the setting SRServerBindAddress: 127.0.0.1
//                     unless the settings file names another)
//   --port N          the TCP port (default the service's own; 0: a free port the system chooses)
//   --port-file PATH  a file to write the bound port to, once it listens
// and the options of the program itself, each with its default.
struct ServiceOptions {
    std::string folder;
    // Empty: the setting.
    std::string address;
    int port = 0;
    std::string portFile;
    std::map<std::string, std::string> ownOptions;
};

// Runs a service program: takes the settings of its settings file (SRUserDefaults), reads the
// options, makes the root object in the folder, serves it under the protocol on the address and
// port, prints "<name> listening on <address>:<port>" and runs the main run loop until the
// process is ended. Answers the exit status: 2 for a wrong
// command line, 1 when the service cannot start.
int runServiceProgram(int argc, char** argv, const char* name, int defaultPort, const SRProtocol& protocol,
    const std::function<Ref<Object>(const ServiceOptions&)>& makeRootObject, std::map<std::string, std::string> ownOptions = {});

// Serves the root object under the protocol on the address (empty: the setting) and port (0: a free
// one), prints "<name> listening on <address>:<port>", writes the port to the port file (when one is
// named) and runs the main run loop until the process is ended. Answers 1 when it cannot listen or
// write the port file.
int serveRootObject(const char* name, Ref<Object> root, const SRProtocol& protocol, const std::string& address, int port, const std::string& portFile);

// SIGTERM and SIGINT end the main run loop after its pass, so the program closes its files and
// connections (a service's last registrations are committed) instead of dying mid-pass.
void stopRunLoopOnSignals();

// What a program hosting a controller of the map engine (RouteServer, MapServer, LocateServer) is
// told on its command line:
//   <name> [--address HOST] [--port-file PATH] [--allow-editing] PORT OPTION [CONFIGURATION]
// PORT 0 is a free port; "--allow-editing" only where the program takes it (calls that change data).
struct EngineServerArguments {
    // Empty: the setting SRServerBindAddress.
    std::string address;
    std::string portFile;
    int port = 0;
    std::string option;
    // Empty: the program's default file.
    std::string configuration;
    bool allowEditing = false;
};

// The arguments; nothing when the command line holds something else (reported on standard error
// with the usage).
std::optional<EngineServerArguments> parsedEngineServerArguments(int argc, char** argv, const char* name, bool takesAllowEditing);
