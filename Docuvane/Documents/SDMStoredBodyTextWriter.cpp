// The writer of stored body text, in one walk over the runs: links outermost, property elements
// inside them (the first key of a property dictionary innermost), attachments as their elements.

#include "Docuvane/Documents/SDMStoredBodyText.h"

#include "Baserik/Markup/XMLExtension.h"
#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Docuvane/Documents/SDMRunText.h"
#include "Docuvane/Documents/SDMTextAttachment.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/MutableAttributedString.h"
#include "Platform/Core/Values/Null.h"

#include <string>

namespace {

// The kinds in the order the writer tests them.
const String* const* attachmentKindNames()
{
    // The closing null ends the loop in attachmentElement, so a further kind goes before it. A
    // carrier stored under a key that is not listed here is not found, and its character is
    // dropped.
    static const String* const names[] = {&SDMImageAttributeName(), &SDMEnterpriseObjectAttributeName(), &SDMFormulaAttributeName(),
        &SDMTableAttributeName(), &SDMPlugInAttributeName(), &SDMFunctionGraph2DAttributeName(), &SDMDifferentialSimulationAttributeName(),
        nullptr};
    return names;
}

// Takes the first listed key that holds a text attachment. An empty result makes charactersOfRun
// leave the character out of the stored text.
std::u16string attachmentElement(const Dictionary& attributes)
{
    for (const String* const* kind = attachmentKindNames(); *kind; ++kind) {
        auto* carrier = as<SDMTextAttachment>(attributes.objectForKey(**kind));
        if (!carrier)
            continue;
        const std::string name = carrier->elementName();
        if (name.empty())
            return {};
        std::u16string element = u"<" + String::withUTF8(name)->characters();
        for (const auto& attribute : carrier->elementAttributes()) {
            element += u" " + String::withUTF8(attribute.name)->characters() + u"=";
            const String& value = attribute.value ? *attribute.value : *String::string();
            // A missing value counts as an empty string. Only quoted values are escaped; an
            // unquoted one goes out as it stands, giving for example txobjectId=12.
            element += attribute.quoted ? u"\"" + quotedXMLString(value)->characters() + u"\"" : value.characters();
        }
        // An attachment read inside another's element is left in its contents as a bare character,
        // which stored text does not hold: the reader would drop it.
        std::u16string contents = carrier->elementContents()->characters();
        std::erase(contents, SDMAttachmentCharacter);
        element += u">" + contents + u"</" + String::withUTF8(name)->characters() + u">";
        return element;
    }
    return {};
}

std::u16string textOfObject(Object* value)
{
    if (!value)
        return {};
    if (auto* text = as<String>(value))
        return text->characters();
    return value->description()->characters();
}

class BodyTextWriter {
public:
    explicit BodyTextWriter(const MutableAttributedString& text) : input_(text) {}

    // Cuts the text into stretches with the same link object and no gaps between them. Links are
    // compared by identity, so one link over runs of different fonts becomes one element, while
    // two records with equal contents stay two. The first test of the inner loop holds at its own
    // position, so end moves on by at least one run.
    std::u16string write()
    {
        const Range all {0, input_.length()};
        for (size_t position = 0; position < all.end();) {
            auto* link = nilForNull(input_.attributesAt(position)->objectForKey(SDMLinkAttributeName()));
            size_t end = position;
            while (end < all.end() && nilForNull(input_.attributesAt(end)->objectForKey(SDMLinkAttributeName())) == link)
                end = input_.runAt(end, all).end();
            writeLinkRun(Range {position, end - position}, as<OVObject>(link));
            position = end;
        }
        // The output is a member, so a plain return would copy it. The move also means a writer
        // serves for one write.
        return std::move(output_);
    }

private:
    // The range is expanded twice: once with attachments left as characters, for the link's own
    // string, and once with their elements, for the stored text. Both forms carry the property
    // tags, so an emphasized "see" makes the string "<emphasize>see</emphasize>".
    void writeLinkRun(Range range, OVObject* link)
    {
        if (!link) {
            output_ += propertyElements(range, true);
            return;
        }
        // The link keeps its visible text with attachments as their characters.
        auto visible = String::withCharacters(propertyElements(range, false));
        auto* stored = as<String>(nilForNull(link->valueForKey(*"string"_s)).get());
        // Storing text changes the link's record here, but an unchanged string is not set again.
        if (!stored || !stored->isEqualToString(visible.get()))
            link->takeValueForKey(visible.get(), &*"string"_s);
        auto* target = as<OVObject>(nilForNull(link->valueForKey(*"target"_s)).get());
        auto* url = as<String>(nilForNull(link->valueForKey(*"url"_s)).get());
        Ref<Object> targetKey = target ? target->primaryKey() : nullptr;
        // The key 0 stands for no target; the reader looks up a target only for a key other than
        // 0.
        output_ += u"<link txobjectId=" + textOfObject(link->primaryKey().get()) + u" targetId=" + (targetKey ? textOfObject(targetKey.get()) : u"0");
        if (url && url->length() > 0)
            output_ += u" url=\"" + quotedXMLString(*url)->characters() + u"\"";
        output_ += u">" + propertyElements(range, true) + u"</link>";
    }

    // The range with its runs of equal properties wrapped in their elements.
    std::u16string propertyElements(Range range, bool expandAttachments)
    {
        std::u16string text;
        for (size_t position = range.location; position < range.end();) {
            auto* properties = as<Dictionary>(input_.attributesAt(position)->objectForKey(SDMPropertyAttributeName()));
            size_t end = position;
            std::u16string inner;
            while (end < range.end()) {
                auto* next = as<Dictionary>(input_.attributesAt(end)->objectForKey(SDMPropertyAttributeName()));
                // The reader makes a new property dictionary for each set of attributes it meets,
                // so neighbouring runs can hold equal dictionaries that are different objects.
                // Comparing pointers alone would split one element into two. A run without
                // properties joins only runs that have none.
                if (next != properties && !(next && properties && next->isEqual(properties)))
                    break;
                const Range run = input_.runAt(end, range);
                inner += charactersOfRun(run, expandAttachments);
                end = run.end();
            }
            if (properties) {
                // Each key wraps what the keys before it made; the values are not looked at. With
                // the keys emphasize and puretex in that order, "x" becomes
                // "<puretex><emphasize>x</emphasize></puretex>".
                for (const auto& [key, value] : *properties) {
                    const std::u16string name = textOfObject(key.get());
                    inner = u"<" + name + u">" + inner + u"</" + name + u">";
                }
            }
            text += inner;
            position = end;
        }
        return text;
    }

    // The range must lie within a single run, because the attributes at its start serve for every
    // attachment character in it.
    std::u16string charactersOfRun(Range run, bool expandAttachments)
    {
        std::u16string_view characters = std::u16string_view(input_.characters()).substr(run.location, run.length);
        if (!expandAttachments || characters.find(SDMAttachmentCharacter) == std::u16string_view::npos)
            return std::u16string(characters);
        std::u16string text;
        for (char16_t character : characters) {
            if (character == SDMAttachmentCharacter)
                text += attachmentElement(*input_.attributesAt(run.location));
            else
                text += character;
        }
        return text;
    }

    SDMRunTextReader input_;
    std::u16string output_;
};

} // namespace

void shutdownProperties(MutableAttributedString& self)
{
    removeLabelTextAndAttributesInRange(self, Range {0, self.length()});
    if (self.length() == 0)
        return;
    // The stored text is complete before the replacement below, since the writer finds links,
    // properties and attachments in the attributes of the old text.
    std::u16string stored = BodyTextWriter(self).write();
    self.replaceCharactersInRange(Range {0, self.length()}, *String::withCharacters(std::move(stored)));
}
