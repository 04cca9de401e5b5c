/*
 * Turns attributed document text into a LaTeX body by a fixed chain of passes, each taking the
 * text the one before it answered. Passes find their places in two ways: by attributes (emphasis,
 * titles, links, figures) or by plain characters (tabs, bullets, an escaped "#"), so the order in
 * latexRepresentationWithLaTeXGenerator matters. Escaping comes first, so that the commands the
 * later passes insert stay intact. The title and link passes also tell the shared generator which
 * sections are done and which bibliography entries are cited. Attributes are dropped once the last
 * pass has run, and the remaining steps work on a plain string.
 */
#include "Docuvane/Documents/SDMLatexRepresentation.h"

#include "Baserik/TextConversion/ConversionTables.h"
#include "Baserik/TextConversion/NSMutableStringLatexExtension.h"
#include "Baserik/TextConversion/ReplacementTable.h"
#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Docuvane/Documents/SDMExportGenerators.h"
#include "Docuvane/Documents/SDMExportText.h"
#include "Docuvane/Documents/SDMLatexPasses.h"
#include "Docuvane/Documents/SDMSection.h"
#include "Docuvane/Documents/SDMStoredBodyText.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Values/MutableAttributedString.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

namespace {

constexpr char16_t Bullet = u'\u2022';
constexpr char16_t NoBreakSpace = u'\u00A0';

Ref<MutableAttributedString> emphasisForLatex(const AttributedString& text)
{
    return wrapExportRuns(text, SDMPropertyAttributeName(), [](Object* properties) { return exportHasProperty(properties, "emphasize"); },
        u"\\emph{", u"}");
}

// A row with n tabs gives n + 1 cells, empty ones included: "a", tab, "b", tab gives "a", "b" and
// "". An empty row gives one empty cell.
std::vector<std::u16string> tableCells(std::u16string_view row)
{
    std::vector<std::u16string> cells;
    for (size_t start = 0;;) {
        const size_t tab = row.find(u'\t', start);
        cells.emplace_back(row.substr(start, tab == std::u16string_view::npos ? std::u16string_view::npos : tab - start));
        if (tab == std::u16string_view::npos)
            return cells;
        start = tab + 1;
    }
}

// The bullet alone is not enough: a space or no-break space must follow it. The size test comes
// first, so that both characters can be read.
bool isBulletRow(std::u16string_view line) { return line.size() >= 2 && line[0] == Bullet && (line[1] == u' ' || line[1] == NoBreakSpace); }

// Lines of TAB-separated cells as tabular environments; bullet items stay for the lists.
Ref<MutableAttributedString> tablesForLatex(const AttributedString& source)
{
    std::u16string characters = source.string()->characters();
    const bool doubled = characters.find(u"\t\t") != std::u16string::npos;
    Ref<MutableAttributedString> single = make<MutableAttributedString>(source);
    // A run of tabs counts as one column separator, so "a", three tabs, "b" becomes two cells and
    // not four. This is done in a rewriter of its own, because the table search below needs the
    // merged text to read from.
    if (doubled) {
        SDMRunTextRewriter merging(source);
        for (size_t position = 0; position + 1 < characters.size(); ++position) {
            if (characters[position] != u'\t' || characters[position + 1] != u'\t')
                continue;
            size_t end = position + 2;
            while (end < characters.size() && characters[end] == u'\t')
                ++end;
            merging.replace(Range {position, end - position}, u"\t");
            // The loop's own increment then lands on the first character after the run. With tabs
            // at 1 to 3, end is 4, position becomes 3 and the next round starts at 4.
            position = end - 1;
        }
        single = merging.result();
    }
    SDMRunTextRewriter text(*single);
    // Offsets count in the text before replacement, so the loop can go on at rowsEnd after a table
    // has been replaced, whatever the length of the LaTeX.
    const std::u16string& lines = text.characters();
    for (size_t position = 0; position < lines.size();) {
        const size_t end = exportLineEnd(lines, position);
        const std::u16string_view line = std::u16string_view(lines).substr(position, end - position);
        if (line.find(u'\t') == std::u16string_view::npos || isBulletRow(line)) {
            position = end;
            continue;
        }
        std::vector<std::vector<std::u16string>> rows;
        size_t rowsEnd = position;
        size_t columns = 0;
        // Adjoining lines with a tab form one table, and the first line without one ends it. The
        // line tested above has a tab, so at least one row is taken and the outer loop moves on.
        while (rowsEnd < lines.size()) {
            const size_t rowEnd = exportLineEnd(lines, rowsEnd);
            std::u16string_view row = std::u16string_view(lines).substr(rowsEnd, rowEnd - rowsEnd);
            if (row.find(u'\t') == std::u16string_view::npos)
                break;
            // The last line of the text may have no newline, so it is removed only where there is
            // one. Left in, it would end up inside the last cell.
            if (!row.empty() && row.back() == u'\n')
                row.remove_suffix(1);
            rows.push_back(tableCells(row));
            columns = std::max(columns, rows.back().size());
            rowsEnd = rowEnd;
        }
        std::u16string latex = u"\\begin{center}\n\\begin{tabular}{" + std::u16string(columns, u'l') + u"} \n";
        for (auto& row : rows) {
            // Shorter rows are filled with empty cells up to the widest one. With rows of 3 and 2
            // cells the column format is "lll" and the second row reads "d & e & ".
            row.resize(columns);
            for (size_t cell = 0; cell < columns; ++cell)
                latex += (cell ? u" & " : u"") + row[cell];
            latex += u" \\\\\n";
        }
        text.replace(Range {position, rowsEnd - position}, latex + u"\\end{tabular}\n\\end{center}\n");
        position = rowsEnd;
    }
    return text.result();
}

// Makes each title a sectioning command with its label inside the braces. A title "Heat flow" of
// level 2 whose section has the key 17 becomes "\subsection{\label{section17}Heat flow}" and a
// newline.
Ref<MutableAttributedString> titlesForLatex(const AttributedString& source, SDMLaTeXGenerator& generator)
{
    SDMRunTextRewriter text(source);
    for (size_t position = 0; auto title = nextExportTitle(text, position);) {
        // Level and section are read at the title's first character. A title without a level
        // number is treated as level 0.
        auto* level = as<Number>(text.attributeAt(SDMSectionTitleAttributeName(), title->location));
        auto* section = as<OVObject>(text.attributeAt(SDMSectionAttributeName(), title->location));
        std::u16string words = text.characters().substr(title->location, title->length);
        // Titles can bring their line end with them; trimming it keeps the closing brace on the
        // line of the last word.
        while (!words.empty() && (words.back() == u' ' || words.back() == u'\n'))
            words.pop_back();
        // The label has the form "section" plus key, as in the \ref that SDMLink writes for a link
        // to a section.
        const std::u16string key = section ? exportRecordText(*section, "txobjectId") : std::u16string();
        text.replace(*title,
            latexSectionTagForLevel(level ? level->intValue() : 0)->characters() + u"{\\label{section" + key + u"}" + words + u"}\n");
        if (section)
            generator.registerDoneObjectID(*section);
        position = title->end();
    }
    return text.result();
}

// The marker chooses the lines and the environment names the LaTeX list, so one routine serves
// both bulleted and numbered lists.
Ref<MutableAttributedString> listsForLatex(const AttributedString& source, std::u16string_view marker, std::u16string_view environment)
{
    SDMRunTextRewriter text(source);
    for (size_t position = 0; auto list = nextExportList(text.characters(), position, marker);) {
        std::u16string latex = u"\n\\begin{" + std::u16string(environment) + u"}\n";
        for (std::u16string& item : list->items) {
            // Only leading no-break spaces are removed. An item made of nothing else has no other
            // character to find and is emptied whole.
            item.erase(0, item.find_first_not_of(NoBreakSpace) == std::u16string::npos ? item.size() : item.find_first_not_of(NoBreakSpace));
            latex += u"\\item " + item + u"\n";
        }
        text.replace(list->replaced, latex + u"\\end{" + std::u16string(environment) + u"}\n");
        position = list->replaced.end();
    }
    return text.result();
}

// Steps through the text by character until one carries a link, then replaces the rest of that
// link's run at once with the text SDMLink gives for it.
Ref<MutableAttributedString> linksForLatex(const AttributedString& source, SDMLaTeXGenerator& generator)
{
    SDMRunTextRewriter text(source);
    for (size_t position = 0; position < text.characters().size(); ++position) {
        auto* link = as<OVObject>(text.attributeAt(SDMLinkAttributeName(), position));
        if (!link)
            continue;
        const Range run = text.attributeRun(SDMLinkAttributeName(), position);
        text.replace(Range {position, run.end() - position}, SDMLink::replacementWithLatexGenerator(generator, *link)->characters());
        auto* target = as<OVObject>(nilForNull(link->valueForKey(*"target"_s).get()));
        // Cited entries are reported by key, so that the generator knows which ones the text uses.
        // An entry without a key is passed over.
        if (target && target->isKindOfEntityNamed(*"SDM_Bibliography"_s))
            if (Ref<Object> key = nilForNull(target->valueForKey(*"txobjectId"_s).get()))
                generator.addBibliographyId(*key);
        // One before the end, since the loop's increment adds the last step.
        position = run.end() - 1;
    }
    return text.result();
}

} // namespace

MutableAttributedString& replaceControlCharactersForLateX(MutableAttributedString& self)
{
    self.setAttributedString(*escapedExportRuns(self, latexSpecialCharacters(), "puretex"));
    return self;
}

// Level 0 gets its backslash here, so highestSectionTag must answer the bare command name.
// Negative levels fall to "\paragraph" like the deep ones.
Ref<String> latexSectionTagForLevel(int level)
{
    switch (level) {
    case 0:
        return String::withUTF8("\\" + SDMSection::highestSectionTag()->utf8());
    case 1:
        return "\\section"_s;
    case 2:
        return "\\subsection"_s;
    case 3:
        return "\\subsubsection"_s;
    default:
        return "\\paragraph"_s;
    }
}

Ref<String> latexRepresentationWithLaTeXGenerator(const AttributedString& self, SDMLaTeXGenerator& generator, Dictionary*)
{
    // The passes work on a copy, so the caller's text keeps its characters and attributes.
    Ref<MutableAttributedString> text = make<MutableAttributedString>(self);
    replaceControlCharactersForLateX(*text);
    const std::u16string extension = generator.generatePostScript() ? u"eps" : u"pdf";
    removeLabelTextAndAttributesInRange(*text, Range {0, text->length()});
    text = convertFormulasForLatex(*text);
    // Each figure kind has its own attribute and so needs its own pass over the text.
    for (const String* kind : {&SDMImageAttributeName(), &SDMPlugInAttributeName(), &SDMFunctionGraph2DAttributeName(), &SDMDifferentialSimulationAttributeName()})
        text = convertFiguresForLatex(*text, *kind, generator, extension);
    // Must come before tables, titles and lists: these rebuild their text from plain characters,
    // so the emphasis has to stand in them as "\emph{...}" by then.
    text = emphasisForLatex(*text);
    text = tablesForLatex(*text);
    text = titlesForLatex(*text, generator);
    text = listsForLatex(*text, std::u16string(1, Bullet), u"itemize");
    // The marker is a backslash and "#", because the escaping at the start has already changed the
    // "#" that was typed.
    text = listsForLatex(*text, u"\\#", u"enumerate");
    text = linksForLatex(*text, generator);

    std::u16string result = text->string()->characters();
    exportReplaceAll(result, u"\r\n", u"\n");
    exportReplaceAll(result, u"[=]", u"=");
    Ref<MutableString> latex = MutableString::string();
    latex->mutableCharacters() = std::move(result);
    // Runs last and over the whole result, so that it also reaches characters in text the passes
    // have inserted.
    replaceUnicodesForLaTeX(*latex);
    return String::withCharacters(latex->characters());
}
