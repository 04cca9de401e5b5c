// The fax service: the fax server's stand-in. It keeps every document it is given, with its
// receiver, in its folder "Outgoing"; it never dials and never sends mail.

#include "Services/FaxService/FaxService.h"
#include "Services/Support/ServiceProgram.h"

#include "Entavo/ChangePropagation/FaxServiceProtocol.h"

int main(int argc, char** argv)
{
    return runServiceProgram(argc, argv, "FaxService", FaxServiceDefaultPort, faxServiceProtocol(),
        [](const ServiceOptions& options) -> Ref<Object> { return make<FaxService>(options.folder); });
}
