// A section tree as one document text and back: the text of a section and its sub-sections, the
// stored body text of ranges, titles and bodies written back into the records, section ranges.

#include "Docuvane/Documents/SDMSection.h"

#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Docuvane/Documents/SDMDocumentQueries.h"
#include "Docuvane/Documents/SDMDocumentStyling.h"
#include "Docuvane/Documents/SDMStoredBodyText.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/MutableAttributedString.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"

namespace {

std::u16string storedTextOfRange(const AttributedString& text, Range range)
{
    if (range.length == 0)
        return {};
    // The properties are shut down in a copy, because that step changes the string it is given and
    // the document text must stay as it is.
    auto copy = make<MutableAttributedString>(*text.attributedSubstringFromRange(range));
    shutdownProperties(*copy);
    return copy->string()->characters();
}

std::u16string withoutTrailingLineFeeds(std::u16string text)
{
    while (!text.empty() && text.back() == u'\n')
        text.pop_back();
    return text;
}

// Equal text leaves the record untouched, so encoding an unedited section sets nothing. A missing
// value is not equal to empty text: a section without a stored body gets an empty string.
void setTextIfChanged(OVObject& section, const char* key, const std::u16string& value)
{
    const Ref<String> name = String::withUTF8(key);
    auto* stored = as<String>(nilForNull(section.valueForKey(*name)).get());
    if (stored && stored->characters() == value)
        return;
    section.takeValueForKey(String::withCharacters(value).get(), name.get());
}

// The title run that begins the section run, or an empty range.
Range titleBeginningRun(const AttributedString& text, Range sectionRun)
{
    Range title;
    // The empty range sits at the start of the section run, so callers can take title.end() as the
    // start of the body whether or not there is a title.
    if (sectionRun.length == 0 || !sectionLevelAtIndex(text, sectionRun.location, title, sectionRun) || title.location != sectionRun.location)
        return Range {sectionRun.location, 0};
    return title;
}

} // namespace

Ref<Dictionary> SDMSection::attributesForText()
{
    auto attributes = MutableDictionary::dictionary();
    attributes->setObjectForKey(Font::userFontOfSize(12).get(), FontAttributeName);
    return attributes;
}

Ref<Dictionary> SDMSection::attributesForTitleAtLevel(unsigned level)
{
    auto attributes = MutableDictionary::withDictionary(*attributesForText());
    attributes->setObjectForKey(Number::numberWithUnsignedInt(level).get(), SDMSectionTitleAttributeName());
    return attributes;
}

Ref<MutableAttributedString> SDMSection::attributedStringFromXMLRepresentation(const String* stored, OVObject* section, Dictionary* identifierDic,
    bool createTextObjectCopies)
{
    auto attributes = MutableDictionary::withDictionary(*attributesForText());
    if (section)
        attributes->setObjectForKey(section, SDMSectionAttributeName());
    // A null stored text gives an empty string, so a section without a body still goes through the
    // same steps.
    auto text = make<MutableAttributedString>(stored ? *stored : *String::string(), attributes.get());
    powerupPropertiesWithIdentifierDic(*text, identifierDic, createTextObjectCopies);
    return text;
}

// Appends the section's own title and body, then calls itself for each sub-section one level
// deeper and with its title. Called with level 0 and no title, it shows the root's body first and
// the root's children as titles of level 1.
Ref<MutableAttributedString> SDMSection::attributedStringForLevel(unsigned level, bool includeTitle, OVObject& section, Dictionary* identifierDic)
{
    auto text = make<MutableAttributedString>();
    text->beginEditing();
    if (includeTitle) {
        auto* title = as<String>(nilForNull(section.valueForKey(*"title"_s)).get());
        // The line feed gives even a missing title one character to carry the title attribute;
        // encodeAttributedString strips it again before storing.
        auto line = String::withCharacters((title ? title->characters() : std::u16string()) + u"\n");
        auto titleText = attributedStringFromXMLRepresentation(line.get(), &section, identifierDic);
        titleText->addAttribute(SDMSectionTitleAttributeName(), Number::numberWithUnsignedInt(level).get(), Range {0, titleText->length()});
        text->appendAttributedString(*titleText);
    }
    // The body keeps escaped sequences of pure TeX ("\newline"): only its control characters go.
    auto* body = as<String>(nilForNull(section.valueForKey(*"body"_s)).get());
    auto bodyText = body ? String::withCharacters(storedBodyWithoutControlCharacters(body->characters())) : nullptr;
    text->appendAttributedString(*attributedStringFromXMLRepresentation(bodyText.get(), &section, identifierDic));
    // Set before the sub-sections are appended, so it covers this section's own title and body and
    // leaves their section attributes alone.
    if (text->length() > 0)
        text->addAttribute(SDMSectionAttributeName(), &section, Range {0, text->length()});
    for (OVObject* subsection : sortedSubsections(section))
        text->appendAttributedString(*attributedStringForLevel(level + 1, true, *subsection, identifierDic));
    fixPropertyAttributesInRange(*text, Range {0, text->length()});
    text->endEditing();
    return text;
}

// Writes back every section the range touches, and whole: for a run over 0 to 20, a range of 3
// from 5 still stores the title and body of all 20 characters. A section's text must be one run,
// since a later run would replace the body taken from an earlier one.
void SDMSection::encodeAttributedString(const AttributedString& text, Range range)
{
    const size_t end = std::min(range.end(), text.length());
    for (size_t index = range.location; index < end;) {
        Range run;
        auto* section = as<OVObject>(attributeAtIndexLongestEffectiveRange(text, SDMSectionAttributeName(), index, run));
        index = run.end();
        if (!section)
            continue;
        const Range title = titleBeginningRun(text, run);
        // Without a title in the text, as for a root shown without one, the stored title stays. A
        // title holding just its line feed is stored as empty.
        if (title.length > 0)
            setTextIfChanged(*section, "title", withoutTrailingLineFeeds(storedTextOfRange(text, title)));
        setTextIfChanged(*section, "body", storedTextOfRange(text, Range {title.end(), run.end() - title.end()}));
    }
}

Ref<String> SDMSection::xmlForAttributedString(const AttributedString& text, Range range, bool keepTitles)
{
    std::u16string stored;
    const size_t end = std::min(range.end(), text.length());
    for (size_t index = range.location; index < end;) {
        Range run;
        auto* section = as<OVObject>(attributeAtIndexLongestEffectiveRange(text, SDMSectionAttributeName(), index, run));
        const size_t runEnd = std::min(run.end(), end);
        // Unlike encodeAttributedString, this cuts the run to the asked range, so a partly
        // selected section gives just its selected text.
        run = Range {index, runEnd - index};
        index = runEnd;
        const Range title = section ? titleBeginningRun(text, run) : Range {run.location, 0};
        if (title.length > 0) {
            std::u16string titleText = storedTextOfRange(text, title);
            // With keepTitles, "Intro" and its line feed become <title>Intro</title>; otherwise
            // the title stays plain text with the line feed.
            stored += keepTitles ? u"<title>" + withoutTrailingLineFeeds(std::move(titleText)) + u"</title>" : titleText;
        }
        stored += storedTextOfRange(text, Range {title.end(), run.end() - title.end()});
    }
    return String::withCharacters(std::move(stored));
}

// Compares section objects by identity and returns the first matching run. A null section and one
// without text both give an empty range at 0, so callers must test the length.
Range SDMSection::rangeOfSection(OVObject* section, const AttributedString& text)
{
    if (!section)
        return Range {0, 0};
    for (size_t index = 0; index < text.length();) {
        Range run;
        Object* value = attributeAtIndexLongestEffectiveRange(text, SDMSectionAttributeName(), index, run);
        if (value == section)
            return run;
        index = run.end();
    }
    return Range {0, 0};
}

Range SDMSection::rangeOfSection(OVObject* section, bool includingSubsections, const AttributedString& text)
{
    Range range = rangeOfSection(section, text);
    if (!includingSubsections || !section)
        return range;
    if (range.length == 0) {
        // A root shown without title and with an empty body has no run of its own. It is
        // recognised as the parent of the section that begins the text, and then owns the whole
        // text.
        OVObject* first = sectionAtIndex(text, 0);
        if (first && as<OVObject>(nilForNull(first->valueForKey(*"backTo_Section_subsections"_s)).get()) == section)
            return Range {0, text.length()};
        return range;
    }
    const std::vector<OVObject*> subsections = sortedSubsections(*section);
    if (!subsections.empty()) {
        // Sub-sections follow their parent in order, so the end of the last one, found
        // recursively, ends the tree. With own text over 0 to 10 and the last sub-section's tree
        // ending at 40, the length becomes 40. If that sub-section has no range, the section's own
        // range stands.
        const Range last = rangeOfSection(subsections.back(), true, text);
        if (last.length > 0 && last.end() > range.end())
            range.length = last.end() - range.location;
    }
    return range;
}
