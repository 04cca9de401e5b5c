#include "Baserik/JSON/NSStringJasonExtension.h"

#include "Baserik/Collections/SRNull.h"
#include "Baserik/JSON/JSONScanning.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/TextConversion/SRStringLatexExtension.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/CharacterClasses.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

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

// Every run of backslashes directly before `follower` is dropped. Replacing "\x" by "x" until no
// "\x" is left has the same result, in one pass.
std::u16string droppingBackslashesBefore(std::u16string_view text, char16_t follower)
{
    std::u16string result;
    result.reserve(text.size());
    for (size_t position = 0; position < text.size();) {
        size_t runEnd = position;
        while (runEnd < text.size() && text[runEnd] == u'\\')
            ++runEnd;
        if (runEnd == position) {
            result += text[position++];
            continue;
        }
        if (runEnd == text.size() || text[runEnd] != follower)
            result.append(text.substr(position, runEnd - position));
        position = runEnd;
    }
    return result;
}

char16_t controlCharacterForEscape(char16_t letter)
{
    return letter == u'n' ? u'\n' : letter == u'r' ? u'\r' : 0;
}

// "\n", "\r" and "\uXXXX" escapes, each decoded once, left to right; a surrogate escape only as
// part of a high-low pair. The system's writer puts backslashes into texts as they stand, so no
// other letter escape is decoded: LaTeX commands such as "\begin" or "\frac" must come back.
std::u16string decodingLetterEscapes(std::u16string_view text)
{
    std::u16string result;
    result.reserve(text.size());
    for (size_t position = 0; position < text.size();) {
        if (text[position] != u'\\' || position + 1 == text.size()) {
            result += text[position++];
            continue;
        }
        if (char16_t control = controlCharacterForEscape(text[position + 1])) {
            result += control;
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

std::u16string collapsingBackslashRuns(std::u16string_view text)
{
    std::u16string result;
    result.reserve(text.size());
    for (char16_t character : text) {
        if (character == u'\\' && !result.empty() && result.back() == u'\\')
            continue;
        result += character;
    }
    return result;
}

std::u16string unescapedJasonText(std::u16string_view text)
{
    if (text.find(u'\\') == std::u16string_view::npos)
        return std::u16string(text);
    std::u16string result = droppingBackslashesBefore(text, u'/');
    result = decodingLetterEscapes(result);
    result = droppingBackslashesBefore(result, QuotationMark);
    return collapsingBackslashRuns(result);
}

// The quoted text whose opening mark is at `start` and whose closing mark lies before `end`.
Ref<String> quotedText(std::u16string_view text, size_t start, size_t end, Range* range)
{
    if (start >= end || !opensText(text[start]))
        return nullptr;
    size_t closing = text.find(QuotationMark, start + 1);
    if (closing == std::u16string_view::npos || closing >= end)
        return nullptr;
    Range between {start + 1, closing - start - 1};
    if (range)
        *range = between;
    return String::withCharacters(unescapedJasonText(text.substr(between.location, between.length)));
}

// The first colon at or after the position and before `end` that stands outside quotation marks.
Range colonOutsideQuotationMarks(size_t position, size_t end, NextOccurrence& colons, NextOccurrence& quotationMarks)
{
    bool inside = false;
    while (true) {
        size_t colon = colons.from(position);
        if (colon == std::u16string_view::npos || colon >= end)
            return notFoundRange();
        size_t mark = quotationMarks.from(position);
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
            Range colon = colonOutsideQuotationMarks(position, body.end(), colons, quotationMarks);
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
                members_.emplace_back(&keys_[key], std::move(*value));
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
            Range inner = rangeInsideBrackets(text_, position, first, isObject ? u'}' : u']', false, &group);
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
        if (word == u"<SRNull>")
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
    std::vector<std::pair<const String*, Ref<Object>>> members_;
};

Range wholeText(const String& text) { return {0, text.length()}; }

} // namespace

Ref<Object> jasonValue(const String& self)
{
    if (self.isEqualToString(SRNull::stringRep().get()))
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
        Range body = object ? rangeInsideBrackets(text, 0, u'{', u'}', true) : rangeInsideBrackets(text, 0, u'[', u']', false);
        if (!body.found())
            continue;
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
    return colonOutsideQuotationMarks(index, self.length(), colons, quotationMarks);
}

Ref<String> stringBetweenQuotationMarksInRange(const String& self, Range* range, size_t start)
{
    return quotedText(self.characters(), start, self.length(), range);
}

void unescapeEscapedString(MutableString& self)
{
    self.mutableCharacters() = unescapedJasonText(self.characters());
}
