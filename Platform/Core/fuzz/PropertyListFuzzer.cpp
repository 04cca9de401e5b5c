// Fuzz target of the property-list readers (OpenStep text and strings files, XML, binary, text in
// UTF-8 and UTF-16) and of the keyed archives read from them. What a reader answers is written as
// OpenStep text, the system's own form: read back and written again, it must come out the same.

#include "FuzzTargetSupport.h"
#include "Platform/Core/Coding/KeyedArchiver.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silenceFuzzLogs();
    readRefusingQuietly([&] {
        auto object = PropertyList::propertyListFromData(*Data::withBytes(data, size));
        if (!object)
            return;
        auto written = PropertyList::openStepText(object.get());
        auto again = PropertyList::openStepText(PropertyList::propertyListFromString(*written).get());
        requireStableRoundTrip("A property list", written->utf8(), again->utf8());
        if (auto* root = as<Dictionary>(object.get()))
            KeyedUnarchiver::unarchiveObjectWithRootDictionary(*root);
    });
    return 0;
}
