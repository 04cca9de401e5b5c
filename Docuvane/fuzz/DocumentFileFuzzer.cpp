// Fuzz target of the document file reader: files come from other people. A file read is saved,
// read back into a fresh context and saved again: both files must be the same; a file that cannot
// be read leaves nothing in the context. Texts that a save refuses are not compared.

#include "Docuvane/Documents/SDMSection.h"
#include "Docuvane/fuzz/DocumentFuzzSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/String.h"

namespace {

// The file read into a fresh context over the document model, saved again; empty when it does not
// read or the save refuses it.
std::string reread(const String& file)
{
    auto context = make<OVFlatFileEditingContext>();
    context->initWithModel(documentFuzzModel().model.get(), nullptr);
    auto root = SDMSection::sectionForFileXMLRepresentation(file, *context);
    if (!root) {
        const bool leftRecords = context->hasInsertedObjects();
        context->shutdown();
        if (leftRecords)
            fuzzFault("a file that was not read left records behind");
        return {};
    }
    std::string message;
    auto saved = SDMSection::documentFileText(*root, message);
    context->shutdown();
    return saved ? saved->utf8() : std::string();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silenceFuzzLogs();
    readRefusingQuietly([&] {
        auto input = String::withUTF8(std::string(fuzzInputText(data, size)));
        if (!input)
            return;
        const std::string first = reread(*input);
        if (first.empty())
            return;
        requireStableRoundTrip("A document file", first, reread(*String::withUTF8(first)));
    });
    return 0;
}
