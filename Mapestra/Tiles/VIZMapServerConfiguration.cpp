/*
 * Loads the map server settings from a property list and keeps one copy for the process. The path
 * runs from the file's bytes through the parser to a dictionary, whose text values become the
 * fields. Failure to get a dictionary gives no configuration, while a missing value inside one
 * just leaves its field nil. The shared copy is filled under a lock and then stays unchanged.
 */
#include "Mapestra/Tiles/VIZMapServerConfiguration.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

#include <mutex>

namespace {

Ref<String> configurationText(const Dictionary& contents, const char* key)
{
    return Ref<String>(as<String>(contents.objectForKey(key)));
}

} // namespace

std::optional<VIZMapServerConfiguration> VIZMapServerConfiguration::readFromFile(const String& path)
{
    Ref<Data> data = Data::withContentsOfFile(path);
    if (!data)
        return std::nullopt;
    Ref<Object> contents;
    try {
        contents = PropertyList::propertyListFromData(*data);
    } catch (const Exception&) {
        // The parser's reason quotes the text where it failed, which may be the password.
        SRLog("%@ cannot be read as a property list", &path);
        return std::nullopt;
    }
    // A property list may also have an array or a single text at its root, which parses well but
    // has no keys to look up.
    auto* dictionary = as<Dictionary>(contents.get());
    if (!dictionary) {
        SRLog("%@ holds no dictionary", &path);
        return std::nullopt;
    }
    return fromDictionary(*dictionary);
}

// Nothing is checked for completeness: an empty dictionary still gives a configuration, and
// shared() then keeps it and stops reading the file.
VIZMapServerConfiguration VIZMapServerConfiguration::fromDictionary(const Dictionary& dictionary)
{
    VIZMapServerConfiguration configuration;
    configuration.path_ = configurationText(dictionary, "path");
    configuration.database_ = configurationText(dictionary, "database");
    configuration.host_ = configurationText(dictionary, "host");
    configuration.user_ = configurationText(dictionary, "user");
    configuration.password_ = configurationText(dictionary, "password");
    return configuration;
}

VIZMapServerConfiguration VIZMapServerConfiguration::withPath(Ref<String> path)
{
    VIZMapServerConfiguration configuration;
    configuration.path_ = std::move(path);
    return configuration;
}

const VIZMapServerConfiguration* VIZMapServerConfiguration::shared()
{
    // A lock rather than a once-flag: a file that cannot be read yet is tried again next time.
    static std::mutex mutex;
    static std::optional<VIZMapServerConfiguration> configuration;
    // Held during the read as well, so threads arriving together wait for one result instead of
    // filling the optional at the same time.
    std::lock_guard guard(mutex);
    if (!configuration)
        configuration = readFromFile(*filePath());
    // The pointer stays valid after the lock is released because a filled optional is not assigned
    // again.
    return configuration ? &*configuration : nullptr;
}

Ref<String> VIZMapServerConfiguration::filePath() { return ProcessInfo::pathUnderRoot(*"/etc/VIZMapServer.conf"_s); }
