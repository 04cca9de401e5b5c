// Document text written as LaTeX: formulas, figures, tables, titles, lists and links, each case's
// result beside the text it must be; the results typeset by pdflatex through the printing kit.
#include "Docuvane/tests/DocumentExportTestSupport.h"
#include "Docuvane/tests/DocumentTypesetting.h"

#include "Baserik/tests/LogCapture.h"
#include "Docuvane/Documents/SDMLatexRepresentation.h"
#include "Platform/Core/Defaults/UserDefaults.h"

namespace {

// Cases write this formula's result as {x2}, so the engine's exact spacing is spelled out in one
// place.
const char* const SquareOfX = "<apply><power/><ci>x</ci><cn>2</cn></apply>";
// What the formula engine writes for x².
const char* const SquareOfXLatex = " {  x }^{ 2}";

// The attributes are pasted straight after the tag name and must bring their own leading space, as
// " isNumbered=1" does. Empty MathML makes a formula that has no LaTeX.
std::string formulaElement(const char* mathml, const char* attributes = "") { return std::string("<formula") + attributes + ">" + mathml + "</formula>"; }

// One body with its two expectations: the exact LaTeX, and the words that survive typesetting. A
// case with nothing readable to look for leaves the words empty and is still typeset with the
// others.
struct LatexCase {
    const char* what;
    std::string body;
    std::string latex;
    // Words pdftotext must read, in this order (table columns one after the other, equation
    // numbers after their lines).
    std::vector<std::string> words;
};

// There is no SetUp here: a test that typesets through the generator's folder has to set that
// folder itself before it exports.
class DocumentLatexTest : public DocumentExportTest {
protected:
    // Starts from a record and makes the text anew on each call. Settings made on carriers of an
    // earlier text are therefore not seen, which is why the figure test calls the converter
    // directly.
    std::string latexOf(OVObject& root) { return SDMSection::latexRepresentationWithLaTeXGenerator(generator, root, identifierDic.get())->utf8(); }
    // The LaTeX of a document whose root holds the body; "{F0}", "{F1}", ... in the expected
    // text stand for the keys of its formula records, "{I0}", ... for its pictures'.
    void expectLatexOfBodies(const std::vector<LatexCase>& cases, const std::function<std::string(OVObject&)>& latexOfRoot)
    {
        // The results are gathered and typeset in one pdflatex run after the loop, and the
        // expected words are joined in the same order.
        std::string typesetBodies;
        std::vector<std::string> typesetWords;
        for (const LatexCase& each : cases) {
            SCOPED_TRACE(each.what);
            // A new root for each case restarts the numbering of placeholders, so {F0} is the
            // first formula of this case whatever ran before.
            auto root = newDocument();
            root->takeValueForKey(String::withUTF8(each.body).get(), text("body").get());
            const std::string latex = latexOfRoot(*root);
            std::map<std::string, std::string> keys {{"x2", SquareOfXLatex}};
            // Looked up after the export, when the body's records exist. The second formula's key
            // is stored as F1 and the first picture's as I0.
            for (const auto& [prefix, entity] : {std::pair {"F", "SDM_Formula"}, std::pair {"I", "SDM_Image"}}) {
                const auto found = keysOf(*root, entity);
                for (size_t index = 0; index < found.size(); ++index)
                    keys[prefix + std::to_string(index)] = found[index];
            }
            // With a formula key of 12, the expected label{formula{F0}} becomes label{formula12}:
            // the placeholder's own braces go and the outer pair stays.
            EXPECT_EQ(latex, filledIn(each.latex, keys));
            // The page break keeps a case's words from running into those of the next one and
            // makes LaTeX put out any floats still waiting.
            typesetBodies += latex + "\n\\clearpage\n";
            typesetWords.insert(typesetWords.end(), each.words.begin(), each.words.end());
        }
        const TypesetResult typeset = typesetLatexBody(typesetBodies, generator.folder);
        // The skip returns from this helper and not from the test that called it, so the call
        // should be the last statement there. LaTeX comparisons that failed in the loop still
        // count as failures.
        if (!typeset.available)
            GTEST_SKIP() << "pdflatex or pdftotext (Debian packages texlive-latex-extra, poppler-utils) is not installed: nothing was typeset";
        ASSERT_TRUE(typeset.typeset) << typeset.failure << "\n" << typesetBodies;
        // A non-empty result names the first expected word that was not found after the ones
        // before it.
        EXPECT_EQ(firstWordOutOfOrder(typeset.words, typesetWords), "") << typeset.words;
    }

    TypesettingFolder folder;
    RecordingLaTeXGenerator generator;
};

} // namespace

TEST_F(DocumentLatexTest, FormulasTablesListsAndPureTeXBecomeTheirLaTeX)
{
    generator.folder = folder.path();
    // One case splits this text after its first eight characters, the tag name with its bracket,
    // to slip in the isNumbered attribute.
    const std::string x2 = formulaElement(SquareOfX);
    // The order matters, as equation numbers run on through the joined document. The lone numbered
    // formula is (1), and the two lines of the numbered array are (2) and (3), although just the
    // first of them is marked as numbered and has a label. Moving or adding a numbered case
    // changes the numbers expected further down.
    const std::vector<LatexCase> cases {
        {"a numbered text formula: the label inside the dollars", "Energy " + formulaElement(SquareOfX, " isNumbered=1") + " grows.",
            "Energy $\\label{formula{F0}}{x2}$ grows.", {"Energy", "x", "grows."}},
        {"a display line with words around: two mbox groups, the last closed at the text's end", "Before\t" + x2 + "\tafter",
            "\\begin{displaymath}\n\\mbox{Before}\\qquad {x2} \\qquad\\mbox{after}\n\\end{displaymath}\n", {"Before", "after"}},
        {"a lone unnumbered display formula", x2 + "\n", "\\begin{dmath*}\n {x2} \n\\end{dmath*}\n", {}},
        {"a lone numbered display formula is a one-formula array", x2.substr(0, 8) + " isNumbered=1" + x2.substr(8) + "\nbelow",
            "\\begin{dmath}\n\\label{formula{F0}}{x2}\n\\end{dmath}\nbelow", {"below", "(1)"}},
        {"an unnumbered array: eqnarray*, without [=] the formula after the empty columns", x2 + "\n" + formulaElement("<ci>y</ci>") + "\n",
            "\\begin{eqnarray*}\n &  & {x2} \\\\[2pt] \n &  &  y\n\\end{eqnarray*}\n", {"y"}},
        {"a numbered array: eqnarray, each side of [=] in its column",
            formulaElement("<apply><eq/><ci>y</ci><cn>2</cn></apply>", " isNumbered=1") + "\n"
                + formulaElement("<apply><eq/><ci>z</ci><cn>3</cn></apply>") + "\n",
            "\\begin{eqnarray}\n\\label{formula{F0}} y  & = &  2 \\\\[2pt] \n z  & = &  3\n\\end{eqnarray}\n", {"y", "2", "(2)", "z", "3", "(3)"}},
        {"a display line whose formula has no LaTeX keeps its words", "Words\t" + formulaElement("") + "\nnext", "Words \nnext", {"Words", "next"}},
        {"two TABs count as one: a table of two rows and two columns", "left\t\tright\ndown\tup\n",
            "\\begin{center}\n\\begin{tabular}{ll} \nleft & right \\\\\ndown & up \\\\\n\\end{tabular}\n\\end{center}\n",
            {"left", "down", "right", "up"}},
        {"a short row is padded", "a\tb\tc\nd\te\n",
            "\\begin{center}\n\\begin{tabular}{lll} \na & b & c \\\\\nd & e &  \\\\\n\\end{tabular}\n\\end{center}\n", {"a", "d", "b", "e", "c"}},
        {"a bullet row with a TAB is no table but a list item", "Items\n\u2022 one\ttwo\n", "Items\n\\begin{itemize}\n\\item  one\ttwo\n\\end{itemize}\n",
            {"Items", "one two"}},
        {"bullet lines after a line feed are a list", "Intro\n\u2022 a\n\u2022\u00a0b\nend", "Intro\n\\begin{itemize}\n\\item  a\n\\item b\n\\end{itemize}\nend",
            {"Intro", "a", "b", "end"}},
        {"a bullet line at the start is no list", "\u2022 first\nsecond\n", "$\\bullet$ first\nsecond\n", {"first", "second"}},
        {"# lines after a line feed are a numbered list", "Steps\n#one\n#two\n", "Steps\n\\begin{enumerate}\n\\item one\n\\item two\n\\end{enumerate}\n",
            {"Steps", "1.", "one", "2.", "two"}},
        {"special characters escaped, pure TeX passed through", "<puretex>\\textit{50\\%} \\& $x_1$</puretex> and 50% & more_",
            "\\textit{50\\%} \\& $x_1$ and 50\\% \\& more\\_", {"50% & x1 and 50% & more"}},
    };
    expectLatexOfBodies(cases, [this](OVObject& root) { return latexOf(root); });
}

// Works in two stages: the body is turned into attributed text, whose carriers are then changed by
// hand, and that same text is given to the converter. Eight pictures cover caption below, above
// and hidden, no caption, a link target, a pair on one line, and one beside a formula.
TEST_F(DocumentLatexTest, FiguresBecomeFloatsWithTheirCaptionsAndLabels)
{
    generator.folder = folder.path();
    auto section = newDocument();
    std::vector<Ref<OVObject>> pictures;
    // Makes the record, remembers it and returns the element for the body, so a picture's index is
    // the order of these calls.
    auto figure = [&](const char* caption, const char* options = nullptr) {
        pictures.push_back(newPicture(*section, caption, options));
        return element("image", *pictures.back());
    };
    // Declarations in one statement are carried out from left to right, so these are pictures 0 to
    // 4. The expected placeholders I0 to I4 and the files figure1.pdf to figure5.pdf rely on that.
    const std::string below = figure("Below"), above = figure("Above"), none = figure("Hidden"), plain = figure(nullptr), referenced = figure(nullptr);
    // These two stand on one line of the body and so share a float, each in a minipage of 0.475 of
    // the line width with the rest as the gap between them.
    const std::string left = figure("Left", "width=2cm"), right = figure(nullptr, "width=2cm");
    const std::string pictureOnFormulaLine = figure("Dropped");
    std::vector<std::string> keys;
    for (const auto& picture : pictures)
        keys.push_back(keyOf(*picture));
    // The fifth picture is referred to by a link.
    SDMLink::assignTargetToLink(*pictures[4], *insertRecord("SDM_Link"));

    // Caption positions, widths and placements are the carriers' own, which the text makes.
    const std::string body = below + "\n" + above + "\n" + none + "\n" + plain + "\n" + referenced + "\n" + left + right + "\n"
        + formulaElement(SquareOfX) + "\t" + pictureOnFormulaLine + "\n";
    section->takeValueForKey(String::withUTF8(body).get(), text("body").get());
    // Keep this text: the carriers hang on it as attributes, and a second call would not be bound
    // to carry the changes made below.
    auto documentText = SDMSection::attributedStringForLevel(0, false, *section, identifierDic.get());
    std::vector<SDMImageCarrier*> carriers;
    // Goes character by character. A carrier covering two characters would be listed twice, so the
    // count that follows also shows that each covers one.
    for (size_t index = 0; index < documentText->length(); ++index)
        if (auto* carrier = as<SDMImageCarrier>(documentText->attributeAtIndex(SDMImageAttributeName(), index, nullptr)))
            carriers.push_back(carrier);
    // Stops the test before the carriers are indexed. The eighth is the picture beside the
    // formula, which is in the text although it will not be in the LaTeX.
    ASSERT_EQ(carriers.size(), 8u);
    // Position 1 puts the caption before the picture and 2 leaves it out; the untouched carriers
    // show theirs after it.
    carriers[1]->setCaptionPosition(1);
    carriers[2]->setCaptionPosition(2);
    carriers[0]->setCaptionWidth(text("0.5\\textwidth").get());
    // Set on the left picture of the pair, it applies to the float they share. The float gets [t]
    // in place of [H] and loses the restylefloat command.
    carriers[5]->setPlacementOptions(text("t").get());

    const std::string latex = latexRepresentationWithLaTeXGenerator(*documentText, generator, identifierDic.get())->utf8();
    // The scale of 0.7 is what a picture without options gets; the pair has its own width instead.
    const std::string include = "   \\includegraphics[scale=0.7]{figure";
    // Pictures 4 and 5 both lack a caption, but the fifth is the target of a link and gets an
    // empty one. In LaTeX it is the caption that takes a figure number, and a label set after it
    // refers to that number.
    const std::string expected = filledIn(
        " \\restylefloat{figure}\\begin{figure}[H]\n\\centering\n   \\begin{minipage}{0.5\\textwidth}\n   \\centering\n" + include
            + "1.pdf}\n   \\caption{Below}\n   \\label{figure{I0}}\n\\end{minipage}\n\\end{figure}\n\n"
            + " \\restylefloat{figure}\\begin{figure}[H]\n\\centering\n   \\begin{minipage}{\\textwidth}\n   \\centering\n   \\caption{Above}\n"
              "   \\label{figure{I1}}\n"
            + include + "2.pdf}\n\\end{minipage}\n\\end{figure}\n\n" + " \\restylefloat{figure}\\begin{figure}[H]\n   \\centering\n" + include
            + "3.pdf}\n   \\label{figure{I2}}\n\\end{figure}\n\n" + " \\restylefloat{figure}\\begin{figure}[H]\n   \\centering\n" + include
            + "4.pdf}\n   \\label{figure{I3}}\n\\end{figure}\n\n"
            + " \\restylefloat{figure}\\begin{figure}[H]\n\\centering\n   \\begin{minipage}{\\textwidth}\n   \\centering\n" + include
            + "5.pdf}\n   \\caption{}\n   \\label{figure{I4}}\n\\end{minipage}\n\\end{figure}\n\n"
            + " \\begin{figure}[t]\n   \\begin{minipage}[t]{0.475000 \\linewidth}\n      \\centering \\includegraphics[width=2cm]{figure6.pdf}\n"
              "      \\caption{Left}\n      \\label{figure{I5}}\n   \\end{minipage}\n      \\hfill\n"
              "   \\begin{minipage}[t]{0.475000 \\linewidth}\n      \\centering \\includegraphics[width=2cm]{figure7.pdf}\n"
              "      \\label{figure{I6}}\n   \\end{minipage}\n\\end{figure}\n"
              "\\begin{displaymath}\n {x2} \\qquad\n\\end{displaymath}\n",
        {{"I0", keys[0]}, {"I1", keys[1]}, {"I2", keys[2]}, {"I3", keys[3]}, {"I4", keys[4]}, {"I5", keys[5]}, {"I6", keys[6]}, {"x2", SquareOfXLatex}});
    EXPECT_EQ(latex, expected);
    EXPECT_EQ(generator.figures.size(), 7u) << "the picture on the formula's line is dropped with it";

    // Figures without a caption take no number. Below is 1, Above is 2, the empty caption is 3 and
    // Left is 4, although Left is the sixth picture.
    const TypesetResult typeset = typesetLatexBody(latex, generator.folder);
    if (!typeset.available)
        GTEST_SKIP() << "pdflatex or pdftotext (Debian packages texlive-latex-extra, poppler-utils) is not installed: nothing was typeset";
    ASSERT_TRUE(typeset.typeset) << typeset.failure << "\n" << latex;
    // The float placed "t" goes to the top of the page.
    EXPECT_EQ(firstWordOutOfOrder(typeset.words, {"Figure 4: Left", "Figure 1: Below", "Figure 2: Above", "Figure 3:"}), "") << typeset.words;
    EXPECT_EQ(typeset.words.find("Hidden"), std::string::npos) << "position 2 has no caption";
}

// Titles become sectioning commands with labels, reported in text order; a cited entry becomes
// "\cite" and is handed to the export; a section of another document is its bold title.
TEST_F(DocumentLatexTest, TitlesLinksAndCitationsAreReportedToTheExport)
{
    auto entry = insertRecord("SDM_Bibliography");
    // Belongs to a document that is not exported, so no label exists for it and the link can give
    // no more than its title, with the ampersand escaped.
    auto elsewhere = newSection(newDocument().get(), "Methods & Means");
    // The two spaces at the end must be gone from the title in the sectioning command.
    auto results = newSection(document.get(), "Results  ");
    auto details = newSection(results.get(), "Details");
    auto summary = newSection(document.get(), "Summary");
    results->takeValueForKey(String::withUTF8("See " + linkElement(*results, entry.get(), "Knuth") + " and " + linkElement(*results, elsewhere.get(), "m") + ".").get(),
        text("body").get());
    details->takeValueForKey(text("Text.").get(), text("body").get());
    summary->takeValueForKey(text("Done.").get(), text("body").get());

    const std::string latex = latexOf(*document);
    // A body runs into the next title, which starts a paragraph of its own all the same.
    EXPECT_EQ(latex, filledIn("\\section{\\label{section{R}}Results}\nSee \\cite{{B}} and \\textbf{Methods \\& Means}."
                              "\\subsection{\\label{section{D}}Details}\nText.\\section{\\label{section{S}}Summary}\nDone.",
                         {{"R", keyOf(*results)}, {"D", keyOf(*details)}, {"S", keyOf(*summary)}, {"B", keyOf(*entry)}}));
    // The records themselves are compared, in text order: a subsection comes after its parent and
    // before the parent's next sibling.
    EXPECT_EQ(generator.doneSections, (std::vector<OVObject*> {results.get(), details.get(), summary.get()}));
    // The entry is reported by its key, the same one that stands in the cite command. The link to
    // the other document's section adds nothing here.
    EXPECT_EQ(generator.bibliographyIds, std::vector<std::string> {keyOf(*entry)});
    const TypesetResult typeset = typesetLatexBody(latex, folder.path());
    // No skip here, because the checks of the section tags below need no typesetting and should
    // run in any case.
    if (typeset.available) {
        ASSERT_TRUE(typeset.typeset) << typeset.failure << "\n" << latex;
        EXPECT_EQ(firstWordOutOfOrder(typeset.words, {"1", "Results", "See", "and Methods & Means.", "1.1", "Details", "Text.", "2", "Summary", "Done."}), "")
            << typeset.words;
    }

    // The highest tag is a setting of the class, not of the document, so it has to be put back
    // before the list below is checked and before other tests run.
    SDMSection::setHighestSectionTag(*text("chapter"));
    EXPECT_EQ(latexSectionTagForLevel(0)->utf8(), "\\chapter");
    SDMSection::setHighestSectionTag(*text("section"));
    std::vector<std::string> tags;
    // Levels 0 and 1 give the same command. Details, a section within a section, is at level 2 and
    // hence a subsection. From level 4 downwards it stays at paragraph, as 7 shows.
    for (int level : {0, 1, 2, 3, 4, 7})
        tags.push_back(latexSectionTagForLevel(level)->utf8());
    EXPECT_EQ(tags, (std::vector<std::string> {"\\section", "\\section", "\\subsection", "\\subsubsection", "\\paragraph", "\\paragraph"}));
}

// The environments of display formulas come from the settings, when they are names; carriage
// returns before line feeds go.
TEST_F(DocumentLatexTest, EnvironmentSettingsAreUsedOnlyWhenTheyAreNames)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // One numbered formula on its own line, the form that takes its environment from this setting.
    // It stays in one piece, without the column marks an array would have around the equals sign.
    const std::string numbered = formulaElement("<apply><eq/><ci>y</ci><cn>2</cn></apply>", " isNumbered=1") + "\n";
    struct Case {
        const char* setting;
        const char* environment;
        bool logged;
    };
    // Letters, with or without a star after them, are taken as they are. The second value has more
    // than a name in it and the third has no letters, so both fall back to dmath and are logged.
    for (const Case& each : {Case {"align", "align", false}, Case {"dmath}\\input{x}", "dmath", true}, Case {"*", "dmath", true},
             Case {"equation*", "equation*", false}}) {
        SCOPED_TRACE(each.setting);
        defaults.setObjectForKey(text(each.setting).get(), *text("LaTeXTagForNumberedEq"));
        auto root = newDocument();
        root->takeValueForKey(String::withUTF8(numbered).get(), text("body").get());
        // Made anew in each round, so a message from the round before cannot satisfy or spoil this
        // one.
        LogCapture log;
        const std::string latex = latexOf(*root);
        const std::string environment = each.environment;
        EXPECT_EQ(latex, "\\begin{" + environment + "}\n\\label{formula" + keysOf(*root, "SDM_Formula").at(0) + "} y = 2\n\\end{" + environment + "}\n");
        EXPECT_EQ(log.containsText("is no LaTeX environment name"), each.logged);
    }
    // The setting outlives the test unless removed, and other tests expect dmath for a lone
    // numbered formula.
    defaults.removeObjectForKey(*text("LaTeXTagForNumberedEq"));

    // Built by hand so that the carriage return reaches the converter directly, without passing
    // through a section's body. The text carries the document as its section attribute. The cast
    // is needed because the entry holds a non-const reference while the attribute name is const.
    auto carriageReturns = make<MutableAttributedString>(*text("one\r\ntwo"), Dictionary::withEntries({{Ref<Object>(const_cast<String*>(&SDMSectionAttributeName())), document}}).get());
    EXPECT_EQ(latexRepresentationWithLaTeXGenerator(*carriageReturns, generator, nullptr)->utf8(), "one\ntwo");
}
