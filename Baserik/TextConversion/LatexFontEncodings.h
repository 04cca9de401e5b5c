#pragma once

// Which font encoding of TeX Live sets a character in a pdflatex document that reads UTF-8 and
// sets its text in T1 (as the system's templates do), and how a converted text reaches it. Latin
// letters are T1's, symbols TS1's (which LaTeX reaches from any encoding), Greek letters LGR's and
// Cyrillic ones T2A's, which the text selects around them; everything else (CJK, emoji, control
// characters) has no font in such a document and is printed as a visible replacement mark. The
// character sets are those the encodings' UTF-8 tables of TeX Live declare (t1enc.dfu, ts1enc.dfu,
// lgrenc.dfu and t2aenc.dfu).

#include <string>
#include <string_view>

enum class LatexFontEncoding {
    // Printable ASCII and the line and tab characters: any document sets them.
    ASCII,
    // A text symbol of TS1, reached from every text encoding.
    TS1,
    T1,
    LGR,
    T2A,
    // No font of the document sets it.
    None,
};

LatexFontEncoding latexFontEncodingOf(char32_t character);

// The name LaTeX knows the encoding by ("T1", "LGR", ...); empty for ASCII and None.
std::string_view latexFontEncodingName(LatexFontEncoding encoding);

// The mark printed for a character no font sets: a question mark in a thin box.
inline constexpr std::u16string_view LatexReplacementMark = uR"({\fboxsep=0.5pt\fbox{?}})";

// Puts the characters outside ASCII where a font sets them: runs of Greek and Cyrillic in a group
// that selects their encoding ("{\fontencoding{LGR}\selectfont Ελλάδα}", inside an \mbox in math
// mode), T1 letters and TS1 symbols as they are, and every other character as the replacement
// mark, logging one line that names the characters replaced.
void setCharactersInFontEncodings(std::u16string_view text, std::u16string& result, bool mathMode);

// A LaTeX document whose text selects the encodings above has their declarations added before
// "\begin{document}" (fontenc loaded with them, the document's own default encoding kept last, so
// it stays the default); any other text is answered unchanged.
std::u16string declaringFontEncodingsOfText(std::u16string_view document);
