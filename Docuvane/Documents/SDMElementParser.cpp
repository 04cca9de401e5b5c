#include "Docuvane/Documents/SDMElementParser.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Markup/XMLExtension.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/AttributedString.h"
#include "Platform/Core/Values/String.h"

namespace {

bool isElementNameCharacter(char16_t character)
{
    return (character >= u'a' && character <= u'z') || (character >= u'A' && character <= u'Z') || (character >= u'0' && character <= u'9');
}

// "name=value" pieces of the attribute text, split at blanks outside double quotes.
void readElementAttributes(std::u16string_view attributeText, MutableDictionary& attributes)
{
    auto pieces = componentsSeparatedBySpace(*String::withCharacters(std::u16string(attributeText)));
    for (const auto& element : pieces ? pieces->elements() : Array::Elements {}) {
        const std::u16string& piece = as<String>(element.get())->characters();
        const size_t equals = piece.find(u'=');
        if (equals == std::u16string::npos)
            continue;
        std::u16string value = piece.substr(equals + 1);
        std::erase(value, u'"');
        attributes.setObjectForKey(String::withCharacters(std::move(value)).get(), *String::withCharacters(piece.substr(0, equals)));
    }
}

// The ">" that ends an opening tag whose attributes start at `from`; none when a "<" comes first.
// The writer escapes "<" in attribute values, so a "<" there is the start of another tag: taken as
// an attribute, a tag written later inside text that was kept would read back as part of another.
size_t openingTagEnd(std::u16string_view text, size_t from)
{
    const size_t end = text.find_first_of(u"<>", from);
    return end != std::u16string_view::npos && text[end] == u'>' ? end : std::u16string_view::npos;
}

// Finds the closing tag that matches an opening tag whose contents start at `from`. Opening tags
// of the same name inside count, with attributes or without: a carrier's element is written with
// its attributes, and a text whose elements pair up otherwise once written would read back as
// another text. Empty elements ("<name/>", "<name .../>") and openings that are no tag (a "<"
// before their ">") count for nothing.
bool findClosingTag(std::u16string_view text, std::u16string_view name, size_t from, SDMParsedElement& element, SDMElementScan& scan)
{
    int depth = 1;
    size_t position = from;
    while (true) {
        const size_t found = text.find(name, position);
        scan.scanned += (found == std::u16string_view::npos ? text.size() : found + name.size()) - position;
        if (found == std::u16string_view::npos) {
            scan.closingTagMissing = true;
            return false;
        }
        const size_t after = found + name.size();
        const char16_t next = after < text.size() ? text[after] : u'\0';
        if (next == u'>' && found >= from + 2 && text[found - 2] == u'<' && text[found - 1] == u'/') {
            if (--depth == 0) {
                element.contentsEnd = found - 2;
                element.stop = after + 1;
                return true;
            }
        } else if ((next == u'>' || next == u' ') && found >= from + 1 && text[found - 1] == u'<') {
            const size_t close = next == u'>' ? after : openingTagEnd(text, after);
            const bool opening = close != std::u16string_view::npos && text[close - 1] != u'/';
            if (opening && ++depth > SDMMaximumElementNesting)
                return false;
        }
        position = found + 1;
    }
}

} // namespace

bool SDMParseElement(std::u16string_view text, size_t start, SDMParsedElement& element, SDMElementScan& scan)
{
    element.name.clear();
    element.attributes = MutableDictionary::dictionary();
    if (start >= text.size() || text[start] != u'<')
        return false;
    size_t nameEnd = start + 1;
    while (nameEnd < text.size() && isElementNameCharacter(text[nameEnd]))
        ++nameEnd;
    if (nameEnd == start + 1 || nameEnd >= text.size())
        return false;
    const std::u16string_view name = text.substr(start + 1, nameEnd - start - 1);
    size_t contentsStart = 0;
    switch (text[nameEnd]) {
    case u' ': {
        const size_t close = openingTagEnd(text, nameEnd);
        if (close == std::u16string_view::npos)
            return false;
        readElementAttributes(text.substr(nameEnd + 1, close - nameEnd - 1), *element.attributes);
        contentsStart = close + 1;
        break;
    }
    case u'>':
        contentsStart = nameEnd + 1;
        break;
    case u'/':
        if (nameEnd + 1 >= text.size() || text[nameEnd + 1] != u'>')
            return false;
        element.name = name;
        element.contentsStart = element.contentsEnd = nameEnd;
        element.stop = nameEnd + 2;
        return true;
    default:
        return false;
    }
    element.contentsStart = contentsStart;
    if (!findClosingTag(text, name, contentsStart, element, scan))
        return false;
    element.name = name;
    return true;
}

Ref<AttributedString> attributedContentsForTag(const AttributedString& self, Ref<String>* tag, Ref<MutableDictionary>* attributes,
    size_t startLocation, uint32_t* stopLocation)
{
    if (tag)
        *tag = nullptr;
    SDMParsedElement element;
    SDMElementScan scan;
    const bool parsed = SDMParseElement(self.string()->characters(), startLocation, element, scan);
    if (scan.closingTagMissing)
        SRLog("closing tag missing");
    if (attributes)
        *attributes = element.attributes;
    if (!parsed)
        return nullptr;
    if (tag)
        *tag = String::withCharacters(element.name);
    if (stopLocation)
        *stopLocation = static_cast<uint32_t>(element.stop);
    return self.attributedSubstringFromRange(Range {element.contentsStart, element.contentsEnd - element.contentsStart});
}
