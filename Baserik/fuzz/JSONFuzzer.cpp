// Fuzz target of the two JSON readers, which read answers of outside services and imported files:
// the value reader with its parts and the lenient text-only reader. What the value reader answers
// is written by the system's own writer: read back and written again, it must come out the same.

#include "Baserik/JSON/JSONExtension.h"
#include "Baserik/JSON/NSStringJasonExtension.h"
#include "Baserik/JSON/SRJsonExporter.h"
#include "FuzzTargetSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/String.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silenceFuzzLogs();
    auto text = String::withUTF8(fuzzInputText(data, size));
    readRefusingQuietly([&] {
        auto value = jasonValue(*text);
        if (!value)
            return;
        auto written = jasonString(value.get());
        auto again = jasonString(jasonValue(*written).get());
        requireStableRoundTrip("A JSON value", written->utf8(), again->utf8());
    });
    readRefusingQuietly([&] { dictionaryFromJasonBracesBody(*text); });
    readRefusingQuietly([&] { arrayFromJasonBracketsBody(*text); });
    readRefusingQuietly([&] { objectFromJSONString(*text); });
    readRefusingQuietly([&] { loggedObjectFromJSONString(*text); });
    return 0;
}
