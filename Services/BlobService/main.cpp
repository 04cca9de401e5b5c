// The blob service: stored files and document-number counters for the clients of an
// installation, over a folder and a SQLite file of its own.

#include "Services/BlobService/BlobService.h"
#include "Services/Support/ServiceProgram.h"

#include "Entavo/ChangePropagation/SRBlobServiceProtocol.h"

int main(int argc, char** argv)
{
    return runServiceProgram(argc, argv, "BlobService", BlobServiceDefaultPort, blobServiceProtocol(),
        [](const ServiceOptions& options) -> Ref<Object> { return make<BlobService>(options.folder); });
}
