#include "Baserik/JSON/NSStringJasonExtension.h"

#include "Baserik/Collections/SRNull.h"
#include "Baserik/JSON/JSONScanning.h"
#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/CharacterClasses.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/Range.h"

#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr char16_t QuotationMark = u'"';
constexpr char16_t LowDoubleQuotationMark = u'\u201E';
constexpr char16_t RightDoubleQuotationMark = u'\u201D';

bool isJasonNoise(char16_t character)
{
    return character == u'\n' || character == u' ' || character == u'\t' || character == u',';
}

bool opensText(char16_t character)
{
    return character == QuotationMark || character == LowDoubleQuotationMark;
}

// The code unit of a "\uXXXX" escape at the position, if one is there.
std::optional<char16_t> unicodeEscapeAt(std::u16string_view text, size_t position)
{
    if (position + 6 > text.size() || text[position] != u'\\' || text[position + 1] != u'u')
        return std::nullopt;
    char16_t value = 0;
    for (size_t index = position + 2; index < position + 6; ++index) {
        const int digit = hexDigitValue(text[index]);
        if (digit < 0)
            return std::nullopt;
        value = static_cast<char16_t>(value * 16 + digit);
    }
    return value;
}

// An escape sequence at the position: "\\", "\"" and "\/" stand for their second character,
// "\n" and "\r" for line feed and carriage return, "\uXXXX" for its UTF-16 code unit (a surrogate
// only as part of a high-low pair). Any other backslash stands for itself, so that texts written
// before the writer escaped anything (LaTeX commands such as "\begin" or "\frac") come back.
std::u16string unescapedJasonText(std::u16string_view text)
{
    if (text.find(u'\\') == std::u16string_view::npos)
        return std::u16string(text);
    std::u16string result;
    result.reserve(text.size());
    for (size_t position = 0; position < text.size();) {
        if (text[position] != u'\\' || position + 1 == text.size()) {
            result += text[position++];
            continue;
        }
        char16_t next = text[position + 1];
        if (next == u'\\' || next == QuotationMark || next == u'/') {
            result += next;
            position += 2;
            continue;
        }
        if (next == u'n' || next == u'r') {
            result += next == u'n' ? u'\n' : u'\r';
            position += 2;
            continue;
        }
        std::optional<char16_t> unit = unicodeEscapeAt(text, position);
        if (unit && isHighSurrogate(*unit)) {
            std::optional<char16_t> low = unicodeEscapeAt(text, position + 6);
            if (low && isLowSurrogate(*low)) {
                result += *unit;
                result += *low;
                position += 12;
                continue;
            }
        } else if (unit && !isLowSurrogate(*unit)) {
            result += *unit;
            position += 6;
            continue;
        }
        result += text[position++];
    }
    return result;
}

// Whether the quotation mark at the position follows an odd run of backslashes (none before
// `from`), which escapes it.
bool isEscapedMark(std::u16string_view text, size_t position, size_t from)
{
    size_t backslashes = 0;
    while (position > from + backslashes && text[position - 1 - backslashes] == u'\\')
        ++backslashes;
    return backslashes % 2 == 1;
}

// The mark that closes a text opened before `from`: the first one not escaped. Texts written
// before the writer escaped anything may end in a backslash; their closing mark is followed by a
// line break, "," and a line break, or the end, which never follow an escaped mark inside a text
// of today's writer (it escapes line breaks).
size_t closingMark(std::u16string_view text, size_t from, size_t end)
{
    for (size_t mark = text.find(QuotationMark, from); mark != std::u16string_view::npos && mark < end;
         mark = text.find(QuotationMark, mark + 1)) {
        if (!isEscapedMark(text, mark, from))
            return mark;
        std::u16string_view after = text.substr(mark + 1, end - mark - 1);
        if (after.empty() || after[0] == u'\n' || after[0] == u'\r' || after.starts_with(u",\n"))
            return mark;
    }
    return std::u16string_view::npos;
}

// The bracket that closes the one at `opening`, passing over quoted texts, whose brackets are
// text; npos when the text ends first.
size_t closingBracket(std::u16string_view text, size_t opening, char16_t open, char16_t close)
{
    int depth = 0;
    for (size_t position = opening; position < text.size(); ++position) {
        const char16_t character = text[position];
        if (opensText(character)) {
            position = closingMark(text, position + 1, text.size());
            if (position == std::u16string_view::npos)
                return position;
        } else if (character == open) {
            ++depth;
        } else if (character == close && --depth == 0) {
            return position;
        }
    }
    return std::u16string_view::npos;
}

// The range inside the first `open` ... `close` group at or after `start`; not found when it is
// not closed. `group` receives the group's range, brackets included. With `unwrapDoubled`, doubled
// brackets around the whole ("{{...}}") count as one pair.
Range rangeInsideJasonBrackets(std::u16string_view text, size_t start, char16_t open, char16_t close, bool unwrapDoubled,
    Range* group = nullptr)
{
    const size_t opening = text.find(open, start);
    const size_t closing = opening == std::u16string_view::npos ? opening : closingBracket(text, opening, open, close);
    if (closing == std::u16string_view::npos)
        return notFoundRange();
    if (group)
        *group = {opening, closing - opening + 1};
    Range inside {opening + 1, closing - opening - 1};
    while (unwrapDoubled && inside.length >= 2 && text[inside.location] == open
        && closingBracket(text, inside.location, open, close) == inside.end() - 1)
        inside = {inside.location + 1, inside.length - 2};
    return inside;
}

// The quoted text whose opening mark is at `start` and whose closing mark lies before `end`.
Ref<String> quotedText(std::u16string_view text, size_t start, size_t end, Range* range)
{
    if (start >= end || !opensText(text[start]))
        return nullptr;
    size_t closing = closingMark(text, start + 1, end);
    if (closing == std::u16string_view::npos)
        return nullptr;
    Range between {start + 1, closing - start - 1};
    if (range)
        *range = between;
    return String::withCharacters(unescapedJasonText(text.substr(between.location, between.length)));
}

// The first colon at or after the position and before `end` that stands outside quotation marks;
// escaped marks (after the position) do not count.
Range colonOutsideQuotationMarks(std::u16string_view text, size_t position, size_t end, NextOccurrence& colons,
    NextOccurrence& quotationMarks)
{
    const size_t start = position;
    bool inside = false;
    while (true) {
        size_t colon = colons.from(position);
        if (colon == std::u16string_view::npos || colon >= end)
            return notFoundRange();
        size_t mark = quotationMarks.from(position);
        if (mark < colon && isEscapedMark(text, mark, start)) {
            position = mark + 1;
            continue;
        }
        if (mark < colon) {
            inside = !inside;
            if (!inside)
                return {colon, 1};
            position = mark + 1;
            continue;
        }
        if (!inside)
            return {colon, 1};
        position = colon + 1;
    }
}

// Reads object and array bodies of one text. Positions are indexes into the text; a body is a
// range of it, so nested structures are read in place. The members of the objects being read wait
// on a stack, so that each dictionary is made once, with room for exactly what it holds.
class JasonReader {
public:
    explicit JasonReader(std::u16string_view text) : text_(text) {}

    Ref<MutableDictionary> readObjectBody(Range body)
    {
        const size_t first = members_.size();
        std::u16string_view bodyAndBefore = text_.substr(0, body.end());
        NextOccurrence colons(bodyAndBefore, u":");
        NextOccurrence quotationMarks(bodyAndBefore, u"\"");
        size_t position = body.location;
        while ((position = skippingNoise(position, body)) < body.end()) {
            Range colon = colonOutsideQuotationMarks(text_, position, body.end(), colons, quotationMarks);
            if (!colon.found())
                break;
            std::u16string_view key = text_.substr(position, colon.location - position);
            if (key.size() >= 2 && key.front() == QuotationMark && key.back() == QuotationMark)
                key = key.substr(1, key.size() - 2);
            position = skippingNoise(colon.end(), body);
            if (position >= body.end())
                break;
            std::optional<Ref<Object>> value = readValue(position, body, "dictionaryFromJasonBracesBody");
            if (!value) {
                members_.erase(members_.begin() + first, members_.end());
                return nullptr;
            }
            if (*value)
                members_.emplace_back(&keyString(key), std::move(*value));
        }
        auto dictionary = MutableDictionary::dictionaryWithCapacity(members_.size() - first);
        for (size_t index = first; index < members_.size(); ++index)
            dictionary->setObjectForKey(members_[index].second.get(), *members_[index].first);
        members_.erase(members_.begin() + first, members_.end());
        return dictionary;
    }

    Ref<MutableArray> readArrayBody(Range body)
    {
        auto array = make<MutableArray>();
        size_t position = body.location;
        while ((position = skippingNoise(position, body)) < body.end()) {
            std::optional<Ref<Object>> value = readValue(position, body, "arrayFromJasonBracketsBody");
            if (!value)
                return nullptr;
            if (!*value) {
                SRLog("Could not generate array value");
                return nullptr;
            }
            array->addObject(value->get());
        }
        return array;
    }

private:
    // Keys without escapes are shared; an escaped one is decoded and kept while the reader lives.
    const String& keyString(std::u16string_view key)
    {
        if (key.find(u'\\') == std::u16string_view::npos)
            return keys_[key];
        return *escapedKeys_.emplace_back(String::withCharacters(unescapedJasonText(key)));
    }

    size_t skippingNoise(size_t position, Range body) const
    {
        while (position < body.end() && isJasonNoise(text_[position]))
            ++position;
        return position;
    }

    // The value starting at the position, which moves past it. nullopt when the text is broken
    // (a text or a nested structure is not closed); nil when a nested structure could not be read.
    std::optional<Ref<Object>> readValue(size_t& position, Range body, const char* readerName)
    {
        char16_t first = text_[position];
        if (opensText(first)) {
            Range range;
            Ref<String> text = quotedText(text_, position, body.end(), &range);
            if (!text) {
                SRLog("%s: the text starting at %d has no closing quotation mark", readerName, (int)position);
                return std::nullopt;
            }
            position = range.end() + 1;
            return Ref<Object>(text);
        }
        if (first == u'[' || first == u'{') {
            bool isObject = first == u'{';
            Range group;
            Range inner = rangeInsideJasonBrackets(text_, position, first, isObject ? u'}' : u']', false, &group);
            if (!inner.found() || group.end() > body.end()) {
                SRLog("%s: the %s at %d is not closed", readerName, isObject ? "object" : "array", (int)position);
                return std::nullopt;
            }
            position = group.end();
            Ref<Object> value = isObject ? Ref<Object>(readObjectBody(inner)) : Ref<Object>(readArrayBody(inner));
            if (!value)
                SRLog(isObject ? "Could create dictionaryFromJasonBracesBody!" : "Could create arrayFromJasonBracketsBody!");
            return value;
        }
        size_t wordEnd = position;
        while (wordEnd < body.end() && !isJasonNoise(text_[wordEnd]))
            ++wordEnd;
        Ref<Object> value = wordValue(text_.substr(position, wordEnd - position));
        position = wordEnd;
        return value;
    }

    static Ref<Object> wordValue(std::u16string_view word)
    {
        if (word == u"null" || word == u"<SRNull>")
            return Ref<Object>(SRNull::null());
        static const Ref<Number> yes = Number::numberWithBool(true);
        static const Ref<Number> no = Number::numberWithBool(false);
        if (word == u"true" || word == u"false")
            return word == u"true" ? yes : no;
        String text {std::u16string(word)};
        if (word.find_first_of(u".eE") != std::u16string_view::npos)
            return Number::numberWithDouble(text.doubleValue());
        return Number::numberWithLongLong(text.longLongValue());
    }

    std::u16string_view text_;
    JSONKeyStrings keys_;
    std::vector<Ref<String>> escapedKeys_;
    std::vector<std::pair<const String*, Ref<Object>>> members_;
};

Range wholeText(const String& text) { return {0, text.length()}; }

} // namespace

Ref<Object> jasonValue(const String& self)
{
    if (self.isEqualToString(SRNull::stringRep().get()) || self.isEqualToASCII("null"))
        return Ref<Object>(SRNull::null());
    if (exceedsJSONNestingDepth(self.characters()))
        return nullptr;
    Ref<String> straightened;
    if (self.characters().find(RightDoubleQuotationMark) != std::u16string_view::npos)
        straightened = self.stringByReplacingOccurrencesOfString(*String::withCharacter(RightDoubleQuotationMark), *"\""_s);
    std::u16string_view text = (straightened ? *straightened : self).characters();
    // The structure whose opening bracket comes first is read, if it is closed; else the other.
    // Doubled braces around a whole object ("{{...}}") count as one pair.
    bool objectFirst = text.find(u'{') < text.find(u'[');
    for (bool object : {objectFirst, !objectFirst}) {
        Range body = object ? rangeInsideJasonBrackets(text, 0, u'{', u'}', true) : rangeInsideJasonBrackets(text, 0, u'[', u']', false);
        if (!body.found()) {
            if (size_t opening = text.find(object ? u'{' : u'['); opening != std::u16string_view::npos)
                SRLog("jasonValue: the %s at %d is not closed", object ? "object" : "array", (int)opening);
            continue;
        }
        JasonReader reader(text);
        return object ? Ref<Object>(reader.readObjectBody(body)) : Ref<Object>(reader.readArrayBody(body));
    }
    return nullptr;
}

Ref<MutableDictionary> dictionaryFromJasonBracesBody(const String& self)
{
    if (exceedsJSONNestingDepth(self.characters()))
        return nullptr;
    return JasonReader(self.characters()).readObjectBody(wholeText(self));
}

Ref<MutableArray> arrayFromJasonBracketsBody(const String& self)
{
    if (exceedsJSONNestingDepth(self.characters()))
        return nullptr;
    return JasonReader(self.characters()).readArrayBody(wholeText(self));
}

Range colonRangeInJasonStringFromIndex(const String& self, size_t index)
{
    NextOccurrence colons(self.characters(), u":");
    NextOccurrence quotationMarks(self.characters(), u"\"");
    return colonOutsideQuotationMarks(self.characters(), index, self.length(), colons, quotationMarks);
}

Ref<String> stringBetweenQuotationMarksInRange(const String& self, Range* range, size_t start)
{
    return quotedText(self.characters(), start, self.length(), range);
}

void unescapeEscapedString(MutableString& self)
{
    self.mutableCharacters() = unescapedJasonText(self.characters());
}
