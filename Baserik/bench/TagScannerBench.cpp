#include "Baserik/Logging/SRLog.h"
#include "Baserik/Logging/SRLogSink.h"
#include "Baserik/Markup/SRString.h"
#include "Baserik/TextConversion/SRStringLatexExtension.h"
#include "Platform/Core/Collections/Dictionary.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// About 20 MB of object XML: a root holding records with attributes and child elements.
Ref<String> generatedXML(size_t targetSize)
{
    std::string xml = "<?xml version=\"1.0\"?>\n<objects>\n";
    for (size_t record = 0; xml.size() < targetSize; ++record) {
        std::string number = std::to_string(record);
        xml += "<record id=\"" + number + "\" entity='Article'><name>Article " + number
            + "</name><price currency=\"EUR\">" + std::to_string(record % 997) + ".50</price>"
            + "<note>Delivered &amp; invoiced</note><empty flag=\"1\"/></record>\n";
    }
    xml += "</objects>\n";
    return String::withUTF8(xml);
}

// About 1 MB of user text with umlauts, special characters, mini markup and tab-separated lines.
Ref<String> generatedText(size_t targetSize)
{
    const std::string paragraph = "[**Angebot Nr. 4711**]\nSehr geehrte Frau Müller, für Ihre Anfrage über 50% "
                                  "Rabatt & Skonto danken wir.<CR>Die Fläche beträgt 12 m² (Größe_A), Preis 1.200 € "
                                  "zzgl. MwSt.\n\nArtikel\tMenge\nSchraube M8\t100\n\n";
    std::string text;
    while (text.size() < targetSize)
        text += paragraph;
    return String::withUTF8(text);
}

// Walks every element of the document with slices, descending into each record, and checks that
// each slice lies inside the one complete text, so that nothing was copied.
void walkWithSlices(benchmark::State& state)
{
    Ref<String> document = generatedXML(20 * 1000 * 1000);
    const char16_t* begin = document->characters().data();
    const char16_t* end = begin + document->length();
    auto sharesDocument = [&](const SRString& slice) {
        return slice.completeString() == document && slice.characters().data() >= begin
            && slice.characters().data() + slice.length() <= end;
    };
    size_t elements = 0;
    for (auto _ : state) {
        Ref<SRString> root = SRString::stringWithString(document)->contentsForTag(nullptr, nullptr);
        size_t recordPosition = 0;
        Ref<Dictionary> attributes;
        while (Ref<SRString> record = root->contentsForTag(nullptr, &attributes, recordPosition, &recordPosition)) {
            size_t fieldPosition = 0;
            while (Ref<SRString> field = record->contentsForTag(nullptr, nullptr, fieldPosition, &fieldPosition)) {
                if (!sharesDocument(*field)) {
                    state.SkipWithError("a slice does not point into the complete text");
                    return;
                }
                ++elements;
            }
            ++elements;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document->length()));
    state.counters["elements"] = benchmark::Counter(static_cast<double>(elements), benchmark::Counter::kAvgIterations);
}

void convertToLatex(benchmark::State& state)
{
    Ref<String> text = generatedText(1000 * 1000);
    size_t inputBytes = text->utf8().size();
    // Each "<CR>" is logged; the lines are dropped here, their formatting is measured.
    setLogSink([](const String&) {});
    for (auto _ : state)
        benchmark::DoNotOptimize(latexRepresentation(*text));
    setLogSink(nullptr);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * inputBytes));
}

} // namespace

BENCHMARK(walkWithSlices)->Unit(benchmark::kMillisecond);
BENCHMARK(convertToLatex)->Unit(benchmark::kMillisecond);
