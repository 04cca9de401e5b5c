/*
 * Maps class names in both directions of archiving, each by a chain of tests in which the first
 * match wins and an unmatched name passes through unchanged. Interning is separate and keeps one
 * shared copy of each name.
 */
#include "Baserik/Archiving/SRArchiveClassNames.h"

#include <array>
#include <mutex>
#include <unordered_set>

std::string normalizedArchiveClassName(std::string_view className)
{
    if (className == "FBHintPath")
        return "SRHintPath";
    if (className.ends_with("TimeZone"))
        return "NSTimeZone";
    if (className == "NSGDate")
        return "NSCalendarDate";
    // Longer prefixes first: "GSInline" must win over "GS".
    constexpr std::array<std::string_view, 5> platformPrefixes {"NSCF", "NSConcrete", "NSConstant", "GSInline", "GS"};
    // Only the prefix is replaced: "GSInlineString" gives "NSString", whereas testing "GS" first
    // would give "NSInlineString".
    for (std::string_view prefix : platformPrefixes) {
        if (className.starts_with(prefix))
            return "NS" + std::string(className.substr(prefix.size()));
    }
    // These names begin with underscores, so no prefix above matches them.
    if (className.starts_with("__NSArrayM") || className.starts_with("__NSArrayI"))
        return "NSArray";
    if (className.starts_with("__NSDictionary"))
        return "NSDictionary";
    return std::string(className);
}

const std::string& internedArchiveClassName(std::string_view className)
{
    // Never destroyed: writers on other threads may still hold names while statics go.
    static auto* names = new std::unordered_set<std::string>();
    static std::mutex lock;
    std::lock_guard guard(lock);
    // A name already present yields the stored string. Set elements keep their address when the
    // table grows, so earlier references stay valid after the lock is released.
    return *names->emplace(className).first;
}

std::string aliasedArchiveClassName(std::string_view archivedName)
{
    if (archivedName == "NSDictionary" || archivedName == "__NSCFDictionary" || archivedName == "NSMutableDictionary"
        || archivedName == "__NSSingleEntryDictionaryI")
        return "NSDictionary";
    if (archivedName == "NSArray" || archivedName == "__NSSingleObjectArrayI")
        return "NSArray";
    if (archivedName == "FBMapLocation")
        return "SRMapLocation";
    if (archivedName == "NSPointValue")
        return "NSValue";
    // Matches anywhere in the name, so it comes after the exact names.
    if (archivedName.find("Number") != std::string_view::npos)
        return "NSNumber";
    return std::string(archivedName);
}
