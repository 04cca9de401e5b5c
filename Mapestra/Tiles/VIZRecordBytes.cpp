#include "Mapestra/Tiles/VIZRecordBytes.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

std::string utf8WithinBytes(const String* text, size_t maxBytes, std::string_view what)
{
    if (!text)
        return {};
    std::string bytes = text->utf8();
    if (bytes.size() <= maxBytes)
        return bytes;
    size_t end = maxBytes;
    // Continuation bytes (10xxxxxx) belong to the character before them.
    while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
        --end;
    SRLog("%s of %lu bytes cut to %lu bytes: %@", std::string(what).c_str(), static_cast<unsigned long>(bytes.size()),
        static_cast<unsigned long>(end), text);
    bytes.resize(end);
    return bytes;
}

bool writeTileFile(std::vector<uint8_t> bytes, const String& path, const char* failureFormat)
{
    if (bytes.empty()) {
        SRLog("ATTENTION: data is empty");
        return true;
    }
    SRLog("write tile (%d bytes) to path %@", static_cast<int>(bytes.size()), &path);
    if (Data::withBytes(std::move(bytes))->writeToFile(path, true))
        return true;
    SRLog(failureFormat, &path);
    return false;
}
