// A document of 200 sections with 500 formulas, 50 pictures, tables, lists and 300 links written
// as LaTeX and as HTML (goal 200 ms each), beside the anchor: the same result text alone, appended
// piece by piece to a string and then written to a file.

#include "Baserik/Logging/SRLogSink.h"
#include "Docuvane/bench/ExportBenchFormulas.h"
#include "Docuvane/Documents/SDMExportGenerators.h"
#include "Docuvane/Documents/SDMHTMLRepresentation.h"
#include "Docuvane/Documents/SDMImageCarrier.h"
#include "Docuvane/Documents/SDMLatexRepresentation.h"
#include "Docuvane/Documents/SDMSection.h"
#include "Docuvane/tests/DocumentModelSupport.h"
#include "Entavo/EditingContexts/OVFlatFileEditingContext.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Files/FileWrapper.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/MutableAttributedString.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The initialiser runs before main, so the variable is in place before any code called from there
// starts the graphics platform; the last argument replaces a value already set.
const int exportBenchOffscreenPlatform = setenv("QT_QPA_PLATFORM", "offscreen", 1);

// Stands in for a generator that writes files: a picture just gets the next name, figure1, figure2
// and so on, so the timing covers the text alone.
class BenchLaTeXGenerator : public SDMLaTeXGenerator {
public:
    Ref<String> writePDFRepresentationForImage(OVObject&) override { return String::withUTF8("figure" + std::to_string(++figures)); }
    void registerDoneObjectID(OVObject&) override {}
    void addBibliographyId(Object&) override {}
    int figures = 0;
};

// Counts the pictures handed over instead of storing them, which gives the benchmark a number to
// report.
class BenchHTMLGenerator : public SDMHTMLGenerator {
public:
    void addFigureFileWrapper(FileWrapper&, const String&, int) override { ++pictures; }
    Ref<String> destinationPath() override { return "/nonexistent"_s; }
    Ref<MutableString> frame() override { return nullptr; }
    int pictures = 0;
};

Ref<OVModel> exportBenchModel()
{
    auto model = documentModelInMemory();
    auto entity = [&](const char* name) { return model->entityNamed(*String::withUTF8(name)); };
    // The world below sets section records as link targets, so the relationship gets its
    // destination before any record is created.
    entity("SDM_Link")->findRelationshipNamed(*"target"_s)->setDestinationEntity(entity("TXObject").get());
    return model;
}

// The document and its results, built once and shared by all the benchmarks. The members with
// initialisers are set in order of declaration before the constructor body runs, so the model and
// the context exist when the body uses them.
struct ExportBenchWorld {
    ExportBenchWorld()
    {
        // Log messages are discarded from here on, so writing them does not add to the measured
        // times.
        setLogSink([](const String&) {});
        identifierDic = tables.identifierDictionary();
        context->initWithModel(model.get(), nullptr);
        auto sectionEntity = model->entityNamed(*"SDM_Section"_s);
        root = context->createObjectForEntity(sectionEntity.get());
        context->insertObject(*root);
        auto png = BitmapImageRep::imageRepWithPixelsWide(120, 80, false)->representationUsingType(BitmapImageFileType::PNG, nullptr);
        std::vector<Ref<OVObject>> sections;
        int formulas = 0, links = 0;
        for (int index = 0; index < 200; ++index) {
            // Every tenth section hangs under the root and the nine after it under that one:
            // section 37 goes under section 30. The parent is in the list already because sections
            // are appended in order.
            OVObject& parent = index % 10 == 0 ? *root : *sections[index / 10 * 10];
            auto section = context->createObjectForEntity(sectionEntity.get());
            context->insertObject(*section);
            parent.addObjectToBothSidesOfRelationshipWithKey(section.get(), *"subsections"_s);
            section->takeValueForKey(Number::numberWithInt(index).get(), "sortIndex"_s.get());
            section->takeValueForKey(String::withUTF8("Abschnitt " + std::to_string(index) + " über Größen & Maße").get(), "title"_s.get());
            sections.push_back(section);
            std::string body = "Es gilt nach den Voraussetzungen <emphasize>die Gleichung</emphasize> ";
            // 500 formulas: two or three a section, text and display, numbered every third.
            for (int count = index % 2 == 0 ? 3 : 2; count > 0; --count, ++formulas) {
                const std::string mathml = exportBenchFormulaMathML(formulas);
                // The counter runs on across sections, so the three forms alternate through the
                // document: 167 formulas in the text, 167 numbered displays and 166 displays
                // without a number.
                if (formulas % 3 == 0)
                    body += "<formula>" + mathml + "</formula> und daraus folgt der Satz.\n";
                else
                    body += "\n<formula" + std::string(formulas % 3 == 1 ? " isNumbered=1" : "") + ">" + mathml + "</formula>\nWeiter im Text, 50% sind $-Beträge.\n";
            }
            // Every fourth section gets a picture, 50 in all, from the same image data. The body
            // refers to it by the primary key of its record, so the carrier must exist before the
            // tag is written.
            if (index % 4 == 0) {
                auto file = FileWrapper::regularFileWithContents(*png);
                file->setFilename("bild.png"_s.get());
                auto carrier = SDMImageCarrier::carrierWithFile(*section, file);
                carrier->imageRecord()->takeValueForKey("Ein Bild"_s.get(), "caption"_s.get());
                body += "<image txobjectId=" + textOfValue(carrier->imageRecord()->primaryKey().get()) + "></image>\n";
            }
            // Tables go into 20 sections, those ending in 5; the lists below go into 40, those
            // ending in 2 or 7.
            if (index % 10 == 5)
                body += "Größe\tWert\tEinheit\nLänge\t12\tm\nBreite\t7\tm\n";
            if (index % 5 == 2)
                body += "Punkte:\n\u2022 erstens\n\u2022 zweitens\n\u2022 drittens\n";
            // 300 links: to earlier sections and to addresses.
            for (int count = index % 2 == 0 ? 1 : 2; count > 0; --count, ++links) {
                auto link = context->createObjectForEntity(model->entityNamed(*"SDM_Link"_s).get());
                context->insertObject(*link);
                section->addObjectToBothSidesOfRelationshipWithKey(link.get(), *"links"_s);
                // The remainder is smaller than index, so the target is an earlier section, and
                // index > 0 avoids a division by zero in the first one. Of the 300 links, 149 go
                // to sections and 151 to the address; link 2, in section 1, goes to section 0.
                if (links % 2 == 0 && index > 0)
                    link->takeValueForKey(sections[links % index].get(), "target"_s.get());
                else
                    link->takeValueForKey("https://example.org/?q=1&r=2"_s.get(), "url"_s.get());
                link->takeValueForKey("siehe dort"_s.get(), "string"_s.get());
                body += "Siehe <link txobjectId=" + textOfValue(link->primaryKey().get()) + ">siehe dort</link>.\n";
            }
            // The body is stored last, once the records whose keys it names exist.
            section->takeValueForKey(String::withUTF8(body).get(), "body"_s.get());
        }
        // The text is composed once here and then only read by the conversions, so composing it is
        // not part of any timing. Both results are kept as the input of the anchors and for the
        // byte counts.
        text = SDMSection::attributedStringForLevel(0, false, *root, identifierDic.get());
        BenchLaTeXGenerator latexGenerator;
        latex = latexRepresentationWithLaTeXGenerator(*text, latexGenerator, identifierDic.get())->utf8();
        BenchHTMLGenerator htmlGenerator;
        html = htmlRepresentationWithHTMLGenerator(*text, htmlGenerator, identifierDic.get())->utf8();
        folder = FileManager::defaultManager().createPrivateTemporaryDirectory();
    }
    ~ExportBenchWorld() { FileManager::defaultManager().removeItemAtPath(*folder); }

    SeededFormulaTables tables;
    Ref<MutableDictionary> identifierDic;
    Ref<OVModel> model = exportBenchModel();
    Ref<OVFlatFileEditingContext> context = make<OVFlatFileEditingContext>();
    Ref<OVObject> root;
    Ref<MutableAttributedString> text;
    std::string latex;
    std::string html;
    Ref<String> folder;
};

ExportBenchWorld& exportWorld()
{
    // Built at the first call and kept until the program exits, when the destructor removes the
    // folder. The benchmarks call this before their timed loops, so the construction is not
    // measured.
    static ExportBenchWorld shared;
    // Using the variable here keeps it from being unused.
    benchmark::DoNotOptimize(exportBenchOffscreenPlatform);
    return shared;
}

void BM_DocumentAsLaTeX(benchmark::State& state)
{
    ExportBenchWorld& world = exportWorld();
    for (auto _ : state) {
        // A new generator for each pass starts the figure names at 1 again, so the passes do equal
        // work.
        BenchLaTeXGenerator generator;
        benchmark::DoNotOptimize(latexRepresentationWithLaTeXGenerator(*world.text, generator, world.identifierDic.get()));
    }
    state.counters["characters"] = static_cast<double>(world.text->length());
    state.counters["result bytes"] = static_cast<double>(world.latex.size());
}
BENCHMARK(BM_DocumentAsLaTeX)->Unit(benchmark::kMillisecond);

void BM_DocumentAsHTML(benchmark::State& state)
{
    ExportBenchWorld& world = exportWorld();
    int pictures = 0;
    for (auto _ : state) {
        BenchHTMLGenerator generator;
        benchmark::DoNotOptimize(htmlRepresentationWithHTMLGenerator(*world.text, generator, world.identifierDic.get()));
        // The generator ends with the pass, so its count is copied out; the last pass supplies the
        // reported number.
        pictures = generator.pictures;
    }
    state.counters["pictures"] = pictures;
    state.counters["result bytes"] = static_cast<double>(world.html.size());
}
BENCHMARK(BM_DocumentAsHTML)->Unit(benchmark::kMillisecond);

// The anchor: the result alone, line by line into a string, then into a file.
void writeResultPieceByPiece(benchmark::State& state, const std::string& result, const char* name)
{
    ExportBenchWorld& world = exportWorld();
    const Ref<String> path = world.folder->stringByAppendingPathComponent(*String::withUTF8(name));
    for (auto _ : state) {
        std::string written;
        for (size_t start = 0; start < result.size();) {
            // Without a further line break find gives the largest size_t, and adding 1 to that
            // would wrap to 0, so the minimum is taken first. For "ab\ncd" the pieces end at 3 and
            // 5. An empty result never enters the loop, so size() - 1 cannot wrap.
            const size_t end = std::min(result.find('\n', start), result.size() - 1) + 1;
            written.append(result, start, end - start);
            start = end;
        }
        // Each pass writes to the same path, so the folder holds one file for each name.
        benchmark::DoNotOptimize(String::withUTF8(written)->writeToFile(*path, true, StringEncoding::UTF8));
    }
}

void BM_AnchorLaTeXResultWrittenAlone(benchmark::State& state) { writeResultPieceByPiece(state, exportWorld().latex, "output.tex"); }
BENCHMARK(BM_AnchorLaTeXResultWrittenAlone)->Unit(benchmark::kMillisecond);

void BM_AnchorHTMLResultWrittenAlone(benchmark::State& state) { writeResultPieceByPiece(state, exportWorld().html, "index.html"); }
BENCHMARK(BM_AnchorHTMLResultWrittenAlone)->Unit(benchmark::kMillisecond);

} // namespace
