/*
 * Checks which font encoding each character is assigned to and how that choice shows in LaTeX text
 * and in a document's preamble. The first test takes its expected sets from the tables of an
 * installed TeX Live and is skipped where they are missing. The second converts sample texts and
 * reads the log for characters that no font covers. The third checks that the encodings selected
 * in a text are declared before the document begins.
 */
#include "Baserik/TextConversion/LatexFontEncodings.h"
#include "Baserik/TextConversion/SRStringLatexExtension.h"
#include "Baserik/tests/FixtureFiles.h"
#include "Baserik/tests/LogCapture.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <set>
#include <string>

namespace {

// The code points a UTF-8 table of TeX Live declares; nothing when TeX Live is not installed.
std::optional<std::set<char32_t>> declaredByTeXLive(const char* file)
{
    // A failed run, missing output and an unreadable file all end in nullopt, so the caller can
    // skip the test instead of comparing with an empty set.
    Ref<Data> output;
    if (Task::run(*"/usr/bin/kpsewhich"_s, Array::withObjects({String::withUTF8(file)}).get(), nullptr, &output, nullptr) != 0 || !output)
        return std::nullopt;
    std::string path(output->view());
    // kpsewhich ends the path with a newline, which would spoil the file name. If the output is
    // nothing but newlines, npos + 1 wraps to 0 and the path becomes empty.
    path.erase(path.find_last_not_of('\n') + 1);
    auto text = readFileContents(path);
    if (!text)
        return std::nullopt;
    std::set<char32_t> points;
    // The pattern is tied to the start of a line, with multiline making ^ match at each one, so
    // declarations behind a comment sign are passed over. The captured digits are read in base 16:
    // "0410" becomes 0x410.
    static const std::regex declaration(R"(^\s*\\DeclareUnicodeCharacter\{([0-9A-Fa-f]+)\})", std::regex::multiline);
    for (std::sregex_iterator match(text->begin(), text->end(), declaration), end; match != end; ++match)
        points.insert(char32_t(std::stoul((*match)[1].str(), nullptr, 16)));
    return points;
}

std::set<char32_t> codePointsOf(LatexFontEncoding encoding)
{
    std::set<char32_t> points;
    // The range covers the first two Unicode planes; a character assigned an encoding beyond them
    // would go unnoticed here.
    for (char32_t character = 0; character < 0x20000; ++character) {
        if (latexFontEncodingOf(character) == encoding)
            points.insert(character);
    }
    return points;
}

std::string latex(const char* text, bool mathMode = false)
{
    return latexRepresentationMathMode(*String::withUTF8(text), mathMode, false)->utf8();
}

} // namespace

TEST(LatexFontEncodings, TheCharacterSetsAreThoseTeXLiveDeclares)
{
    auto t1 = declaredByTeXLive("t1enc.dfu");
    auto ts1 = declaredByTeXLive("ts1enc.dfu");
    auto lgr = declaredByTeXLive("lgrenc.dfu");
    auto t2a = declaredByTeXLive("t2aenc.dfu");
    if (!t1 || !ts1 || !lgr || !t2a)
        GTEST_SKIP() << "TeX Live's UTF-8 tables are not installed";
    EXPECT_EQ(codePointsOf(LatexFontEncoding::TS1), *ts1);
    // A character has just one encoding, but both tables may declare it. TS1 wins in that case, so
    // its characters are taken out of the T1 set before comparing.
    std::set<char32_t> latin;
    for (char32_t point : *t1)
        if (!ts1->count(point))
            latin.insert(point);
    EXPECT_EQ(codePointsOf(LatexFontEncoding::T1), latin);
    // Greek and Cyrillic letters; the tables' punctuation is T1's or TS1's already.
    std::set<char32_t> greek;
    for (char32_t point : *lgr)
        if ((point >= 0x370 && point <= 0x3FF) || (point >= 0x1F00 && point <= 0x1FFF))
            greek.insert(point);
    EXPECT_EQ(codePointsOf(LatexFontEncoding::LGR), greek);
    std::set<char32_t> cyrillic;
    for (char32_t point : *t2a)
        if (point >= 0x400 && point <= 0x4FF)
            cyrillic.insert(point);
    EXPECT_EQ(codePointsOf(LatexFontEncoding::T2A), cyrillic);
}

TEST(LatexFontEncodings, GreekAndCyrillicSelectTheirFontsAndOtherCharactersBecomeOneMarkEach)
{
    LogCapture log;
    struct Case {
        const char* text;
        bool mathMode;
        std::string expected;
    };
    // Each replaced character gives one of these marks, so three unknown characters give three
    // marks, with the space between them kept.
    const std::string mark = R"({\fboxsep=0.5pt\fbox{?}})";
    // In math mode the font switch is wrapped in \mbox. The literal with the control character is
    // split in two because "b" is a hexadecimal digit and would otherwise join the escape \x07.
    const Case cases[] = {
        // Letters with a command of their own keep it; the others of the word take the Greek font.
        {"Ελλάδα", false, R"({\fontencoding{LGR}\selectfont Ε}$\lambda$$\lambda${\fontencoding{LGR}\selectfont ά}$\delta$$\alpha$)"},
        {"Ωραία Ήπειρος", false, R"($\Omega$$\rho$$\alpha${\fontencoding{LGR}\selectfont ί}$\alpha$ )"
                                 R"({\fontencoding{LGR}\selectfont Ή}$\pi$$\varepsilon$$\iota$$\rho$$o$$\varsigma$)"},
        {"Москва", false, R"({\fontencoding{T2A}\selectfont Москва})"},
        {"Ε", true, R"(\mbox{{\fontencoding{LGR}\selectfont Ε}})"},
        {"東京 😀", false, mark + mark + " " + mark},
        // Latin letters and symbols stand as they are in a T1 document; control characters do not.
        {"Łódź 1‰", false, R"(Ł\'{o}dź 1‰)"},
        {"a\x07" "b", false, "a" + mark + "b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(latex(c.text, c.mathMode), c.expected) << c.text;
    // The log spans all the rows. Two of them contain replaced characters, and the one with three
    // of them still adds a single line.
    EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(), [](const std::string& line) { return line.find("No font") != std::string::npos; }), 2)
        << "one line per text with replaced characters";
    EXPECT_TRUE(log.containsText("sets U+6771 U+4EAC U+1F600;"));
    EXPECT_TRUE(log.containsText("sets U+0007;"));
}

TEST(LatexFontEncodings, ADocumentDeclaresTheEncodingsItsTextSelects)
{
    const std::u16string preamble = u"\\documentclass{article}\n\\usepackage[T1]{fontenc}\n";
    const std::u16string body = u"\\begin{document}\nX\n\\end{document}\n";
    EXPECT_EQ(declaringFontEncodingsOfText(preamble + body), preamble + body) << "nothing to declare";
    std::u16string greekAndCyrillic = preamble + body;
    // Cyrillic comes first in the text, but the expected declaration names LGR before T2A, so its
    // order does not follow the text.
    greekAndCyrillic.insert(greekAndCyrillic.find(u"X"), u"{\\fontencoding{T2A}\\selectfont Д}{\\fontencoding{LGR}\\selectfont Ε}");
    std::u16string declared = declaringFontEncodingsOfText(greekAndCyrillic);
    // The searched text ends with \begin{document}, which pins the declaration to the place
    // directly before it.
    EXPECT_NE(declared.find(u"\\noexpand\\usepackage[LGR,T2A,\\encodingdefault]{fontenc}}\\tessarine@fontenc\\makeatother\n\\begin{document}"),
        std::u16string::npos);
    // This text selects LGR but has no \begin{document}, so there is no place for a declaration
    // and it comes back unchanged.
    std::u16string withoutDocument = u"{\\fontencoding{LGR}\\selectfont Ε}";
    EXPECT_EQ(declaringFontEncodingsOfText(withoutDocument), withoutDocument);
}
