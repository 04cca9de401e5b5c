// Fuzz target of the source text analysis, which reads the files of code projects and what is
// typed and pasted into the code view: blanking keeps the length, and the method index names only
// positions inside the text.

#include "FuzzTargetSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Projekta/Analysis/CodeExtension.h"
#include "Projekta/Analysis/TextExtension.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silenceFuzzLogs();
    Ref<String> text = String::withUTF8(fuzzInputText(data, size));
    if (!text)
        return 0;
    const size_t length = text->length();
    if (stringByDeletingCComments(*text)->length() != length)
        fuzzFault("blanking the comments changed the length");
    if (stringByReplacingQuotesWithCharacter(*text, u' ')->length() != length)
        fuzzFault("blanking the literals changed the length");
    if (stringByDeletingQuotes(*text)->length() > length)
        fuzzFault("deleting the literals made the text longer");
    blockOffset(*text);
    countOfLines(*text);
    for (size_t position : {size_t(0), length / 2, length}) {
        if (Range quoted = rangeOfQuotedTextAtIndex(*text, position); quoted.found() && quoted.end() > length)
            fuzzFault("a quoted text reaches beyond the text");
        if (previousNonEmtpyLineAtIndex(*text, position).end() > length)
            fuzzFault("a line reaches beyond the text");
        indentationRangeOfLineAtIndex(*text, position);
    }
    Ref<Array> classes = index(*text);
    for (const auto& entry : *classes) {
        auto* methods = static_cast<Array*>(static_cast<Dictionary*>(entry.get())->objectForKey("methods"));
        for (const auto& method : *methods) {
            auto location = static_cast<Number*>(static_cast<Dictionary*>(method.get())->objectForKey("location"))->unsignedLongLongValue();
            if (location >= length)
                fuzzFault("a method lies beyond the text");
        }
    }
    return 0;
}
