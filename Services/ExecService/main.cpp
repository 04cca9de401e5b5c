// The exec service: the SQLite databases of one folder, listed, created and started for the
// database controllers of other hosts.

#include "Services/ExecService/ExecService.h"
#include "Services/Support/ServiceProgram.h"

#include "Entavo/Adaptors/OVExecProtocol.h"

int main(int argc, char** argv)
{
    return runServiceProgram(argc, argv, "ExecService", ExecServiceDefaultPort, execServiceProtocol(),
        [](const ServiceOptions& options) -> Ref<Object> { return make<ExecService>(options.folder); });
}
