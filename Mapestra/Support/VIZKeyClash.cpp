/*
 * Recognises unique key clashes by searching the reason of a failed save for fixed, case-sensitive
 * fragments. Each primary key clash also counts as a unique key clash, so a caller that treats
 * them differently must ask isPrimaryKeyClash first.
 */
#include "Mapestra/Support/VIZKeyClash.h"

#include "Platform/Core/Values/String.h"

#include <string_view>

namespace {

bool containsText(const String& text, std::string_view part) { return text.utf8().find(part) != std::string::npos; }

} // namespace

bool isPrimaryKeyClash(const String& reason)
{
    return containsText(reason, " (PRIMARY KEY, NODE") || containsText(reason, "UNIQUE constraint failed: NODE.NODEID");
}

bool isUniqueKeyClash(const String& reason)
{
    return isPrimaryKeyClash(reason) || containsText(reason, "(PUBLICID=") || containsText(reason, "UNIQUE constraint failed");
}
