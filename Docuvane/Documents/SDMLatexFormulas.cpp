/*
 * Turns the formula attachments of a text into LaTeX, line by line. A line with a display formula
 * outside an equation array becomes one environment that takes in its words and tabs as well. In
 * the remaining lines text formulas become "$...$" in place, and the run of an equation array
 * becomes one environment with a row per formula. Formulas without a LaTeX form are left out, and
 * user defaults can name the environments for the simpler cases.
 */
#include "Docuvane/Documents/SDMLatexPasses.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Docuvane/Documents/SDMExportText.h"
#include "Docuvane/Documents/SDMFormulaCarrier.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Values/MutableAttributedString.h"

#include <string_view>
#include <vector>

namespace {

// The environment a setting names: letters with an optional trailing "*", else the fallback,
// since the name goes into "\begin{...}" as it is.
std::u16string latexEnvironmentSetting(const char* key, std::u16string_view fallback)
{
    Ref<String> value = UserDefaults::standardUserDefaults().stringForKey(*String::withUTF8(key));
    if (!value || value->length() == 0)
        return std::u16string(fallback);
    const std::u16string& name = value->characters();
    // One trailing "*" is set aside and what remains must be letters only: "dmath*" passes with
    // five letters, while "*" alone, "eq1" and "my eq" fall back. The length test above makes
    // back() valid.
    const size_t letters = name.size() - (name.back() == u'*' ? 1 : 0);
    bool valid = letters > 0;
    for (size_t index = 0; valid && index < letters; ++index)
        valid = (name[index] >= u'a' && name[index] <= u'z') || (name[index] >= u'A' && name[index] <= u'Z');
    if (valid)
        return name;
    SRLog("%@ \"%@\" is no LaTeX environment name: %@ is used", String::withUTF8(key).get(), value.get(),
        String::withCharacters(std::u16string(fallback)).get());
    return std::u16string(fallback);
}

std::u16string numberedEnvironment() { return latexEnvironmentSetting("LaTeXTagForNumberedEq", u"dmath"); }
std::u16string unnumberedEnvironment() { return latexEnvironmentSetting("LaTeXTagForUnnumberedEq", u"dmath*"); }

SDMFormulaCarrier* latexFormulaAt(const SDMRunTextRewriter& text, size_t position)
{
    return as<SDMFormulaCarrier>(text.attributeAt(SDMFormulaAttributeName(), position));
}

std::u16string formulaKey(const SDMFormulaCarrier& carrier) { return exportText(carrier.sourceKey().get()); }

// Only a numbered formula with a source key gets a label: key 12 gives "\label{formula12}".
std::u16string formulaLabel(const SDMFormulaCarrier& carrier)
{
    const std::u16string key = formulaKey(carrier);
    return carrier.isNumbered() && !key.empty() ? u"\\label{formula" + key + u"}" : std::u16string();
}

std::u16string textFormulaLatex(const SDMFormulaCarrier& carrier)
{
    const std::u16string latex = exportText(carrier.latexRepresentation().get());
    // An empty formula must stay empty, since a bare "$$" would open display math in TeX.
    return latex.empty() ? latex : u"$" + formulaLabel(carrier) + latex + u"$";
}

std::u16string eqnarrayRow(const SDMFormulaCarrier& carrier, int separation)
{
    const std::u16string label = formulaLabel(carrier);
    Ref<Array> pieces = separation > 0 ? carrier.latexMultilineRepresentationEvery(separation) : nullptr;
    // Pieces a, b, c, d give "a & = & b", then c and d on rows of their own in the right column,
    // indented by one and two "\qquad". With fewer than two pieces there is nothing to break, and
    // the formula takes the single row below.
    if (pieces && pieces->count() >= 2) {
        std::u16string row = label + exportText(pieces->objectAtIndex(0)) + u" & = & " + exportText(pieces->objectAtIndex(1));
        for (size_t piece = 2; piece < pieces->count(); ++piece) {
            row += u" \\\\\n &  & ";
            for (size_t quad = 1; quad < piece; ++quad)
                row += u"\\qquad ";
            row += exportText(pieces->objectAtIndex(piece));
        }
        return row;
    }
    const std::u16string latex = exportText(carrier.latexRepresentationWithSuppressedBoxAndCaption().get());
    // The first "[=]" marks the equals sign to align on and is three characters long: "x[=]y"
    // becomes "x & = & y". Without a mark the whole formula goes into the right column.
    const size_t equals = latex.find(u"[=]");
    if (equals == std::u16string::npos)
        return label + u" &  & " + latex;
    return label + latex.substr(0, equals) + u" & = & " + latex.substr(equals + 3);
}

// The formulas of an equation array with a LaTeX form, as one environment.
std::u16string equationArrayLatex(const std::vector<SDMFormulaCarrier*>& formulas)
{
    if (formulas.empty())
        return {};
    // One numbered formula is enough to choose the numbered environment for the whole array.
    bool numbered = false;
    for (SDMFormulaCarrier* formula : formulas)
        numbered = numbered || formula->isNumbered();
    // The first formula's separation holds for all rows. Only a lone formula with separation 0
    // uses the environment from the settings; everything else needs the columns of eqnarray.
    const int separation = formulas.front()->multilineSeparation();
    if (separation == 0 && formulas.size() == 1) {
        const std::u16string environment = numbered ? numberedEnvironment() : unnumberedEnvironment();
        return u"\\begin{" + environment + u"}\n" + formulaLabel(*formulas.front()) + exportText(formulas.front()->latexRepresentation().get())
            + u"\n\\end{" + environment + u"}\n";
    }
    const std::u16string suffix = numbered ? u"" : u"*";
    std::u16string latex = u"\\begin{eqnarray" + suffix + u"}\n";
    // The row break stands only between rows, because one after the last would add an empty row.
    for (size_t index = 0; index < formulas.size(); ++index)
        latex += eqnarrayRow(*formulas[index], separation) + (index + 1 < formulas.size() ? u" \\\\[2pt] \n" : u"\n");
    return latex + u"\\end{eqnarray" + suffix + u"}\n";
}

// Formulas inside an equation array do not count here, so they are left to equationArrayLatex().
bool isDisplayLineFormula(const SDMRunTextRewriter& text, size_t position)
{
    SDMFormulaCarrier* formula = latexFormulaAt(text, position);
    return formula && !formula->isTextFormula() && !text.attributeAt(SDMEquationArrayAttributeName(), position);
}

// A line holding a display formula as one environment: its words in "\mbox{...}" groups, TABs
// inside the line as "\qquad", other attachments left out.
class DisplayLine {
public:
    // Called for each position of the line in order, as the box state carries over from one
    // character to the next. Display formulas and tabs belong to math mode and close an open
    // "\mbox" first.
    void add(const SDMRunTextRewriter& text, size_t position, bool firstOfLine)
    {
        const char16_t character = text.characters()[position];
        SDMFormulaCarrier* formula = latexFormulaAt(text, position);
        if (formula && !formula->isTextFormula()) {
            closeBox();
            multipleEquals_ = multipleEquals_ || formula->hasMultipleEqualSigns();
            const std::u16string latex = exportText(formula->latexRepresentation().get());
            // A formula without LaTeX does not make the line valid; if no other does,
            // convertDisplayLine() drops the environment.
            if (latex.empty())
                return;
            body_ += u" " + latex + u" ";
            valid_ = true;
            if (formula->isNumbered() && !formulaKey(*formula).empty())
                keys_.push_back(formulaKey(*formula));
        } else if (character == u'\n') {
            closeBox();
        } else if (character == u'\t') {
            // A tab at the very start of the line is dropped, as the environment sets its own
            // position.
            if (!firstOfLine) {
                closeBox();
                body_ += u"\\qquad";
                tabbed_ = true;
            }
        } else if (formula) {
            // A text formula goes in among the words, where its "$...$" is right because "\mbox"
            // returns to text mode.
            words(textFormulaLatex(*formula));
        } else if (character != SDMAttachmentCharacter) {
            words(std::u16string(1, character));
        }
    }
    bool valid() const { return valid_; }
    // Meant as the last call, since it closes the open box in the body. Tabs or several equal
    // signs rule out the environments from the settings: a line with a tab between its formulas
    // and a numbered formula of key 7 becomes "equation" with "\label{formula7}".
    std::u16string latex()
    {
        closeBox();
        const bool plain = !tabbed_ && !multipleEquals_;
        std::u16string environment;
        std::u16string labels;
        if (keys_.empty()) {
            environment = plain ? unnumberedEnvironment() : u"displaymath";
        } else {
            environment = plain ? numberedEnvironment() : u"equation";
            for (const std::u16string& key : keys_)
                labels += u"\\label{formula" + key + u"}\n";
        }
        return u"\\begin{" + environment + u"}\n" + labels + body_ + u"\n\\end{" + environment + u"}\n";
    }

private:
    // The box opens with the first word and stays open, so the characters of "if x" share one
    // "\mbox" instead of getting one each.
    void words(const std::u16string& characters)
    {
        if (characters.empty())
            return;
        if (!boxOpen_)
            body_ += u"\\mbox{";
        boxOpen_ = true;
        body_ += characters;
    }
    void closeBox()
    {
        if (boxOpen_)
            body_ += u"}";
        boxOpen_ = false;
    }

    std::u16string body_;
    std::vector<std::u16string> keys_;
    bool boxOpen_ = false;
    bool valid_ = false;
    bool tabbed_ = false;
    bool multipleEquals_ = false;
};

void convertDisplayLine(SDMRunTextRewriter& text, Range line)
{
    // This first pass only reads the text, so when the result is not valid the line is still
    // untouched for the second pass.
    DisplayLine display;
    for (size_t position = line.location; position < line.end(); ++position)
        display.add(text, position, position == line.location);
    if (display.valid()) {
        text.replace(line, display.latex());
        return;
    }
    // Only the formulas go: the words of a line whose formulas have no LaTeX stay, separated by
    // blanks where TABs set the formulas apart (a TAB left would make the line a table).
    for (size_t position = line.location; position < line.end(); ++position) {
        if (SDMFormulaCarrier* formula = latexFormulaAt(text, position))
            text.replace(Range {position, 1}, formula->isTextFormula() ? textFormulaLatex(*formula) : std::u16string());
        else if (text.characters()[position] == u'\t')
            text.replace(Range {position, 1}, u" ");
    }
}

} // namespace

Ref<MutableAttributedString> convertFormulasForLatex(const AttributedString& source)
{
    SDMRunTextRewriter text(source);
    const std::u16string& characters = text.characters();
    size_t position = 0;
    while (position < characters.size()) {
        // The range includes the line break, so an empty line still moves the outer loop forward.
        const Range line {position, exportLineEnd(characters, position) - position};
        bool displayLine = false;
        for (size_t index = line.location; index < line.end() && !displayLine; ++index)
            displayLine = isDisplayLineFormula(text, index);
        if (displayLine) {
            convertDisplayLine(text, line);
            position = line.end();
            continue;
        }
        for (position = line.location; position < line.end(); ++position) {
            SDMFormulaCarrier* formula = latexFormulaAt(text, position);
            if (!formula)
                continue;
            if (formula->isTextFormula()) {
                text.replace(Range {position, 1}, textFormulaLatex(*formula));
                continue;
            }
            // A display formula that gets here lies in an equation array, since any other would
            // have made this a display line. The replacement starts at the formula and not at the
            // start of the run, because what precedes it has already been passed.
            const Range array = text.attributeRun(SDMEquationArrayAttributeName(), position);
            const Range replaced {position, array.end() - position};
            std::vector<SDMFormulaCarrier*> formulas;
            // Other characters within the array are dropped with the range. If no formula has
            // LaTeX the list is empty and the array leaves no text.
            for (size_t index = replaced.location; index < replaced.end(); ++index)
                if (SDMFormulaCarrier* member = latexFormulaAt(text, index); member && member->latexRepresentation()->length() > 0)
                    formulas.push_back(member);
            text.replace(replaced, equationArrayLatex(formulas));
            position = replaced.end();
            // Leaves the rest of the line to the outer loop, which looks at it as a line of its
            // own; the array may also have ended beyond this line.
            break;
        }
    }
    return text.result();
}
