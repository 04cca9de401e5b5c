// A second client process of the document-number tests: draws numbers of one class from the blob
// service at 127.0.0.1 and the given port through the document-number source and prints each on
// a line of its own ("nil" for a failed draw).
//
//     DrawDocumentNumbers port class-name count

#include "Entavo/ChangePropagation/SRBlobServiceNumberSource.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    ProcessInfo::setArguments(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s port class-name count\n", argv[0]);
        return 2;
    }
    auto& defaults = UserDefaults::standardUserDefaults();
    defaults.setObjectForKey(String::withUTF8("127.0.0.1").get(), *String::withUTF8("BlobService_IPADDRESS"));
    defaults.setObjectForKey(String::withUTF8(argv[1]).get(), *String::withUTF8("BlobService_PORT"));
    SRBlobServiceNumberSource source;
    auto className = String::withUTF8(argv[2]);
    for (int drawn = 0, count = std::atoi(argv[3]); drawn < count; ++drawn) {
        auto number = source.nextIdentForTXClassNamed(*className, nullptr);
        if (number)
            std::printf("%lld\n", number->longLongValue());
        else
            std::printf("nil\n");
    }
    return 0;
}
