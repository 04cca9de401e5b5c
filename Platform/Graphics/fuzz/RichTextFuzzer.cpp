// Fuzz target of the rich-text readers: RTF and RTF with attachments (RTFD) come from records and
// from other programs through the pasteboard. What is read is written as RTFD, read back and
// written again: both must be the same.

#include "FuzzTargetSupport.h"
#include "Platform/Core/Values/AttributedString.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Graphics/Text/RTF.h"
#include "Platform/Graphics/Text/RTFD.h"

#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silenceFuzzLogs();
    readRefusingQuietly([&] {
        const Ref<Data> input = Data::withBytes(data, size);
        Ref<String> error;
        Ref<AttributedString> text = attributedStringFromRTFD(*input, &error);
        if (!text)
            text = attributedStringFromRTF(*input, &error);
        if (!text)
            return;
        const Ref<Data> written = rtfdFromAttributedString(*text);
        const Ref<AttributedString> readBack = attributedStringFromRTFD(*written, &error);
        if (!readBack) {
            std::fprintf(stderr, "RTFD written could not be read back\n");
            std::abort();
        }
        requireStableRoundTrip("RTFD", std::string(written->view()), std::string(rtfdFromAttributedString(*readBack)->view()));
    });
    return 0;
}
