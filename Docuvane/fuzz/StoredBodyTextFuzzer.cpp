// Fuzz target of the reader of stored body text with its element parser: bodies come from
// records other users write and from pasted text. A body read is written, read back and written
// again, as a copy into another section too: both writings must be the same where the text read
// back holds no "<" of its own. Bodies are not escaped, so a text that shows tags (an emphasised
// "</emphasize>") is written as elements and may read back otherwise.

#include "Docuvane/Documents/SDMElementParser.h"
#include "Docuvane/Documents/SDMStoredBodyText.h"
#include "Docuvane/fuzz/DocumentFuzzSupport.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/String.h"

namespace {

Ref<MutableAttributedString> readBody(OVObject& section, const String& stored, bool copies)
{
    auto attributes = MutableDictionary::dictionary();
    attributes->setObjectForKey(&section, SDMSectionAttributeName());
    auto text = make<MutableAttributedString>(stored, attributes.get());
    powerupPropertiesWithIdentifierDic(*text, nullptr, copies);
    return text;
}

std::string writtenBody(const AttributedString& text)
{
    auto copy = make<MutableAttributedString>(text);
    shutdownProperties(*copy);
    return copy->string()->utf8();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silenceFuzzLogs();
    readRefusingQuietly([&] {
        DocumentFuzzWorld world;
        auto input = String::withUTF8(std::string(fuzzInputText(data, size)));
        if (!input)
            return;
        auto source = make<AttributedString>(input, nullptr);
        for (size_t start = 0; start < std::min<size_t>(input->length(), 64); ++start)
            attributedContentsForTag(*source, nullptr, nullptr, start, nullptr);
        // As stored in the section that holds the records, and pasted into the empty one.
        for (bool copies : {false, true}) {
            OVObject& section = copies ? *world.section : *world.other;
            const std::string first = writtenBody(*readBody(section, *input, copies));
            auto reread = readBody(section, *String::withUTF8(first), false);
            if (reread->string()->utf8().find('<') == std::string::npos)
                requireStableRoundTrip("A body", first, writtenBody(*reread));
        }
    });
    return 0;
}
