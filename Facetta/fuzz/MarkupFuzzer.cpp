// Fuzz target of markup documents, which are stored in records that other users write: the one
// pass and the element-by-element scanner must read the same elements, and the loader must make
// its objects, or refuse the document, without a fault or a leak.

#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Markup/GSMarkupDocument.h"
#include "Facetta/Markup/GSMarkupLoading.h"
#include "FuzzTargetSupport.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"

#include <vector>

namespace {

std::string utf8Of(std::u16string_view text) { return String::withCharacters(std::u16string(text))->utf8(); }

void requireSameElements(const std::vector<GSMarkupElement>& onePass, const std::vector<GSMarkupElement>& oneByOne, const std::string& path)
{
    if (onePass.size() != oneByOne.size())
        fuzzFault(path + ": the one pass read " + std::to_string(onePass.size()) + " elements, the scanner " + std::to_string(oneByOne.size()));
    for (size_t index = 0; index < onePass.size(); ++index) {
        const GSMarkupElement& first = onePass[index];
        const GSMarkupElement& second = oneByOne[index];
        std::string place = path + "/" + utf8Of(first.name) + "[" + std::to_string(index) + "]";
        if (first.name != second.name || first.attributes != second.attributes || first.contents != second.contents)
            fuzzFault(place + ": the one pass read <" + utf8Of(first.name) + "> with contents \"" + utf8Of(first.contents) + "\", the scanner <"
                + utf8Of(second.name) + "> with contents \"" + utf8Of(second.contents) + "\"");
        requireSameElements(first.children, second.children, place);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silenceFuzzLogs();
    if (!Application::existingApplication()) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        Application::sharedApplication();
    }
    auto text = String::withUTF8(fuzzInputText(data, size));
    GSMarkupDocument document(text);
    requireSameElements(document.elements(), GSMarkupDocument::elementsScannedOneByOne(text->characters()), "");
    readRefusingQuietly([&] { loadGSMarkupFromStringTable(*text, nullptr, nullptr); });
    return 0;
}
