/*
 * Pulls OSM elements one by one out of UTF-16 text that may stop in the middle of one. Each call
 * of next passes over blanks, loose text, comments and closing tags, finds a start tag and the
 * closing tag of the same name, and has readOSMElement fill in id, point, tags and references.
 * When it answers false, position_ rests at the start of what is incomplete, or at the end of the
 * text. An element that breaks a rule is still delivered, with skipReason set, so one bad element
 * does not stop the reading.
 */
#include "Mapestra/Import/VIZOSMElementReader.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace {

using OSMAttribute = std::pair<std::u16string_view, std::u16string_view>;

// Name and attributes are views into the text that was read, with values still undecoded, so a tag
// must not outlive that text.
struct OSMStartTag {
    std::u16string_view name;
    std::vector<OSMAttribute> attributes;
    size_t end = 0; // after the closing '>'
    bool selfClosing = false;
    bool wellFormed = true;
};

bool isOSMBlank(char16_t character)
{
    return character == u' ' || character == u'\t' || character == u'\n' || character == u'\r';
}

// Ends both tag names and attribute names, which is why "<nd/>" and "k=" need no blank after the
// name.
bool isOSMNameEnd(char16_t character) { return isOSMBlank(character) || character == u'/' || character == u'>' || character == u'='; }

// The position must not lie beyond the end of the text, or substr throws; a text shorter than the
// prefix simply does not match.
bool hasOSMPrefix(std::u16string_view text, size_t position, std::u16string_view prefix)
{
    return text.substr(position, prefix.size()) == prefix;
}

size_t skipOSMBlanks(std::u16string_view text, size_t position)
{
    while (position < text.size() && isOSMBlank(text[position]))
        ++position;
    return position;
}

// The start tag at `position` (which holds '<'); nullopt while the text ends inside it. A tag
// whose attributes break the syntax is read to its next '>' and marked.
std::optional<OSMStartTag> readOSMStartTag(std::u16string_view text, size_t position)
{
    OSMStartTag tag;
    size_t cursor = position + 1;
    size_t nameStart = cursor;
    while (cursor < text.size() && !isOSMNameEnd(text[cursor]))
        ++cursor;
    tag.name = text.substr(nameStart, cursor - nameStart);
    // Each round either returns or takes one quoted attribute, so the loop moves forward until the
    // tag closes or the text runs out.
    while (true) {
        cursor = skipOSMBlanks(text, cursor);
        if (cursor >= text.size())
            return std::nullopt;
        if (text[cursor] == u'>') {
            tag.end = cursor + 1;
            return tag;
        }
        // A "/" that is not followed by ">" falls through to an empty attribute name below, which
        // marks the tag as malformed.
        if (hasOSMPrefix(text, cursor, u"/>")) {
            tag.end = cursor + 2;
            tag.selfClosing = true;
            return tag;
        }
        size_t attributeStart = cursor;
        while (cursor < text.size() && !isOSMNameEnd(text[cursor]))
            ++cursor;
        auto attributeName = text.substr(attributeStart, cursor - attributeStart);
        cursor = skipOSMBlanks(text, cursor);
        if (cursor >= text.size())
            return std::nullopt;
        bool quoted = false;
        if (!attributeName.empty() && text[cursor] == u'=') {
            cursor = skipOSMBlanks(text, cursor + 1);
            if (cursor >= text.size())
                return std::nullopt;
            quoted = text[cursor] == u'"' || text[cursor] == u'\'';
        }
        // Reached for an attribute without "=", without a quote or without a name. Skipping to the
        // next ">" lets the reading go on behind the tag; attributes collected before the break
        // are kept.
        if (!quoted) {
            auto close = text.find(u'>', cursor);
            if (close == std::u16string_view::npos)
                return std::nullopt;
            tag.wellFormed = false;
            tag.selfClosing = close > position && text[close - 1] == u'/';
            tag.end = close + 1;
            return tag;
        }
        // The value ends at the same kind of quote that opened it, so it may hold ">" or the other
        // kind: in name="a > b" the ">" does not close the tag.
        auto valueEnd = text.find(text[cursor], cursor + 1);
        if (valueEnd == std::u16string_view::npos)
            return std::nullopt;
        tag.attributes.emplace_back(attributeName, text.substr(cursor + 1, valueEnd - cursor - 1));
        cursor = valueEnd + 1;
    }
}

// Nullopt means the attribute is absent, which differs from an empty value. Of duplicates the
// first one counts.
std::optional<std::u16string_view> osmAttribute(const OSMStartTag& tag, std::u16string_view name)
{
    for (const auto& [key, value] : tag.attributes)
        if (key == name)
            return value;
    return std::nullopt;
}

// Narrows the text for from_chars, which works on char. One character above 0x7e rejects the whole
// text instead of being replaced.
std::optional<std::string> asciiOSMText(std::u16string_view text)
{
    std::string ascii;
    ascii.reserve(text.size());
    for (char16_t character : text) {
        if (character > 0x7e)
            return std::nullopt;
        ascii.push_back(char(character));
    }
    return ascii;
}

// The whole decoded value must be a decimal number within 64 bits: "-5" gives -5, while "12a",
// "+5", " 5" and a number that overflows give nullopt.
std::optional<int64_t> osmIdentifier(const std::optional<std::u16string_view>& raw)
{
    if (!raw)
        return std::nullopt;
    auto ascii = asciiOSMText(VIZOSMElementReader::decodedValue(*raw));
    if (!ascii || ascii->empty())
        return std::nullopt;
    int64_t value = 0;
    auto [end, error] = std::from_chars(ascii->data(), ascii->data() + ascii->size(), value);
    if (error != std::errc() || end != ascii->data() + ascii->size())
        return std::nullopt;
    return value;
}

// The bound itself is allowed, so a longitude of 180 passes and 180.1 does not.
std::optional<double> osmCoordinate(const std::optional<std::u16string_view>& raw, double bound)
{
    if (!raw)
        return std::nullopt;
    auto ascii = asciiOSMText(VIZOSMElementReader::decodedValue(*raw));
    if (!ascii || ascii->empty())
        return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(ascii->data(), ascii->data() + ascii->size(), value);
    // from_chars also reads "inf" and "nan"; the finiteness check is what turns NaN away, since a
    // comparison with the bound would let it through.
    if (error != std::errc() || end != ascii->data() + ascii->size() || !std::isfinite(value) || std::fabs(value) > bound)
        return std::nullopt;
    return value;
}

// An absent attribute and an empty one both give an empty text, which suits a member's type and
// role, where neither is a reason to skip the element.
std::u16string decodedOSMAttribute(const OSMStartTag& tag, std::u16string_view name)
{
    auto raw = osmAttribute(tag, name);
    return raw ? VIZOSMElementReader::decodedValue(*raw) : std::u16string();
}

// The inner "tag", "nd" and "member" elements; false with the reason when one breaks a rule that
// skips the whole element.
bool readOSMChildren(std::u16string_view contents, VIZOSMElement& element)
{
    size_t cursor = 0;
    while ((cursor = contents.find(u'<', cursor)) != std::u16string_view::npos) {
        if (hasOSMPrefix(contents, cursor, u"</") || hasOSMPrefix(contents, cursor, u"<!") || hasOSMPrefix(contents, cursor, u"<?")) {
            // One step past "<" is enough for the search to find the next one.
            ++cursor;
            continue;
        }
        auto child = readOSMStartTag(contents, cursor);
        // The contents already end at the element's closing tag, so more text could not complete
        // this child; the reason is final.
        if (!child) {
            element.skipReason = "an inner element does not end";
            return false;
        }
        // Reading goes on right behind the start tag, so children nested in other children are
        // found as well, as one flat list.
        cursor = child->end;
        if (child->name == u"tag") {
            auto key = osmAttribute(*child, u"k");
            auto value = osmAttribute(*child, u"v");
            // A tag without key or value is left out, and the element stays valid; a bad reference
            // below, in contrast, skips the whole element.
            if (!key || !value)
                continue;
            VIZOSMTag osmTag {VIZOSMElementReader::decodedValue(*key), VIZOSMElementReader::decodedValue(*value)};
            // Cut after decoding, so that the limit counts the real characters and no reference
            // such as "&amp;" is split.
            if (osmTag.key == u"name")
                osmTag.value = VIZOSMElementReader::cutToUTF8Bytes(osmTag.value, VIZOSMElementReader::nameByteLimit);
            element.tags.push_back(std::move(osmTag));
        } else if (child->name == u"nd") {
            auto ref = osmIdentifier(osmAttribute(*child, u"ref"));
            if (!ref) {
                element.skipReason = "a node reference is not a 64-bit integer";
                return false;
            }
            // Order and repetitions are kept: a closed way names its first node again at the end.
            element.nodeRefs.push_back(*ref);
        } else if (child->name == u"member") {
            auto ref = osmIdentifier(osmAttribute(*child, u"ref"));
            if (!ref) {
                element.skipReason = "a member reference is not a 64-bit integer";
                return false;
            }
            element.members.push_back({decodedOSMAttribute(*child, u"type"), *ref, decodedOSMAttribute(*child, u"role")});
        }
    }
    return true;
}

void readOSMElement(const OSMStartTag& start, std::u16string_view contents, VIZOSMElement& element)
{
    // The caller may pass the same element again and again; the reset keeps tags, references and
    // skipReason of the previous one out.
    element = VIZOSMElement();
    element.name = std::u16string(start.name);
    bool isNode = start.name == u"node";
    // Other elements are delivered with their name alone and no skipReason.
    if (!isNode && start.name != u"way" && start.name != u"relation")
        return;
    if (!start.wellFormed) {
        element.skipReason = "its start tag is malformed";
        return;
    }
    // Checked before the point, so an element skipped for its point or its children still carries
    // its id.
    auto id = osmIdentifier(osmAttribute(start, u"id"));
    if (!id) {
        element.skipReason = "its id is not a 64-bit integer";
        return;
    }
    element.id = *id;
    if (isNode) {
        auto lon = osmCoordinate(osmAttribute(start, u"lon"), 180);
        auto lat = osmCoordinate(osmAttribute(start, u"lat"), 90);
        if (!lon || !lat) {
            element.skipReason = "its point is not on earth";
            return;
        }
        element.lon = *lon;
        element.lat = *lat;
    }
    // The result is not needed here: a failure has already set skipReason. Tags and references
    // read before it stay in the element.
    readOSMChildren(contents, element);
}

// Code points from 0x10000 up take two UTF-16 units. For 0x1f600 the remainder is 0xf600; its
// upper bits, 0x3d, give 0xd83d and its lower ten, 0x200, give 0xde00.
void appendOSMCodePoint(std::u16string& text, char32_t codePoint)
{
    if (codePoint < 0x10000) {
        text.push_back(char16_t(codePoint));
        return;
    }
    codePoint -= 0x10000;
    text.push_back(char16_t(0xd800 + (codePoint >> 10)));
    text.push_back(char16_t(0xdc00 + (codePoint & 0x3ff)));
}

// The character of the reference between '&' and ';', nullopt for one XML does not know.
std::optional<char32_t> osmReferencedCharacter(std::u16string_view reference)
{
    static constexpr std::pair<std::u16string_view, char16_t> entities[] = {
        {u"lt", u'<'}, {u"gt", u'>'}, {u"amp", u'&'}, {u"quot", u'"'}, {u"apos", u'\''}};
    for (const auto& [name, character] : entities)
        if (reference == name)
            return character;
    if (reference.size() < 2 || reference[0] != u'#')
        return std::nullopt;
    bool hexadecimal = reference[1] == u'x';
    auto digits = asciiOSMText(reference.substr(hexadecimal ? 2 : 1));
    // At most 8 digits, which in hexadecimal just fit 32 bits: "#x41" has the digits "41" and
    // gives 0x41, the letter A, as does "#65".
    if (!digits || digits->empty() || digits->size() > 8)
        return std::nullopt;
    uint32_t value = 0;
    auto [end, error] = std::from_chars(digits->data(), digits->data() + digits->size(), value, hexadecimal ? 16 : 10);
    if (error != std::errc() || end != digits->data() + digits->size())
        return std::nullopt;
    bool allowedControl = value == 0x9 || value == 0xa || value == 0xd;
    // Surrogates are refused because a single one is no character, and the other values because
    // XML 1.0 does not allow them.
    if ((value < 0x20 && !allowedControl) || (value >= 0xd800 && value <= 0xdfff) || value > 0x10ffff || value == 0xfffe
        || value == 0xffff)
        return std::nullopt;
    return char32_t(value);
}

} // namespace

VIZOSMElementReader::VIZOSMElementReader(std::u16string_view text, bool atDocumentStart, size_t elementLimit)
    : text_(text), atDocumentStart_(atDocumentStart), elementLimit_(elementLimit)
{
}

// Called only where the text ends inside something. More text could complete it, so it is an error
// only beyond the limit; a complete element may be longer than that.
void VIZOSMElementReader::failWhenTooLong(size_t elementStart) const
{
    if (text_.size() - elementStart > elementLimit_)
        throw VIZOSMElementTooLong("an OSM element runs longer than " + std::to_string(elementLimit_) + " characters");
}

// The declaration, the "<osm" start tag and the bounds are passed over only before the first
// element: further on, such a tag is an element like any other.
bool VIZOSMElementReader::skipHeaderLine()
{
    std::u16string_view end;
    if (hasOSMPrefix(text_, position_, u"<?xml"))
        end = u"?>";
    else if (hasOSMPrefix(text_, position_, u"<osm") || hasOSMPrefix(text_, position_, u"<bounds"))
        end = u">";
    else
        return false;
    // When the end is not found position_ stays put, so next can tell an unfinished header from
    // one that was passed over.
    size_t found = text_.find(end, position_);
    if (found == std::u16string_view::npos)
        return false;
    position_ = found + end.size();
    return true;
}

// Fills the element and answers true for each complete one. On false the element is untouched;
// more text may complete the rest, which starts at position_.
bool VIZOSMElementReader::next(VIZOSMElement& element)
{
    while (true) {
        position_ = skipOSMBlanks(text_, position_);
        if (position_ >= text_.size())
            return false;
        if (text_[position_] != u'<') {
            // Text between elements carries nothing the import takes.
            auto open = text_.find(u'<', position_);
            position_ = open == std::u16string_view::npos ? text_.size() : open;
            continue;
        }
        size_t start = position_;
        if (atDocumentStart_ && (hasOSMPrefix(text_, start, u"<osm") || hasOSMPrefix(text_, start, u"<bounds")
                || hasOSMPrefix(text_, start, u"<?xml"))) {
            if (skipHeaderLine())
                continue;
            failWhenTooLong(start);
            return false;
        }
        std::u16string_view passedEnd;
        if (hasOSMPrefix(text_, start, u"<!--"))
            passedEnd = u"-->";
        else if (hasOSMPrefix(text_, start, u"<?") || hasOSMPrefix(text_, start, u"</") || hasOSMPrefix(text_, start, u"<!"))
            passedEnd = u">";
        if (!passedEnd.empty()) {
            // Starts behind "<" and the character after it; if the end is missing, the reading
            // stops here so that the rest is not mistaken for elements.
            size_t found = text_.find(passedEnd, start + 2);
            if (found == std::u16string_view::npos) {
                failWhenTooLong(start);
                return false;
            }
            position_ = found + passedEnd.size();
            continue;
        }
        auto startTag = readOSMStartTag(text_, start);
        if (!startTag) {
            failWhenTooLong(start);
            return false;
        }
        size_t stop = startTag->end;
        std::u16string_view contents;
        if (!startTag->selfClosing) {
            // The closing ">" is left out of the pattern because blanks may stand before it, as in
            // "</way >".
            std::u16string closing = u"</" + std::u16string(startTag->name);
            size_t search = startTag->end;
            size_t close = std::u16string_view::npos;
            while ((close = text_.find(closing, search)) != std::u16string_view::npos) {
                size_t after = skipOSMBlanks(text_, close + closing.size());
                if (after < text_.size() && text_[after] == u'>') {
                    stop = after + 1;
                    break;
                }
                // The text ends right after the name, so it is still open whether this is the
                // closing tag; it counts as not found.
                if (after >= text_.size()) {
                    close = std::u16string_view::npos;
                    break;
                }
                // The name was only the beginning of a longer one, as "</way" is in "</ways>", so
                // the search goes on behind it.
                search = close + closing.size();
            }
            if (close == std::u16string_view::npos) {
                failWhenTooLong(start);
                return false;
            }
            contents = text_.substr(startTag->end, close - startTag->end);
        }
        readOSMElement(*startTag, contents, element);
        // Moved only once the element is complete; moving earlier would lose its beginning when
        // the text breaks off.
        position_ = stop;
        atDocumentStart_ = false;
        return true;
    }
}

// Decodes in a single pass and does not look at its own output again, so "&amp;lt;" becomes "&lt;"
// and not "<".
std::u16string VIZOSMElementReader::decodedValue(std::u16string_view raw)
{
    std::u16string decoded;
    decoded.reserve(raw.size());
    size_t cursor = 0;
    while (cursor < raw.size()) {
        size_t ampersand = raw.find(u'&', cursor);
        if (ampersand == std::u16string_view::npos) {
            decoded.append(raw.substr(cursor));
            break;
        }
        decoded.append(raw.substr(cursor, ampersand - cursor));
        size_t semicolon = raw.find(u';', ampersand + 1);
        std::optional<char32_t> character;
        // The distance limit keeps a bare "&" from being paired with a semicolon far behind it;
        // "&quot;" has a distance of 5.
        if (semicolon != std::u16string_view::npos && semicolon - ampersand <= 12)
            character = osmReferencedCharacter(raw.substr(ampersand + 1, semicolon - ampersand - 1));
        if (!character) {
            // What is no known reference stays as text: only the "&" is copied, and reading goes
            // on right after it, so "a & b" comes out unchanged.
            decoded.push_back(u'&');
            cursor = ampersand + 1;
            continue;
        }
        appendOSMCodePoint(decoded, *character);
        cursor = semicolon + 1;
    }
    return decoded;
}

// Counts the bytes each character would take in UTF-8 and stops before the first that does not fit
// whole. With a limit of 5, characters of 1, 2 and 3 bytes add up to 6, so the first two are kept.
// Text within the limit comes back complete.
std::u16string VIZOSMElementReader::cutToUTF8Bytes(std::u16string_view text, size_t byteLimit)
{
    size_t bytes = 0;
    size_t index = 0;
    while (index < text.size()) {
        char16_t unit = text[index];
        // Both halves of a surrogate pair are taken together, 4 bytes for two units, so the cut
        // cannot fall between them. An unpaired half counts as 3 bytes.
        bool pair = unit >= 0xd800 && unit <= 0xdbff && index + 1 < text.size() && text[index + 1] >= 0xdc00
            && text[index + 1] <= 0xdfff;
        size_t characterBytes = pair ? 4 : unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
        if (bytes + characterBytes > byteLimit)
            break;
        bytes += characterBytes;
        index += pair ? 2 : 1;
    }
    return std::u16string(text.substr(0, index));
}
