/*
 * Looks one value up in a property list file under the root prefix. The file is read and parsed
 * again on each call, so an edit shows at the next one. A missing file gives nullptr silently,
 * while one that raises during parsing is logged first.
 */
#include "Mapestra/Tiles/VIZServiceConfiguration.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

Ref<Object> vizServiceConfigurationValue(const char* key)
{
    auto path = ProcessInfo::pathUnderRoot(*String::withUTF8("/etc/VIZService.conf"));
    Ref<Data> data = Data::withContentsOfFile(*path);
    if (!data)
        return nullptr;
    try {
        Ref<Object> contents = PropertyList::propertyListFromData(*data);
        // A top level of another type than a dictionary also ends in nullptr.
        auto* dictionary = as<Dictionary>(contents.get());
        return dictionary ? Ref<Object>(dictionary->objectForKey(key)) : nullptr;
    } catch (const Exception& exception) {
        SRLog("%@ cannot be read: %@", path, &exception.reason());
        return nullptr;
    }
}
