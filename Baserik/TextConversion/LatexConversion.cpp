#include "Baserik/TextConversion/LatexConversion.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/TextConversion/ConversionTables.h"
#include "Baserik/TextConversion/LatexFontEncodings.h"
#include "Baserik/TextConversion/ReplacementTable.h"
#include "Baserik/TextConversion/UnicodeComposition.h"

#include <algorithm>

namespace {

constexpr std::u16string_view LineBreakMarkup = u"<CR>";
// Stands for a "<CR>" until runs of line feeds have been shortened, then becomes "\newline".
constexpr std::u16string_view LineBreakMarker = u"\ncarriage\nreturn\n";

bool isSuperscriptDigit(char16_t character)
{
    return character == u'²' || character == u'³';
}

bool isSubscriptDigit(char16_t character)
{
    return character >= u'\u2080' && character <= u'\u2089';
}

// Characters the conversion replaces itself, which the compatibility composition must leave
// alone (it would turn "²" and "₂" into plain digits and a no-break space into a blank).
bool keptOutOfLatexComposition(char16_t character)
{
    return isSuperscriptDigit(character) || isSubscriptDigit(character) || unicodeToLatex(true).hasKeyStartingWith(character);
}

void replaceLineBreakMarkup(std::u16string_view text, std::u16string& result)
{
    size_t copiedUpTo = 0;
    for (size_t found = text.find(LineBreakMarkup); found != std::u16string_view::npos; found = text.find(LineBreakMarkup, copiedUpTo)) {
        result.append(text.substr(copiedUpTo, found - copiedUpTo));
        SRLog("Found <CR> at {%lu, %lu}", result.size(), LineBreakMarkup.size());
        result.append(LineBreakMarker);
        copiedUpTo = found + LineBreakMarkup.size();
    }
    result.append(text.substr(copiedUpTo));
}

// Shortens every run of the character to at most `maximum`.
void limitRuns(std::u16string& text, char16_t character, size_t maximum)
{
    size_t kept = 0;
    size_t run = 0;
    for (char16_t each : text) {
        run = each == character ? run + 1 : 0;
        if (run <= maximum)
            text[kept++] = each;
    }
    text.resize(kept);
}

bool isBlankLatex(std::u16string_view text)
{
    constexpr std::u16string_view newline = uR"(\newline)";
    for (size_t position = 0; position < text.size();) {
        if (text[position] == u' ' || text[position] == u'\t')
            ++position;
        else if (text.substr(position).starts_with(newline))
            position += newline.size();
        else
            return false;
    }
    return true;
}

// Each stretch from an opener to the next closer becomes the command with the text between.
void convertHeadings(std::u16string_view text, std::u16string& result, std::u16string_view opener,
    std::u16string_view closer, std::u16string_view command)
{
    size_t copiedUpTo = 0;
    for (size_t open = text.find(opener); open != std::u16string_view::npos; open = text.find(opener, copiedUpTo)) {
        size_t close = text.find(closer, open + opener.size());
        if (close == std::u16string_view::npos)
            break;
        result.append(text.substr(copiedUpTo, open - copiedUpTo));
        result.append(command);
        result.push_back(u'{');
        result.append(text.substr(open + opener.size(), close - open - opener.size()));
        result.push_back(u'}');
        copiedUpTo = close + closer.size();
    }
    result.append(text.substr(copiedUpTo));
}

// Takes the last character (a whole surrogate pair) off the text.
std::u16string takeLastCharacter(std::u16string& text)
{
    if (text.empty())
        return {};
    size_t length = text.size() >= 2 && text.back() >= 0xDC00 && text.back() <= 0xDFFF && text[text.size() - 2] >= 0xD800
            && text[text.size() - 2] <= 0xDBFF
        ? 2
        : 1;
    std::u16string last = text.substr(text.size() - length);
    text.resize(text.size() - length);
    return last;
}

// "m²" → "{m}\textsuperscript{2}" (a sign at the very start stays); subscript digits "H₂" →
// "$H_{2}$" in running text, "H_{2}" in math mode.
void applyScriptRules(std::u16string_view text, std::u16string& result, bool textVariant)
{
    for (size_t position = 0; position < text.size(); ++position) {
        char16_t character = text[position];
        if (isSuperscriptDigit(character) && !result.empty()) {
            std::u16string base = takeLastCharacter(result);
            result += u"{";
            result += base;
            result += uR"(}\textsuperscript{)";
            result += character == u'²' ? u'2' : u'3';
            result += u"}";
        } else if (isSubscriptDigit(character)) {
            std::u16string digits;
            for (; position < text.size() && isSubscriptDigit(text[position]); ++position)
                digits.push_back(static_cast<char16_t>(text[position] - 0x2050));
            --position;
            if (textVariant)
                result += u"$" + takeLastCharacter(result) + u"_{" + digits + u"}$";
            else
                result += u"_{" + digits + u"}";
        } else {
            result.push_back(character);
        }
    }
}

// "v⃗" → "\vec{v}": everything before the first combining arrow.
void applyVectorArrow(std::u16string& text)
{
    size_t arrow = text.find(u'\u20D7');
    if (arrow != std::u16string_view::npos)
        text.replace(0, arrow + 1, uR"(\vec{)" + text.substr(0, arrow) + u"}");
}

// The text being converted and a second buffer that each step writes into; they swap after each
// step, so a long text goes through all steps without a fresh allocation per step.
class TextRewriter {
public:
    explicit TextRewriter(std::u16string text) : text_(std::move(text)) { output_.reserve(text_.size() + text_.size() / 4); }

    template <class Step>
    void rewrite(Step&& step)
    {
        output_.clear();
        step(std::u16string_view(text_), output_);
        text_.swap(output_);
    }
    void rewrite(const ReplacementTable& table)
    {
        rewrite([&](std::u16string_view text, std::u16string& result) { table.apply(text, result); });
    }
    std::u16string& text() noexcept { return text_; }

private:
    std::u16string text_;
    std::u16string output_;
};

void applyUnicodeRules(TextRewriter& rewriter, bool textVariant)
{
    rewriter.rewrite(unicodeToLatex(textVariant));
    rewriter.rewrite([&](std::u16string_view text, std::u16string& result) { applyScriptRules(text, result, textVariant); });
    applyVectorArrow(rewriter.text());
}

const ReplacementTable& lineBreakMarkers()
{
    // The blank ends the command, so that a word right after it is not read as part of its name.
    static const ReplacementTable table {{LineBreakMarker, uR"(\newline )"}};
    return table;
}

const ReplacementTable& dashesAndLeadingSuperscripts()
{
    static const ReplacementTable table {
        {u"-,", uR"(\mbox{-,})"}, {u"²", uR"(\textsuperscript{2})"}, {u"³", uR"(\textsuperscript{3})"}};
    return table;
}

const ReplacementTable& lineFeedsForTableMode()
{
    static const ReplacementTable table {{u"\n", uR"( \newline )"}};
    return table;
}

const ReplacementTable& lineFeedsForParagraphs()
{
    static const ReplacementTable table {
        {u"\n\n", u" \\par \\vspace{0.2cm}\n\n"},
        {uR"(\symbol{91}\texttt{\symbol{92}}n\symbol{93})", uR"( \\ )"},
    };
    return table;
}

} // namespace

void replaceUnicodesWithLatex(std::u16string& text, bool textVariant)
{
    TextRewriter rewriter(std::move(text));
    applyUnicodeRules(rewriter, textVariant);
    text = std::move(rewriter.text());
}

std::u16string latexFromText(std::u16string_view source, const LatexConversionOptions& options)
{
    TextRewriter rewriter(compatibilityComposed(source, keptOutOfLatexComposition));
    rewriter.rewrite(replaceLineBreakMarkup);
    rewriter.rewrite(latexSpecialCharacters());
    applyUnicodeRules(rewriter, !options.mathMode);
    // What the table left outside ASCII goes to the font that sets it, or becomes a visible mark:
    // one character must never make a whole document fail.
    rewriter.rewrite([&](std::u16string_view text, std::u16string& result) { setCharactersInFontEncodings(text, result, options.mathMode); });
    limitRuns(rewriter.text(), u'\n', 2);
    rewriter.rewrite(lineBreakMarkers());
    if (isBlankLatex(rewriter.text()))
        return {};
    rewriter.text().erase(0, std::min(rewriter.text().find_first_not_of(u'\n'), rewriter.text().size()));
    rewriter.rewrite(dashesAndLeadingSuperscripts());
    rewriter.rewrite([](std::u16string_view text, std::u16string& result) {
        convertHeadings(text, result, uR"(\symbol{91}**)", uR"(**\symbol{93})", uR"(\subsection)");
    });
    rewriter.rewrite([](std::u16string_view text, std::u16string& result) {
        convertHeadings(text, result, uR"(\symbol{91}*)", uR"(*\symbol{93})", uR"(\paragraph)");
    });
    if (!options.suppressLineFeedReplacement) {
        limitRuns(rewriter.text(), u'\t', 1);
        rewriter.rewrite(convertTabSeparatedLinesToTables);
    }
    rewriter.rewrite(options.tableMode ? lineFeedsForTableMode() : lineFeedsForParagraphs());
    return std::move(rewriter.text());
}
