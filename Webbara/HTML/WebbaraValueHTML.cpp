/*
 * Prepares record values for a web page in one of two ways: as plain escaped text, or as HTML cut
 * down to a list of allowed elements. The second way walks the source once, from one "<" to the
 * next, escaping the text between tags and rebuilding each allowed start tag from its parsed name
 * and address. A stack of open elements decides which end tags are written, and what remains on it
 * is closed at the end. Both ways share the escaping that turns "#" into a character reference.
 */
#include "Webbara/HTML/WebbaraValueHTML.h"

#include "Baserik/TextConversion/SRStringHTMLExtension.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool isASCIILetterOrDigit(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'); }

char16_t lowerASCII(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Changes ASCII letters only, one character for one, so the result has the same length and an
// index into it also fits the original text.
std::u16string lowerCased(std::u16string_view text)
{
    std::u16string result(text);
    std::transform(result.begin(), result.end(), result.begin(), lowerASCII);
    return result;
}

// Each "#" as "&#35;" (before the escaping, so that "##" is no line break either), the text between
// them escaped.
std::u16string escapedText(std::u16string_view text, bool replaceLineFeeds)
{
    std::u16string result;
    size_t start = 0;
    while (start <= text.size()) {
        size_t sign = text.find(u'#', start);
        auto part = text.substr(start, sign == std::u16string_view::npos ? std::u16string_view::npos : sign - start);
        // Empty parts arise between two adjacent signs and at either end. "a##b" is split into
        // "a", an empty part and "b", so the escaping never sees two signs together.
        if (!part.empty())
            result.append(htmlRepresentationReplaceLineFeeds(String(std::u16string(part)), replaceLineFeeds)->characters());
        if (sign == std::u16string_view::npos)
            break;
        result.append(u"&#35;");
        start = sign + 1;
    }
    return result;
}

// Void elements have no end tag and are not put on the stack of open elements. An empty
// urlAttribute means that the element is written without attributes.
struct AllowedElement {
    std::u16string_view name;
    bool isVoid;
    std::u16string_view urlAttribute;
};

// The names must be in lower case, because they are compared with tag names that readTag has
// already lowered.
constexpr AllowedElement allowedElements[] = {{u"b", false, {}}, {u"i", false, {}}, {u"em", false, {}}, {u"strong", false, {}},
    {u"br", true, {}}, {u"p", false, {}}, {u"ul", false, {}}, {u"ol", false, {}}, {u"li", false, {}}, {u"table", false, {}},
    {u"thead", false, {}}, {u"tbody", false, {}}, {u"tr", false, {}}, {u"td", false, {}}, {u"th", false, {}}, {u"span", false, {}},
    {u"a", false, u"href"}, {u"img", true, u"src"}};

// The pointer leads into the constant table, so equal elements have equal pointers; the search for
// the matching open element relies on that.
const AllowedElement* allowedElement(std::u16string_view name)
{
    for (const auto& element : allowedElements)
        if (element.name == name)
            return &element;
    return nullptr;
}

// An address that leads to a web page and runs nothing: http or https, or relative (no scheme
// before the first "/", "?" or "#"). Blanks and control characters, which browsers drop inside a
// scheme, count against it. The value is written escaped, so the browser reads these very
// characters: no character reference can hide a scheme.
bool isHarmlessURL(std::u16string_view url)
{
    // The limit includes the blank (0x20), so an address with an unescaped blank is refused even
    // when it is relative.
    for (char16_t c : url)
        if (c < 0x21)
            return false;
    // A colon after the path has begun is no scheme: "a/b:c" leaves "a" here and passes as
    // relative, while "mailto:x" leaves a scheme that is not on the list.
    auto beforePath = url.substr(0, url.find_first_of(u"/?#"));
    size_t colon = beforePath.find(u':');
    if (colon == std::u16string_view::npos)
        return true;
    auto scheme = lowerCased(beforePath.substr(0, colon));
    return scheme == u"http" || scheme == u"https";
}

// One start or end tag read from `text` at `start` ("<" there).
struct ReadTag {
    bool isEnd = false;
    std::u16string name;
    // Names are in lower case, values exactly as written. Repeated attributes are all kept, in
    // their order.
    std::vector<std::pair<std::u16string, std::u16string>> attributes;
    size_t end = 0; // index after ">", or the text's length when the tag is never closed
};

ReadTag readTag(std::u16string_view text, size_t start)
{
    ReadTag tag;
    size_t index = start + 1;
    if (index < text.size() && text[index] == u'/') {
        tag.isEnd = true;
        ++index;
    }
    while (index < text.size() && isASCIILetterOrDigit(text[index]))
        tag.name.push_back(lowerASCII(text[index++]));
    // A slash counts as a blank between attributes, so a self-closing tag reads like a plain one.
    auto skipBlanks = [&] {
        while (index < text.size() && (text[index] == u' ' || text[index] == u'\t' || text[index] == u'\n' || text[index] == u'\r' || text[index] == u'/'))
            ++index;
    };
    for (skipBlanks(); index < text.size() && text[index] != u'>'; skipBlanks()) {
        std::u16string name;
        while (index < text.size() && text[index] != u'=' && text[index] != u'>' && text[index] != u' ' && text[index] != u'/' && text[index] != u'\t'
            && text[index] != u'\n' && text[index] != u'\r')
            name.push_back(lowerASCII(text[index++]));
        std::u16string value;
        if (index < text.size() && text[index] == u'=') {
            ++index;
            if (index < text.size() && (text[index] == u'"' || text[index] == u'\'')) {
                // Inside quotes a ">" belongs to the value and does not end the tag. If the quote
                // is never closed, the value and the tag run to the end of the text.
                char16_t quote = text[index++];
                size_t close = text.find(quote, index);
                close = close == std::u16string_view::npos ? text.size() : close;
                value = text.substr(index, close - index);
                index = std::min(close + 1, text.size());
            } else {
                // A slash does not end an unquoted value, so an address such as a/b stays whole.
                while (index < text.size() && text[index] != u'>' && text[index] != u' ' && text[index] != u'\t' && text[index] != u'\n')
                    value.push_back(text[index++]);
            }
        }
        if (name.empty() && index < text.size() && text[index] != u'>')
            ++index;
        else if (!name.empty())
            tag.attributes.emplace_back(std::move(name), std::move(value));
    }
    // The index stands on ">" or at the text's end; the minimum keeps an unclosed tag from
    // pointing past the text.
    tag.end = std::min(index + 1, text.size());
    return tag;
}

// The length of a well-formed character reference at the start ("&amp;", "&#228;", "&#xE4;"); 0
// when there is none, so that the "&" is escaped.
size_t characterReferenceLength(std::u16string_view text)
{
    if (text.size() < 3 || text[0] != u'&')
        return 0;
    size_t index = 1;
    bool numeric = text[index] == u'#';
    if (numeric && ++index < text.size() && (text[index] == u'x' || text[index] == u'X'))
        ++index;
    size_t digitsStart = index;
    // The bound ends the scan early when a long run of letters follows the "&".
    while (index < text.size() && isASCIILetterOrDigit(text[index]) && index < 40)
        ++index;
    // At least one character must stand before the semicolon, so "&;" is no reference. For
    // "&#xE4;" the digits start at 3, the scan stops at 5 on the semicolon, and the length is 6.
    return index > digitsStart && index < text.size() && text[index] == u';' ? index + 1 : 0;
}

// Text between tags: its character references stay, everything else is escaped.
void appendSanitizedText(std::u16string& out, std::u16string_view text)
{
    size_t chunkStart = 0;
    for (size_t index = 0; index < text.size(); ++index) {
        size_t length = text[index] == u'&' ? characterReferenceLength(text.substr(index)) : 0;
        if (length == 0)
            continue;
        // The text before the reference is escaped, the reference itself copied as it is; escaping
        // it too would show its source characters in the page.
        out.append(escapedText(text.substr(chunkStart, index - chunkStart), false));
        out.append(text.substr(index, length));
        // Stops on the reference's last character, because the loop adds one more. A reference of
        // length 5 at index 10 gives 14, and the next chunk starts at 15.
        index += length - 1;
        chunkStart = index + 1;
    }
    out.append(escapedText(text.substr(chunkStart), false));
}

// The end of the element whose contents are dropped with it (script, style): after its end tag,
// or the text's end.
size_t endOfDroppedElement(std::u16string_view text, size_t from, const std::u16string& name)
{
    // The search uses a lowered copy, so an end tag in capitals is found too. The copy begins at
    // from, which is why from is added to the position found.
    auto lower = lowerCased(text.substr(from));
    size_t found = lower.find(u"</" + name);
    if (found == std::u16string::npos)
        return text.size();
    size_t close = text.find(u'>', from + found);
    return close == std::u16string_view::npos ? text.size() : close + 1;
}

// Writes the tag anew instead of copying it, so nothing of its source gets through but the one
// address attribute.
void appendStartTag(std::u16string& out, const AllowedElement& element, const ReadTag& tag)
{
    out.push_back(u'<');
    out.append(element.name);
    // The first matching attribute that passes the test is used, and the loop stops there to write
    // no second one. If none passes, the tag is still written, without an address.
    if (!element.urlAttribute.empty())
        for (const auto& [name, value] : tag.attributes)
            if (name == element.urlAttribute && isHarmlessURL(value)) {
                out.append(u" ").append(name).append(u"=\"").append(escapedText(value, false)).append(u"\"");
                break;
            }
    out.push_back(u'>');
}

} // namespace

Ref<String> escapedValueText(const String& text, bool replaceLineFeeds)
{
    return String::withCharacters(escapedText(text.characters(), replaceLineFeeds));
}

Ref<String> sanitizedValueHTML(const String& text)
{
    std::u16string_view source = text.characters();
    std::u16string out;
    out.reserve(source.size() + 16);
    // The elements written but not yet closed, innermost last.
    std::vector<const AllowedElement*> open;
    size_t index = 0;
    while (index < source.size()) {
        size_t lessThan = source.find(u'<', index);
        if (lessThan == std::u16string_view::npos)
            lessThan = source.size();
        appendSanitizedText(out, source.substr(index, lessThan - index));
        if (lessThan == source.size())
            break;
        // Handled before the tag reader, since a comment may hold ">" and ends only at its own
        // mark. One that is never closed takes the rest of the text with it.
        if (source.substr(lessThan).starts_with(u"<!--")) {
            size_t close = source.find(u"-->", lessThan + 4);
            index = close == std::u16string_view::npos ? source.size() : close + 3;
            continue;
        }
        // A "<" that no letter, digit, "/", "!" or "?" follows is text, as in "a < b", and is
        // written escaped.
        bool startsTag = lessThan + 1 < source.size() && (isASCIILetterOrDigit(source[lessThan + 1]) || source[lessThan + 1] == u'/' || source[lessThan + 1] == u'!' || source[lessThan + 1] == u'?');
        if (!startsTag) {
            out.append(u"&lt;");
            index = lessThan + 1;
            continue;
        }
        ReadTag tag = readTag(source, lessThan);
        index = tag.end;
        // This is for start tags only; a stray end tag of script or style is dropped below, as it
        // is not on the list.
        if (!tag.isEnd && (tag.name == u"script" || tag.name == u"style")) {
            index = endOfDroppedElement(source, index, tag.name);
            continue;
        }
        const AllowedElement* element = allowedElement(tag.name);
        // Only the tag is dropped here; the text inside an unknown element is kept and escaped.
        if (!element)
            continue;
        if (!tag.isEnd) {
            appendStartTag(out, *element, tag);
            if (!element->isVoid)
                open.push_back(element);
            continue;
        }
        // Searched from the innermost element outwards. An end tag that matches no open element is
        // dropped, and so is one of a void element, which is never on the stack.
        auto found = std::find(open.rbegin(), open.rend(), element);
        if (found == open.rend())
            continue;
        // The number of elements outside the one being closed. With p, b and i open, an end tag of
        // b gives 2 - 1 = 1: i and b are closed in that order and p stays open. A later end tag of
        // i then finds nothing and is dropped.
        size_t keep = static_cast<size_t>(open.rend() - found) - 1;
        while (open.size() > keep) {
            out.append(u"</").append(open.back()->name).append(u">");
            open.pop_back();
        }
    }
    // Closes from the innermost outwards, so that the value cannot leave an element open around
    // the rest of the page.
    while (!open.empty()) {
        out.append(u"</").append(open.back()->name).append(u">");
        open.pop_back();
    }
    return String::withCharacters(std::move(out));
}
