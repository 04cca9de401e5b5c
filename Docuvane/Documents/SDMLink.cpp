/*
 * Works out the text that stands for a link, once for the editor and once for LaTeX. Both ways
 * first sort the target by its entity and then branch on that kind. The editor text comes from
 * titles, counted labels and citations, with the link's own string to fall back on. The LaTeX text
 * instead names a label made of a word and the target's primary key, and leaves the numbering to
 * LaTeX. On that way the generator is told which formulas and figures are referred to, and which
 * sections have to be added to the document.
 */
#include "Docuvane/Documents/SDMLink.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/TextConversion/SRStringLatexExtension.h"
#include "Docuvane/Documents/SDMCountCenter.h"
#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Docuvane/Documents/SDMSection.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Values/AttributedString.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <sstream>

namespace {

enum class LinkTargetKind { None, Section, Formula, Figure, Bibliography };

// Held: a derived value (a citation text) lives only as long as its holder.
Ref<Object> linkValue(OVObject& record, const char* key) { return nilForNull(record.valueForKey(*String::withUTF8(key))); }

// A missing target and a record of an entity not listed here both give None, so callers treat the
// two alike.
LinkTargetKind kindOfTarget(OVObject* target)
{
    if (!target)
        return LinkTargetKind::None;
    if (target->isKindOfEntityNamed(*"SDM_Section"_s))
        return LinkTargetKind::Section;
    if (target->isKindOfEntityNamed(*"SDM_Formula"_s))
        return LinkTargetKind::Formula;
    for (const char* figure : {"SDM_Image", "SDM_FunctionGraph2D", "SDM_DifferentialSimulation"})
        if (target->isKindOfEntityNamed(*String::withUTF8(figure)))
            return LinkTargetKind::Figure;
    if (target->isKindOfEntityNamed(*"SDM_Bibliography"_s))
        return LinkTargetKind::Bibliography;
    return LinkTargetKind::None;
}

// A record without a primary key gives "0", so a label can still be formed, such as "formula0".
Ref<String> keyTextOf(OVObject& record)
{
    auto key = record.primaryKey();
    return key ? key->description() : "0"_s;
}

// The count centre of the document holding the text object; nil outside a section.
Ref<SDMCountCenter> countCenterOfTextObject(OVObject& textObject)
{
    auto section = as<OVObject>(linkValue(textObject, "backTo_Section_textObjects"));
    // Numbers are counted for a whole document, so the way leads from the text object's section up
    // to the root section, whose count centre is asked.
    OVObject* root = SDMSection::rootSectionForSection(section.get());
    return root ? SDMSection::countCenterForDocument(*root) : nullptr;
}

// A title of more than three words: the first three and " ...".
Ref<String> shortenedTitle(const String& title)
{
    // Words are split at white space and joined again with single spaces. "Heat flow in thin
    // plates" counts five words and becomes "Heat flow in ...".
    std::istringstream words(title.utf8());
    std::string word;
    std::string shortened;
    int count = 0;
    // The count goes on past the third word, because the total decides below whether anything was
    // cut off.
    for (; words >> word; ++count)
        if (count < 3)
            shortened += (count ? " " : "") + word;
    // A title of up to three words is answered as the same object, with its own spacing unchanged.
    return count > 3 ? String::withUTF8(shortened + " ...") : Ref<String>(const_cast<String*>(&title));
}

// Null means that the target offers no text, and the caller then tries the link's own string. This
// happens for a section without a title, and for a formula or figure that has no count centre or
// no label.
Ref<String> targetRepresentation(OVObject& target)
{
    switch (kindOfTarget(&target)) {
    case LinkTargetKind::Section: {
        auto title = as<String>(linkValue(target, "title"));
        return title ? shortenedTitle(*title) : nullptr;
    }
    case LinkTargetKind::Formula: {
        auto center = countCenterOfTextObject(target);
        auto label = center ? center->labelForFormula(target) : nullptr;
        return label ? String::withUTF8("Eq. " + label->utf8()) : nullptr;
    }
    case LinkTargetKind::Figure: {
        auto center = countCenterOfTextObject(target);
        auto label = center ? center->labelForFigure(target) : nullptr;
        return label ? String::withUTF8("Fig. " + label->utf8()) : nullptr;
    }
    case LinkTargetKind::Bibliography: {
        // A bibliography target always gets a text: without a citation the brackets stay empty,
        // and the caller's fallback is not used.
        Ref<Object> citation = linkValue(target, "stringRepresentation");
        return String::withUTF8("[" + (citation ? citation->description()->utf8() : std::string()) + "]");
    }
    case LinkTargetKind::None:
        break;
    }
    return nullptr;
}

// Goes through the LaTeX conversion like other text, because of the angle brackets in it.
Ref<String> unsupportedLinkInLatex() { return latexRepresentation(*"<unsupported link>"_s); }

// A section inside the document is named by its number alone. For one outside it the generator's
// include mode decides: the title alone, or number and title with the section added. With key 12
// and title "Heat", modes 1 and 2 both give "\textbf{\ref{section12} Heat}".
Ref<String> sectionReplacement(SDMLinkLatexGenerator& generator, OVObject& section)
{
    auto title = as<String>(linkValue(section, "title"));
    // The title is put into a LaTeX command below, so its special characters have to be converted
    // first.
    const std::string latexTitle = title ? latexRepresentation(*title)->utf8() : std::string();
    const Ref<String> label = String::withUTF8("section" + keyTextOf(section)->utf8());
    if (generator.isSectionPartOfDocument(section))
        return stringAfterReplacingRef(*"\\textbf{Section <ref>}"_s, *label);
    switch (generator.sectionIncludeMode()) {
    case 0:
        return String::withUTF8("\\textbf{" + latexTitle + "}");
    case 1:
    case 2: {
        auto text = stringAfterReplacingRef(*String::withUTF8("\\textbf{<ref> " + latexTitle + "}"), *label);
        // The \ref just written needs a label to point to, so the section is handed to the
        // generator for the main matter or the appendix.
        if (generator.sectionIncludeMode() == 1)
            generator.addMainMatterSection(section);
        else
            generator.addAppendixSection(section);
        return text;
    }
    default:
        return unsupportedLinkInLatex();
    }
}

} // namespace

void SDMLink::assignTargetToLink(OVObject& target, OVObject& link)
{
    OVEntity* entity = target.entity();
    // The entity is asked first, so that a record without this relationship never reaches the call
    // that adds the link.
    if (!entity || !entity->findRelationshipNamed(*"referencedByLinks"_s)) {
        SRLog("%@ cannot be the target of a link", target.description().get());
        return;
    }
    target.addObjectToBothSidesOfRelationshipWithKey(&link, *"referencedByLinks"_s);
}

// Goes by the number held in the link and does not look at the target. A missing value, one that
// is not a number, and 0 all give false.
bool SDMLink::isBibliographyLink(OVObject& link)
{
    auto reference = as<Number>(linkValue(link, "backToBibliographyreferencedByLinksId"));
    return reference && reference->boolValue();
}

Ref<String> SDMLink::linkRepresentationWithLink(OVObject& link)
{
    auto target = as<OVObject>(linkValue(link, "target"));
    // The target's text goes first, so the link follows a changed title or number; the stored
    // string serves only when the target has none.
    if (auto representation = target ? targetRepresentation(*target) : nullptr)
        return representation;
    // An empty text would leave the link no character to stand on.
    if (auto text = as<String>(linkValue(link, "string")); text && text->length() > 0)
        return text;
    SRLog("no text for the link to %@", target ? target->description().get() : nullptr);
    return "some link"_s;
}

Ref<AttributedString> SDMLink::attributedLinkRepresentationForLink(OVObject& link)
{
    auto attributes = MutableDictionary::dictionary();
    // The link record itself is the attribute's value. The LaTeX export finds links by this
    // attribute and takes the record from it.
    attributes->setObjectForKey(&link, SDMLinkAttributeName());
    attributes->setObjectForKey(Color::redColor().get(), SDMFontAttributeForegroundColor());
    return make<AttributedString>(linkRepresentationWithLink(link), attributes.get());
}

// The number is left to LaTeX, whereas the editor's "Eq." text takes it from the count centre. For
// key 5 the result is "Eq. \ref{formula5}".
Ref<String> SDMLink::latexLinkRepresentationForFormula(OVObject& formula)
{
    return stringAfterReplacingRef(*"Eq. <ref>"_s, *String::withUTF8("formula" + keyTextOf(formula)->utf8()));
}

Ref<String> SDMLink::latexLinkRepresentationForImage(OVObject& figure)
{
    return stringAfterReplacingRef(*"Fig. <ref>"_s, *String::withUTF8("figure" + keyTextOf(figure)->utf8()));
}

// Each kind of target has its own form, and a null replacement at the end stands for a link that
// none of them could serve.
Ref<String> SDMLink::replacementWithLatexGenerator(SDMLinkLatexGenerator& generator, OVObject& link)
{
    auto target = as<OVObject>(linkValue(link, "target"));
    Ref<String> replacement;
    switch (kindOfTarget(target.get())) {
    case LinkTargetKind::Bibliography:
        replacement = String::withUTF8("\\cite{" + keyTextOf(*target)->utf8() + "}");
        break;
    case LinkTargetKind::Section:
        replacement = sectionReplacement(generator, *target);
        break;
    case LinkTargetKind::Formula:
        // Tells the generator that the text refers to this formula, since the \ref written next
        // depends on its label being in the document.
        generator.registerReferencedObject(*target);
        replacement = latexLinkRepresentationForFormula(*target);
        break;
    case LinkTargetKind::Figure:
        generator.registerReferencedObject(*target);
        replacement = latexLinkRepresentationForImage(*target);
        break;
    case LinkTargetKind::None: {
        auto url = as<String>(linkValue(link, "url"));
        auto text = as<String>(linkValue(link, "string"));
        if (url && url->length() > 0)
            replacement = String::withUTF8("[" + (text ? latexRepresentation(*text)->utf8() : std::string()) + "]");
        break;
    }
    }
    // Still null when the link has neither a target of a known kind nor a url; the text then shows
    // a visible placeholder instead of a gap.
    return replacement ? replacement : unsupportedLinkInLatex();
}

// Works on a copy of the characters, one marker after the other. "<ref>" does not occur within
// "<pageref>", so the order of the two does not matter.
Ref<String> stringAfterReplacingRef(const String& self, const String& label)
{
    std::u16string text = self.characters();
    const std::u16string name = label.characters();
    for (const auto& [marker, command] : {std::pair<std::u16string, std::u16string> {u"<ref>", u"\\ref{"}, {u"<pageref>", u"\\pageref{"}}) {
        const std::u16string replacement = command + name + u"}";
        // The search goes on behind the inserted text, so a marker inside the label cannot be
        // replaced again and again. In "Eq. <ref>" with "formula5" the marker is found at 4, the
        // replacement has 14 characters, and the search resumes at 18.
        for (size_t found = text.find(marker); found != std::u16string::npos; found = text.find(marker, found + replacement.size()))
            text.replace(found, marker.size(), replacement);
    }
    return String::withCharacters(std::move(text));
}
