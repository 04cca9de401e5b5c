/*
 * Cuts texts to the room their record field has and writes finished tile bytes to disk, logging
 * cuts, writes and failures.
 */
#include "Mapestra/Tiles/VIZRecordBytes.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

std::string utf8WithinBytes(const String* text, size_t maxBytes, std::string_view what)
{
    if (!text)
        return {};
    std::string bytes = text->utf8();
    // With "aé" and 2 bytes allowed, the limit falls inside the two-byte "é", so only "a" remains.
    const size_t end = utf8PrefixLength(bytes, maxBytes);
    if (end == bytes.size())
        return bytes;
    SRLog("%s of %lu bytes cut to %lu bytes: %@", std::string(what).c_str(), static_cast<unsigned long>(bytes.size()),
        static_cast<unsigned long>(end), text);
    bytes.resize(end);
    return bytes;
}

bool writeTileFile(std::vector<uint8_t> bytes, const String& path, const char* failureFormat)
{
    // Empty bytes count as success, and a file already at the path stays untouched.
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
