// Prints with the real typesetting scripts and pdflatex, read back with pdftotext.

#include "Appterra/tests/PrintTestSupport.h"

#include "Appterra/Printing/PrintManagerInteraction.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "Platform/Core/Files/FileWrapper.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Records what a print asks; answers like a user who picks the first variant.
class RecordingPrintInteraction : public Object, public PrintManagerInteraction {
    OBJECT_CLASS(RecordingPrintInteraction)
public:
    // Picks the first candidate, or nothing without a list. With two variants this answer would
    // differ from the last one found, which the document class test expects, so being asked would
    // show in the print as well as in the counter.
    Ref<String> chooseDocumentClass(Array* candidates) override
    {
        ++choices;
        return candidates ? Ref<String>(as<String>(candidates->objectAtIndex(0))) : nullptr;
    }
    // Opens nothing, it only counts, so a test can prove that no opening was requested.
    void openPrintedDocument(String* path) override { ++openings; }

    int choices = 0;
    int openings = 0;
};

} // namespace

DEFINE_CLASS(RecordingPrintInteraction, Object, c.adopts<PrintManagerInteraction>(););

TEST_F(PrintTest, APageReferenceRunsTheDoubleRunVariantOfTheScript)
{
    // LaTeX writes a label's page to the aux file in one run and reads it back in the next, so the
    // reference can only show "Seite 1." after a second pass.
    auto twice = print(*probe, "PageRef");
    ASSERT_TRUE(twice) << bufferedMessages();
    EXPECT_TRUE(textHolds(textOfPDF(twice.get()), "Seite 1.")) << textOfPDF(twice.get());

    // A script without a "DoubleRun" file beside it runs as it is: one pass leaves the reference open.
    auto once = PrintManager::printObject(probe.get(), "generateOnce"_s.get(), *"AppterraPrintProbe_PageRef"_s);
    ASSERT_TRUE(once) << bufferedMessages();
    // This print goes past the print helper in order to name its own script, so the test adds the
    // path to the fixture's list itself.
    printed.push_back(once);
    EXPECT_TRUE(textHolds(textOfPDF(once.get()), "Seite ??.")) << textOfPDF(once.get());
}

TEST_F(PrintTest, WithoutAResourceListNothingIsCopiedNotEvenTheLogo)
{
    auto path = print(*probe, "Bare");
    ASSERT_TRUE(path) << bufferedMessages();
    // The whole list is compared, so one additional copied file fails the test. The aux and log
    // files are written by pdflatex itself.
    EXPECT_EQ(filesIn(*path->stringByDeletingLastPathComponent()), (std::vector<std::string> {"output.aux", "output.log", "output.pdf", "output.tex"}));
    EXPECT_TRUE(textHolds(textOfPDF(path.get()), "Ohne Ressourcen."));
}

TEST_F(PrintTest, TheDashVariantOfATemplateCountsOnlyWithNewTemplates)
{
    // The switch for new templates has not been set yet, so the dash variant is passed over and
    // the name counts as not found.
    EXPECT_FALSE(print(*probe, "DashOnly"));
    EXPECT_EQ(bufferedMessages(), "AppterraPrintProbe_DashOnly not found or empty! ((null))");
    EXPECT_TRUE(log.containsText("AppterraPrintProbe_DashOnly not found or empty!")) << "the category logs the buffered text";

    // Drops the message of the refused print, so that a failure reported below shows only what the
    // second print said.
    SRErrorManager::clear();
    UserDefaults::standardUserDefaults().setObjectForKey(Number::numberWithBool(true).get(), *"useNewTemplates"_s);
    auto path = print(*probe, "DashOnly");
    ASSERT_TRUE(path) << bufferedMessages();
    EXPECT_TRUE(textHolds(textOfPDF(path.get()), "Nur die neue Vorlage."));
}

TEST_F(PrintTest, DocumentClassVariantsOfNewTemplates)
{
    // Both cases in the table need new templates; the setting is turned off again further down for
    // the plain template.
    UserDefaults::standardUserDefaults().setObjectForKey(Number::numberWithBool(true).get(), *"useNewTemplates"_s);
    // The local reference keeps the recorder alive to the end of the test, since setInteraction is
    // handed only a plain pointer.
    auto interaction = make<RecordingPrintInteraction>();
    PrintManager::setInteraction(interaction.get());
    struct Case {
        const char* suffix;
        // Given without extension, because it is checked twice: as the argument of \documentclass
        // in output.tex and, with ".cls" added, as a file copied beside it. For the first case
        // these are tessbrief-blau and tessbrief-blau.cls.
        const char* documentClass;
        const char* pdfText;
    };
    const Case cases[] = {
        // One variant, found below the resources folder: used without asking.
        {"Brief", "tessbrief-blau", "Variante blau."},
        // Two variants: a tool never asks and takes the last one found.
        {"Letter", "tessletter-b", "Variante b."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suffix);
        auto path = print(*probe, c.suffix);
        ASSERT_TRUE(path) << bufferedMessages();
        auto folder = path->stringByDeletingLastPathComponent();
        // The three checks follow the choice through the print: the class name written into the
        // source, the class file copied, and the text which that class puts on the page.
        EXPECT_TRUE(textHolds(fileText(*folder->stringByAppendingPathComponent(*"output.tex"_s)), (std::string("\\documentclass[a4paper]{") + c.documentClass + "}").c_str()));
        EXPECT_TRUE(contains(filesIn(*folder), (std::string(c.documentClass) + ".cls").c_str()));
        EXPECT_TRUE(textHolds(textOfPDF(path.get()), c.pdfText)) << textOfPDF(path.get());
    }
    // The counters run over both cases, so neither the single variant nor the pair led to a
    // question.
    EXPECT_EQ(interaction->choices, 0);
    EXPECT_EQ(interaction->openings, 0) << "a tool opens no PDF";

    // The plain template of the same name, with new templates off: no choice, the class stays.
    UserDefaults::standardUserDefaults().setObjectForKey(Number::numberWithBool(false).get(), *"useNewTemplates"_s);
    // The same suffix as in the second case now finds the plain template, which names the standard
    // article class.
    auto plain = print(*probe, "Letter");
    ASSERT_TRUE(plain) << bufferedMessages();
    // The source lies beside the PDF under the same base name, so swapping the extension finds it.
    EXPECT_TRUE(textHolds(fileText(*plain->stringByDeletingPathExtension()->stringByAppendingPathExtension(*"tex"_s)), "{article}"));
    EXPECT_TRUE(textHolds(textOfPDF(plain.get()), "Variante klassisch."));
}

TEST_F(PrintTest, SettingsAndDictionariesReachTheWorkDirectory)
{
    // The folder exists before the print is told to use it, which is why the removal at the end
    // must leave it in place.
    ScratchFolder fixed;
    PrintManager::setTempDir(fixed.path.get());
    auto replacements = MutableDictionary::dictionary();
    // The key is the placeholder as it stands in the template; the value takes its place before
    // typesetting.
    replacements->setObjectForKey("Guten Tag"_s.get(), "@@GREETING@@");
    PrintManager::setLaTeXReplacements(replacements.get());
    auto data = MutableDictionary::dictionary();
    // Each source of content supplies one piece of the sentence checked below: the replacement
    // "Guten Tag", the resource dictionary "aus der Notiz,", the object's wrappers "aus der
    // Hülle," and this data dictionary "aus den Daten.". A missing piece shows which route broke.
    data->setObjectForKey(Data::withString("aus den Daten.").get(), "extra.tex");
    PrintManager::setPrintResourceKindDataDic(data.get());
    auto wrappers = MutableDictionary::dictionary();
    wrappers->setObjectForKey(FileWrapper::regularFileWithContents(*Data::withString("aus der Hülle,")).get(), "wrapped.tex");
    probe->wrappers = wrappers;
    auto resources = MutableDictionary::dictionary();
    resources->setObjectForKey("aus der Notiz,"_s.get(), "note.tex");

    // The third argument names the result, so the PDF is Brief.pdf instead of output.pdf.
    auto path = print(*probe, "Settings", "Brief", false, resources.get());
    ASSERT_TRUE(path) << bufferedMessages();
    EXPECT_EQ(path->utf8(), fixed.path->utf8() + "/Brief.pdf");
    EXPECT_TRUE(textHolds(textOfPDF(path.get()), "Guten Tag aus der Notiz, aus der Hülle, aus den Daten.")) << textOfPDF(path.get());
    EXPECT_TRUE(log.containsText("Writing ")) << "each file of the resource dictionary";

    PrintManager::removeTemporaryDirectoryForPath(*path);
    EXPECT_TRUE(FileManager::defaultManager().fileExistsAtPath(*fixed.path)) << "a fixed directory that was there is not this process's";
}

TEST_F(PrintTest, ATableOfContentsIsTypesetByTheTOCScript)
{
    // No file name is given, and the fourth argument asks for the table of contents.
    auto path = print(*probe, "Contents", nullptr, true);
    ASSERT_TRUE(path) << bufferedMessages();
    auto text = textOfPDF(path.get());
    // The line breaks are part of the expected text: the entry "1 Eins" must be followed by its
    // page number 1, which a heading in the body alone would not give.
    EXPECT_TRUE(textHolds(text, "Inhaltsverzeichnis\n1 Eins\n\n1\n")) << "the contents line with its page: " << text;
}

TEST_F(PrintTest, ExportFillsTheTemplateOfIdentifierKindAndSuffix)
{
    // The kind is left unset on purpose; the log line checked below shows that German is then
    // assumed.
    probe->identifier = "Export"_s;
    probe->customerName = "Müller & Söhne"_s;
    auto exported = exportWithSuffix(*probe, "Mail"_s.get(), *"bib"_s);
    ASSERT_TRUE(exported);
    // Without the C++ escapes the title reads M\"uller \& S\"ohne: umlauts become TeX accents and
    // the ampersand is escaped, so the exported entry holds plain ASCII.
    EXPECT_EQ(exported->utf8(), "@misc{Export,\n  title = {M\\\"uller \\& S\\\"ohne}\n}\n");
    EXPECT_TRUE(log.containsText("no printResourceKind; assuming German"));
    EXPECT_FALSE(exportWithSuffix(*probe, "Fax"_s.get(), *"bib"_s)) << "no such template";
}

TEST_F(PrintTest, TemplateNamesTakeOnlyTheirNonEmptyParts)
{
    // A null pointer stands for a part that is not set and "" for one that is set but empty; both
    // must be left out without a stray underscore. The parts keep the order identifier, kind,
    // suffix.
    struct Case {
        const char* identifier;
        const char* kind;
        const char* suffix;
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "AppterraPrintProbe"},
        {"", "", "", "AppterraPrintProbe"},
        {"Offer", nullptr, "Detail", "AppterraPrintProbe_Offer_Detail"},
        {"", "German", "", "AppterraPrintProbe_German"},
        {"Offer", "English", "Short", "AppterraPrintProbe_Offer_English_Short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        probe->identifier = c.identifier ? String::withUTF8(c.identifier) : nullptr;
        probe->kind = c.kind ? String::withUTF8(c.kind) : nullptr;
        EXPECT_EQ(printTemplateName(*probe, c.suffix ? String::withUTF8(c.suffix).get() : nullptr)->utf8(), c.expected);
    }
    EXPECT_FALSE(log.containsText("Found no tex template")) << "an object without meta class tries only its class name";

    // The last case left "Offer" and "English" on the probe; both are replaced so that the name
    // becomes AppterraPrintProbe_German_Nowhere.
    probe->identifier = nullptr;
    probe->kind = "German"_s;
    EXPECT_FALSE(print(*probe, "Nowhere"));
    EXPECT_EQ(bufferedMessages(), "AppterraPrintProbe_German_Nowhere not found or empty! ((null))");
}

TEST_F(PrintTest, EveryCharacterOfAValuePrintsGreekAndCyrillicInTheirFontsTheRestAsMarks)
{
    struct Case {
        const char* name;
        std::vector<const char*> shown;
        // The number of question marks expected in the whole text of the PDF, one for each
        // character that cannot be shown. "東京 😀 AG" gives 3: two ideographs and one emoji, which
        // counts once although it takes four bytes in UTF-8.
        long marks;
    };
    // pdftotext reads the math font's letters (λ, μ) by their own names, the micro sign among them.
    const Case cases[] = {
        {"Ελλάδα, Ωμέγα Ήπειρος", {"Ελλάδα", "έγα"}, 0},
        {"Москва, Łódź", {"Москва", "Łódź"}, 0},
        {"東京 😀 AG", {"AG"}, 3},
        {"Bell\x07", {"Bell?"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        probe->customerName = String::withUTF8(c.name);
        auto path = print(*probe, "Names");
        ASSERT_TRUE(path) << bufferedMessages();
        std::string text = textOfPDF(path.get());
        for (const char* shown : c.shown)
            EXPECT_TRUE(textHolds(text, shown)) << shown << " in " << text;
        // An exact count catches both a character dropped silently and one replaced by several
        // marks. It relies on the template having no question mark of its own.
        EXPECT_EQ(std::count(text.begin(), text.end(), '?'), c.marks) << text;
    }
    // The log names the characters behind the marks by code point, here those of the third case in
    // the order of the text.
    EXPECT_TRUE(log.containsText("U+6771 U+4EAC U+1F600"));
}
