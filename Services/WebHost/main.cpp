// The web host: serves the web pages of a database to browsers over HTTP.
//   WebHost --config PATH [--address A] [--port N] [--port-file PATH] [--remove-config]
// The configuration is a property list (keys in docs/settings.md); the host listens on 127.0.0.1
// unless told otherwise, on a free port with --port 0.

#include "Services/WebHost/WebHostServer.h"

int main(int argc, char** argv) { return runWebHost(argc, argv); }
