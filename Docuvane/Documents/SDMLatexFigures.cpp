/*
 * Replaces the figure attachments of one kind in a text by LaTeX figure environments. For each
 * figure the generator first writes the picture file, and the name it returns goes into the
 * "\includegraphics" command. A line made up of several figures of the same class becomes one
 * float with the pictures side by side; other figures get a float each. Figures whose picture
 * cannot be written vanish from the text.
 */
#include "Docuvane/Documents/SDMLatexPasses.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/TextConversion/SRStringLatexExtension.h"
#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Docuvane/Documents/SDMExportGenerators.h"
#include "Docuvane/Documents/SDMExportText.h"
#include "Docuvane/Documents/SDMFigureCarrier.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Values/MutableAttributedString.h"

#include <charconv>
#include <vector>

namespace {

// Exists only for a figure whose picture file has been written. The carrier and record are
// borrowed from the text being converted, the file name has no extension, and the caption is
// already LaTeX.
struct LatexFigure {
    SDMFigureCarrier* carrier;
    OVObject* record;
    std::u16string file;
    std::u16string caption;
    std::u16string key;
    bool referenced;
};

std::u16string bracketed(const std::u16string& options) { return options.empty() ? options : u"[" + options + u"]"; }

// "\restylefloat{figure}" where the placement asks for "H" (or says nothing), so that the float
// stays here.
std::u16string floatOpening(const SDMFigureCarrier& carrier)
{
    // Placement "htb" gives "\begin{figure}[htb]" without the restyling, while an empty one gives
    // the restyling and no brackets.
    const std::u16string placement = exportText(carrier.placementOptions().get());
    const bool here = placement.empty() || placement.find(u'H') != std::u16string::npos;
    return u" " + std::u16string(here ? u"\\restylefloat{figure}" : u"") + u"\\begin{figure}" + bracketed(placement) + u"\n";
}

// Writes the picture file as a side effect, so it should run once per figure; a second call would
// write the picture again.
std::optional<LatexFigure> latexFigure(SDMFigureCarrier& carrier, SDMLaTeXGenerator& generator)
{
    OVObject* record = carrier.figure();
    if (!record)
        return std::nullopt;
    const std::u16string file = exportText(generator.writePDFRepresentationForImage(*record).get());
    if (file.empty()) {
        SRLog("The picture of figure %@ could not be written: it is left out", record->primaryKey().get());
        return std::nullopt;
    }
    Ref<String> caption = carrier.caption();
    return LatexFigure {&carrier, record, file, caption ? latexRepresentation(*caption)->characters() : std::u16string(),
        exportText(record->primaryKey().get()), exportRecordIsReferenced(*record)};
}

std::u16string singleFigure(const LatexFigure& figure, const std::u16string& extension)
{
    const SDMFigureCarrier& carrier = *figure.carrier;
    const std::u16string include = u"   \\includegraphics" + bracketed(exportText(carrier.figureOptionsOrDefault().get())) + u"{" + figure.file + u"."
        + extension + u"}\n";
    const std::u16string label = u"   \\label{figure" + figure.key + u"}\n";
    // Position 0 puts the caption below the picture, 1 above it, and 2 or more leaves it out. A
    // figure with neither caption nor reference is treated as 2, but a referenced one keeps even
    // an empty caption, because "\caption" is what gives the label its number.
    const int position = !figure.referenced && figure.caption.empty() ? 2 : carrier.captionPosition();
    std::u16string latex = floatOpening(carrier);
    if (position >= 2)
        return latex + u"   \\centering\n" + include + label + u"\\end{figure}\n";
    const std::u16string width = carrier.captionWidth() ? exportText(carrier.captionWidth()) : u"\\textwidth";
    const std::u16string caption = u"   \\caption{" + figure.caption + u"}\n";
    latex += u"\\centering\n   \\begin{minipage}{" + width + u"}\n   \\centering\n";
    // The label directly follows the caption in both places; set before it, "\ref" would not pick
    // up the figure's number.
    if (position == 1)
        latex += caption + label;
    latex += include;
    if (position == 0)
        latex += caption + label;
    return latex + u"\\end{minipage}\n\\end{figure}\n";
}

std::u16string figureRow(const std::vector<LatexFigure>& figures, const std::u16string& extension, bool pictureOptions)
{
    // Six decimals in every locale.
    char width[32];
    // The pictures share 0.95 of the line and "\hfill" spreads the rest: two get 0.475000 each,
    // three get 0.316667. The list must not be empty, as it is also asked for its first figure,
    // whose placement holds for the whole row.
    const auto written = std::to_chars(width, width + sizeof width, 0.95 / static_cast<double>(figures.size()), std::chars_format::fixed, 6);
    std::u16string latex = floatOpening(*figures.front().carrier);
    for (size_t index = 0; index < figures.size(); ++index) {
        const LatexFigure& figure = figures[index];
        const std::u16string options = pictureOptions ? bracketed(exportText(figure.carrier->figureOptionsOrDefault().get())) : u"[width=\\textwidth]";
        if (index > 0)
            latex += u"      \\hfill\n";
        latex += u"   \\begin{minipage}[t]{" + exportText(std::string_view(width, static_cast<size_t>(written.ptr - width))) + u" \\linewidth}\n";
        latex += u"      \\centering \\includegraphics" + options + u"{" + figure.file + u"." + extension + u"}\n";
        if (!figure.caption.empty() || figure.referenced)
            latex += u"      \\caption{" + figure.caption + u"}\n";
        latex += u"      \\label{figure" + figure.key + u"}\n   \\end{minipage}\n";
    }
    return latex + u"\\end{figure}\n";
}

} // namespace

Ref<MutableAttributedString> convertFiguresForLatex(const AttributedString& source, const String& kindAttribute, SDMLaTeXGenerator& generator,
    const std::u16string& extension)
{
    SDMRunTextRewriter text(source);
    const std::u16string& characters = text.characters();
    // Graphs and simulations fill their minipages; pictures and plug-ins keep their options.
    const bool pictureOptions = kindAttribute.isEqual(&SDMImageAttributeName()) || kindAttribute.isEqual(&SDMPlugInAttributeName());
    for (size_t position = 0; position < characters.size(); ++position) {
        auto* carrier = as<SDMFigureCarrier>(text.attributeAt(kindAttribute, position));
        if (!carrier)
            continue;
        const Range line {exportLineStart(characters, position), 0};
        const size_t lineEnd = exportLineEnd(characters, position);
        std::vector<SDMFigureCarrier*> carriers;
        bool onlyFigures = true;
        for (size_t index = line.location; index < lineEnd; ++index) {
            auto* other = as<SDMFigureCarrier>(text.attributeAt(kindAttribute, index));
            // Only a line break may stand beside the figures of a row. A blank between two of
            // them, or a figure of another class, already makes each a float of its own.
            if (other && other->isMemberOf(carrier->objectClass()))
                carriers.push_back(other);
            else if (characters[index] != u'\n')
                onlyFigures = false;
        }
        // A row replaces its whole line, so it is ruled out once the rewriter stands past the
        // start of that line.
        if (carriers.size() < 2 || !onlyFigures || line.location < text.position()) {
            auto figure = latexFigure(*carrier, generator);
            text.replace(Range {position, 1}, figure ? singleFigure(*figure, extension) : std::u16string());
            continue;
        }
        std::vector<LatexFigure> figures;
        // A figure that fails drops out and the others share the width, so three with one lost get
        // 0.475000 each.
        for (SDMFigureCarrier* each : carriers)
            if (auto figure = latexFigure(*each, generator))
                figures.push_back(*figure);
        text.replace(Range {line.location, lineEnd - line.location}, figures.empty() ? std::u16string() : figureRow(figures, extension, pictureOptions));
        // The loop's increment then lands on the first character of the next line.
        position = lineEnd - 1;
    }
    return text.result();
}
