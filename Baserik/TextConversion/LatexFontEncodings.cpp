/*
 * Sorts characters by the LaTeX font encoding that has them and rewrites a text so that each one
 * can be set. latexFontEncodingOf looks a code point up in sorted range tables, and
 * setCharactersInFontEncodings uses the answer to open and close encoding groups or to print the
 * replacement mark. declaringFontEncodingsOfText later searches the finished document for the
 * openings of those groups and loads the encodings it finds. Both sides take the opening from
 * groupOpening, which is what ties them together.
 */
#include "Baserik/TextConversion/LatexFontEncodings.h"

#include "Baserik/Logging/SRLog.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

namespace {

// Both ends belong to the range. The tables made of these must stay ascending and free of overlaps
// within one table, because inRanges searches them by bisection.
struct CodeRange {
    char32_t first;
    char32_t last;
};

// From TeX Live's UTF-8 tables of the encodings; the tests compare them with the installed files.
constexpr CodeRange ts1Ranges[] = {
    {0x00A2, 0x00AA}, {0x00AC, 0x00AC}, {0x00AE, 0x00B7}, {0x00B9, 0x00BA}, {0x00BC, 0x00BE}, {0x00D7, 0x00D7},
    {0x00F7, 0x00F7}, {0x0192, 0x0192}, {0x02C7, 0x02C7}, {0x02D8, 0x02D8}, {0x02DD, 0x02DD}, {0x0E3F, 0x0E3F},
    {0x2016, 0x2016}, {0x2020, 0x2022}, {0x2030, 0x2031}, {0x203B, 0x203B}, {0x203D, 0x203D}, {0x2044, 0x2044},
    {0x204E, 0x204E}, {0x2052, 0x2052}, {0x20A1, 0x20A1}, {0x20A4, 0x20A4}, {0x20A6, 0x20A6}, {0x20A9, 0x20A9},
    {0x20AB, 0x20AC}, {0x20B1, 0x20B1}, {0x2103, 0x2103}, {0x2116, 0x2117}, {0x211E, 0x211E}, {0x2120, 0x2120},
    {0x2122, 0x2122}, {0x2126, 0x2127}, {0x212E, 0x212E}, {0x2190, 0x2193}, {0x2329, 0x232A}, {0x2422, 0x2422},
    {0x25E6, 0x25E6}, {0x25EF, 0x25EF}, {0x266A, 0x266A}, {0x27E8, 0x27E9}, {0x3008, 0x3009}, {0xFEFF, 0xFEFF},
};
constexpr CodeRange t1Ranges[] = {
    {0x00A0, 0x00A1}, {0x00A3, 0x00A3}, {0x00AB, 0x00AB}, {0x00AD, 0x00AD}, {0x00BB, 0x00BB}, {0x00BF, 0x00D6},
    {0x00D8, 0x00F6}, {0x00F8, 0x0125}, {0x0128, 0x0137}, {0x0139, 0x013E}, {0x0141, 0x0148}, {0x014A, 0x0165},
    {0x0168, 0x017E}, {0x01C4, 0x01D4}, {0x01E2, 0x01E3}, {0x01E6, 0x01EB}, {0x01F0, 0x01F0}, {0x01F4, 0x01F5},
    {0x0218, 0x021B}, {0x0232, 0x0233}, {0x0237, 0x0237}, {0x02D9, 0x02D9}, {0x02DB, 0x02DB}, {0x1E02, 0x1E03},
    {0x1E0D, 0x1E0D}, {0x1E1E, 0x1E21}, {0x1E25, 0x1E25}, {0x1E30, 0x1E31}, {0x1E37, 0x1E37}, {0x1E43, 0x1E43},
    {0x1E45, 0x1E45}, {0x1E47, 0x1E47}, {0x1E5B, 0x1E5B}, {0x1E63, 0x1E63}, {0x1E6D, 0x1E6D}, {0x1E8E, 0x1E91},
    {0x1E9E, 0x1E9E}, {0x1EF2, 0x1EF3}, {0x200C, 0x200C}, {0x2010, 0x2015}, {0x2018, 0x201A}, {0x201C, 0x201E},
    {0x2030, 0x2031}, {0x2039, 0x203A}, {0x2423, 0x2423}, {0xFB00, 0xFB06},
};
// The Greek and Greek Extended blocks' share of the table.
constexpr CodeRange lgrRanges[] = {
    {0x0374, 0x0375}, {0x037A, 0x037A}, {0x037E, 0x037E}, {0x0384, 0x038A}, {0x038C, 0x038C}, {0x038E, 0x03A1},
    {0x03A3, 0x03CE}, {0x03D0, 0x03D1}, {0x03D5, 0x03D6}, {0x03D8, 0x03DD}, {0x03DF, 0x03E1}, {0x03F0, 0x03F1},
    {0x03F4, 0x03F5}, {0x1F00, 0x1F15}, {0x1F18, 0x1F1D}, {0x1F20, 0x1F45}, {0x1F48, 0x1F4D}, {0x1F50, 0x1F57},
    {0x1F59, 0x1F59}, {0x1F5B, 0x1F5B}, {0x1F5D, 0x1F5D}, {0x1F5F, 0x1F7D}, {0x1F80, 0x1FB4}, {0x1FB6, 0x1FC4},
    {0x1FC6, 0x1FD3}, {0x1FD6, 0x1FDB}, {0x1FDD, 0x1FEF}, {0x1FF2, 0x1FF4}, {0x1FF6, 0x1FFE},
};
// The Cyrillic block's share of the table.
constexpr CodeRange t2aRanges[] = {
    {0x0400, 0x045F}, {0x0490, 0x0493}, {0x0496, 0x049D}, {0x04A0, 0x04A5}, {0x04AA, 0x04AB}, {0x04AE, 0x04B3},
    {0x04B6, 0x04BB}, {0x04C0, 0x04C2}, {0x04D0, 0x04DF}, {0x04E2, 0x04E9}, {0x04EC, 0x04F5}, {0x04F8, 0x04F9},
};

template <size_t Count>
bool inRanges(const CodeRange (&ranges)[Count], char32_t character)
{
    // Finds the first range that starts after the character, so only the range before it can hold
    // the character. In t1Ranges, U+0131 lands before {0x0139, 0x013E} and lies inside the
    // preceding {0x0128, 0x0137}; U+0126 lands before {0x0128, 0x0137} and is past the end of
    // {0x00F8, 0x0125}, so it is not found.
    auto after = std::upper_bound(std::begin(ranges), std::end(ranges), character, [](char32_t value, const CodeRange& range) { return value < range.first; });
    return after != std::begin(ranges) && character <= std::prev(after)->last;
}

// The code point at the position and how many units it takes (an unpaired surrogate stands alone).
std::pair<char32_t, size_t> codePointAt(std::u16string_view text, size_t position)
{
    char16_t unit = text[position];
    // The position must lie inside the text. For the units D83D DE00 the sum is 0x10000 + (0x3D <<
    // 10) + 0x200 = 0x1F600, taking two units.
    if (unit >= 0xD800 && unit <= 0xDBFF && position + 1 < text.size() && text[position + 1] >= 0xDC00 && text[position + 1] <= 0xDFFF)
        return {0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[position + 1]) - 0xDC00), 2};
    // A lone surrogate is in none of the range tables, so it ends up as the replacement mark
    // instead of reaching the document.
    return {unit, 1};
}

// Widens each byte to one UTF-16 unit, which is right for ASCII alone; other UTF-8 text would come
// out garbled.
void appendASCII(std::u16string& result, std::string_view text) { result.append(text.begin(), text.end()); }

// The encodings a text selects for its characters, in the order fontenc is to load them. Latin
// letters stay as they are: the documents set T1.
constexpr LatexFontEncoding selectedEncodings[] = {LatexFontEncoding::LGR, LatexFontEncoding::T2A};

// Only these encodings need a group around their characters; for the others the character is
// written as it is or replaced by the mark.
bool isSelected(LatexFontEncoding encoding)
{
    return std::find(std::begin(selectedEncodings), std::end(selectedEncodings), encoding) != std::end(selectedEncodings);
}

std::u16string groupOpening(LatexFontEncoding encoding)
{
    std::u16string opening;
    // The doubled braces are literal ones for fmt. The final blank ends the command name and is
    // swallowed by TeX, so it does not print. declaringFontEncodingsOfText searches for this exact
    // text.
    appendASCII(opening, fmt::format("\\fontencoding{{{}}}\\selectfont ", latexFontEncodingName(encoding)));
    return opening;
}

} // namespace

LatexFontEncoding latexFontEncodingOf(char32_t character)
{
    // Other control characters, DEL included, pass this test and every table below and so count as
    // None.
    if ((character >= 0x20 && character < 0x7F) || character == u'\n' || character == u'\r' || character == u'\t')
        return LatexFontEncoding::ASCII;
    // The order decides where tables overlap: U+2030 and U+2031 are in both the TS1 and the T1
    // table and are answered as TS1.
    if (inRanges(ts1Ranges, character))
        return LatexFontEncoding::TS1;
    if (inRanges(t1Ranges, character))
        return LatexFontEncoding::T1;
    if (inRanges(lgrRanges, character))
        return LatexFontEncoding::LGR;
    if (inRanges(t2aRanges, character))
        return LatexFontEncoding::T2A;
    return LatexFontEncoding::None;
}

std::string_view latexFontEncodingName(LatexFontEncoding encoding)
{
    switch (encoding) {
    case LatexFontEncoding::TS1: return "TS1";
    case LatexFontEncoding::T1: return "T1";
    case LatexFontEncoding::LGR: return "LGR";
    case LatexFontEncoding::T2A: return "T2A";
    default: return {};
    }
}

void setCharactersInFontEncodings(std::u16string_view text, std::u16string& result, bool mathMode)
{
    std::string replaced;
    // ASCII doubles as "no group is open"; any other value is the encoding of the group being
    // written.
    LatexFontEncoding open = LatexFontEncoding::ASCII;
    auto close = [&] {
        // Must match the opening below: math mode opens two braces, the one of the \mbox and the
        // one of the group that keeps the font change local.
        if (open != LatexFontEncoding::ASCII)
            result += mathMode ? u"}}" : u"}";
        open = LatexFontEncoding::ASCII;
    };
    for (size_t position = 0; position < text.size();) {
        auto [character, length] = codePointAt(text, position);
        LatexFontEncoding encoding = latexFontEncodingOf(character);
        // Any change of encoding ends the group, a blank included, so two Greek words give two
        // groups. Within a run the encoding equals the open one and nothing is written between the
        // characters.
        if (encoding != open)
            close();
        // For "жa" this writes "{\fontencoding{T2A}\selectfont " before the "ж"; the "a" then
        // closes the group, giving "{\fontencoding{T2A}\selectfont ж}a".
        if (isSelected(encoding) && open == LatexFontEncoding::ASCII) {
            result += mathMode ? u"\\mbox{{" : u"{";
            result += groupOpening(encoding);
            open = encoding;
        }
        if (encoding == LatexFontEncoding::None) {
            result += LatexReplacementMark;
            replaced += fmt::format(" U+{:04X}", uint32_t(character));
        } else {
            result.append(text.substr(position, length));
        }
        position += length;
    }
    // A run that reaches the end of the text has no following character to close its group.
    close();
    if (!replaced.empty())
        SRLog("No font of the LaTeX document sets%s; printed as a boxed question mark", replaced.c_str());
}

std::u16string declaringFontEncodingsOfText(std::u16string_view document)
{
    std::string used;
    for (LatexFontEncoding encoding : selectedEncodings) {
        // The search covers the whole document, and each encoding is listed once however many
        // groups select it.
        if (document.find(groupOpening(encoding)) != std::u16string_view::npos)
            used += fmt::format("{},", latexFontEncodingName(encoding));
    }
    constexpr std::u16string_view begin = uR"(\begin{document})";
    size_t at = document.find(begin);
    // Without a group there is nothing to declare, and without the begin line there is no preamble
    // to declare it in.
    if (used.empty() || at == std::u16string_view::npos)
        return std::u16string(document);
    std::u16string result(document.substr(0, at));
    appendASCII(result, fmt::format("\\makeatletter\\edef\\tessarine@fontenc{{\\noexpand\\usepackage[{}\\encodingdefault]{{fontenc}}}}"
                                    "\\tessarine@fontenc\\makeatother\n",
                            used));
    result.append(document.substr(at));
    return result;
}
