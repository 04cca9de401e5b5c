/*
 * Derives the look of document text after an edit: centring, equation arrays, formula labels and
 * margins, fonts and colours. The steps pass results on through the attributes of the text and
 * through the formula attachments themselves, so their order matters. Line feeds are cleaned
 * first, formulas then learn whether they stand in text, and display formulas are gathered into
 * blocks that decide what is aligned together. The block step can reach past the edited range; the
 * range it answers drives alignment and fonts.
 */
#include "Docuvane/Documents/SDMDocumentStyling.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Documents/SDMCharacterAttributes.h"
#include "Docuvane/Documents/SDMCountCenter.h"
#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Docuvane/Documents/SDMFormulaAttachment.h"
#include "Docuvane/Documents/SDMSection.h"
#include "Docuvane/Documents/SDMStoredBodyText.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Values/MutableAttributedString.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Text/ParagraphStyle.h"

#include <algorithm>
#include <vector>

namespace {

// Takes in one character on each side, since an edit also changes what its neighbours stand next
// to. {5, 0} in a text of 20 becomes {4, 2}, so the empty range left by a deletion is still looked
// at.
Range widenedByOne(Range range, size_t length)
{
    const size_t start = range.location > 0 ? range.location - 1 : 0;
    const size_t end = std::min(range.end() + 1, length);
    return Range {start, end > start ? end - start : 0};
}

Range clippedTo(Range range, size_t length)
{
    const size_t start = std::min(range.location, length);
    return Range {start, std::min(range.end(), length) - start};
}

// Goes by the attribute, not by the attachment character: a line feed that carries a formula
// counts as one.
SDMFormulaAttachment* formulaAt(const SDMCharacterAttributes& text, size_t index)
{
    return as<SDMFormulaAttachment>(text.attribute(SDMFormulaAttributeName(), index));
}

bool isLineBreak(char16_t character) { return character == u'\t' || character == u'\n' || character == u'\r'; }

// The formulas of a display block and where the block ends (after the line feed behind it).
struct DisplayBlock {
    size_t formulas = 0;
    bool numberedOrBroken = false;
    size_t end = 0;
};

// There must be a formula at `start`; it is used without a test. The block goes on while a single
// line feed leads to another formula that is no text formula. In "F\nF\nabc", F being a formula,
// it counts 2 and ends at 4. A formula with no line feed behind it ends the block just after
// itself.
DisplayBlock displayBlockAt(const SDMCharacterAttributes& text, size_t start)
{
    DisplayBlock block;
    size_t index = start;
    while (true) {
        SDMFormulaAttachment* formula = formulaAt(text, index);
        ++block.formulas;
        block.numberedOrBroken = block.numberedOrBroken || formula->isNumbered() || formula->multilineSeparation() > 0;
        const size_t next = index + 1;
        if (next < text.length() && text.character(next) == u'\n') {
            block.end = next + 1;
            if (next + 1 < text.length() && formulaAt(text, next + 1) && !formulaAt(text, next + 1)->isTextFormula()) {
                index = next + 1;
                continue;
            }
        } else {
            block.end = next;
        }
        return block;
    }
}

// Built once and shared by all plain runs, so it may be read but not changed.
Ref<Dictionary> plainFontAttributes()
{
    static const Ref<Dictionary> plain = fontAttributesForAttributeDic(nullptr, -1, false, nullptr);
    return plain;
}

} // namespace

double fontSizeForTitleAtLevel(int level) { return 21.0 - 3.0 * level; }

// Neighbouring attachments are judged as a group. With X an attachment, both in "a\nXX\n" answer
// NO and both in "a XX\n" answer YES.
bool isTextFormulaInRange(const SDMCharacterAttributes& text, Range range)
{
    size_t before = range.location;
    while (before > 0 && text.character(before - 1) == SDMAttachmentCharacter)
        --before;
    size_t after = range.end();
    while (after < text.length() && text.character(after) == SDMAttachmentCharacter)
        ++after;
    const bool lineBefore = before == 0 || isLineBreak(text.character(before - 1));
    const bool lineAfter = after >= text.length() || isLineBreak(text.character(after));
    return !(lineBefore && lineAfter);
}

void fixLinefeedAttributesInRange(SDMCharacterAttributes& text, Range range)
{
    const Range widened = widenedByOne(clippedTo(range, text.length()), text.length());
    std::vector<Range> lineFeeds;
    std::vector<Range> blankLines;
    for (size_t index = widened.location; index < widened.end(); ++index) {
        if (text.character(index) != u'\n')
            continue;
        lineFeeds.push_back(Range {index, 1});
        if (index > 0 && text.character(index - 1) == u'\n')
            blankLines.push_back(Range {index, 1});
    }
    // Must come before the formula steps, which would take a line feed with a leftover formula
    // attribute for a formula.
    text.change(lineFeeds, [](MutableDictionary& attributes) {
        attributes.removeObjectForKey(SDMFormulaAttributeName());
        attributes.removeObjectForKey(SDMImageAttributeName());
    });
    // A line feed right behind another is an empty line and gives up its paragraph style, so
    // centring does not linger there.
    text.change(blankLines, [](MutableDictionary& attributes) { attributes.removeObjectForKey(*String::withUTF8(ParagraphStyleAttributeName)); });
}

// The answer is kept in the attachment, where the block step reads it. The widening matters
// because a letter typed beside a display formula turns it into a text formula.
void fixFormulaAttributesInRange(SDMCharacterAttributes& text, Range range)
{
    const Range widened = widenedByOne(clippedTo(range, text.length()), text.length());
    for (size_t index = widened.location; index < widened.end(); ++index) {
        if (auto* formula = formulaAt(text, index))
            formula->setTextFormula(isTextFormulaInRange(text, Range {index, 1}));
    }
}

Range fixFormulaStyleAttributesInRange(SDMCharacterAttributes& text, Range range)
{
    range = clippedTo(range, text.length());
    // Goes back to where the block around the range may begin, over formulas and single line
    // feeds; two line feeds in a row stop it. In "F\nF\n" an edit at 2 goes back to 0, so both
    // formulas count as one block.
    size_t start = range.location;
    bool passedLineFeed = false;
    while (start > 0) {
        if (formulaAt(text, start - 1)) {
            passedLineFeed = false;
        } else if (text.character(start - 1) == u'\n' && !passedLineFeed) {
            passedLineFeed = true;
        } else {
            break;
        }
        --start;
    }
    const Range all {0, text.length()};
    const auto centred = make<ParagraphStyle>(2);
    size_t index = start;
    while (index < range.end() && index < text.length()) {
        SDMFormulaAttachment* formula = formulaAt(text, index);
        if (!formula) {
            const Range run = text.runOfAttribute(SDMFormulaAttributeName(), index, all);
            // Left on text without a formula, the attribute would make the alignment step treat
            // the run as an array, so the whole run loses it.
            if (text.attribute(SDMEquationArrayAttributeName(), index)) {
                const Range array = text.runOfAttribute(SDMEquationArrayAttributeName(), index, all);
                text.removeAttribute(SDMEquationArrayAttributeName(), array);
            }
            index = run.end();
            continue;
        }
        if (formula->isTextFormula()) {
            ++index;
            continue;
        }
        const DisplayBlock block = displayBlockAt(text, index);
        const Range blockRange {index, block.end - index};
        text.setAttribute(*String::withUTF8(ParagraphStyleAttributeName), centred.get(), blockRange);
        // A formula alone becomes an array only when it is numbered or has a multiline separation.
        // The alignment step tests just the presence of the attribute.
        if (block.formulas >= 2 || block.numberedOrBroken)
            text.setAttribute(SDMEquationArrayAttributeName(), String::string().get(), blockRange);
        else
            text.removeAttribute(SDMEquationArrayAttributeName(), blockRange);
        index = block.end;
    }
    // Starts at the range asked for, not at the point gone back to, but reaches to the end of the
    // last block or run. {2, 1} in "F\nF\n" gives {2, 2}; the alignment step finds the front of
    // the array through its run.
    return Range {range.location, std::max(index, range.location) - range.location};
}

Range fixFormulaAlignmentsInRange(SDMCharacterAttributes& text, Range range)
{
    range = clippedTo(range, text.length());
    if (range.length == 0)
        return range;
    // The section at the start of the range supplies the count centre for the whole pass. Without
    // a root section there is none, and numbered formulas get a nil label and a log line.
    auto* section = as<OVObject>(text.attribute(SDMSectionAttributeName(), range.location));
    OVObject* root = SDMSection::rootSectionForSection(section);
    Ref<SDMCountCenter> countCenter = root ? SDMSection::countCenterForDocument(*root) : nullptr;
    const Range all {0, text.length()};
    Range walked {range.location, 0};
    for (size_t index = range.location; index < range.end();) {
        // Looked up in the whole text, so an array is aligned as a whole even when the range
        // touches only one of its formulas.
        const Range run = text.runOfAttribute(SDMEquationArrayAttributeName(), index, all);
        const bool isArray = text.attribute(SDMEquationArrayAttributeName(), index) != nullptr;
        std::vector<SDMFormulaAttachment*> formulas;
        for (size_t position = run.location; position < run.end(); ++position) {
            auto* formula = formulaAt(text, position);
            if (!formula)
                continue;
            formulas.push_back(formula);
            if (!formula->isNumbered())
                continue;
            // The label is found through the formula's record, so a numbered formula without one
            // gets it first, in the section at its own position.
            if (!formula->textObject()) {
                if (auto* formulaSection = as<OVObject>(text.attribute(SDMSectionAttributeName(), position)))
                    formula->createFormulaInSection(*formulaSection);
            }
            Ref<String> label = formula->textObject() && countCenter ? countCenter->labelForFormula(*formula->textObject()) : nullptr;
            if (!label)
                SRLog("Warning: Formula %@ should have a label", formula);
            formula->setLabel(label.get());
        }
        // The formulas of an array share the largest margin one of them needs: 10, 25 and none
        // give 25 for all. Outside an array it is 0, which also clears a margin left from a former
        // array.
        double margin = 0;
        if (isArray) {
            for (auto* formula : formulas)
                margin = std::max(margin, formula->minLeftMarginToCompareSymbol().value_or(0));
        }
        // A formula's minimum width counts from the margin it is given: the margins first.
        for (auto* formula : formulas)
            formula->setLeftMarginToCompareSymbol(margin);
        double width = 0;
        if (isArray) {
            for (auto* formula : formulas)
                width = std::max(width, formula->minWidth());
        }
        for (auto* formula : formulas)
            formula->setBorderWidth(width);
        walked = Range {std::min(walked.location, run.location), std::max(walked.end(), run.end()) - std::min(walked.location, run.location)};
        index = run.end();
    }
    return walked;
}

// The keys of `properties` count by being present, whatever their value. For colour, `puretex`
// wins over a requested colour, which wins over the red of a link. `emphasize` sets the bold font
// but not the size, so it changes nothing in a title. A negative level means no title.
Ref<Dictionary> fontAttributesForAttributeDic(Dictionary* properties, int sectionLevel, bool hasLink, Object* requestedColor)
{
    Ref<String> fontName = "Helvetica"_s;
    double size = 12;
    Ref<Color> color;
    if (sectionLevel >= 0) {
        fontName = "Helvetica-Bold"_s;
        size = fontSizeForTitleAtLevel(sectionLevel);
    }
    if (properties && properties->objectForKey("emphasize"))
        fontName = "Helvetica-Bold"_s;
    if (properties && properties->objectForKey("puretex"))
        color = Color::darkGrayColor();
    if (hasLink && !color && !requestedColor)
        color = Color::redColor();
    auto attributes = MutableDictionary::dictionary();
    if (auto font = Font::fontWithName(*fontName, size))
        attributes->setObjectForKey(font.get(), FontAttributeName);
    if (color)
        attributes->setObjectForKey(color.get(), ForegroundColorAttributeName);
    else if (requestedColor)
        attributes->setObjectForKey(requestedColor, ForegroundColorAttributeName);
    return attributes;
}

void fixFontAttributesInRange(SDMCharacterAttributes& text, Range range)
{
    range = clippedTo(range, text.length());
    for (size_t index = range.location; index < range.end();) {
        Object* properties = text.attribute(SDMPropertyAttributeName(), index);
        Object* level = text.attribute(SDMSectionTitleAttributeName(), index);
        Object* link = text.attribute(SDMLinkAttributeName(), index);
        Object* requested = text.attribute(SDMFontAttributeForegroundColor(), index);
        // The four values are compared as objects; equal but distinct ones merely split the run,
        // with the same styling.
        size_t end = index + 1;
        while (end < range.end() && text.attribute(SDMPropertyAttributeName(), end) == properties
            && text.attribute(SDMSectionTitleAttributeName(), end) == level && text.attribute(SDMLinkAttributeName(), end) == link
            && text.attribute(SDMFontAttributeForegroundColor(), end) == requested)
            ++end;
        auto* levelNumber = as<Number>(level);
        Ref<Dictionary> font = !properties && !level && !link && !requested
            ? plainFontAttributes()
            : fontAttributesForAttributeDic(as<Dictionary>(properties), levelNumber ? levelNumber->intValue() : -1, link != nullptr, requested);
        text.change(Range {index, end - index}, [&](MutableDictionary& attributes) {
            // Adding entries cannot take a colour away: without this a former link would stay red.
            if (!font->objectForKey(ForegroundColorAttributeName))
                attributes.removeObjectForKey(*String::withUTF8(ForegroundColorAttributeName));
            attributes.removeObjectForKey(*String::withUTF8(BackgroundColorAttributeName));
            attributes.addEntriesFromDictionary(*font);
        });
        index = end;
    }
}

// `styled` replaces `range` for the last two steps because a block can end behind the edit.
// Attribute changes reach `self` through applyTo, while flags, labels and margins are set on the
// attachments directly.
void fixPropertyAttributesInRange(MutableAttributedString& self, Range range)
{
    SDMCharacterAttributes text(self);
    fixLinefeedAttributesInRange(text, range);
    fixFormulaAttributesInRange(text, range);
    const Range styled = fixFormulaStyleAttributesInRange(text, range);
    fixFormulaAlignmentsInRange(text, styled);
    fixFontAttributesInRange(text, styled);
    text.applyTo(self);
}
