// Fuzz target of what the web host reads from and writes into HTTP headers: the input is a
// "Cookie" header and a file name at once. The cookies are parsed; the file name's download
// header must stay one header (no control characters, quotes only around the plain name) and its
// last part must name no folder. A crash, undefined behaviour or an unsafe header is a fault.

#include "Services/WebHost/WebHostMessages.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    parsedCookies(input);
    const std::string last = lastPathPart(input);
    if (last.find('/') != std::string::npos || last.find('\\') != std::string::npos)
        std::abort();
    const std::string header = attachmentDisposition(input);
    for (unsigned char character : header)
        if (character < 0x20 || character == 0x7f)
            std::abort();
    const size_t plainEnd = header.find("\"; filename*=UTF-8''");
    if (!header.starts_with("attachment; filename=\"") || plainEnd == std::string::npos)
        std::abort();
    const std::string plain = header.substr(22, plainEnd - 22);
    const std::string encoded = header.substr(plainEnd + 20);
    if (plain.find('"') != std::string::npos || plain.find('\\') != std::string::npos || encoded.find_first_of("\"; \\") != std::string::npos)
        std::abort();
    return 0;
}
