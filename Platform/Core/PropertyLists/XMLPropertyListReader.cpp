/*
 * Parses an XML property list by recursive descent in a single forward pass, without building a
 * tree of the markup. One position moves through the text: a start tag is read, its name selects
 * how the content is parsed, and that parser consumes the matching end tag before it returns.
 * Dictionaries and arrays recurse through parseValue with a greater depth, while the other
 * elements collect their character data with readText and convert it. Failures raise an exception
 * at once, so no partial result is returned.
 */
#include "Platform/Core/PropertyLists/XMLPropertyListReader.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/PropertyLists/PropertyListParsing.h"
#include "Platform/Core/Values/Base64.h"
#include "Platform/Core/Values/CharacterClasses.h"
#include "Platform/Core/Values/CivilCalendar.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <fmt/format.h>

#include <charconv>
#include <cstdio>
#include <climits>
#include <optional>
#include <string>
#include <vector>

using property_list_detail::MaximumNestingDepth;
using property_list_detail::quotedCharacter;
using property_list_detail::raiseParseError;

namespace {

std::u16string_view trimmed(std::u16string_view text)
{
    while (!text.empty() && isASCIIWhitespace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isASCIIWhitespace(text.back()))
        text.remove_suffix(1);
    return text;
}

// The text as ASCII, or nothing when it holds another character.
std::optional<std::string> asciiText(std::u16string_view text)
{
    std::string ascii;
    ascii.reserve(text.size());
    for (char16_t character : text) {
        if (character >= 0x80)
            return std::nullopt;
        ascii += static_cast<char>(character);
    }
    return ascii;
}

std::string utf8Text(std::u16string_view text) { return String::withCharacters(std::u16string(text))->utf8(); }

// Answers null for text that is not wholly a number, or is out of range. The sign is taken off
// before the base is chosen, so -0x10 reads as -16. A second sign is refused by from_chars, which
// accepts no sign for this unsigned type beyond the minus it would leave unparsed.
Ref<Number> parseInteger(const std::string& text)
{
    std::string_view digits = text;
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
        digits.remove_prefix(1);
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
        base = 16;
    }
    unsigned long long magnitude = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return nullptr;
    // The lowest long long has a magnitude one above LLONG_MAX, so negating it after a cast would
    // not work and LLONG_MIN is named directly. Positive values above LLONG_MAX, such as
    // 9223372036854775808, are kept as unsigned instead of being refused.
    constexpr unsigned long long largestNegative = static_cast<unsigned long long>(LLONG_MAX) + 1;
    if (negative) {
        if (magnitude > largestNegative)
            return nullptr;
        return Number::numberWithLongLong(magnitude == largestNegative ? LLONG_MIN : -static_cast<long long>(magnitude));
    }
    if (magnitude <= static_cast<unsigned long long>(LLONG_MAX))
        return Number::numberWithLongLong(static_cast<long long>(magnitude));
    return Number::numberWithUnsignedLongLong(magnitude);
}

Ref<Number> parseReal(std::string text)
{
    // from_chars accepts a leading minus but no plus, so the plus is removed first. It also
    // ignores the locale, which keeps the decimal separator a point.
    if (!text.empty() && text.front() == '+')
        text.erase(0, 1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return nullptr;
    return Number::numberWithDouble(value);
}

// Seconds since 2001-01-01 00:00:00 UTC of "YYYY-MM-DDTHH:MM:SSZ".
std::optional<double> parseDate(const std::string& text)
{
    unsigned year, month, day, hour, minute, second;
    char separator[2] = {};
    // The length test rejects text after the Z, which sscanf would leave unnoticed. Seven
    // conversions must succeed, the last being the Z itself; it needs two characters of room, one
    // for the letter and one for the terminating null.
    if (text.size() != 20
        || std::sscanf(text.c_str(), "%4u-%2u-%2uT%2u:%2u:%2u%1[Z]", &year, &month, &day, &hour, &minute, &second,
               separator)
            != 7)
        return std::nullopt;
    // The day is checked against the length of its month in that year, so February 29 passes in
    // 2004 and fails in 2003. The month is tested first, so daysInMonth is not asked about a month
    // outside 1 to 12.
    if (month < 1 || month > 12 || day < 1 || static_cast<int>(day) > daysInMonth(year, static_cast<int>(month))
        || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const long long seconds = daysSince1970(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return static_cast<double>(seconds) - Date::ReferenceDateSince1970;
}

// A start tag that has been read past. The name is a view into the parsed text, and position is
// the offset of its opening bracket, so that an error found after reading the content can still
// point at the element.
struct Tag {
    std::u16string_view name;
    bool selfClosing = false;
    size_t position = 0;
};

class XMLParser {
public:
    explicit XMLParser(std::u16string_view text) : text_(text) {}

    Ref<Object> parseDocument()
    {
        skipMarkup();
        const Tag root = readStartTag();
        Ref<Object> result;
        // The plist wrapper is optional: a document whose root is a value element, such as dict,
        // is read as that value. Inside the wrapper exactly one value is accepted, since the end
        // tag must follow it.
        if (root.name == u"plist") {
            if (root.selfClosing)
                failAt(root.position, "empty <plist> element");
            result = parseValue(0);
            skipMarkup();
            readEndTag(u"plist");
        } else {
            result = parseValueOfTag(root, 0);
        }
        skipMarkup();
        if (!atEnd())
            fail("unexpected " + quotedCharacter(peek()) + " after the property list");
        return result;
    }

private:
    bool atEnd() const { return position_ >= text_.size(); }
    char16_t peek() const { return text_[position_]; }
    bool startsWith(std::u16string_view prefix) const { return text_.substr(position_).starts_with(prefix); }

    [[noreturn]] void fail(std::string_view problem) const { failAt(position_, problem); }
    [[noreturn]] void failAt(size_t offset, std::string_view problem) const { raiseParseError(text_, offset, problem); }

    std::string found() const { return atEnd() ? "end of text" : quotedCharacter(peek()); }

    // The search begins at the current position, and the position moves only on success, so the
    // error for a missing terminator points at the start of the construct.
    void skipPast(std::u16string_view terminator, std::string_view what)
    {
        const size_t end = text_.find(terminator, position_);
        if (end == std::u16string_view::npos)
            fail(fmt::format("unterminated {}", what));
        position_ = end + terminator.size();
    }

    // Skips whitespace, comments, processing instructions and the document type.
    void skipMarkup()
    {
        while (!atEnd()) {
            if (isASCIIWhitespace(peek()))
                ++position_;
            else if (startsWith(u"<!--"))
                skipPast(u"-->", "comment");
            else if (startsWith(u"<?"))
                skipPast(u"?>", "processing instruction");
            else if (startsWith(u"<!DOCTYPE"))
                skipDocumentType();
            else
                return;
        }
    }

    // An internal subset in square brackets holds declarations that end in > themselves, so a >
    // ends the document type only outside the brackets. The content is skipped, so entities
    // declared there stay unknown to readReference.
    void skipDocumentType()
    {
        const size_t start = position_;
        bool inSubset = false;
        for (; !atEnd(); ++position_) {
            const char16_t character = peek();
            if (character == u'[')
                inSubset = true;
            else if (character == u']')
                inSubset = false;
            else if (character == u'>' && !inSubset) {
                ++position_;
                return;
            }
        }
        failAt(start, "unterminated document type");
    }

    Tag readStartTag()
    {
        if (atEnd() || peek() != u'<' || startsWith(u"</"))
            fail("expected an element but found " + found());
        Tag tag;
        tag.position = position_++;
        const size_t nameStart = position_;
        while (!atEnd() && !isASCIIWhitespace(peek()) && peek() != u'>' && peek() != u'/')
            ++position_;
        tag.name = text_.substr(nameStart, position_ - nameStart);
        if (tag.name.empty())
            fail("expected an element name but found " + found());
        // Attributes are skipped, not stored. Quoted values are jumped over whole, because a > or
        // /> inside one would otherwise end the tag too early.
        while (!atEnd()) {
            const char16_t character = peek();
            if (character == u'"' || character == u'\'') {
                const size_t end = text_.find(character, position_ + 1);
                if (end == std::u16string_view::npos)
                    fail("unterminated attribute value");
                position_ = end + 1;
            } else if (character == u'>') {
                ++position_;
                return tag;
            } else if (startsWith(u"/>")) {
                position_ += 2;
                tag.selfClosing = true;
                return tag;
            } else {
                ++position_;
            }
        }
        fail("expected '>' but found end of text");
    }

    void readEndTag(std::u16string_view name)
    {
        const size_t start = position_;
        // This compares a prefix only; the test for > below completes it. For the name dict,
        // </dictionary> matches here but then stops at the i and fails, while </dict > passes
        // because whitespace is skipped.
        const bool matches = startsWith(u"</") && text_.substr(position_ + 2).starts_with(name);
        if (matches) {
            position_ += 2 + name.size();
            while (!atEnd() && isASCIIWhitespace(peek()))
                ++position_;
        }
        if (!matches || atEnd() || peek() != u'>')
            failAt(start, fmt::format("expected </{}> but found {}", utf8Text(name), found()));
        ++position_;
    }

    // The character data of an element up to and including its end tag.
    std::u16string readText(const Tag& tag)
    {
        std::u16string text;
        // A self-closing element has no end tag to consume, so reading on would take text that
        // belongs to what follows it.
        if (tag.selfClosing)
            return text;
        while (true) {
            const size_t stop = text_.find_first_of(u"<&", position_);
            if (stop == std::u16string_view::npos)
                fail(fmt::format("expected </{}> but found end of text", utf8Text(tag.name)));
            text.append(text_.substr(position_, stop - position_));
            position_ = stop;
            if (peek() == u'&') {
                text += readReference();
            } else if (startsWith(u"<![CDATA[")) {
                const size_t start = position_ + 9;
                skipPast(u"]]>", "CDATA section");
                // The opening marker is 9 characters long and the position now lies behind the 3
                // of the closing one. For <![CDATA[a&b]]> at offset 0, start is 9 and the position
                // 15, which leaves 3 characters, a&b, copied without resolving references.
                text.append(text_.substr(start, position_ - 3 - start));
            } else if (startsWith(u"<!--")) {
                skipPast(u"-->", "comment");
            } else if (startsWith(u"</")) {
                readEndTag(tag.name);
                return text;
            } else {
                fail(fmt::format("unexpected element inside <{}>", utf8Text(tag.name)));
            }
        }
    }

    std::u16string readReference()
    {
        const size_t start = position_;
        const size_t end = text_.find(u';', position_);
        // The distance limit keeps a stray ampersand from being paired with a semicolon far away
        // in the text. The longest reference to a code point without leading zeros, &#x10ffff;,
        // has a distance of 9.
        if (end == std::u16string_view::npos || end - start > 12)
            failAt(start, "unterminated character reference");
        const std::u16string_view name = text_.substr(start + 1, end - start - 1);
        position_ = end + 1;
        if (name == u"lt")
            return u"<";
        if (name == u"gt")
            return u">";
        if (name == u"amp")
            return u"&";
        if (name == u"quot")
            return u"\"";
        if (name == u"apos")
            return u"'";
        const std::optional<std::string> ascii = asciiText(name);
        unsigned long codePoint = 0;
        if (ascii && ascii->size() > 1 && (*ascii)[0] == '#') {
            const bool hex = (*ascii)[1] == 'x';
            const char* digits = ascii->data() + (hex ? 2 : 1);
            const char* digitsEnd = ascii->data() + ascii->size();
            const auto [parsedEnd, error] = std::from_chars(digits, digitsEnd, codePoint, hex ? 16 : 10);
            // The number must fill the whole reference and lie within Unicode; otherwise control
            // falls through to the unknown-reference error. That also covers &#x; which has no
            // digits.
            if (digits != digitsEnd && error == std::errc() && parsedEnd == digitsEnd && codePoint <= 0x10ffff)
                return codePoint < 0x10000 ? std::u16string(1, static_cast<char16_t>(codePoint))
                                           : surrogatePair(static_cast<char32_t>(codePoint));
        }
        failAt(start, fmt::format("unknown reference &{};", utf8Text(name)));
    }

    // Expects a code point from 0x10000 to 0x10ffff. For 0x1f600 the subtraction leaves 0xf600;
    // its upper bits give 0x3d and its lower ten 0x200, so the pair is 0xd83d 0xde00.
    static std::u16string surrogatePair(char32_t codePoint)
    {
        codePoint -= 0x10000;
        return {static_cast<char16_t>(0xd800 + (codePoint >> 10)), static_cast<char16_t>(0xdc00 + (codePoint & 0x3ff))};
    }

    Ref<Object> parseValue(size_t depth)
    {
        skipMarkup();
        return parseValueOfTag(readStartTag(), depth);
    }

    Ref<Object> parseValueOfTag(const Tag& tag, size_t depth)
    {
        // Scalars count as a level too, since the test comes before the element name is looked at.
        // Parsing stops here before the recursion can grow with the depth of the input.
        if (depth >= MaximumNestingDepth)
            failAt(tag.position, fmt::format("property list nested deeper than {} levels", MaximumNestingDepth));
        const std::u16string_view name = tag.name;
        if (name == u"dict")
            return parseDictionary(tag, depth);
        if (name == u"array")
            return parseArray(tag, depth);
        if (name == u"string")
            return String::withCharacters(readText(tag));
        if (name == u"true" || name == u"false") {
            if (!trimmed(readText(tag)).empty())
                failAt(tag.position, fmt::format("<{}> must be empty", utf8Text(name)));
            return Number::numberWithBool(name == u"true");
        }
        if (name == u"data") {
            const std::optional<std::vector<uint8_t>> bytes = decodeBase64Strictly(readText(tag));
            if (!bytes)
                failAt(tag.position, "invalid base64 text in <data>");
            return Data::withBytes(*bytes);
        }
        if (name == u"integer" || name == u"real" || name == u"date")
            return parseScalar(tag);
        failAt(tag.position, fmt::format("unknown element <{}>", utf8Text(name)));
    }

    Ref<Object> parseScalar(const Tag& tag)
    {
        const std::u16string text = readText(tag);
        // The trimmed view points into text, so text must stay alive here; it also supplies the
        // untrimmed content for the error below. A non-ASCII character leaves value null and ends
        // in that same error.
        const std::optional<std::string> ascii = asciiText(trimmed(text));
        Ref<Object> value;
        if (ascii && tag.name == u"integer") {
            value = parseInteger(*ascii);
        } else if (ascii && tag.name == u"real") {
            value = parseReal(*ascii);
        } else if (ascii) {
            // The caller passes integer, real or date, so date is what remains here.
            if (const std::optional<double> interval = parseDate(*ascii))
                value = property_list_detail::dateWithReferenceInterval(*interval);
        }
        if (!value)
            failAt(tag.position, fmt::format("invalid <{}> text \"{}\"", utf8Text(tag.name), utf8Text(text)));
        return value;
    }

    Ref<MutableDictionary> parseDictionary(const Tag& tag, size_t depth)
    {
        auto dictionary = MutableDictionary::dictionary();
        if (tag.selfClosing)
            return dictionary;
        while (true) {
            skipMarkup();
            if (startsWith(u"</")) {
                readEndTag(u"dict");
                return dictionary;
            }
            const Tag keyTag = readStartTag();
            if (keyTag.name != u"key")
                failAt(keyTag.position, fmt::format("expected <key> but found <{}>", utf8Text(keyTag.name)));
            Ref<String> key = String::withCharacters(readText(keyTag));
            skipMarkup();
            // Without this test parseValue would fail as well, but with a general message about an
            // expected element instead of the key that lacks its value.
            if (startsWith(u"</"))
                fail(fmt::format("missing value for the key \"{}\"", key->utf8()));
            // The temporary reference returned by parseValue lives until the end of this
            // statement, so the object stays valid while the dictionary takes it.
            dictionary->setObjectForKey(parseValue(depth + 1).get(), *key);
        }
    }

    Ref<MutableArray> parseArray(const Tag& tag, size_t depth)
    {
        auto array = MutableArray::array();
        if (tag.selfClosing)
            return array;
        while (true) {
            skipMarkup();
            if (startsWith(u"</")) {
                readEndTag(u"array");
                return array;
            }
            array->addObject(parseValue(depth + 1).get());
        }
    }

    // A view, not a copy: the caller's text must outlive the parser and the tags it hands out. The
    // results are built from copied characters and do not depend on it.
    std::u16string_view text_;
    size_t position_ = 0;
};

} // namespace

Ref<Object> XMLPropertyListReader::read(std::u16string_view text)
{
    return XMLParser(text).parseDocument();
}
