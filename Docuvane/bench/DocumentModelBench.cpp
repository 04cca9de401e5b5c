// A document of 200 sections, 2,000 formulas and 100 images in a context in memory: its text built
// (goal 300 ms), written back whole (200 ms), its document file (about 10 MB) written and read
// (1 s each), and the undo of a replacement of its whole text (100 ms). The anchor is libxml2
// parsing the same file, in recovery mode: the format's attributes are unquoted.

#include "Baserik/Logging/SRLogSink.h"
#include "Baserik/Undo/SRUndoManager.h"
#include "Docuvane/Documents/SDMSection.h"
#include "Docuvane/Documents/SDMTextStorage.h"
#include "Docuvane/tests/DocumentModelSupport.h"
#include "Entavo/EditingContexts/OVFlatFileEditingContext.h"
#include "Platform/Core/Values/Data.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// Measures building, writing back, saving, loading and undoing a large document, all from one
// world that is built on first use and kept until the process ends. Its constructor fills a
// section tree and writes it to a file once; that string feeds the reader and its UTF-8 form feeds
// libxml2, so both parse the same content. Benchmarks fetch the world before their loops, which
// keeps its construction out of the times. The environment variable is set during static
// initialization, ahead of any Qt use in a benchmark, so that no display is needed.
const int modelBenchOffscreenPlatform = setenv("QT_QPA_PLATFORM", "offscreen", 1);

struct DocumentBenchWorld {
    DocumentBenchWorld()
    {
        // Drops log messages from here on, so that writing them does not add to the times.
        setLogSink([](const String&) {});
        context->initWithModel(model.get(), nullptr);
        auto sectionEntity = model->entityNamed(*text("SDM_Section"));
        root = context->createObjectForEntity(sectionEntity.get());
        context->insertObject(*root);
        // The fixed seed yields the same image bytes on every run, which keeps runs comparable.
        std::mt19937 random(11);
        std::vector<Ref<OVObject>> chapters;
        // Index 0 takes the root branch, so a chapter exists before chapters.back() is first read.
        // Index 10 goes under the root and becomes the current chapter; 11 to 19 then go under it.
        for (int index = 0; index < 200; ++index) {
            // Twenty chapters, each with nine sections below it.
            OVObject& parent = index % 10 == 0 ? *root : *chapters.back();
            auto section = context->createObjectForEntity(sectionEntity.get());
            context->insertObject(*section);
            parent.addObjectToBothSidesOfRelationshipWithKey(section.get(), *text("subsections"));
            section->takeValueForKey(Number::numberWithInt(index).get(), text("sortIndex").get());
            section->takeValueForKey(text(("Abschnitt " + std::to_string(index)).c_str()).get(), text("title").get());
            if (index % 10 == 0)
                chapters.push_back(section);
            std::string body;
            for (int formula = 0; formula < 10; ++formula) {
                auto record = newTextObjectOfSection(*section, "SDM_Formula");
                // The tag names its record by primary key, so the record has to be created before
                // the text that refers to it.
                body += "Es gilt nach den Voraussetzungen die Gleichung <formula txobjectId=" + textOfValue(record->primaryKey().get())
                    + "><apply><eq/><ci>x</ci><cn>" + std::to_string(formula) + "</cn></apply></formula> und daraus folgt der Satz. ";
            }
            // Even indexes only: 100 images of 100,000 bytes, 10 MB of raw image data in all.
            if (index % 2 == 0) {
                auto image = newTextObjectOfSection(*section, "SDM_Image");
                std::string bytes(100000, '\0');
                for (char& byte : bytes)
                    byte = static_cast<char>(random());
                image->takeValueForKey(Data::withBytes(bytes.data(), bytes.size()).get(), text("imageData").get());
                image->takeValueForKey(text("Bild").get(), text("caption").get());
                body += "<image txobjectId=" + textOfValue(image->primaryKey().get()) + "></image>";
            }
            section->takeValueForKey(String::withUTF8(body).get(), text("body").get());
        }
        std::string message;
        // Runs after the loop, when all sections, formulas and images are in place; the anchor
        // needs the UTF-8 copy because xmlReadMemory takes bytes.
        file = SDMSection::documentFileText(*root, message);
        fileUTF8 = file->utf8();
    }

    Ref<OVModel> model = documentModelInMemory();
    Ref<OVFlatFileEditingContext> context = make<OVFlatFileEditingContext>();
    Ref<OVObject> root;
    Ref<String> file;
    std::string fileUTF8;
    RegisteredTestCarriers carriers;
};

DocumentBenchWorld& documentBenchWorld()
{
    // Allocated once and never deleted, so no destructor of the world runs at exit.
    static DocumentBenchWorld* world = new DocumentBenchWorld;
    return *world;
}

void BM_BuildDocumentText(benchmark::State& state)
{
    DocumentBenchWorld& world = documentBenchWorld();
    for (auto _ : state)
        benchmark::DoNotOptimize(SDMSection::attributedStringForLevel(0, false, *world.root, nullptr));
}
BENCHMARK(BM_BuildDocumentText)->Unit(benchmark::kMillisecond);

void BM_WriteDocumentTextBack(benchmark::State& state)
{
    DocumentBenchWorld& world = documentBenchWorld();
    // Built once outside the loop, so only the encoding of the full range is timed.
    auto documentText = SDMSection::attributedStringForLevel(0, false, *world.root, nullptr);
    state.counters["characters"] = static_cast<double>(documentText->length());
    for (auto _ : state)
        SDMSection::encodeAttributedString(*documentText, Range {0, documentText->length()});
}
BENCHMARK(BM_WriteDocumentTextBack)->Unit(benchmark::kMillisecond);

void BM_WriteDocumentFile(benchmark::State& state)
{
    DocumentBenchWorld& world = documentBenchWorld();
    std::string message;
    for (auto _ : state)
        benchmark::DoNotOptimize(SDMSection::documentFileText(*world.root, message));
    // The size comes from the file the constructor wrote, not from the text produced in this loop.
    state.counters["bytes"] = static_cast<double>(world.fileUTF8.size());
}
BENCHMARK(BM_WriteDocumentFile)->Unit(benchmark::kMillisecond);

void BM_ReadDocumentFile(benchmark::State& state)
{
    DocumentBenchWorld& world = documentBenchWorld();
    for (auto _ : state) {
        // Each pass reads into a new context, set up with the clock stopped, so objects from
        // earlier passes do not pile up in it. The model is shared.
        state.PauseTiming();
        auto context = make<OVFlatFileEditingContext>();
        context->initWithModel(world.model.get(), nullptr);
        state.ResumeTiming();
        benchmark::DoNotOptimize(SDMSection::sectionForFileXMLRepresentation(*world.file, *context));
    }
}
BENCHMARK(BM_ReadDocumentFile)->Unit(benchmark::kMillisecond);

void BM_UndoWholeTextReplacement(benchmark::State& state)
{
    DocumentBenchWorld& world = documentBenchWorld();
    auto storage = make<SDMTextStorage>();
    // Notification is off only while the initial text is put in; it is on again before the first
    // replacement.
    storage->setSuppressModificationNotification(true);
    storage->setAttributedString(*SDMSection::attributedStringForLevel(0, false, *world.root, nullptr));
    storage->setSuppressModificationNotification(false);
    for (auto _ : state) {
        state.PauseTiming();
        // Shrinks the whole text to one character, untimed. The undo must bring the full text
        // back, or the next pass would replace and restore only that "x".
        storage->replaceCharactersInRange(Range {0, storage->length()}, *text("x"));
        state.ResumeTiming();
        storage->undo();
    }
    // Read after the last undo: the full length shows that the text was restored, while 1 would
    // mean it still held the "x".
    state.counters["characters"] = static_cast<double>(storage->length());
}
BENCHMARK(BM_UndoWholeTextReplacement)->Unit(benchmark::kMillisecond);

// The anchor: libxml2 parsing the document file, which is not well-formed XML (unquoted
// attributes), in recovery mode.
void BM_LibXml2ParsesDocumentFile(benchmark::State& state)
{
    DocumentBenchWorld& world = documentBenchWorld();
    for (auto _ : state) {
        // Recovery mode still returns a tree despite the unquoted attributes, and the huge option
        // lifts the parser's built-in size limits. The last two flags keep it from printing a
        // message for each such error, which would otherwise be timed.
        xmlDocPtr parsed = xmlReadMemory(world.fileUTF8.data(), static_cast<int>(world.fileUTF8.size()), nullptr, "UTF-8", XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_RECOVER | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        benchmark::DoNotOptimize(parsed);
        if (!parsed)
            state.SkipWithError("libxml2 could not parse the document file");
        // The caller owns the tree, so it is freed in every pass, within the measured time;
        // xmlFreeDoc accepts null.
        xmlFreeDoc(parsed);
    }
}
BENCHMARK(BM_LibXml2ParsesDocumentFile)->Unit(benchmark::kMillisecond);

} // namespace
