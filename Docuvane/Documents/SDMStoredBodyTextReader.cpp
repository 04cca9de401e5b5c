// The reader of stored body text. Each kind of element is read in one pass over the text that
// copies what it keeps and builds the new text once, so a body of many elements is not copied
// again at every element. A pass stops searching once no closing tag of its name follows.

#include "Docuvane/Documents/SDMStoredBodyText.h"

#include "Baserik/Collections/SRDictionaryExtension.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Markup/XMLExtension.h"
#include "Docuvane/Documents/SDMBodyTextRecords.h"
#include "Docuvane/Documents/SDMCountCenter.h"
#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Docuvane/Documents/SDMDocumentStyling.h"
#include "Docuvane/Documents/SDMElementParser.h"
#include "Docuvane/Documents/SDMLink.h"
#include "Docuvane/Documents/SDMRunText.h"
#include "Docuvane/Documents/SDMSection.h"
#include "Docuvane/Documents/SDMTextAttachment.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/MutableAttributedString.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"

#include <atomic>
#include <map>
#include <string>

namespace {

std::atomic<size_t> bodyTextScannedCharacters {0};

std::u16string utf16Of(const char* text) { return String::withUTF8(text)->characters(); }

// One pass over the text for the elements whose names start with `name`.
class ElementPass {
public:
    ElementPass(const MutableAttributedString& text, const char* name)
        : input_(text)
        , opening_(u"<" + utf16Of(name))
        , lastClosing_(input_.characters().rfind(u"</" + utf16Of(name)))
    {
    }
    virtual ~ElementPass() = default;

    // Whether a pass for the name can find an element in the text: an opening before the last
    // closing tag. Without one a pass copies the text unchanged, so it is not made at all.
    static bool mayFindElementIn(const MutableAttributedString& text, const char* name)
    {
        const std::u16string& characters = text.string()->characters();
        const size_t opening = characters.find(u"<" + utf16Of(name));
        return opening != std::u16string::npos && opening <= characters.rfind(u"</" + utf16Of(name));
    }

    // Replaces the text by the pass's result.
    void runOn(MutableAttributedString& text)
    {
        walk(Range {0, input_.length()}, false);
        Ref<MutableAttributedString> result = output_.attributedString();
        text.setAttributedString(*result);
    }

protected:
    // Answers YES when it took the element over (writing its replacement), NO to keep it as text.
    virtual bool replaceElement(const SDMParsedElement& element, size_t start, bool inside) = 0;
    // Copies a range of the input that holds no element of this pass.
    virtual void copy(Range range, bool inside) { output_.appendRange(input_, range); }

    // The elements of the range, in text order.
    void walk(Range range, bool inside)
    {
        const std::u16string_view text = std::u16string_view(input_.characters()).substr(0, range.end());
        size_t position = range.location;
        size_t copiedUpTo = range.location;
        while (position < range.end()) {
            const size_t found = text.find(opening_, position);
            if (found == std::u16string_view::npos || lastClosing_ == std::u16string::npos || found > lastClosing_)
                break;
            SDMParsedElement element;
            SDMElementScan scan;
            const bool parsed = SDMParseElement(text, found, element, scan);
            bodyTextScannedCharacters += scan.scanned;
            if (scan.closingTagMissing && !loggedMissingClosingTag_) {
                SRLog("closing tag missing");
                loggedMissingClosingTag_ = true;
            }
            if (!parsed) {
                position = found + opening_.size();
                continue;
            }
            copy(Range {copiedUpTo, found - copiedUpTo}, inside);
            if (replaceElement(element, found, inside)) {
                copiedUpTo = element.stop;
            } else {
                copiedUpTo = found;
            }
            position = element.stop;
        }
        if (copiedUpTo < range.end())
            copy(Range {copiedUpTo, range.end() - copiedUpTo}, inside);
    }

    Ref<String> contentsText(const SDMParsedElement& element) const
    {
        return String::withCharacters(input_.characters().substr(element.contentsStart, element.contentsEnd - element.contentsStart));
    }

    SDMRunTextReader input_;
    SDMRunTextBuilder output_;

private:
    std::u16string opening_;
    size_t lastClosing_;
    bool loggedMissingClosingTag_ = false;
};

// "emphasize" and "puretex": an element becomes its contents, which gain the property; elements
// nested inside are read the same way.
class PropertyPass : public ElementPass {
public:
    PropertyPass(const MutableAttributedString& text, const char* property)
        : ElementPass(text, property)
        , property_(String::withUTF8(property))
    {
    }

protected:
    bool replaceElement(const SDMParsedElement& element, size_t, bool) override
    {
        walk(Range {element.contentsStart, element.contentsEnd - element.contentsStart}, true);
        return true;
    }
    void copy(Range range, bool inside) override
    {
        if (!inside) {
            output_.appendRange(input_, range);
            return;
        }
        for (size_t position = range.location; position < range.end();) {
            const Range run = input_.runAt(position, range);
            output_.append(std::u16string_view(input_.characters()).substr(run.location, run.length), withProperty(input_.attributesAt(position)));
            position = run.end();
        }
    }

private:
    // The attributes with the property added to a new property dictionary; one result per
    // attributes met, so the runs of the result stay few.
    Ref<Dictionary> withProperty(Dictionary* attributes)
    {
        Ref<Dictionary>& made = madeAttributes_[attributes];
        if (made)
            return made;
        auto properties = MutableDictionary::dictionary();
        if (auto* existing = as<Dictionary>(attributes->objectForKey(SDMPropertyAttributeName())))
            properties->addEntriesFromDictionary(*existing);
        properties->setObjectForKey(Number::numberWithInt(1).get(), *property_);
        auto result = MutableDictionary::withDictionary(*attributes);
        result->setObjectForKey(properties.get(), SDMPropertyAttributeName());
        made = result;
        return made;
    }

    Ref<String> property_;
    std::map<Dictionary*, Ref<Dictionary>> madeAttributes_;
};

// The kinds of attachment in the order they are read, with the entity of the records their
// elements name. An element that names a record of another kind names none: kept as text while its
// id named nothing, it would otherwise become an attachment of a record made later by another
// kind's element. A plug-in's record is a text object of any entity that keeps a picture.
struct AttachmentKind {
    const char* element;
    const char* recordEntity;
};
constexpr AttachmentKind attachmentKinds[] = {{"image", "SDM_Image"}, {"eo", "SDM_EnterpriseObject"}, {"formula", "SDM_Formula"},
    {"table", "SDM_Table"}, {"functionGraph2D", "SDM_FunctionGraph2D"}, {"diffSimulation", "SDM_DifferentialSimulation"},
    {"plugIn", "SDM_TextObject"}};

// A kind of attachment: an element becomes one attachment character of its carrier.
class TextObjectPass : public ElementPass {
public:
    TextObjectPass(const MutableAttributedString& text, const AttachmentKind& kind, Dictionary* identifierDic, bool copies,
        SDMCountCenter* countCenter, SDMBodyTextRecords& records)
        : ElementPass(text, kind.element)
        , kind_(kind.element)
        , recordEntity_(String::withUTF8(kind.recordEntity))
        , identifierDic_(identifierDic)
        , copies_(copies)
        , countCenter_(countCenter)
        , records_(records)
    {
    }

protected:
    bool replaceElement(const SDMParsedElement& element, size_t start, bool) override
    {
        Dictionary* first = input_.attributesAt(start);
        auto* section = as<OVObject>(first->objectForKey(SDMSectionAttributeName()));
        Ref<OVObject> record;
        auto identifier = intNumberForKey(*element.attributes, *"txobjectId"_s);
        if (identifier && section) {
            record = records_.textObjectOfSection(*section, identifier->longLongValue());
            if (record && !record->isKindOfEntityNamed(*recordEntity_))
                record = nullptr;
            if (!record && !copies_)
                SRLog("Strange! We shall not create a copy and textObject for primaryKey %@ is nill!", identifier.get());
            else if (!record)
                record = records_.readableRecordOfFamily(*section, recordEntity_->utf8().c_str(), identifier->longLongValue());
        }
        if (auto* caption = as<String>(element.attributes->objectForKey("caption")))
            element.attributes->setObjectForKey(unquotedXMLString(*caption).get(), "caption");
        Ref<String> contents = contentsText(element);
        Ref<SDMTextAttachment> carrier = SDMCarrierRegistry::carrierForElement(
            kind_, SDMCarrierRequest {section, record.get(), copies_, element.attributes.get(), contents.get(), identifierDic_});
        if (!carrier)
            return false;
        output_.append(std::u16string_view(&SDMAttachmentCharacter, 1), carrier->attachmentAttributes(*first));
        if (carrier->isNumbered() && carrier->textObject() && countCenter_)
            countCenter_->labelForFormula(*carrier->textObject());
        return true;
    }

private:
    std::string kind_;
    Ref<String> recordEntity_;
    Dictionary* identifierDic_;
    bool copies_;
    SDMCountCenter* countCenter_;
    SDMBodyTextRecords& records_;
};

// Links: an element becomes the link's visible text, or "LINK" without a link.
class LinkPass : public ElementPass {
public:
    LinkPass(const MutableAttributedString& text, bool copies, SDMBodyTextRecords& records)
        : ElementPass(text, "link")
        , copies_(copies)
        , records_(records)
    {
    }

protected:
    bool replaceElement(const SDMParsedElement& element, size_t start, bool) override
    {
        Dictionary* first = input_.attributesAt(start);
        auto* section = as<OVObject>(first->objectForKey(SDMSectionAttributeName()));
        Ref<OVObject> link = section ? linkOfElement(*section, element) : nullptr;
        Ref<AttributedString> visible = link ? SDMLink::attributedLinkRepresentationForLink(*link) : nullptr;
        auto attributes = MutableDictionary::dictionary();
        if (visible && visible->length() > 0)
            attributes->addEntriesFromDictionary(*visible->attributesAtIndex(0, nullptr));
        if (auto* font = first->objectForKey(FontAttributeName))
            attributes->setObjectForKey(font, FontAttributeName);
        if (section)
            attributes->setObjectForKey(section, SDMSectionAttributeName());
        output_.append(visible ? std::u16string_view(visible->string()->characters()) : std::u16string_view(u"LINK"), attributes);
        return true;
    }

private:
    Ref<OVObject> linkOfElement(OVObject& section, const SDMParsedElement& element)
    {
        auto identifier = intNumberForKey(*element.attributes, *"txobjectId"_s);
        Ref<OVObject> link = identifier ? records_.linkOfSection(section, identifier->longLongValue()) : nullptr;
        if (link || !copies_)
            return link;
        auto* url = as<String>(element.attributes->objectForKey("url"));
        Ref<String> unescapedURL = url ? unquotedXMLString(*url) : nullptr;
        if (identifier) {
            if (auto old = records_.readableRecordOfFamily(section, "SDM_Link", identifier->longLongValue())) {
                auto* owner = as<OVObject>(nilForNull(old->valueForKey(*"backTo_Section_links"_s)).get());
                if (owner == &section)
                    return old;
                if (owner) {
                    auto* target = as<OVObject>(nilForNull(old->valueForKey(*"target"_s)).get());
                    return records_.newLinkInSection(section, target, unescapedURL.get(), as<String>(nilForNull(old->valueForKey(*"string"_s)).get()));
                }
            }
        }
        auto targetIdentifier = intNumberForKey(*element.attributes, *"targetId"_s);
        Ref<OVObject> target = targetIdentifier && targetIdentifier->longLongValue() != 0
            ? records_.readableRecordOfFamily(section, "TXObject", targetIdentifier->longLongValue())
            : nullptr;
        return records_.newLinkInSection(section, target.get(), unescapedURL.get(), contentsText(element).get());
    }

    bool copies_;
    SDMBodyTextRecords& records_;
};

// The writer writes every attachment as its element and drops an attachment character of no
// kind, so one in stored text stands for nothing. Kept, it would be dropped at the next write and
// join the text around it into tags that read back otherwise ("<\uFFFCemphasize>").
void removeStrayAttachmentCharacters(MutableAttributedString& text)
{
    const std::u16string& characters = text.string()->characters();
    size_t found = characters.find(SDMAttachmentCharacter);
    if (found == std::u16string::npos)
        return;
    SDMRunTextRewriter rewriter(text);
    for (; found != std::u16string::npos; found = characters.find(SDMAttachmentCharacter, found + 1))
        rewriter.replace(Range {found, 1}, std::u16string_view());
    text.setAttributedString(*rewriter.result());
}

} // namespace

void powerupPropertiesWithIdentifierDic(MutableAttributedString& self, Dictionary* identifierDic, bool creatingTextObjectCopies)
{
    if (self.length() == 0)
        return;
    self.beginEditing();
    auto* firstSection = as<OVObject>(self.attributesAtIndex(0, nullptr)->objectForKey(SDMSectionAttributeName()));
    OVObject* root = SDMSection::rootSectionForSection(firstSection);
    Ref<SDMCountCenter> countCenter = root ? SDMSection::countCenterForDocument(*root) : nullptr;
    removeStrayAttachmentCharacters(self);
    for (const char* property : {"emphasize", "puretex"}) {
        if (ElementPass::mayFindElementIn(self, property))
            PropertyPass(self, property).runOn(self);
    }
    SDMBodyTextRecords records;
    for (const AttachmentKind& kind : attachmentKinds) {
        if (SDMCarrierRegistry::hasCarrier(kind.element) && ElementPass::mayFindElementIn(self, kind.element))
            TextObjectPass(self, kind, identifierDic, creatingTextObjectCopies, countCenter.get(), records).runOn(self);
    }
    if (ElementPass::mayFindElementIn(self, "link"))
        LinkPass(self, creatingTextObjectCopies, records).runOn(self);
    fixPropertyAttributesInRange(self, Range {0, self.length()});
    self.endEditing();
}

size_t removeLabelTextAndAttributesInRange(MutableAttributedString&, Range) { return 0; }

size_t storedBodyTextScannedCharacters() { return bodyTextScannedCharacters; }
