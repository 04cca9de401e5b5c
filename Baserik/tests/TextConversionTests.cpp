/*
 * Checks the conversion of text to LaTeX, HTML and ASCII and the reading of LaTeX back into text,
 * mostly with tables of inputs and expected outputs. Inputs enter as UTF-8, pass through String or
 * MutableString objects and are compared as UTF-8 again. One test runs a small corpus through five
 * conversions and compares the results with files on disk, which it can also rewrite. Math mode,
 * table mode and the suppression of line feed replacement are process-wide switches, so a test
 * that changes them must put them back before another test runs.
 */
#include "Baserik/TextConversion/NSMutableStringLatexExtension.h"
#include "Baserik/TextConversion/SRStringAsciiExtension.h"
#include "Baserik/TextConversion/SRStringHTMLExtension.h"
#include "Baserik/TextConversion/SRStringLatexExtension.h"
#include "FixtureFiles.h"
#include "LogCapture.h"
#include "Platform/Core/Collections/Dictionary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A null reference becomes the word "nil", so a missing result can stand in the same expectation
// tables as real ones and does not crash the comparison. An actual result spelled "nil" would look
// the same.
std::string utf8(const Ref<String>& text)
{
    return text ? text->utf8() : "nil";
}

// Hands both modes over as arguments. The suppression of line feed replacement is not an argument,
// so a test that sets that switch also changes what this helper returns.
std::string latex(const char* text, bool mathMode = false, bool tableMode = false)
{
    return utf8(latexRepresentationMathMode(*String::withUTF8(text), mathMode, tableMode));
}

// Restores the process-wide LaTeX switches when a test is done.
class LatexSwitchesGuard {
public:
    // Runs on every way out of the test, also when a fatal assertion returns early. It switches
    // everything off instead of restoring saved values, so it relies on "off" being the state the
    // other tests expect.
    ~LatexSwitchesGuard()
    {
        setMathMode(false, false);
        setSuppressLineFeedReplacement(false);
    }
};

// Golden files: <input>.<conversion>.txt beside <input>.input.txt, compared byte for byte.
// Regenerate deliberately: TESSARINE_REGENERATE_GOLDEN=1 bin/BaserikTests --gtest_filter='TextConversionGolden.*'
std::string conversionFixturePath(const std::string& name)
{
    return std::string(TEST_FIXTURES_DIR) + "/textconversion/" + name;
}

// Three inputs times five conversions make fifteen golden files. A mismatch is reported and the
// loop goes on, while an unreadable input or golden file ends the test at once.
TEST(TextConversionGolden, CorpusMatchesGoldenFiles)
{
    LogCapture log;
    struct Conversion {
        const char* name;
        // The lambdas in the table bind the mode flags, which gives conversions with different
        // parameter lists one common signature.
        std::function<Ref<String>(const String&)> convert;
    };
    const Conversion conversions[] = {
        {"latex", [](const String& text) { return latexRepresentation(text); }},
        {"latex-math", [](const String& text) { return latexRepresentationMathMode(text, true, false); }},
        {"latex-table", [](const String& text) { return latexRepresentationMathMode(text, false, true); }},
        {"html", [](const String& text) { return htmlRepresentation(text); }},
        {"ascii", [](const String& text) { return asciiRepresentation(text); }},
    };
    // Only the presence of the variable counts: setting it to 0 or to nothing also rewrites the
    // files.
    bool regenerate = std::getenv("TESSARINE_REGENERATE_GOLDEN") != nullptr;
    for (const char* input : {"umlauts", "specials", "markup"}) {
        std::optional<std::string> source = readFileContents(conversionFixturePath(std::string(input) + ".input.txt"));
        ASSERT_TRUE(source) << input;
        Ref<String> text = String::withUTF8(*source);
        for (const Conversion& conversion : conversions) {
            std::string goldenName = std::string(input) + "." + conversion.name + ".txt";
            SCOPED_TRACE(goldenName);
            std::string converted = conversion.convert(*text)->utf8();
            // The stream is a temporary that is closed at the end of this statement, so the read
            // that follows sees the complete file. When regenerating, the comparison therefore
            // only shows that the bytes came back as written; the changed files themselves have to
            // be inspected. Binary mode keeps line feeds from being translated on platforms that
            // do so.
            if (regenerate)
                std::ofstream(conversionFixturePath(goldenName), std::ios::binary) << converted;
            std::optional<std::string> golden = readFileContents(conversionFixturePath(goldenName));
            ASSERT_TRUE(golden) << "missing golden file " << goldenName;
            EXPECT_EQ(converted, *golden);
        }
    }
}

TEST(LatexRepresentation, EscapesAndConvertsCharacters)
{
    struct Case {
        const char* text;
        bool mathMode;
        const char* expected;
    };
    // Math mode decides the form: α is wrapped in dollar signs in text but stands bare in a
    // formula. The bare command ends with a space to separate it from a following letter, which is
    // why "x ∈ M" has two blanks after \in, one from the command and one from the input. A
    // superscript puts the letter before it in braces, and a subscript draws that letter into the
    // formula. A u with a separate combining diaeresis must give the same result as a single ü.
    const Case cases[] = {
        {"50% & more", false, R"(50\% \& more)"},
        {"\"", false, "''"},
        {"\\", false, R"(\texttt{\symbol{92}})"},
        {"{a_b}", false, R"(\{a\_b\})"},
        {"α", false, R"($\alpha$)"},
        {"α", true, R"(\alpha )"},
        {"x ∈ M", false, R"(x $\in$ M)"},
        {"x ∈ M", true, R"(x \in  M)"},
        {"m²", false, R"({m}\textsuperscript{2})"},
        {"²m", false, R"(\textsuperscript{2}m)"},
        {"H₂O", false, R"($H_{2}$O)"},
        {"H₂O", true, R"(H_{2}O)"},
        {"Müller", false, R"(M\"uller)"},
        {"Mu\xCC\x88ller", false, R"(M\"uller)"},
        {"\xEF\xAC\x81" "nal", false, "final"},
        {"100\xC2\xA0" "€", false, "100~Euro"},
        {"a…b", false, R"(a\ldots b)"},
        {"-, netto", false, R"(\mbox{-,} netto)"},
        {" \t \t", false, ""},
        {"\n\nText", false, "Text"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.text);
        EXPECT_EQ(latex(each.text, each.mathMode), each.expected);
    }
}

TEST(LatexRepresentation, TurnsTheMiniMarkupIntoLatex)
{
    LogCapture log;
    struct Case {
        const char* text;
        bool tableMode;
        const char* expected;
    };
    // Tabbed lines become a table. Two columns use the layout with a wide second column, three use
    // plain left-aligned ones. Adjacent tabs count as one separator, so "a, tab, tab, b, tab, c"
    // has three cells, and the shorter row "d, e" is filled up with an empty third cell. A line
    // starting with a bullet stays text although it holds a tab. Three line feeds give a paragraph
    // with extra space in text, but two \newline commands in table mode, and an unclosed heading
    // only has its bracket escaped.
    const Case cases[] = {
        {"[**Title**] text", false, R"(\subsection{Title} text)"},
        {"[*Note*] text", false, R"(\paragraph{Note} text)"},
        {"[**open", false, R"(\symbol{91}**open)"},
        {"a<CR>b", false, R"(a\newline b)"},
        {"a\n\n\nb", false, "a \\par \\vspace{0.2cm}\n\nb"},
        {"a\n\n\nb", true, R"(a \newline  \newline b)"},
        {"a[\\n]b", false, R"(a \\ b)"},
        {"x\ty\nu\tv\n", false, "\\begin{tabular}{lp{13cm}} \nx & y \\\\\nu & v \\\\\n\\end{tabular}\n"},
        {"Intro\na\t\tb\tc\nd\te\nOutro", false,
            "Intro\n\\begin{tabular}{lll} \na & b & c \\\\\nd & e &  \\\\\n\\end{tabular}\nOutro"},
        {"• item\tx\n", false, "$\\bullet$ item\tx\n"},
        {"\xE2\x80\xA2\xC2\xA0item\tx\n", true, "$\\bullet$~item\tx \\newline "},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.text);
        EXPECT_EQ(latex(each.text, false, each.tableMode), each.expected);
    }
    // The logged range is location and length: "<CR>" starts after the one letter "a" and is four
    // characters long.
    EXPECT_TRUE(log.contains("Found <CR> at {1, 4}"));
}

TEST(LatexRepresentation, SuppressedLineFeedReplacementLeavesTabsAlone)
{
    // Declared before the first switch is touched, so no exit from the test can leave a switch on.
    LatexSwitchesGuard guard;
    setSuppressLineFeedReplacement(true);
    EXPECT_TRUE(isLineFeedReplacementSuppressed());
    // Without the suppression, a tabbed line like this would become a tabular environment. With
    // it, the double tab and the final line feed come back unchanged.
    EXPECT_EQ(latex("x\t\ty\n"), "x\t\ty\n");
    setMathMode(true, true);
    EXPECT_TRUE(isMathMode());
    EXPECT_TRUE(isTableMode());
    // The text form with dollar signs is expected here although math mode was switched on just
    // before.
    EXPECT_EQ(utf8(latexRepresentation(*"α"_s)), R"($\alpha$)");
}

TEST(LatexRepresentation, ReadsBackWhatItWrites)
{
    // A round trip can only succeed for characters whose LaTeX form is unambiguous. That leaves
    // out signs such as €, which is written as the plain word "Euro", and letters with separate
    // combining accents, which are written like their single-character forms.
    for (const char* text : {"Grüne Äpfel aus Köln", "Crème brûlée à la carte", "naïve Noël", "Mädchen Ärger Öl Über", "École Ève Île Ôter Úrsula À Ñandú",
             "façade Åse ø Ø Œuvre œ Æther æ straße mañana São"}) {
        SCOPED_TRACE(text);
        Ref<String> original = String::withUTF8(text);
        EXPECT_EQ(utf8(stringFromLatexRepresentation(*latexRepresentation(*original))), text);
    }
}

TEST(StringFromLatexRepresentation, ReadsAccentNotation)
{
    struct Case {
        const char* latex;
        const char* expected;
    };
    // In the first entry the backslash belongs to the C++ literal, so the text read is Sch"on: a
    // quote before a vowel is enough for an umlaut. The raw literals below it do contain their
    // backslashes. Braces around a single capital, as in {B}erlin, vanish.
    const Case cases[] = {
        {"Sch\"on", "Schön"},
        {R"(Caf\'{e})", "Café"},
        {R"(Caf\'e)", "Café"},
        {R"({\"a} \"{o} \"U {\`e} \?{a} \^{i})", "ä ö Ü è à î"},
        {R"({\ae}{\oe} a\cdot b \& c)", "æœ a⋅ b & c"},
        {"{B}erlin", "Berlin"},
        // Accents in braces as BibTeX files write them, and without braces.
        {R"(J{\^o}me {\^O}te {\`a} {\'E}cole {\~n})", "Jôme Ôte à École ñ"},
        {R"(J\^ome \`a \'Ecole ma\~nana)", "Jôme à École mañana"},
        {R"(Fran\c{c}ois {\AA}se {\o} {\ss})", "François Åse ø ß"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.latex);
        EXPECT_EQ(utf8(stringFromLatexRepresentation(*String::withUTF8(each.latex))), each.expected);
    }
}

TEST(StringAfterEmbracingUppercaseCharacters, ProtectsCapitalsOutsideMath)
{
    struct Case {
        const char* text;
        const char* embraced;
    };
    // The capital that opens the text gets no braces, nor does one between dollar signs; the
    // others are wrapped. In "$X$ Meier" the M is wrapped because the text opens with the formula.
    const Case cases[] = {
        {"Peter Meier $X$", "Peter {M}eier $X$"},
        {"$X$ Meier", "$X$ {M}eier"},
        {"Über Älter", "Über {Ä}lter"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.text);
        Ref<String> embraced = stringAfterEmbracingUppercaseCharacters(*String::withUTF8(each.text));
        EXPECT_EQ(utf8(embraced), each.embraced);
        // Removing the braces must restore the input exactly, so the two functions have to agree
        // on which capitals are wrapped.
        EXPECT_EQ(utf8(stringAfterRemovingEmbracesFromUppercaseCharacters(*embraced)), each.text);
    }
}

TEST(StringBetweenBraces, FindsTheMatchingBrace)
{
    struct Case {
        const char* text;
        size_t start;
        const char* expected;
        Range range;
    };
    // The range covers the group with its outermost braces, while the text is what remains after
    // unwrapping. "{{a}}" gives "a" with length 5, because one pair directly encloses the other.
    // "{{a}b}" loses only the outer pair, as the inner one does not span the content. Starting at
    // 2 in "x{a}{b}" lands inside the first group, so the next opening brace, at 4, is used.
    const Case cases[] = {
        {"{{a}}", 0, "a", {0, 5}},
        {"{{a}b}", 0, "{a}b", {0, 6}},
        {"{{a}{b}}", 0, "{a}{b}", {0, 8}},
        {"{a}}", 0, "a", {0, 3}},
        {"x{a}{b}", 0, "a", {1, 3}},
        {"x{a}{b}", 2, "b", {4, 3}},
        {"{open", 0, "nil", {}},
        {"none", 0, "nil", {}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.text);
        Range range;
        EXPECT_EQ(utf8(stringBetweenBracesInRange(*String::withUTF8(each.text), &range, each.start)), each.expected);
        // The range is compared only where a group was found; the empty ranges in the last two
        // entries just fill the column.
        if (std::string(each.expected) != "nil") {
            EXPECT_EQ(range, each.range);
        }
    }
    EXPECT_EQ(utf8(stringBetweenBraces(*"\\textbf{bold}"_s)), "bold");
    // Brackets keep inner pairs: a JSON array of arrays stays one.
    EXPECT_EQ(utf8(stringBetweenBracketsInRange(*"[[1],[2]]"_s, nullptr, 0)), "[1],[2]");
    // The same nesting with braces would be reduced to "1,2"; brackets lose one pair only.
    EXPECT_EQ(utf8(stringBetweenBracketsInRange(*"[[1,2]]"_s, nullptr, 0)), "[1,2]");
}

TEST(LatexFinders, ReportTheNextCharacterAndItsReplacement)
{
    Ref<String> text = "ab%cd&"_s;
    Ref<String> replacement;
    EXPECT_EQ(rangeOfControlCharacterWithLaTeXReplacement(*text, &replacement, Range {0, 6}), (Range {2, 1}));
    EXPECT_EQ(utf8(replacement), R"(\%)");
    // The searched range {3, 2} covers just "c" and "d". The ampersand at index 5 lies behind it
    // and must not be reported.
    EXPECT_EQ(rangeOfControlCharacterWithLaTeXReplacement(*text, &replacement, Range {3, 2}), notFoundRange());

    Ref<String> greek = "xαy"_s;
    EXPECT_EQ(rangeOfUnicodeWithLaTeXReplacement(*greek, &replacement, Range {0, 3}, false), (Range {1, 1}));
    EXPECT_EQ(utf8(replacement), R"(\alpha )");
    // The last argument selects the set of replacements: with true, α has none, with false it
    // becomes \alpha. No replacement is expected, so none is asked for.
    EXPECT_EQ(rangeOfUnicodeWithLaTeXReplacement(*greek, nullptr, Range {0, 3}, true), notFoundRange());

    // The same flag chooses the dictionary: × stands for itself in the text forms and becomes a
    // command, again with a separating blank, in the formula forms.
    Ref<Dictionary> textForms = replacementDicForUnicodeTranslationForText(true);
    Ref<Dictionary> formulaForms = replacementDicForUnicodeTranslationForText(false);
    EXPECT_EQ(utf8(Ref<String>(as<String>(textForms->objectForKey("×")))), "×");
    EXPECT_EQ(utf8(Ref<String>(as<String>(formulaForms->objectForKey("×")))), R"(\times )");
    EXPECT_EQ(utf8(prefixedWithBackSlash(*"par"_s)), R"(\par)");
}

TEST(MutableStringConversions, ReplaceInPlaceAndAnswerTheReceiver)
{
    Ref<MutableString> text = MutableString::withUTF8("v⃗ = 5 m² & ä");
    // Control characters have to be replaced first. The second step inserts backslashes and braces
    // of its own, and escaping after it would destroy them.
    MutableString& same = replaceUnicodesForLaTeX(replaceControlCharactersForLateX(*text), true);
    EXPECT_EQ(&same, text.get());
    EXPECT_EQ(text->utf8(), R"(\vec{v} = 5 {m}\textsuperscript{2} \& \"a)");

    Ref<MutableString> html = MutableString::withUTF8("<ä>");
    // The order matters here too: escaping after the letters were replaced would turn the
    // ampersand of &auml; into &amp;.
    EXPECT_EQ(replaceUnicodesForHTML(replaceControlCharactersForHTML(*html)).utf8(), "&lt;&auml;&gt;");
    Ref<MutableString> ascii = MutableString::withUTF8("Straße Köln");
    EXPECT_EQ(replaceUnicodesForAscii(*ascii).utf8(), "Strasse Koeln");
}

TEST(HTMLRepresentation, EscapesAndBreaksLines)
{
    struct Case {
        const char* text;
        bool replaceLineFeeds;
        const char* expected;
    };
    // One line feed gives a break, while two, or two carriage returns, give a paragraph. The flag
    // governs only real line ends: "##" becomes two breaks even when it is false. A letter without
    // a named entity, such as Ł, falls back to its hexadecimal number, and a tab becomes a blank.
    const Case cases[] = {
        {"a<b & \"c\"", true, "a&lt;b &amp; &quot;c&quot;"},
        {"it's", true, "it&#39;s"},
        {"a\nb\n\nc\r\rd", true, "a<br/>b<p>c<p>d"},
        {"a\nb", false, "a\nb"},
        {"a##b", false, "a<br/><br/>b"},
        {"m² ¼ Ä „x“ €\tŁ", true, "m&sup2; &frac14; &Auml; &quot;x&quot; EUR &#x0141;"},
        {"Ka\xCC\x88se", true, "K&auml;se"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.text);
        EXPECT_EQ(utf8(htmlRepresentationReplaceLineFeeds(*String::withUTF8(each.text), each.replaceLineFeeds)), each.expected);
    }
    Ref<String> found;
    EXPECT_EQ(rangeOfUnicodeWithHTMLReplacement(*"xyß"_s, &found, Range {0, 3}), (Range {2, 1}));
    EXPECT_EQ(utf8(found), "&szlig;");
    EXPECT_EQ(rangeOfControlCharacterWithHTMLReplacement(*"x'"_s, &found, Range {0, 2}), (Range {1, 1}));
}

TEST(HTMLRepresentation, RecognisesHTMLAndItsPlaceholders)
{
    struct Case {
        const char* text;
        bool looksLikeHTML;
    };
    // Blanks and tabs before an opening tag are skipped, but a leading line feed is not, so
    // "\n<div>" does not count as HTML. A lone "<" between blanks is no tag.
    const Case cases[] = {
        {" \t<div>", true}, {"plain <b>bold</b>", true}, {"K&ouml;ln", true}, {"a &nbsp; b", true},
        {"see <a href='x'>", true}, {"a < b", false}, {"\n<div>", false}, {"", false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.text);
        EXPECT_EQ(looksLikeHTML(*String::withUTF8(each.text)), each.looksLikeHTML);
    }
    EXPECT_EQ(utf8(looksLikeHTMLRepresentation(*"#CGIPREFIX#/x?s=#SESSIONIDENT#"_s)), "<CGIPREFIX>/x?s=<SESSIONIDENT>");

    Ref<Dictionary> html = htmlContentDic(*"<b>x</b>"_s);
    EXPECT_EQ(utf8(Ref<String>(as<String>(html->objectForKey("value")))), "<b>x</b>");
    EXPECT_EQ(utf8(Ref<String>(as<String>(html->objectForKey("contentType")))), "text/html");
    EXPECT_EQ(utf8(Ref<String>(as<String>(plainContentDic(*"x"_s)->objectForKey("contentType")))), "text/plain");
}

TEST(ASCIIRepresentation, SpellsOutGermanLettersOnly)
{
    EXPECT_EQ(utf8(asciiRepresentation(*"Straße Köln ÄÖÜ äöü é"_s)), "Strasse Koeln AeOeUe aeoeue é");
    Ref<String> found;
    // Ranges count characters, not UTF-8 bytes: ü is one character at index 3, although it takes
    // two bytes.
    EXPECT_EQ(rangeOfUnicodeWithAsciiReplacement(*"abcü"_s, &found, Range {0, 4}), (Range {3, 1}));
    EXPECT_EQ(utf8(found), "ue");
}

} // namespace

TEST(LatexGroups, TextBetweenBracketsFindsTheMatchingCloseAndUnwrapsDoubledBraces)
{
    struct Case {
        const char* text;
        size_t start;
        const char* braces; // nullptr: not closed
        Range group;
        const char* brackets;
    };
    // Unwrapping repeats, so three nested pairs give "a" with length 7, but a blank between the
    // braces stops it and is kept. Both searches run over the same text and ignore the other kind
    // of bracket: in "[[1], [2]] {x}" the braces are found at 11, behind the whole bracket group.
    const Case cases[] = {
        {"x{a}", 0, "a", {1, 3}, nullptr},
        {"{{a}}", 0, "a", {0, 5}, nullptr},
        {"{{{a}}}", 0, "a", {0, 7}, nullptr},
        {"{{a}{b}}", 0, "{a}{b}", {0, 8}, nullptr},
        {"{ {a} }", 0, " {a} ", {0, 7}, nullptr},
        {"{a} {b}", 1, "b", {4, 3}, nullptr},
        {"{a", 0, nullptr, {}, nullptr},
        {"[[1], [2]] {x}", 0, "x", {11, 3}, "[1], [2]"},
        {"[[1]]", 0, nullptr, {}, "[1]"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        auto text = String::withUTF8(test.text);
        Range group;
        auto braces = stringBetweenBracesInRange(*text, &group, test.start);
        // An unclosed group must give a null reference, not an empty string. In the other branch
        // the fatal assertion keeps a null result from being dereferenced.
        if (!test.braces) {
            EXPECT_EQ(braces, nullptr);
        } else {
            ASSERT_TRUE(braces);
            EXPECT_EQ(braces->utf8(), test.braces);
            EXPECT_EQ(group.location, test.group.location);
            EXPECT_EQ(group.length, test.group.length);
        }
        auto brackets = stringBetweenBracketsInRange(*text, nullptr, test.start);
        EXPECT_EQ(brackets ? brackets->utf8() : "<nil>", test.brackets ? test.brackets : "<nil>");
    }
}
