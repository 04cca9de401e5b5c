/*
 * Reads the hosts file afresh on each call and scans it line by line for an alias, stopping at the
 * first usable line.
 */
#include "Baserik/Sockets/SRHostsFile.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Processes/ProcessInfo.h"

Ref<String> addressForHostAlias(const String& alias)
{
    auto path = ProcessInfo::pathUnderRoot(*"/etc/hosts"_s);
    auto contents = String::withContentsOfFile(*path, StringEncoding::UTF8);
    if (!contents)
        return nullptr;
    auto lines = contents->componentsSeparatedByString(*"\n"_s);
    for (const auto& item : *lines) {
        const auto& line = static_cast<const String&>(*item);
        if (!line.rangeOfString(alias).found())
            continue;
        Range tab = line.rangeOfString(*"\t"_s);
        // A tab at index 0 would give an empty address, so such a line is passed over.
        if (tab.found() && tab.location > 0)
            return line.substringToIndex(tab.location);
    }
    return nullptr;
}
