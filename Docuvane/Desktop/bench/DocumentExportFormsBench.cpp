// The document window's export forms over a document of 200 sections, 500 formulas and 50
// pictures on a database file, and the bibliography's import:
// - Start of the LaTeX print form without typesetting: "output.tex", "output.bib" and the 50
//   figure PDFs written into the work folder and shown in the log view (goal: at most 500 ms),
//   beside the anchor of one pdflatex run on that "output.tex";
// - Generate HTML of the HTML form: "index.html", the 500 formula pictures and the 50 figures
//   written into a folder (goal: at most 500 ms), beside the anchor of the figure conversions the
//   export makes when its figures are PDF pages (rasterised at 300 dots per inch, white made
//   transparent);
// - a BibTeX file of 5,000 new entries and 100 of the 1,000 entries the database holds imported
//   (goal: at most 2 s), beside the anchor of reading the file.

#include "Appterra/Desktop/bench/DesktopBenchSupport.h"
#include "Docuvane/bench/ExportBenchFormulas.h"
#include "Docuvane/Desktop/tests/ExportFormTestSupport.h"
#include "Docuvane/Documents/SDMBibTeXImport.h"
#include "Docuvane/Documents/SDMBibliography.h"
#include "Docuvane/Documents/SDMHTMLExport.h"
#include "Platform/Core/Processes/Task.h"

#include <QBuffer>
#include <QImage>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The counts depend on each other: one section in four carries a picture, so 200 sections give the
// 50 figures the checks below expect.
constexpr int exportSectionCount = 200;
constexpr int exportFormulaCount = 500;
constexpr int exportFigureCount = 50;
constexpr int importedEntryCount = 5000;
constexpr int storedEntryCount = 1000;

// A 400 by 300 picture with colour gradients, as a photograph or plot compresses.
Ref<Data> figurePNG(int index)
{
    // The index is mixed into the blue channel, so the pictures differ from one another. At x = 5,
    // y = 3, picture 0 has blue 5 ^ 3 = 6 and picture 1 has 6 ^ 3 = 5.
    QImage picture(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 255 / 400, y * 255 / 300, ((x + index) ^ y) & 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return Data::withBytes(bytes.constData(), static_cast<size_t>(bytes.size()));
}


// Builds the large document once, shows it and opens both export forms, so that a benchmark only
// has to push a button. The constructor does what a test's set-up would do: it makes the sections
// with their formulas and pictures, saves, shows the document, saves again and then looks up the
// forms' owners and buttons. The benchmarks of both forms share this one object and remove the
// files they write.
class LargeExportDocument : public ExportFormTest {
public:
    LargeExportDocument()
    {
        ensureOffscreenApplication();
        // Called by hand, because no test runner drives this fixture.
        SetUp();
        // Start stops before typesetting: the benchmark runs pdflatex itself as the anchor.
        UserDefaults::standardUserDefaults().setObjectForKey(nullptr, *text("GenerateLaTeXScript"));
        root = newDocument();
        root->takeValueForKey(text("Measurements of a large survey").get(), text("title").get());
        root->takeValueForKey(text("An abstract over two lines.\nIts second line.").get(), text("abstract").get());
        std::vector<Ref<OVObject>> sections;
        int formulas = 0, figures = 0;
        for (int index = 0; index < exportSectionCount; ++index) {
            // Every tenth section hangs under the document and the nine after it under that
            // section: 37 / 10 * 10 = 30, so section 37 is a child of section 30. This gives 20
            // top sections with nine children each.
            OVObject* parent = index % 10 == 0 ? root.get() : sections[index / 10 * 10].get();
            std::string body = "Nach den Voraussetzungen von Abschnitt " + std::to_string(index) + " gilt <emphasize>die Gleichung</emphasize> ";
            // Spreads the formulas evenly in integer arithmetic: section 0 gets 500 * 1 / 200 - 0
            // = 2 and section 1 gets 500 * 2 / 200 - 2 = 3. The last section brings the running
            // total to exactly 500.
            for (int here = exportFormulaCount * (index + 1) / exportSectionCount - formulas; here > 0; --here, ++formulas) {
                const std::string mathml = exportBenchFormulaMathML(formulas);
                // The formulas take turns in three forms: number 0 stands within its sentence,
                // number 1 on a line of its own and numbered, number 2 on a line of its own
                // without a number. The percent sign and ampersand in the text after the latter
                // two have special meaning in LaTeX.
                if (formulas % 3 == 0)
                    body += "<formula>" + mathml + "</formula> und daraus folgt der Satz.\n";
                else
                    body += "\n<formula" + std::string(formulas % 3 == 1 ? " isNumbered=1" : "") + ">" + mathml + "</formula>\nWeiter im Text, 50% & mehr.\n";
            }
            auto section = newSection(parent, ("Abschnitt " + std::to_string(index) + " über Größen").c_str());
            // Sections 0, 4, 8 and so on up to 196 get a picture, 50 in all.
            if (index % 4 == 0) {
                auto picture = newTextObjectOfSection(*section, "SDM_Image");
                auto file = FileWrapper::regularFileWithContents(*figurePNG(figures++));
                file->setFilename(text("plot.png").get());
                SDMImage::setFileWrapper(*file, *picture);
                picture->takeValueForKey(text("Ein Bild").get(), text("caption").get());
                // The body refers to the picture by its key, so the picture record has to exist
                // before the body is put together.
                body += "<image txobjectId=" + keyOf(*picture) + "></image>\n";
                pictures.push_back(picture);
            }
            section->takeValueForKey(String::withUTF8(body).get(), text("body").get());
            // Stores the place of the section, counted through the whole document and not per
            // parent.
            section->takeValueForKey(Number::numberWithInt(index).get(), text("sortIndex").get());
            sections.push_back(section);
        }
        // Runs before the save so that document classes it adds are stored along with the
        // document.
        SDMRealmManager::sharedManager().ensureExistenceOfWellKnownDocumentClassesWithEditingContext(*context);
        context->saveChanges();
        showThroughController({root.get()});
        // Showing gives the text's formulas their records.
        context->saveChanges();
        // Each command opens its form, and only then can the controller name the form's owner. The
        // order matters: an owner looked up earlier would be missing, and the constructor throws
        // when either one is.
        view().printLaTeX();
        latexForm = as<SDMPrintLateXController>(controller->exportFormOwner("LaTeXPrint"));
        view().generateHTML();
        htmlForm = as<SDMGenerateHTMLController>(controller->exportFormOwner("GenerateHTML"));
        if (!latexForm || !htmlForm)
            throw std::runtime_error("the export forms did not open");
        startButton = latexForm->button();
        generateButton = buttonTitled(*formWindow("GenerateHTML")->contentView(), "Generate HTML");
        // The same path is read and removed by the HTML benchmark, so the two places have to
        // agree.
        htmlForm->pathField()->setStringValue(*text(path("site")));
    }
    // The test base class demands a body, but this fixture is never run as a test.
    void TestBody() override {}
    using ExportFormTest::path;

    // Start pushed; the work folder it wrote.
    std::string printWithoutTypesetting()
    {
        // An empty result means that the form has no work folder to show for the click.
        startButton->performClick(nullptr);
        return latexForm->latexPath() ? latexForm->latexPath()->utf8() : std::string();
    }

    // Kept so that the figure anchor can convert the same pictures the document shows.
    std::vector<Ref<OVObject>> pictures;
    // Plain pointers to objects the open forms own. They stay usable because the document and its
    // forms are kept open for the whole run.
    SDMPrintLateXController* latexForm = nullptr;
    SDMGenerateHTMLController* htmlForm = nullptr;
    Button* startButton = nullptr;
    Button* generateButton = nullptr;
};

// Built on first use and never deleted, so no window or database is torn down at exit. Benchmarks
// call it before their timed loop, which keeps the building out of the measurement.
LargeExportDocument& exportDocument()
{
    static LargeExportDocument* shared = new LargeExportDocument();
    return *shared;
}

// Counts only direct entries of the folder. The extension is given with its dot, as in ".pdf",
// because that is how the path library returns it.
size_t filesIn(const std::string& folder, const std::string& extension)
{
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        count += entry.path().extension() == extension;
    return count;
}

void BM_PrintFormWritesLaTeXWithoutTypesetting(benchmark::State& state)
{
    LargeExportDocument& document = exportDocument();
    std::string workFolder;
    for (auto _ : state) {
        // The measured part is the click and the reading of the path. Checking, counting and
        // deleting happen while the timer is paused.
        workFolder = document.printWithoutTypesetting();
        state.PauseTiming();
        // The count has to be exactly 50: an output.pdf in the folder would make it 51, so the
        // check also shows that nothing was typeset.
        const bool written = std::filesystem::exists(workFolder + "/output.tex") && filesIn(workFolder, ".pdf") == exportFigureCount;
        if (!written)
            state.SkipWithError("output.tex or a figure's PDF is missing");
        state.counters["tex bytes"] = written ? static_cast<double>(std::filesystem::file_size(workFolder + "/output.tex")) : 0;
        state.counters["figures"] = static_cast<double>(filesIn(workFolder, ".pdf"));
        // Each iteration begins without the folder of the one before, so leftover files cannot
        // satisfy the check.
        FileManager::defaultManager().removeItemAtPath(*text(workFolder));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PrintFormWritesLaTeXWithoutTypesetting)->Unit(benchmark::kMillisecond);

// The anchor: pdflatex once over what Start wrote, in its work folder.
void BM_AnchorPdflatexOnTheWrittenLaTeX(benchmark::State& state)
{
    LargeExportDocument& document = exportDocument();
    if (!programRunsHere("pdflatex")) {
        state.SkipWithError("pdflatex does not run here");
        return;
    }
    // Written once, outside the timed loop. The folder stays until the end, so later runs
    // overwrite the output of earlier ones.
    const std::string workFolder = document.printWithoutTypesetting();
    // Stays -1 when the first launch fails, so the check after the loop reports the failure.
    int status = -1;
    for (auto _ : state) {
        auto task = make<Task>();
        task->setLaunchPath(text("/usr/bin/pdflatex"));
        // Batch mode makes pdflatex carry on past errors instead of asking at the terminal, where
        // nobody would answer. The second option bars the document from starting shell commands.
        task->setArguments(Array::withObjects({text("-interaction=batchmode"), text("-no-shell-escape"), text("output.tex")}));
        // The file name above is relative, and so is the output, so the run has to take place in
        // the work folder.
        task->setCurrentDirectoryPath(text(workFolder));
        task->setCapturesStandardOutput(true);
        if (!task->launch())
            break;
        task->waitUntilExit();
        status = task->terminationStatus();
    }
    // Exit status and file are both tested, since pdflatex can end with an error and still leave a
    // PDF behind.
    if (status != 0 || !std::filesystem::exists(workFolder + "/output.pdf"))
        state.SkipWithError("pdflatex did not make output.pdf of the written LaTeX");
    else
        state.counters["pdf bytes"] = static_cast<double>(std::filesystem::file_size(workFolder + "/output.pdf"));
    FileManager::defaultManager().removeItemAtPath(*text(workFolder));
}
BENCHMARK(BM_AnchorPdflatexOnTheWrittenLaTeX)->Unit(benchmark::kMillisecond);

void BM_HTMLFormWritesThePageAndItsPictures(benchmark::State& state)
{
    LargeExportDocument& document = exportDocument();
    const std::string site = document.path("site");
    for (auto _ : state) {
        document.generateButton->performClick(nullptr);
        state.PauseTiming();
        // The folder is tested first because listing a missing one throws. The check below asks
        // for at least the 50 figures; the counter reports how many PNG files there really are,
        // formula pictures included.
        const size_t pictures = std::filesystem::exists(site) ? filesIn(site, ".png") : 0;
        if (!std::filesystem::exists(site + "/index.html") || pictures < exportFigureCount)
            state.SkipWithError("index.html or its pictures are missing");
        state.counters["pictures"] = static_cast<double>(pictures);
        state.counters["page bytes"] = pictures ? static_cast<double>(std::filesystem::file_size(site + "/index.html")) : 0;
        // Without the removal the next iteration would find the old page and pictures and could
        // pass without writing any.
        FileManager::defaultManager().removeItemAtPath(*text(site));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HTMLFormWritesThePageAndItsPictures)->Unit(benchmark::kMillisecond);

// The anchor: the 50 figures as one-page PDFs, each made a PNG by the export's own conversion
// (pdftoppm and convert: about 2 s a figure here, so one iteration).
void BM_AnchorHTMLFigureConversionsOfPDFPages(benchmark::State& state)
{
    LargeExportDocument& document = exportDocument();
    std::vector<Ref<FileWrapper>> pages;
    for (const Ref<OVObject>& picture : document.pictures) {
        // Making the PDFs is preparation and stays outside the timed loop; only the way from PDF
        // to PNG is measured.
        Ref<Data> pdf = SDMImage::convertImage(*picture, text("pdf").get());
        if (!pdf) {
            state.SkipWithError("a figure has no PDF");
            return;
        }
        pages.push_back(FileWrapper::regularFileWithContents(*pdf));
        // The page is already in the list when its name is made, so numbering starts at
        // figure1.pdf and ends at figure50.pdf. The distinct names keep the figures apart in the
        // exporter.
        pages.back()->setFilename(text("figure" + std::to_string(pages.size()) + ".pdf").get());
    }
    size_t converted = 0;
    for (auto _ : state) {
        // A fresh exporter per iteration, so its wrappers are those of this iteration alone.
        SDMHTMLExport exporter;
        // The target keeps the page's base name: figure1.pdf is to become figure1.png.
        for (const Ref<FileWrapper>& page : pages)
            exporter.addFigureFileWrapper(*page, *text(page->filename()->stringByDeletingPathExtension()->utf8() + ".png"), 4);
        converted = 0;
        // Judged by the name the wrapper ends up with, so a page that did not become a PNG is not
        // counted and the comparison below fails.
        for (const auto& [path, wrapper] : exporter.figureWrappers())
            converted += wrapper->filename() && wrapper->filename()->pathExtension()->isEqualToASCII("png");
    }
    if (converted != pages.size())
        state.SkipWithError("pdftoppm or convert did not convert every page");
    state.counters["figures"] = static_cast<double>(converted);
}
BENCHMARK(BM_AnchorHTMLFigureConversionsOfPDFPages)->Unit(benchmark::kMillisecond)->Iterations(1);

// A BibTeX file of 5,000 new entries of every type and 100 duplicates, with the notation files
// bring: accents, nested braces, "\url", long abstracts; and a database file holding 1,000
// entries imported before.
class BibliographyImportFile : public DocumentDatabaseTest {
public:
    BibliographyImportFile()
    {
        ensureOffscreenApplication();
        SetUp();
        Ref<Array> types = SDMBibliography::inputTypes();
        std::string bibtex, stored;
        // Runs through 6,000 numbers: 0 to 999 go into the stored text and 1,000 to 5,999 into the
        // file, while the entry types take turns.
        for (int index = 0; index < importedEntryCount + storedEntryCount; ++index) {
            const std::string number = std::to_string(index);
            const std::string type = as<String>(types->objectAtIndex(static_cast<size_t>(index) % types->count()))->utf8();
            // The number makes key, authors, title and pages unlike those of other entries; years
            // run from 1950 to 2019 and then repeat. Entry 75 has the key key75, the year 1955 and
            // the pages 75--87.
            const std::string entry = "@" + type + "{key" + number + ",\n  author = {M{\\\"u}ller, J{\\'e}r{\\^o}me and Anna {\\O}stergaard " + number + "},\n"
                + "  title = {On {{DNA}} Repair in {E}. coli, Part " + number + "},\n  year = {" + std::to_string(1950 + index % 70) + "},\n"
                + "  journal = {Journal of Na{\\\"\\i}ve Studies},\n  publisher = {Springer},\n  booktitle = {Proceedings of the {IEEE}},\n"
                + "  school = {ETH Z{\\\"u}rich},\n  institution = {CERN},\n  note = {\\url{https://example.org/entries/" + number + "}},\n"
                + "  pages = {" + number + "--" + std::to_string(index + 12) + "},\n"
                + "  abstract = {We study the repair of damaged strands {\\em in vivo} over many generations and report what was found.}\n}\n\n";
            if (index < storedEntryCount)
                stored += entry;
            else
                bibtex += entry;
            // A tenth of the stored entries come again: duplicates the import skips.
            if (index < storedEntryCount / 10)
                bibtex += entry;
        }
        bibtexPath = folder / "entries.bib";
        if (!Data::withString(bibtex)->writeToFile(*bibtexPath, true))
            throw std::runtime_error("the BibTeX file could not be written");
        bytes = bibtex.size();
        // The stored entries go through the same import as the file, so the 100 repeated ones meet
        // records made in the same way.
        const size_t storedCount = SDMBibTeXImport::importEntries(SDMBibTeXImport::entriesInText(*String::withUTF8(stored)), *context, *text("SDM_Bibliography"));
        // The save puts the 1,000 entries into the database file, where they outlast the refetch
        // between iterations.
        context->saveChanges();
        if (storedCount != storedEntryCount)
            throw std::runtime_error("the stored entries were not imported");
    }
    void TestBody() override {}
    using DocumentDatabaseTest::context;

    Ref<String> bibtexPath;
    size_t bytes = 0;
};

// Shared by the import and its anchor and never deleted. The first call writes the file and fills
// the database, before any timing starts.
BibliographyImportFile& importFile()
{
    static BibliographyImportFile* shared = new BibliographyImportFile();
    return *shared;
}

void BM_BibTeXImportOf5000Entries(benchmark::State& state)
{
    BibliographyImportFile& file = importFile();
    size_t imported = 0;
    for (auto _ : state) {
        // Reading and decoding the file are part of the measured time, so the anchor's work is
        // contained in it.
        Ref<Data> contents = Data::withContentsOfFile(*file.bibtexPath);
        Ref<String> read = contents ? SDMBibTeXImport::textOfFile(*contents) : nullptr;
        imported = read ? SDMBibTeXImport::importEntries(SDMBibTeXImport::entriesInText(*read), *file.context, *text("SDM_Bibliography")) : 0;
        state.PauseTiming();
        // Nothing is saved in this loop. The refetch has to drop the new entries, because
        // otherwise the next import would skip them as duplicates and count 0 instead of 5,000.
        file.context->refetch();
        state.ResumeTiming();
    }
    // The file holds 5,100 entries, but the 100 repeated ones must not count. The test looks at
    // the last iteration's number.
    if (imported != importedEntryCount)
        state.SkipWithError("not every entry was imported");
    state.counters["entries"] = static_cast<double>(imported);
    state.counters["file bytes"] = static_cast<double>(file.bytes);
}
BENCHMARK(BM_BibTeXImportOf5000Entries)->Unit(benchmark::kMillisecond);

// The anchor: the file read.
void BM_AnchorReadingTheBibTeXFile(benchmark::State& state)
{
    BibliographyImportFile& file = importFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(Data::withContentsOfFile(*file.bibtexPath));
}
BENCHMARK(BM_AnchorReadingTheBibTeXFile)->Unit(benchmark::kMillisecond);

} // namespace
