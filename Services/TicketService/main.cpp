// The change-ticket service and replicator: registers the saves of the clients of an
// installation and answers which rows each save changed, over a folder and a SQLite file of its
// own, multicasting each registered save to its clients.

#include "Services/Support/ServiceProgram.h"
#include "Services/TicketService/TicketService.h"

#include "Entavo/ChangePropagation/ZanterServiceProtocol.h"

int main(int argc, char** argv)
{
    return runServiceProgram(argc, argv, "TicketService", ZanterServiceDefaultPort, zanterServiceProtocol(),
        [](const ServiceOptions& options) -> Ref<Object> { return make<TicketService>(options.folder, options.ownOptions.at("--multicast")); },
        {{"--multicast", "224.1.2.3:9933"}});
}
