/*
 * Answers questions about attributed document text: which section, title level, link or attachment
 * stands at a position or in a range. Range questions walk runs of one attribute value, joined by
 * attributeAtIndexLongestEffectiveRange, while searches for a certain attachment step through the
 * attachment characters. Lookups at a single index differ at the end of the text: some fall back
 * to the last character, others find nothing. The text is only read, and objects are handed out as
 * plain pointers.
 */
#include "Docuvane/Documents/SDMDocumentQueries.h"

#include "Docuvane/Documents/SDMDifferentialSimulationCarrier.h"
#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Docuvane/Documents/SDMFigureCarrier.h"
#include "Docuvane/Documents/SDMFormulaAttachment.h"
#include "Docuvane/Documents/SDMFormulaCarrier.h"
#include "Docuvane/Documents/SDMFunctionGraph2DCarrier.h"
#include "Docuvane/Documents/SDMImageCarrier.h"
#include "Docuvane/Documents/SDMRunText.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>

namespace {

// The character the index convention looks at, or none.
std::optional<size_t> conventionIndex(const AttributedString& self, size_t index)
{
    // In a text of length 5, index 5 looks at character 4 and index 6 at none. The empty text must
    // be ruled out first, or index - 1 would wrap around.
    if (self.length() == 0 || index > self.length())
        return std::nullopt;
    return index == self.length() ? index - 1 : index;
}

// The runs of one attribute's values (same object, or none) that meet the range, in order.
template <class Visit>
void forEachValueRun(const AttributedString& self, const String& name, Range range, Visit visit)
{
    const size_t end = std::min(range.end(), self.length());
    // Each step jumps to the end of the joined run, which lies beyond the index, so the loop ends.
    // The visitor gets whole runs, which may reach outside the range, and a null value for
    // stretches without the attribute.
    for (size_t index = range.location; index < end;) {
        Range run;
        Object* value = attributeAtIndexLongestEffectiveRange(self, name, index, run);
        visit(value, run);
        index = run.end();
    }
}

// The first attachment of the attribute that matches, and where it stands.
template <class Attachment, class Matches>
Attachment* firstAttachment(const AttributedString& self, const String& name, Matches matches, size_t* foundAt = nullptr)
{
    const std::u16string& characters = self.string()->characters();
    // Only attachment characters are examined, so an attribute lying on ordinary text is not
    // found. An object of another type is passed over, and `foundAt` is written only on a match.
    for (size_t index = characters.find(SDMAttachmentCharacter); index != std::u16string::npos; index = characters.find(SDMAttachmentCharacter, index + 1)) {
        auto* attachment = as<Attachment>(self.attributeAtIndex(name, index, nullptr));
        if (attachment && matches(*attachment)) {
            if (foundAt)
                *foundAt = index;
            return attachment;
        }
    }
    return nullptr;
}

} // namespace

// At the end of the text this gives the attributes of the last character, unlike attributeAtIndex,
// which gives null there.
Dictionary* attributesAtIndex(const AttributedString& self, size_t index)
{
    auto at = conventionIndex(self, index);
    return at ? self.attributesAtIndex(*at, nullptr) : nullptr;
}

Object* attributeAtIndex(const AttributedString& self, const String& name, size_t index)
{
    return index < self.length() ? self.attributeAtIndex(name, index, nullptr) : nullptr;
}

// The text may store one value in several neighbouring runs, so the run found is widened to both
// sides. If the same object covers 0 to 3 and 3 to 7, index 4 first yields 3 to 7 and then 0 to 7.
// Values are compared by identity, so equal but separate objects stay separate runs. Stretches
// without the attribute are joined in the same way.
Object* attributeAtIndexLongestEffectiveRange(const AttributedString& self, const String& name, size_t index, Range& range)
{
    if (index >= self.length()) {
        range = Range {self.length(), 0};
        return nullptr;
    }
    Object* value = self.attributeAtIndex(name, index, &range);
    while (range.location > 0) {
        Range before;
        if (self.attributeAtIndex(name, range.location - 1, &before) != value)
            break;
        range = Range {before.location, range.end() - before.location};
    }
    while (range.end() < self.length()) {
        Range after;
        if (self.attributeAtIndex(name, range.end(), &after) != value)
            break;
        range.length = after.end() - range.location;
    }
    return value;
}

OVObject* sectionAtIndex(const AttributedString& self, size_t index)
{
    return as<OVObject>(attributeAtIndex(self, SDMSectionAttributeName(), index));
}

OVObject* sectionAtIndexLongestEffectiveRange(const AttributedString& self, size_t index, Range& range, bool checkLeft)
{
    // The end of the text counts only with `checkLeft`, and then stands for the last character. A
    // refused index sets the range to 0, 0, not to the end of the text as the general lookup does.
    if (index > self.length() || (index == self.length() && !(checkLeft && index > 0))) {
        range = Range {0, 0};
        return nullptr;
    }
    const size_t at = index == self.length() ? index - 1 : index;
    return as<OVObject>(attributeAtIndexLongestEffectiveRange(self, SDMSectionAttributeName(), at, range));
}

// A section appears once per run, so one interrupted by other text inside the range is listed
// again.
std::vector<OVObject*> sectionsInRange(const AttributedString& self, Range range)
{
    std::vector<OVObject*> sections;
    forEachValueRun(self, SDMSectionAttributeName(), range, [&](Object* value, Range) {
        if (auto* section = as<OVObject>(value))
            sections.push_back(section);
    });
    return sections;
}

std::vector<OVObject*> sectionsInEditedRange(const AttributedString& self, Range range)
{
    // An empty range meets no run, so the section at the position is looked up instead. With
    // `checkLeft` set, a position at the end of the text belongs to the last section.
    if (range.length == 0) {
        Range run;
        OVObject* section = sectionAtIndexLongestEffectiveRange(self, range.location, run, true);
        return section ? std::vector<OVObject*> {section} : std::vector<OVObject*> {};
    }
    return sectionsInRange(self, range);
}

bool sectionTitleAtIndex(const AttributedString& self, size_t index)
{
    Dictionary* attributes = attributesAtIndex(self, index);
    // Only the presence of the attribute counts, so a title of level 0 is a title too.
    return attributes && attributes->objectForKey(SDMSectionTitleAttributeName());
}

// The range of a title is cut to `within` and to its section, because neighbouring titles may
// share one level object and so form one run. With a section from 10 to 30 and a title run from 5
// to 15, index 12 gives 10 to 15. An index past the text leaves `range` untouched.
std::optional<int> sectionLevelAtIndex(const AttributedString& self, size_t index, Range& range, Range within)
{
    if (index >= self.length())
        return std::nullopt;
    Range sectionRun;
    if (!as<OVObject>(attributeAtIndexLongestEffectiveRange(self, SDMSectionAttributeName(), index, sectionRun))) {
        range = Range {index, 0};
        return std::nullopt;
    }
    auto clip = [](Range range, Range within) {
        const size_t start = std::max(range.location, within.location);
        const size_t end = std::min(range.end(), within.end());
        // Ranges that do not overlap give length 0; the unsigned subtraction would otherwise wrap
        // around.
        return Range {start, end > start ? end - start : 0};
    };
    sectionRun = clip(sectionRun, within);
    Range titleRun;
    auto* level = as<Number>(attributeAtIndexLongestEffectiveRange(self, SDMSectionTitleAttributeName(), index, titleRun));
    if (!level) {
        // Outside a title the range starts at the index, not at the section: index 18 in a section
        // from 10 to 30 gives 18 to 30, or less if `within` ends sooner.
        range = Range {index, sectionRun.end() > index ? sectionRun.end() - index : 0};
        return std::nullopt;
    }
    range = clip(clip(titleRun, within), sectionRun);
    return level->intValue();
}

std::optional<int> sectionLevelAtIndex(const AttributedString& self, size_t index, Range& range)
{
    return sectionLevelAtIndex(self, index, range, Range {0, self.length()});
}

Dictionary* propertyDictionaryAtIndex(const AttributedString& self, size_t index)
{
    Dictionary* attributes = attributesAtIndex(self, index);
    return attributes ? as<Dictionary>(attributes->objectForKey(SDMPropertyAttributeName())) : nullptr;
}

std::vector<OVObject*> linksInRange(const AttributedString& self, Range range)
{
    std::vector<OVObject*> links;
    forEachValueRun(self, SDMLinkAttributeName(), range, [&](Object* value, Range) {
        if (auto* link = as<OVObject>(value))
            links.push_back(link);
    });
    return links;
}

std::vector<OVObject*> textObjectsInRange(const AttributedString& self, Range range)
{
    std::vector<OVObject*> records;
    const std::u16string& characters = self.string()->characters();
    // Goes by character, not by run, so each attachment character adds its own record even when
    // neighbours share an attachment.
    for (size_t index = range.location; index < std::min(range.end(), self.length()); ++index) {
        if (characters[index] != SDMAttachmentCharacter)
            continue;
        auto* attachment = as<SDMTextAttachment>(self.attributeAtIndex(SDMPlatformAttachmentAttributeName(), index, nullptr));
        if (attachment && attachment->textObject())
            records.push_back(attachment->textObject());
    }
    return records;
}

// The typed lookups below build on this one. A wrong type, plain text or an index at the end of
// the text all end in null.
SDMTextAttachment* textAttachementAtIndex(const AttributedString& self, size_t index)
{
    return as<SDMTextAttachment>(attributeAtIndex(self, SDMPlatformAttachmentAttributeName(), index));
}

SDMFormulaAttachment* formulaCarrierAtIndex(const AttributedString& self, size_t index)
{
    return as<SDMFormulaAttachment>(textAttachementAtIndex(self, index));
}

SDMImageCarrier* imageCarrierAtIndex(const AttributedString& self, size_t index) { return as<SDMImageCarrier>(textAttachementAtIndex(self, index)); }

SDMFunctionGraph2DCarrier* functionGraph2DCarrierAtIndex(const AttributedString& self, size_t index)
{
    return as<SDMFunctionGraph2DCarrier>(textAttachementAtIndex(self, index));
}

SDMDifferentialSimulationCarrier* differentialSimulationCarrierAtIndex(const AttributedString& self, size_t index)
{
    return as<SDMDifferentialSimulationCarrier>(textAttachementAtIndex(self, index));
}

Range rangeOfTextAttachment(const AttributedString& self, const SDMTextAttachment& attachment)
{
    size_t index = 0;
    // The attachment is recognised by identity, and not finding it is reported as location
    // SDMNotFound with length 0.
    if (!firstAttachment<Object>(self, SDMPlatformAttachmentAttributeName(), [&](const Object& found) { return &found == &attachment; }, &index))
        return Range {SDMNotFound, 0};
    Range run;
    // The run is widened, so it covers more than one character where neighbours hold the same
    // attachment object.
    attributeAtIndexLongestEffectiveRange(self, SDMPlatformAttachmentAttributeName(), index, run);
    return run;
}

SDMFormulaAttachment* formulaCarrierForFormula(const AttributedString& self, const OVObject& formula)
{
    // Searches under the formula attribute, not the platform's attachment attribute that the other
    // searches use.
    return firstAttachment<SDMFormulaAttachment>(
        self, SDMFormulaAttributeName(), [&](const SDMFormulaAttachment& carrier) { return carrier.textObject() == &formula; });
}

SDMFormulaCarrier* firstFormulaCarrier(const AttributedString& self)
{
    return firstAttachment<SDMFormulaCarrier>(self, SDMPlatformAttachmentAttributeName(), [](const SDMFormulaCarrier&) { return true; });
}

// Widens a range to whole lines after adding two characters on each side, so a range at the start
// of a line takes in the line before. In "ab\ncd\nef" the range 3 to 4 becomes 1 to 6, and then 0
// to 6, the first two lines with their line breaks.
Range extendedRangeForRange(const String& self, Range range)
{
    const std::u16string& characters = self.characters();
    const size_t length = characters.size();
    const size_t location = std::min(range.location, length);
    size_t start = location >= 2 ? location - 2 : 0;
    size_t end = std::min(std::min(range.end(), length) + 2, length);
    while (start > 0 && characters[start - 1] != u'\n')
        --start;
    // The first test protects the empty text, where end - 1 would wrap around. An end just after a
    // line break is already a line's end and stays.
    if (end > start && characters[end - 1] != u'\n') {
        while (end < length && characters[end] != u'\n')
            ++end;
        // Takes in the line break itself; the limit matters for a last line that has none.
        end = std::min(end + 1, length);
    }
    return Range {start, end - start};
}

SDMFigureCarrier* figureCarrierForFigure(const AttributedString& self, const OVObject& figure)
{
    return firstAttachment<SDMFigureCarrier>(
        self, SDMPlatformAttachmentAttributeName(), [&](const SDMFigureCarrier& carrier) { return carrier.figure() == &figure; });
}

// An empty range at the outer end counts as inside: 5 to 5 lies in 0 to 5.
bool SARangeInRange(Range inner, Range outer) { return inner.location >= outer.location && inner.end() <= outer.end(); }

bool isDecimal(const String& self)
{
    const std::u16string& characters = self.characters();
    // Checks the characters, not the form of a number: "1.5" and "1.2.3" pass, while "-1", "1e5"
    // and the empty text do not.
    return !characters.empty() && std::all_of(characters.begin(), characters.end(), [](char16_t c) { return (c >= u'0' && c <= u'9') || c == u'.'; });
}
