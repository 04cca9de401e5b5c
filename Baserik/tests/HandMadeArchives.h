#pragma once

// Archives assembled by hand from their texts, so that readers are tested against the format and
// not against the writer (which refuses some of what a peer can send).

#include "Platform/Core/Values/Data.h"

#include <string>

inline std::string bigEndian(size_t length)
{
    return {char(length >> 24), char(length >> 16), char(length >> 8), char(length)};
}

inline Ref<Data> versionedArchive(
    const std::string& ident, const std::string& classIndex, const std::string& content, const std::string& dataStream)
{
    const std::string header
        = "SRArchive_v01:" + bigEndian(classIndex.size()) + bigEndian(content.size()) + classIndex + content;
    return Data::withString(bigEndian(ident.size()) + bigEndian(header.size()) + bigEndian(dataStream.size()) + ident
        + header + dataStream);
}
