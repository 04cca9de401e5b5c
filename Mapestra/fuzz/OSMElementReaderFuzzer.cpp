// Fuzz target of the OSM element reader, the first reader of downloaded map data: every input is
// read in one piece and again in two chunks cut where its first byte says, the way the import
// feeds its text. Besides the sanitizers' checks: every element taken has a point on earth and
// names of at most 255 bytes, the cut changes nothing, and no incomplete rest grows past the limit.

#include "Mapestra/Import/VIZOSMElementReader.h"
#include "Mapestra/fuzz/FuzzRequire.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr size_t osmFuzzElementLimit = 4096;

// Bytes taken as Latin-1: every input is a text, and the reader sees any code unit below 256.
std::u16string osmFuzzText(const uint8_t* data, size_t size) { return std::u16string(data, data + size); }

size_t osmFuzzUTF8Length(const std::u16string& text)
{
    size_t bytes = 0;
    for (char16_t unit : text)
        bytes += unit < 0x80 ? 1 : unit < 0x800 ? 2 : (unit >= 0xd800 && unit <= 0xdfff) ? 2 : 3;
    return bytes;
}

void checkOSMElement(const VIZOSMElement& element)
{
    if (!element.skipReason.empty())
        return;
    if (element.name == u"node")
        fuzzRequire(std::isfinite(element.lon) && std::isfinite(element.lat) && std::fabs(element.lon) <= 180
                && std::fabs(element.lat) <= 90,
            "a node taken is not on earth");
    for (const auto& tag : element.tags)
        if (tag.key == u"name")
            fuzzRequire(osmFuzzUTF8Length(tag.value) <= VIZOSMElementReader::nameByteLimit, "a name is longer than 255 bytes");
}

std::string osmFuzzSummary(const VIZOSMElement& element)
{
    std::string summary(element.name.begin(), element.name.end());
    summary += element.skipReason + "|" + std::to_string(element.id) + "|" + std::to_string(element.tags.size()) + "|"
        + std::to_string(element.nodeRefs.size()) + "|" + std::to_string(element.members.size());
    for (const auto& tag : element.tags)
        summary += std::string(tag.key.begin(), tag.key.end()) + "=" + std::string(tag.value.begin(), tag.value.end());
    return summary;
}

// The summaries of the elements read with the text fed up to each cut; false when the rest grew
// past the limit.
bool readOSMFuzzChunks(const std::u16string& whole, size_t cut, std::vector<std::string>& summaries)
{
    std::u16string text;
    bool atDocumentStart = true;
    for (auto [from, to] : {std::pair {size_t(0), cut}, std::pair {cut, whole.size()}}) {
        text.append(whole, from, to - from);
        VIZOSMElementReader reader(text, atDocumentStart, osmFuzzElementLimit);
        VIZOSMElement element;
        try {
            while (reader.next(element)) {
                checkOSMElement(element);
                summaries.push_back(osmFuzzSummary(element));
            }
        } catch (const VIZOSMElementTooLong&) {
            fuzzRequire(text.size() - reader.consumed() > osmFuzzElementLimit, "a rest within the limit was refused");
            return false;
        }
        fuzzRequire(reader.consumed() <= text.size(), "the reader read past its text");
        text.erase(0, reader.consumed());
        atDocumentStart = reader.atDocumentStart();
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto whole = osmFuzzText(data, size);
    std::vector<std::string> onePiece;
    std::vector<std::string> inChunks;
    size_t cut = size == 0 ? 0 : data[0] * size / 256;
    if (readOSMFuzzChunks(whole, whole.size(), onePiece) && readOSMFuzzChunks(whole, cut, inChunks))
        fuzzRequire(onePiece == inChunks, "text read in two chunks gives other elements than in one piece");
    return 0;
}
