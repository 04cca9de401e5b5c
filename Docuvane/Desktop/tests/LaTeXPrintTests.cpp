// The LaTeX print form on a database file, typeset by the real pdflatex and BibTeX through the
// application's scripts and read back by pdftotext and pdfinfo: citations, formula links,
// figures and a linked section of another document; text that tries to leave the work folder or
// never ends; every bibliography style.

#include "Docuvane/Desktop/tests/ExportFormTestSupport.h"
#include "Docuvane/Documents/SDMBibliography.h"
#include "Docuvane/Documents/SDMLink.h"
#include "Platform/Graphics/Drawing/PDFDrawing.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Files/FileWrapper.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <cctype>
#include <set>

namespace {

// Prints documents through the LaTeX form with the real pdflatex and bibtex and checks the work
// folder, the log, the text read back from the PDF and what the launcher was asked to open. The
// helpers make records and return markup that names them by key, so a test makes its records first
// and writes the body from their keys. saveAndShow then puts the document into the view, printForm
// opens the form on it, and start runs the export to its end before anything in the folder is
// read. The tests share the root, the context, the controller and the launcher of the base class,
// and each skips itself where one of the four programs does not run.
class LaTeXPrintTest : public ExportFormTest {
protected:
    // A link record of the section to the target and its element.
    std::string linkTo(OVObject& section, OVObject& target, const char* words)
    {
        // The record alone shows nothing in the text. The caller has to put the returned element
        // into the section's body, where the record's key ties the two together: a record with key
        // 7 and the words "one" gives a link element with txobjectId 7 around "one".
        auto record = insertRecord("SDM_Link");
        section.addObjectToBothSidesOfRelationshipWithKey(record.get(), *text("links"));
        SDMLink::assignTargetToLink(target, *record);
        record->takeValueForKey(text(words).get(), text("string").get());
        return "<link txobjectId=" + keyOf(*record) + ">" + words + "</link>";
    }
    // Makes the image record as a text object of the section and hands it the contents as a named
    // file wrapper. As with links, the body must name the record's key in an image element for the
    // picture to have a place in the text.
    Ref<OVObject> pictureOf(OVObject& section, const Data& contents, const char* name)
    {
        auto record = newTextObjectOfSection(section, "SDM_Image");
        auto file = FileWrapper::regularFileWithContents(contents);
        file->setFilename(text(name).get());
        SDMImage::setFileWrapper(*file, *record);
        return record;
    }
    // The entry belongs to no section; it is cited by making it the target of a link. Author, year
    // and journal are fixed because the tests look for them in the typeset words, such as
    // "Lovelace".
    Ref<OVObject> citedEntry(const char* title)
    {
        auto entry = insertRecord("SDM_Bibliography");
        entry->takeValueForKey(Number::numberWithInt(0).get(), text("inputType").get());
        auto fields = Dictionary::withEntries({{text("author"), text("Ada Lovelace")}, {text("title"), text(title)}, {text("year"), text("1843")},
            {text("journal"), text("Scientific Memoirs")}});
        SDMBibliography::setDictionaryForBibliography(*fields, *entry);
        return entry;
    }
    // The form of the shown document with the class and style chosen.
    SDMPrintLateXController& printForm(const char* style, const char* documentClass = "Article")
    {
        // The form's owner is asked for by name after printLaTeX has opened the form, so the order
        // matters. Both pop-ups are set by title, so the class has to exist as a record by then,
        // which saveAndShow sees to.
        view().printLaTeX();
        auto* latex = as<SDMPrintLateXController>(controller->exportFormOwner("LaTeXPrint"));
        EXPECT_TRUE(latex);
        latex->documentClassPopUp()->selectItemWithTitle(*text(documentClass));
        latex->bibliographyStylePopUp()->selectItemWithTitle(*text(style));
        return *latex;
    }
    // Start pushed as a person does; the export has ended when the click returns.
    void start(SDMPrintLateXController& latex)
    {
        // A failed ASSERT leaves this helper only; the calling test goes on with its next line.
        ASSERT_TRUE(latex.button());
        latex.button()->performClick(nullptr);
        EXPECT_EQ(latex.button()->state(), 0) << "the start button is out again";
    }
    // The dash makes pdftotext write to standard output instead of a file beside the PDF. pdfinfo
    // takes the file alone, hence withDash. Without any output the result is an empty string,
    // which then fails the caller's search for words.
    static std::string programOutput(const char* program, const std::string& file, bool withDash = true)
    {
        Ref<Data> output;
        auto arguments = withDash ? Array::withObjects({text(file), text("-")}) : Array::withObjects({text(file)});
        Task::run(*text(std::string("/usr/bin/") + program), arguments.get(), nullptr, &output, nullptr);
        return output ? utf8OrNil(String::withData(*output, StringEncoding::UTF8)) : std::string();
    }
    // The search goes on one character after each hit, so overlapping hits count too: "aa" is
    // found twice in "aaa".
    static size_t occurrences(const std::string& text, const std::string& word)
    {
        size_t count = 0;
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
            ++count;
        return count;
    }
    // Two of the programs make the PDF and two read it back, so a test needs all four.
    static bool typesettingRunsHere()
    {
        for (const char* program : {"pdflatex", "bibtex", "pdftotext", "pdfinfo"})
            if (!programRunsHere(program))
                return false;
        return true;
    }
    std::string log(SDMPrintLateXController& latex) const { return latex.textView()->string()->utf8(); }
    void saveAndShow(OVObject& document)
    {
        // printForm chooses "Article" by its title and the sandbox test looks up the record of
        // that name, so the classes are made before the save and before the form opens.
        SDMRealmManager::sharedManager().ensureExistenceOfWellKnownDocumentClassesWithEditingContext(*context);
        context->saveChanges();
        showThroughController({&document});
        // Showing gives the text's formulas their records.
        context->saveChanges();
    }
};

} // namespace

// One export covers every kind of content at once, so a failure in the typeset words has to be
// traced to its part of the body through the printed words and the log.
TEST_F(LaTeXPrintTest, ADocumentWithCitationFormulaLinksFiguresAndAnOutsideSectionTypesets)
{
    if (!typesettingRunsHere())
        GTEST_SKIP() << "pdflatex, bibtex, pdftotext or pdfinfo does not run here";
    // Both roots first: sections take keys above the roots' own.
    root = newDocument();
    // A second document of its own. Its section is not below the shown root and can reach the
    // print only through the link made to it in the body.
    auto elsewhere = newDocument();
    root->takeValueForKey(text("Notes on engines").get(), text("title").get());
    root->takeValueForKey(text("A short abstract.").get(), text("abstract").get());
    auto first = newSection(root.get(), "Beginnings");
    auto second = newSection(root.get(), "Endings", "Closing words.");
    // The indexes 0 and 1 fix that "Beginnings" comes before "Endings", which the check of the
    // word order relies on.
    first->takeValueForKey(Number::numberWithInt(0).get(), text("sortIndex").get());
    second->takeValueForKey(Number::numberWithInt(1).get(), text("sortIndex").get());
    auto outside = newSection(elsewhere.get(), "Methods Elsewhere", "Outside text.");
    auto entry = citedEntry("Sketch of the Analytical Engine");
    // This formula gets its record by hand because the body and two links need its key before the
    // text is shown. The formulas written without a key get theirs on showing.
    auto numbered = newTextObjectOfSection(*first, "SDM_Formula");
    auto png = pictureOf(*first, *solidPNG(), "grey.png");
    // A PDF drawn on the spot, 60 by 40 with one filled rectangle, stands beside the PNG so that
    // both a bitmap and a vector picture go through the export.
    auto pdf = pictureOf(*first, *dataWithPDFInsideRect(makeRect(0, 0, 60, 40), [] { BezierPath::fillRect(makeRect(5, 5, 50, 30)); }), "box.pdf");
    // The body holds a formula within a line, a numbered one, two in a row on lines of their own,
    // two links to the numbered one, a citation, a link to the outside section, raw TeX and both
    // pictures. C++ does not fix the order in which the linkTo calls run here, so no check may
    // count on the order of their keys; each call returns its own record's key, so the text is
    // right in any order.
    const std::string body = "Energy <formula><ci>E</ci></formula> grows with <emphasize>stress</emphasize>.\n"
                             "<formula txobjectId="
        + keyOf(*numbered)
        + " isNumbered=1><apply><eq/><ci>y</ci><cn>2</cn></apply></formula>\n"
          "<formula><apply><eq/><ci>a</ci><cn>1</cn></apply></formula>\n<formula><apply><eq/><ci>b</ci><cn>2</cn></apply></formula>\n"
          "See "
        + linkTo(*first, *numbered, "one") + " and again " + linkTo(*first, *numbered, "two") + ", after " + linkTo(*first, *entry, "Ada")
        + " and " + linkTo(*first, *outside, "there") + ".\n<puretex>\\textit{pure words}</puretex>\n<image txobjectId=" + keyOf(*png)
        + "></image>\n<image txobjectId=" + keyOf(*pdf) + "></image>\n";
    first->takeValueForKey(String::withUTF8(body).get(), text("body").get());
    saveAndShow(*root);

    SDMPrintLateXController& latex = printForm("nature");
    // The outside section's title and text are expected in the PDF further down, and that rests on
    // this choice.
    latex.referencedSectionsPopUp()->selectItemAtIndex(1);
    latex.titlePageButton()->setState(1);
    start(latex);

    ASSERT_TRUE(latex.latexPath());
    const std::string work = latex.latexPath()->utf8();
    // The class and style "nature" bring their own .sty and .bst into the folder. The figures are
    // numbered from 0 and both are expected as PDF, the PNG too.
    for (const char* file : {"output.tex", "output.bib", "citesupernumber.sty", "nature.bst", "figure0.pdf", "figure1.pdf"})
        EXPECT_TRUE(std::filesystem::exists(work + "/" + file)) << file;
    EXPECT_NE(fileText(work + "/output.bib").find("title = {Sketch of the Analytical Engine}"), std::string::npos) << fileText(work + "/output.bib");
    EXPECT_NE(latex.latexText().find("\\usepackage{citesupernumber}"), std::string::npos);
    // An ASSERT, because all that follows reads this PDF; the log is printed to show where TeX
    // stopped.
    ASSERT_TRUE(std::filesystem::exists(work + "/output.pdf")) << log(latex);
    ASSERT_FALSE(launcher.calls.empty());
    EXPECT_EQ(launcher.calls.back().second.back(), work + "/output.pdf") << "the PDF is opened";

    const std::string words = programOutput("pdftotext", work + "/output.pdf");
    // An empty result means that all the words were found in this order. The entry's title is
    // expected in lower case here although output.bib keeps its capitals, since the bibliography
    // style changes the case when it sets the title.
    EXPECT_EQ(firstWordOutOfOrder(words, {"Notes on engines", "Abstract", "A short abstract.", "Beginnings", "Energy", "stress", "pure words",
                                             "Endings", "Closing words.", "Methods Elsewhere", "Outside text.", "Sketch of the analytical engine"}),
        "")
        << words;
    // Both links to the one numbered formula must print its number, hence two.
    EXPECT_EQ(occurrences(words, "Eq. 1"), 2u) << words;
    // LaTeX prints two question marks for a reference it cannot resolve, for instance when it has
    // not run often enough to read its own labels back.
    EXPECT_EQ(words.find("??"), std::string::npos) << "every reference and citation is resolved: " << words;
    const std::string info = programOutput("pdfinfo", work + "/figure0.pdf", false);
    const size_t pages = info.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info;
    // "Pages:" is six characters long, and stoi skips the blanks after it, so "Pages:    1" gives
    // 1.
    EXPECT_EQ(std::stoi(info.substr(pages + 6)), 1) << info;
    EXPECT_NE(log(latex).find("Output written on output.pdf"), std::string::npos) << "the log shows what TeX said";
}

// Text that tries to run a program, to read outside the work folder or to loop: the sandbox keeps
// it in, the log says why nothing came, and nothing is opened.
TEST_F(LaTeXPrintTest, HostileTextStaysInItsSandboxAndEndsWithAMessage)
{
    if (!typesettingRunsHere())
        GTEST_SKIP() << "pdflatex, bibtex, pdftotext or pdfinfo does not run here";
    root = newDocument();
    root->takeValueForKey(text("Plain words.\n").get(), text("body").get());
    saveAndShow(*root);
    // The trailing newline has to go, or the name would not be found within a line of the PDF's
    // text. The loop tests for empty first, as the file may be missing, and the cast is needed
    // because isspace is undefined for negative characters.
    std::string hostname = fileText("/etc/hostname");
    while (!hostname.empty() && std::isspace(static_cast<unsigned char>(hostname.back())))
        hostname.pop_back();

    // typeset says whether output.pdf must exist and be opened; logged is a piece of text the
    // form's log must contain.
    struct Case {
        const char* what;
        const char* preambleAddition;
        const char* body;
        int timeLimit; // 0: the default
        bool script;
        bool typeset;
        const char* logged;
    };
    // Only the first case still gives a PDF: the command is not run, but the document is sound.
    // The third macro expands to itself without end, so nothing but the time limit of 2 seconds
    // stops it. The last one has no script to start at all.
    const Case cases[] = {
        {"a preamble that runs a program", "\\immediate\\write18{touch pwned}\n", "Plain words.\n", 0, true, true, "Output written on output.pdf"},
        {"text that reads a file outside", "", "Before <puretex>\\input{/etc/hostname}</puretex> after.\n", 0, true, false, "failed"},
        {"a macro that never ends", "", "<puretex>\\def\\a{\\a}\\a</puretex>\n", 2, true, false, "did not end within 2 seconds"},
        {"no script named", "", "Plain words.\n", 0, false, false, "No typesetting script"},
    };
    Ref<OVObject> article;
    // Without a qualifier or a sort order this fetches every document class; the loop picks the
    // one named "Article", which printForm chooses by default.
    Ref<Array> classes = context->objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(text("SDM_DocumentClass").get(), nullptr, nullptr));
    for (const Ref<Object>& each : *classes)
        if (utf8OrNil(as<String>(as<OVObject>(each.get())->valueForKey(*text("name")).get())) == "Article")
            article = as<OVObject>(each.get());
    ASSERT_TRUE(article);
    // Kept unchanged, so that each case adds its line to the first preamble and not to that of the
    // case before.
    const std::string preamble = utf8OrNil(as<String>(article->valueForKey(*text("preamble")).get()));
    Ref<String> script = UserDefaults::standardUserDefaults().stringForKey(*text("GenerateLaTeXScript"));
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        article->takeValueForKey(text(preamble + each.preambleAddition).get(), text("preamble").get());
        root->takeValueForKey(text(each.body).get(), text("body").get());
        context->saveChanges();
        // Both settings are written afresh for each case, so the 2 seconds of the third case do
        // not carry over into the fourth.
        UserDefaults::standardUserDefaults().setObjectForKey(each.timeLimit ? Number::numberWithInt(each.timeLimit).get() : nullptr, *text("PrintScriptTimeLimit"));
        UserDefaults::standardUserDefaults().setObjectForKey(each.script ? script.get() : nullptr, *text("GenerateLaTeXScript"));
        showThroughController({root.get()});
        // The launcher's calls pile up over the cases, so each compares with the count at its own
        // start.
        const size_t opened = launcher.calls.size();
        SDMPrintLateXController& latex = printForm("plainnat");
        start(latex);

        // The path is read in every case, including the one without a script, so the form must
        // name its work folder even when nothing is typeset.
        const std::string work = latex.latexPath()->utf8();
        EXPECT_NE(log(latex).find(each.logged), std::string::npos) << log(latex);
        // The command in the first case would create this file, by a relative name, in the folder
        // TeX runs in.
        EXPECT_FALSE(std::filesystem::exists(work + "/pwned"));
        EXPECT_EQ(std::filesystem::exists(work + "/output.pdf"), each.typeset);
        EXPECT_EQ(launcher.calls.size(), opened + (each.typeset ? 1 : 0)) << "only a typeset PDF is opened";
        // A failed EXPECT above does not end the case, so if a PDF comes out against expectation
        // its text is still searched for the host's name. An empty name is left out because it
        // would be found in any text.
        if (std::filesystem::exists(work + "/output.pdf") && !hostname.empty())
            EXPECT_EQ(programOutput("pdftotext", work + "/output.pdf").find(hostname), std::string::npos);
    }
}

// Each style of the pop-up typesets a document that cites one entry, with its own style files.
TEST_F(LaTeXPrintTest, EveryBibliographyStyleTypesetsACitation)
{
    if (!typesettingRunsHere())
        GTEST_SKIP() << "pdflatex, bibtex, pdftotext or pdfinfo does not run here";
    // The root serves as the citing section itself; the document has no subsections.
    root = newDocument();
    auto entry = citedEntry("Sketch of the Analytical Engine");
    root->takeValueForKey(String::withUTF8("As shown " + linkTo(*root, *entry, "Ada") + ".\n").get(), text("body").get());
    saveAndShow(*root);
    // A set keeps equal paths once, so its size at the end shows whether two exports shared a
    // folder.
    std::set<std::string> workFolders;
    for (const SDMPrintLateXController::BibliographyStyle& style : SDMPrintLateXController::bibliographyStyles()) {
        SCOPED_TRACE(style.name);
        SDMPrintLateXController& latex = printForm(style.name);
        start(latex);
        const std::string work = latex.latexPath()->utf8();
        workFolders.insert(work);
        ASSERT_TRUE(std::filesystem::exists(work + "/output.pdf")) << log(latex);
        // BibTeX finds these four in its own installation, so their .bst must not lie in the work
        // folder, while that of any other style, such as nature, must.
        const std::set<std::string> texsOwn {"plainnat", "unsrt", "alpha", "abbrv"};
        EXPECT_EQ(std::filesystem::exists(work + "/" + style.name + ".bst"), !texsOwn.count(style.name)) << "ours copied, TeX's found by BibTeX";
        // Both texts are tested by their first character, so a style without an extra file or line
        // has to hold an empty string, not a null pointer.
        if (*style.extraFile)
            EXPECT_TRUE(std::filesystem::exists(work + "/" + style.extraFile));
        // Exactly once: a line that is missing and one that is written twice both fail.
        if (*style.preambleLine)
            EXPECT_EQ(occurrences(latex.latexText(), style.preambleLine), 1u);
        const std::string words = programOutput("pdftotext", work + "/output.pdf");
        // Only the start of the title is looked for, because some styles set the later words in
        // lower case.
        EXPECT_NE(words.find("Sketch of the"), std::string::npos) << words;
        EXPECT_NE(words.find("Lovelace"), std::string::npos) << words;
        // An unresolved citation is printed as a question mark. The document has none of its own,
        // so a single one anywhere is a failure.
        EXPECT_EQ(words.find("?"), std::string::npos) << "the citation is resolved: " << words;
    }
    EXPECT_EQ(workFolders.size(), SDMPrintLateXController::bibliographyStyles().size()) << "every export has a folder of its own";
}
