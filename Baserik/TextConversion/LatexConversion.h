#pragma once

// The conversions between plain text and LaTeX, on plain UTF-16 text. The string categories in
// SRStringLatexExtension.h and NSMutableStringLatexExtension.h are built on them.

#include <string>
#include <string_view>

struct LatexConversionOptions {
    // Characters in their math-mode form.
    bool mathMode = false;
    // Every line feed becomes a LaTeX line break; otherwise empty lines become paragraph breaks.
    bool tableMode = false;
    // Tabs are left alone: no tables from tab-separated lines.
    bool suppressLineFeedReplacement = false;
};

// A user text as LaTeX source: special characters escaped, non-ASCII characters in LaTeX
// notation, the others in the font encoding that sets them or as a replacement mark
// (LatexFontEncodings.h), the system's mini markup ("<CR>" line breaks, "[**heading**]" and
// "[*heading*]", tab-separated lines as tables) turned into LaTeX constructs.
std::u16string latexFromText(std::u16string_view text, const LatexConversionOptions& options);

// The characters of the characters-to-LaTeX table replaced, then superscripts ² and ³,
// subscript digits and the combining arrow turned into their LaTeX forms.
void replaceUnicodesWithLatex(std::u16string& text, bool textVariant);

// Lines holding tabs become tabular environments, one row per line, one column per cell; the
// result replaces the contents of `result`.
void convertTabSeparatedLinesToTables(std::u16string_view text, std::u16string& result);

// LaTeX accent notation read back into characters; braces around single capitals removed.
std::u16string textFromLatex(std::u16string_view latex);

// Capital letters outside "$" math protected by braces, from the second character on.
std::u16string embracingUppercaseCharacters(std::u16string_view text);
std::u16string removingEmbracesFromUppercaseCharacters(std::u16string_view text);
