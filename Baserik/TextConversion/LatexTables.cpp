/*
 * Builds the tables that turn characters into LaTeX and LaTeX notation back into characters.
 * latexSymbols is the common source: symbolTable takes its running-text or its math column for
 * writing, and the two reading phases derive accent and letter notations from the running-text
 * column. An accented letter added there in braced form is therefore both written and read back.
 * The lists are put together only while a table is first built; after that the callers share the
 * finished table.
 */
#include "Baserik/TextConversion/ConversionTables.h"

#include "Baserik/TextConversion/ReplacementTable.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

// One character with its replacement for running text and the one for math mode.
struct LatexSymbol {
    char16_t character;
    std::u16string text;
    std::u16string formula;
};

// A math command: "$\name$" in running text, "\name " in math mode.
LatexSymbol mathSymbol(char16_t character, std::u16string_view name)
{
    // In math mode the blank ends the command name, so "αx" becomes "\alpha x" and not the unknown
    // command "\alphax". In running text the closing "$" does the same.
    std::u16string command = u"\\" + std::u16string(name);
    return {character, u"$" + command + u"$", command + u" "};
}

// For replacements that are written alike in running text and in math mode.
LatexSymbol sameInBoth(char16_t character, std::u16string_view replacement)
{
    return {character, std::u16string(replacement), std::u16string(replacement)};
}

// The source of both writing tables and of the notations read back. The superscripts ² and ³ and
// the subscript digits are not listed, because the conversion rewrites them together with the
// character before them in a later step.
std::vector<LatexSymbol> latexSymbols()
{
    std::vector<LatexSymbol> symbols;
    // Letters listed here are gone before latexFromText looks for font encodings, so only Greek
    // letters without an entry, such as "ά", get an LGR group there. The micro sign and the Greek
    // mu are different characters and both need their entry.
    const std::pair<char16_t, std::u16string_view> mathCommands[] = {
        // Greek letters
        {u'α', u"alpha"}, {u'β', u"beta"}, {u'γ', u"gamma"}, {u'δ', u"delta"}, {u'ε', u"varepsilon"},
        {u'ζ', u"zeta"}, {u'η', u"eta"}, {u'θ', u"theta"}, {u'ι', u"iota"}, {u'κ', u"kappa"}, {u'λ', u"lambda"},
        {u'μ', u"mu"}, {u'ν', u"nu"}, {u'ξ', u"xi"}, {u'π', u"pi"}, {u'ρ', u"rho"},
        {u'ς', u"varsigma"}, {u'σ', u"sigma"}, {u'τ', u"tau"}, {u'υ', u"upsilon"}, {u'φ', u"varphi"},
        {u'χ', u"chi"}, {u'ψ', u"psi"}, {u'ω', u"omega"}, {u'ϖ', u"varpi"}, {u'Γ', u"Gamma"}, {u'Δ', u"Delta"},
        {u'Θ', u"Theta"}, {u'Λ', u"Lambda"}, {u'ϑ', u"vartheta"}, {u'Ξ', u"Xi"}, {u'Π', u"Pi"},
        {u'Σ', u"Sigma"}, {u'Υ', u"Upsilon"}, {u'Φ', u"Phi"}, {u'Ψ', u"Psi"}, {u'Ω', u"Omega"},
        // Arrows, relations and operators
        {u'←', u"leftarrow"}, {u'→', u"rightarrow"}, {u'¬', u"neg"}, {u'∞', u"infty"}, {u'∂', u"partial"},
        {u'±', u"pm"}, {u'≠', u"ne"}, {u'≤', u"le"}, {u'≥', u"ge"}, {u'≪', u"ll"}, {u'≫', u"gg"},
        {u'≈', u"approx"}, {u'≐', u"doteq"}, {u'≅', u"cong"}, {u'≡', u"equiv"}, {u'∼', u"sim"},
        {u'•', u"bullet"}, {u'µ', u"mu"}, {u'∃', u"exists"}, {u'∈', u"in"}, {u'∉', u"notin"}, {u'∗', u"ast"},
        {u'∝', u"propto"}, {u'∧', u"wedge"}, {u'∨', u"vee"}, {u'≀', u"wr"}, {u'⊂', u"subset"},
        {u'⊃', u"supset"}, {u'⊆', u"subseteq"}, {u'⊇', u"supseteq"}, {u'⊏', u"sqsubset"},
        {u'⊐', u"sqsupset"}, {u'⊑', u"sqsubseteq"}, {u'⊒', u"sqsupseteq"}, {u'⋅', u"cdot"}, {u'○', u"circ"},
        {u'●', u"bullet"}, {u'∇', u"nabla"}, {u'ℏ', u"hbar"},
    };
    for (const auto& [character, name] : mathCommands)
        symbols.push_back(mathSymbol(character, name));
    // Omicron has no command: "\o" is the Latin ø, which math mode refuses.
    symbols.push_back({u'ο', u"$o$", u"o "});

    // The degree sign and the ring above look alike and are written alike, as a raised circle
    // after a thin space: "20°" becomes "20$\,^{\circ}$" in running text.
    for (char16_t degree : {u'°', u'˚'})
        symbols.push_back({degree, uR"($\,^{\circ}$)", uR"(\,^{\circ})"});
    // Running text keeps the character, which latexFontEncodingOf counts as a TS1 symbol; math
    // mode gets the command.
    symbols.push_back({u'×', u"×", uR"(\times )"});

    // The form of an entry decides whether it is read back: "\'{a}" and "{\ss}" have the shapes
    // addWrittenNotations recognises, while "\"A" has not and is listed separately by the reading
    // tables. The blank in entries such as "\S " ends the command name. U+00A0 becomes a bare "~",
    // which keeps its LaTeX meaning only because a typed "~" has been escaped before.
    const std::pair<char16_t, std::u16string_view> textCommands[] = {
        // Accented letters
        {u'Í', uR"(\'{I})"}, {u'Á', uR"(\'{A})"}, {u'Ó', uR"(\'{O})"}, {u'Ú', uR"(\'{U})"}, {u'É', uR"(\'{E})"},
        {u'í', uR"(\'{i})"}, {u'á', uR"(\'{a})"}, {u'ó', uR"(\'{o})"}, {u'ú', uR"(\'{u})"}, {u'é', uR"(\'{e})"},
        {u'Ì', uR"(\`{I})"}, {u'À', uR"(\`{A})"}, {u'Ò', uR"(\`{O})"}, {u'Ù', uR"(\`{U})"}, {u'È', uR"(\`{E})"},
        {u'ì', uR"(\`{i})"}, {u'à', uR"(\`{a})"}, {u'ò', uR"(\`{o})"}, {u'ù', uR"(\`{u})"}, {u'è', uR"(\`{e})"},
        {u'Î', uR"(\^{I})"}, {u'Â', uR"(\^{A})"}, {u'Ô', uR"(\^{O})"}, {u'Û', uR"(\^{U})"}, {u'Ê', uR"(\^{E})"},
        {u'î', uR"(\^{i})"}, {u'â', uR"(\^{a})"}, {u'ô', uR"(\^{o})"}, {u'û', uR"(\^{u})"}, {u'ê', uR"(\^{e})"},
        {u'Ï', uR"(\"I)"}, {u'Ä', uR"(\"A)"}, {u'Ö', uR"(\"O)"}, {u'Ü', uR"(\"U)"}, {u'Ë', uR"(\"E)"},
        {u'ï', uR"(\"i)"}, {u'ä', uR"(\"a)"}, {u'ö', uR"(\"o)"}, {u'ü', uR"(\"u)"}, {u'ë', uR"(\"e)"},
        {u'ç', uR"(\c{c})"}, {u'ã', uR"(\~{a})"}, {u'ñ', uR"(\~{n})"}, {u'õ', uR"(\~{o})"}, {u'å', uR"(\r{a})"},
        // Letters
        {u'Å', uR"({\AA})"}, {u'ø', uR"({\o})"}, {u'Ø', uR"({\O})"}, {u'Œ', uR"({\OE})"}, {u'œ', uR"({\oe})"},
        {u'Æ', uR"({\AE})"}, {u'æ', uR"({\ae})"}, {u'ß', uR"({\ss})"},
        // Quotes and marks
        {u'‘', uR"(\symbol{96})"}, {u'’', uR"(\symbol{39})"}, {u'“', uR"(\symbol{34})"}, {u'”', uR"(\symbol{34})"},
        {u'„', uR"(\symbol{34})"}, {u'❝', uR"(\symbol{34})"}, {u'❞', uR"(\symbol{34})"}, {u'«', u"\"<"},
        {u'»', u"\">"}, {u'¿', u"?'"},
        // Dashes and spaces
        {u'\u2010', u"-"}, {u'\u2011', u"-"}, {u'\u2012', u"--"}, {u'\u2013', u"--"}, {u'\u2014', u"---"},
        {u'\u2015', u"---"}, {u'\u00A0', u"~"},
        // Signs
        {u'§', uR"(\S )"}, {u'¶', uR"(\P )"}, {u'\uF8FF', uR"(\P )"}, {u'©', uR"(\copyright )"},
        {u'£', uR"(\pounds )"}, {u'¤', uR"(\textcurrency )"}, {u'†', uR"(\dag )"}, {u'‡', uR"(\ddag )"},
        {u'€', u"Euro"}, {u'☠', u"..."}, {u'…', uR"(\ldots )"},
    };
    for (const auto& [character, replacement] : textCommands)
        symbols.push_back(sameInBoth(character, replacement));
    return symbols;
}

// Both variants get the same keys and differ only in the replacements.
ReplacementTable symbolTable(bool textVariant)
{
    std::vector<ReplacementTable::Entry> entries;
    // The loop keeps the returned vector alive until it ends, so the references to its elements
    // stay valid.
    for (LatexSymbol& symbol : latexSymbols())
        entries.push_back({std::u16string(1, symbol.character), textVariant ? symbol.text : symbol.formula});
    return ReplacementTable(std::move(entries));
}

// The accent and diaeresis notations of one vowel that the first phase reads back.
void addVowelNotations(std::vector<ReplacementTable::Entry>& entries, char16_t vowel, char16_t acute, char16_t grave,
    char16_t circumflex, char16_t diaeresis)
{
    // The four characters must come in the order acute, grave, circumflex, diaeresis; they share
    // one type, so a swap would compile and read accents back wrongly.
    std::u16string v(1, vowel);
    auto add = [&](std::u16string notation, char16_t character) { entries.push_back({std::move(notation), std::u16string(1, character)}); };
    add(u"\\'{" + v + u"}", acute);
    add(u"{\\'" + v + u"}", acute);
    add(u"\\`{" + v + u"}", grave);
    add(u"{\\`" + v + u"}", grave);
    add(u"\\?{" + v + u"}", grave);
    add(u"{\\?" + v + u"}", grave);
    add(u"\\^{" + v + u"}", circumflex);
    add(u"{\\\"" + v + u"}", diaeresis);
    add(u"\\\"{" + v + u"}", diaeresis);
    // The form with the backslash needs its own entry beside the one below; with "\"a" matched
    // only from its quote on, the backslash would be left in the text.
    add(u"\\\"" + v, diaeresis);
    add(u"\"" + v, diaeresis);
}

// "\A{x}": the accent A over the letter x.
bool isBracedAccent(const std::u16string& notation)
{
    // The exact length keeps out "\symbol{96}" as well as the unbraced "\"I".
    return notation.size() == 5 && notation[0] == u'\\' && notation[2] == u'{' && notation[4] == u'}';
}

// An accent command of one non-letter character, which may stand right before its letter: "\^o"
// is an accent, while "\cc" would be a command of its own.
bool isSymbolAccent(char16_t command) { return std::u16string_view(u"'`^~").find(command) != std::u16string_view::npos; }

// Every accented or special letter as the conversion to LaTeX writes it ("\^{o}", "\c{c}",
// "{\ss}"), and the accents as BibTeX files write them, in braces ("{\^o}"): what is written is
// read back.
void addWrittenNotations(std::vector<ReplacementTable::Entry>& entries)
{
    // Some notations, such as "\'{a}" or "{\ae}", are also entered by the first phase itself; the
    // repeated entries name the same character, and a change to one has to be made in the other.
    for (const LatexSymbol& symbol : latexSymbols()) {
        const std::u16string& notation = symbol.text;
        const std::u16string character(1, symbol.character);
        const bool accent = isBracedAccent(notation);
        // Holds for commands in braces from "{\o}" up; math symbols begin with "$" and are passed
        // over.
        const bool letter = notation.size() > 3 && notation.front() == u'{' && notation[1] == u'\\' && notation.back() == u'}';
        // From "\^{o}" this takes "^" at index 1 and "o" at index 3 and builds "{\^o}". A letter
        // command such as "\c{c}" is left out, since "{\cc}" would name another command.
        if (accent && isSymbolAccent(notation[1]))
            entries.push_back({u"{\\" + notation.substr(1, 1) + notation.substr(3, 1) + u"}", character});
        if (accent || letter)
            entries.push_back({notation, character});
    }
}

} // namespace

// Has to be applied before unicodeToLatex, as latexFromText does: the notation written there
// consists of backslashes, braces and dollar signs, and escaping it afterwards would turn "\"a"
// into "\texttt{\symbol{92}}''a".
const ReplacementTable& latexSpecialCharacters()
{
    // latexFromText searches its escaped text for the replacements of "[", "]" and the backslash
    // to find the mini markup: "[**A**]" arrives there as "\symbol{91}**A**\symbol{93}" and
    // becomes a \subsection. Changing one of these three entries means changing those patterns
    // too.
    static const ReplacementTable table {
        {u"\"", u"''"},
        {u"#", uR"(\#)"},
        {u"$", uR"(\$)"},
        {u"&", uR"(\&)"},
        {u"%", uR"(\%)"},
        {u"{", uR"(\{)"},
        {u"}", uR"(\})"},
        {u"_", uR"(\_)"},
        {u"[", uR"(\symbol{91})"},
        {u"]", uR"(\symbol{93})"},
        {u"\\", uR"(\texttt{\symbol{92}})"},
        {u"~", uR"(\symbol{126})"},
        {u"^", uR"(\symbol{94})"},
        {u">", uR"(\texttt{>})"},
        {u"<", uR"(\texttt{<})"},
    };
    return table;
}

const ReplacementTable& unicodeToLatex(bool textVariant)
{
    // Both tables are built on the first call, whichever is asked for. As their keys are the same,
    // keptOutOfLatexComposition can ask the running-text table on behalf of math mode as well.
    static const ReplacementTable text = symbolTable(true);
    static const ReplacementTable formula = symbolTable(false);
    return textVariant ? text : formula;
}

const ReplacementTable& latexToTextFirstPhase()
{
    static const ReplacementTable table = [] {
        std::vector<ReplacementTable::Entry> entries;
        addVowelNotations(entries, u'i', u'í', u'ì', u'î', u'ï');
        addVowelNotations(entries, u'a', u'á', u'à', u'â', u'ä');
        addVowelNotations(entries, u'o', u'ó', u'ò', u'ô', u'ö');
        addVowelNotations(entries, u'u', u'ú', u'ù', u'û', u'ü');
        addVowelNotations(entries, u'e', u'é', u'è', u'ê', u'ë');
        // The capitals with a diaeresis are written without braces, so addWrittenNotations does
        // not pick them up and they are listed here. "\&" takes back the escaping of the
        // ampersand.
        const std::pair<std::u16string_view, std::u16string_view> others[] = {
            {uR"(\"I)", u"Ï"}, {uR"(\"A)", u"Ä"}, {uR"(\"O)", u"Ö"}, {uR"(\"U)", u"Ü"}, {uR"(\"E)", u"Ë"},
            {uR"({\ae})", u"æ"}, {uR"({\oe})", u"œ"}, {uR"(\cdot)", u"⋅"}, {uR"(\&)", u"&"},
        };
        for (const auto& [notation, character] : others)
            entries.push_back({std::u16string(notation), std::u16string(character)});
        addWrittenNotations(entries);
        return ReplacementTable(std::move(entries));
    }();
    return table;
}

// Holds the shorter notations that are parts of longer ones from the first phase, and therefore
// has to run on the result of that phase.
const ReplacementTable& latexToTextSecondPhase()
{
    static const ReplacementTable table = [] {
        std::vector<ReplacementTable::Entry> entries;
        const std::pair<std::u16string_view, std::u16string_view> diaereses[] = {
            {u"\"i", u"ï"}, {u"\"a", u"ä"}, {u"\"o", u"ö"}, {u"\"u", u"ü"}, {u"\"e", u"ë"},
            {u"\"I", u"Ï"}, {u"\"A", u"Ä"}, {u"\"O", u"Ö"}, {u"\"U", u"Ü"}, {u"\"E", u"Ë"},
        };
        for (const auto& [notation, character] : diaereses)
            entries.push_back({std::u16string(notation), std::u16string(character)});
        // An accent without braces: "\'e", "\^o", "\~n".
        for (const LatexSymbol& symbol : latexSymbols()) {
            const std::u16string& notation = symbol.text;
            // Turns "\^{o}" into "\^o" by taking the first two units and the letter at index 3.
            // Accents named by a letter, such as "\c" and "\r", are readable only in their braced
            // form.
            if (isBracedAccent(notation) && isSymbolAccent(notation[1]))
                entries.push_back({notation.substr(0, 2) + notation.substr(3, 1), std::u16string(1, symbol.character)});
        }
        return ReplacementTable(std::move(entries));
    }();
    return table;
}
