/*
 * Builds, compares, searches, cuts and converts immutable UTF-16 text. Operations that derive a
 * text assemble new code units and wrap them in a fresh String, leaving characters_ alone. Methods
 * that take an index or a range pass it through checkRangeInText before they touch the text.
 * Replacing and splitting first collect all separator or match ranges and then walk them once from
 * left to right. The number readers skip leading blanks and stop at the first character that
 * cannot continue the number.
 */
#include "Platform/Core/Values/String.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Runtime/ObjectBlock.h"
#include "Platform/Core/Values/CLocale.h"
#include "Platform/Core/Values/CharacterClasses.h"
#include "Platform/Core/Values/CharacterSet.h"
#include "Platform/Core/Values/StringEncoding.h"
#include "Platform/Core/Values/StringSearch.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

namespace {

// length() is noexcept, which the registration's signature matching does not take.
size_t stringLength(String& self) { return self.length(); }

// Goes through the virtual copy(), so a plain String answers itself while a MutableString uses its
// own override. The cast relies on every override answering a String.
Ref<String> immutableCopy(const String& string)
{
    return Ref<String>(static_cast<String*>(string.copy().get()));
}

Range wholeRange(const String& string) { return Range {0, string.length()}; }

using CaseMapper = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

// Maps with the root locale's full case mappings (ß becomes SS); the text unchanged if ICU fails.
std::u16string mapCase(const std::u16string& text, CaseMapper mapper)
{
    // The first try assumes the mapped text is as long as the source. If it grows, as "ß" does
    // from one unit to two, ICU reports an overflow together with the length it needs, and the
    // second call gets exactly that much room.
    std::u16string mapped(text.size(), u'\0');
    UErrorCode error = U_ZERO_ERROR;
    const auto sourceLength = static_cast<int32_t>(text.size());
    int32_t length = mapper(mapped.data(), static_cast<int32_t>(mapped.size()), text.data(), sourceLength, "", &error);
    if (error == U_BUFFER_OVERFLOW_ERROR) {
        mapped.resize(static_cast<size_t>(length));
        // ICU functions return at once when the error code already holds a failure, so it must be
        // reset before the second call.
        error = U_ZERO_ERROR;
        length = mapper(mapped.data(), length, text.data(), sourceLength, "", &error);
    }
    if (U_FAILURE(error))
        return text;
    // The mapped text can also be shorter than the buffer, so the unused tail is cut off.
    mapped.resize(static_cast<size_t>(length));
    return mapped;
}

// Answers text.size() when the text is empty or all blanks, so callers must check the index before
// reading there.
size_t indexAfterSpaces(std::u16string_view text)
{
    size_t index = 0;
    while (index < text.size() && isCSpace(text[index]))
        ++index;
    return index;
}

// Letters are let in for exponents, hexadecimal digits, "inf" and "nan". This may take in too
// much, as in "3e2abc", but the C reader stops by itself after 300. Since only ASCII passes,
// numberPrefix can narrow each unit to char without loss.
bool mayBelongToNumber(char16_t character)
{
    return isASCIIDigit(character) || isASCIILetter(character) || character == u'+' || character == u'-' || character == u'.';
}

// The leading ASCII characters after blanks that the C library's number readers may consume.
std::string numberPrefix(std::u16string_view text)
{
    std::string prefix;
    for (size_t index = indexAfterSpaces(text); index < text.size() && mayBelongToNumber(text[index]); ++index)
        prefix.push_back(static_cast<char>(text[index]));
    return prefix;
}

// The separators must be in ascending order and must not overlap, or the length computed for a
// part would wrap around. There is one more part than there are separators, and parts may be
// empty: "a,,b" with separators at 1 and 2 gives "a", "" and "b". Without separators the whole
// text is the single part.
Ref<Array> splitAt(std::u16string_view text, const std::vector<Range>& separators)
{
    Array::Elements parts;
    parts.reserve(separators.size() + 1);
    size_t start = 0;
    for (Range separator : separators) {
        parts.push_back(make<String>(std::u16string(text.substr(start, separator.location - start))));
        start = separator.end();
    }
    parts.push_back(make<String>(std::u16string(text.substr(start))));
    return Array::withElements(std::move(parts));
}

} // namespace

// The registered names are plain text, so renaming a C++ method leaves its registered name as it
// was.
DEFINE_CLASS(String, Object,
    c.keyAccessor("length", &stringLength);
    c.keyAccessor("intValue", &String::intValue);
    c.keyAccessor("doubleValue", &String::doubleValue);
    c.keyAccessor("floatValue", &String::floatValue);
    c.keyAccessor("boolValue", &String::boolValue);
    c.keyAccessor("longLongValue", &String::longLongValue);
    c.keyAccessor("uppercaseString", &String::uppercaseString);
    c.keyAccessor("lowercaseString", &String::lowercaseString);
    c.keyAccessor("capitalizedString", &String::capitalizedString);
    c.keyAccessor("lastPathComponent", &String::lastPathComponent);
    c.keyAccessor("pathExtension", &String::pathExtension);
    c.keyAccessor("stringByDeletingLastPathComponent", &String::stringByDeletingLastPathComponent);
    c.keyAccessor("stringByDeletingPathExtension", &String::stringByDeletingPathExtension);
    c.keyAccessor("description", &String::description);
    c.method("stringByAppendingString:", &String::stringByAppendingString);
    c.method("hasPrefix:", &String::hasPrefix);
    c.method("hasSuffix:", &String::hasSuffix);
    c.method("isEqualToString:", &String::isEqualToString););

// Every call answers the same object, made on first use; sharing it works because a String does
// not change.
Ref<String> String::string()
{
    static const Ref<String> empty = make<String>();
    return empty;
}

Ref<String> String::withUTF8(std::string_view utf8)
{
    return make<String>(decodeUTF8Replacing(utf8));
}

Ref<String> String::withCharacters(std::u16string characters)
{
    return make<String>(std::move(characters));
}

Ref<String> String::withCharacters(std::u16string characters, ObjectBlock* block)
{
    // Without a block, or when the block has no room left, the string is made on its own. The
    // characters are moved in only one of the two branches.
    void* room = block ? block->roomFor<String>() : nullptr;
    return room ? block->adopt(new (room) String(std::move(characters))) : make<String>(std::move(characters));
}

Ref<String> String::withCharacter(char16_t character)
{
    // The parentheses matter: with braces this would be a text of two units, the first with the
    // value 1.
    return make<String>(std::u16string(1, character));
}

char16_t String::characterAtIndex(size_t index) const
{
    // A length of 1 makes an index equal to length() out of range, unlike in substringFromIndex.
    checkRangeInText({index, 1}, length(), "characterAtIndex");
    return characters_[index];
}

std::string String::utf8() const
{
    return encodeUTF8Replacing(characters_);
}

bool String::isEqualToString(const String* other) const
{
    return other == this || (other && other->characters_ == characters_);
}

bool String::isEqualToASCII(std::string_view ascii) const noexcept
{
    // The sizes must be compared first, because std::equal reads as many units of characters_ as
    // ascii has. Going through unsigned char keeps a byte such as 0xE9 from being sign-extended to
    // 0xFFE9 where char is signed.
    return characters_.size() == ascii.size()
        && std::equal(ascii.begin(), ascii.end(), characters_.begin(),
            [](char letter, char16_t unit) { return static_cast<char16_t>(static_cast<unsigned char>(letter)) == unit; });
}

bool String::isEqual(const Object* other) const
{
    if (other == this)
        return true;
    if (!other)
        return false;
    // Plain strings and keys, what strings are mostly compared with, are told by their exact type
    // before the cast searches the class hierarchy.
    const std::type_info& type = typeid(*other);
    if (type == typeid(String) || type == typeid(Key))
        return isEqualToString(static_cast<const String*>(other));
    // Other types, MutableString among them, take this way. A null result of the cast is fine, as
    // isEqualToString answers false for it.
    return isEqualToString(as<const String>(other));
}

// Covers the same code units that equality compares, so equal strings hash alike whether mutable
// or not. The hash of a MutableString changes with its text.
size_t String::hash() const
{
    return std::hash<std::u16string_view>()(characters_);
}

Ref<String> String::description() const
{
    return immutableCopy(*this);
}

Ref<Object> String::copy() const
{
    // An immutable text can stand for its own copy, so only another reference is made. The
    // const_cast is needed because Ref<Object> holds a non-const pointer.
    return Ref<Object>(const_cast<String*>(this));
}

Ref<Object> String::mutableCopy() const
{
    return make<MutableString>(characters_);
}

ComparisonResult String::compare(const String& other, unsigned options) const
{
    return compareTexts(characters_, other.characters_, options);
}

ComparisonResult String::caseInsensitiveCompare(const String& other) const
{
    return compare(other, CaseInsensitiveSearch);
}

bool String::hasPrefix(const String& prefix) const
{
    return std::u16string_view(characters_).starts_with(prefix.characters_);
}

bool String::hasSuffix(const String& suffix) const
{
    return std::u16string_view(characters_).ends_with(suffix.characters_);
}

Range String::rangeOfString(const String& searched, unsigned options) const
{
    return rangeOfString(searched, options, wholeRange(*this));
}

Range String::rangeOfString(const String& searched, unsigned options, Range range) const
{
    checkRangeInText(range, length(), "rangeOfString");
    return findOccurrence(characters_, searched.characters_, options, range);
}

Range String::rangeOfCharacterFromSet(const CharacterSet& set, unsigned options) const
{
    return rangeOfCharacterFromSet(set, options, wholeRange(*this));
}

// Tests single code units, so a character outside the basic plane is seen as two surrogates. An
// anchored search looks only at the first unit of the range, or at the last one when going
// backwards. Options other than these two have no effect.
Range String::rangeOfCharacterFromSet(const CharacterSet& set, unsigned options, Range range) const
{
    checkRangeInText(range, length(), "rangeOfCharacterFromSet");
    const bool anchored = options & AnchoredSearch;
    if (options & BackwardsSearch) {
        // The index stays one past the unit being tested, so the unsigned counter can stop at
        // location 0 without wrapping: the range {0, 3} tests units 2, 1 and 0.
        for (size_t index = range.end(); index > range.location; --index) {
            if (set.characterIsMember(characters_[index - 1]))
                return {index - 1, 1};
            if (anchored)
                break;
        }
        return notFoundRange();
    }
    for (size_t index = range.location; index < range.end(); ++index) {
        if (set.characterIsMember(characters_[index]))
            return {index, 1};
        if (anchored)
            break;
    }
    return notFoundRange();
}

Ref<String> String::substringWithRange(Range range) const
{
    checkRangeInText(range, length(), "substringWithRange");
    return make<String>(characters_.substr(range.location, range.length));
}

Ref<String> String::substringFromIndex(size_t index) const
{
    // A zero length lets the index equal length(), which gives an empty string.
    checkRangeInText({index, 0}, length(), "substringFromIndex");
    return make<String>(characters_.substr(index));
}

Ref<String> String::substringToIndex(size_t index) const
{
    checkRangeInText({0, index}, length(), "substringToIndex");
    return make<String>(characters_.substr(0, index));
}

Ref<String> String::stringByAppendingString(const String& other) const
{
    return make<String>(characters_ + other.characters_);
}

Ref<String> String::stringByReplacingOccurrencesOfString(const String& target, const String& replacement) const
{
    // All matches are found in the original text before anything is replaced, so a replacement
    // that contains the target is not replaced again.
    std::vector<Range> found = findOccurrences(characters_, target.characters_, 0, wholeRange(*this));
    if (found.empty())
        return immutableCopy(*this);
    std::u16string replaced;
    size_t start = 0;
    for (Range occurrence : found) {
        // Copies the stretch between the previous match and this one. For "aXbX" with X replaced
        // by "YY" the pieces are "a", "YY", "b", "YY", and the tail after the loop is empty.
        replaced.append(characters_, start, occurrence.location - start);
        replaced.append(replacement.characters_);
        start = occurrence.end();
    }
    replaced.append(characters_, start);
    return make<String>(std::move(replaced));
}

Ref<String> String::stringByTrimmingCharactersInSet(const CharacterSet& set) const
{
    size_t start = 0;
    size_t end = length();
    while (start < end && set.characterIsMember(characters_[start]))
        ++start;
    // Stopping at start keeps the two ends from crossing: a text made up wholly of members ends
    // with start equal to end and gives an empty string.
    while (end > start && set.characterIsMember(characters_[end - 1]))
        --end;
    return make<String>(characters_.substr(start, end - start));
}

Ref<String> String::lowercaseString() const
{
    return make<String>(mapCase(characters_, &u_strToLower));
}

Ref<String> String::uppercaseString() const
{
    return make<String>(mapCase(characters_, &u_strToUpper));
}

// Words are the runs between blanks and line ends; each starts in title case, the rest is lower case.
Ref<String> String::capitalizedString() const
{
    const Ref<CharacterSet> separators = CharacterSet::whitespaceAndNewlineCharacterSet();
    std::u16string capitalized;
    capitalized.reserve(length());
    bool atWordStart = true;
    size_t index = 0;
    while (index < length()) {
        UChar32 codePoint;
        // Reads a whole code point and moves the index past it, so a surrogate pair is mapped as
        // one character.
        U16_NEXT(characters_, index, length(), codePoint);
        // The set is asked about 16-bit units only. Without the limit the cast would cut U+10020
        // down to 0x0020, a space, and start a new word there.
        const bool separator = codePoint <= 0xFFFF && separators->characterIsMember(static_cast<char16_t>(codePoint));
        // These map one code point to one code point, so "ß" at the start of a word stays as it
        // is, while uppercaseString turns it into "SS".
        const UChar32 mapped = separator ? codePoint : atWordStart ? u_totitle(codePoint) : u_tolower(codePoint);
        UChar units[U16_MAX_LENGTH];
        int32_t unitCount = 0;
        // Writes one or two units without a bounds check, which is why the buffer holds
        // U16_MAX_LENGTH.
        U16_APPEND_UNSAFE(units, unitCount, mapped);
        capitalized.append(units, static_cast<size_t>(unitCount));
        atWordStart = separator;
    }
    return make<String>(std::move(capitalized));
}

Ref<Array> String::componentsSeparatedByString(const String& separator) const
{
    return splitAt(characters_, findOccurrences(characters_, separator.characters_, 0, wholeRange(*this)));
}

Ref<Array> String::componentsSeparatedByCharactersInSet(const CharacterSet& set) const
{
    std::vector<Range> separators;
    // Each member is a separator of its own, so neighbouring ones leave empty parts: "a, b" split
    // at commas and spaces gives "a", "" and "b".
    for (size_t index = 0; index < length(); ++index) {
        if (set.characterIsMember(characters_[index]))
            separators.push_back({index, 1});
    }
    return splitAt(characters_, separators);
}

int String::intValue() const
{
    // longLongValue has already saturated, so numbers too long even for 64 bits also end up at the
    // int limits here.
    const long long value = longLongValue();
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// Saturates at the limits of long long, like strtoll.
long long String::longLongValue() const
{
    size_t index = indexAfterSpaces(characters_);
    bool negative = false;
    if (index < length() && (characters_[index] == u'+' || characters_[index] == u'-')) {
        negative = characters_[index] == u'-';
        ++index;
    }
    // The negative range reaches one further than the positive one, so the magnitude may be 2^63
    // after a minus sign but only 2^63 - 1 otherwise.
    const unsigned long long limit = negative ? 1ull << 63 : (1ull << 63) - 1;
    unsigned long long magnitude = 0;
    for (; index < length() && isASCIIDigit(characters_[index]); ++index) {
        const unsigned digit = characters_[index] - u'0';
        // Tests for overflow before multiplying. With the positive limit and a magnitude of
        // 922337203685477580, a 7 still fits and gives exactly the limit, while an 8 exceeds the
        // quotient 922337203685477579 and saturates. Once at the limit, further digits leave it
        // there.
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    // Negating while still unsigned avoids signed overflow: a magnitude of 2^63 becomes the
    // smallest long long.
    return negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
}

// The explicit locale keeps the reading independent of the process locale, which could expect a
// decimal comma. A text without a number gives 0.
double String::doubleValue() const
{
    return strtod_l(numberPrefix(characters_).c_str(), nullptr, cLocale());
}

float String::floatValue() const
{
    // Reads straight to float, as going through a double could round twice.
    return strtof_l(numberPrefix(characters_).c_str(), nullptr, cLocale());
}

// A sign before the zeros is skipped too, so "-1" and "+0001" are YES.
bool String::boolValue() const
{
    size_t index = indexAfterSpaces(characters_);
    if (index < length() && (characters_[index] == u'+' || characters_[index] == u'-'))
        ++index;
    // Skipping zeros lets a later digit decide: "007" stops at 7 and is YES, "0.5" stops at the
    // point and is NO.
    while (index < length() && characters_[index] == u'0')
        ++index;
    // Nothing but blanks, a sign or zeros was there, and no unit is left to read.
    if (index == length())
        return false;
    const char16_t first = characters_[index];
    return first == u'Y' || first == u'y' || first == u'T' || first == u't' || (first >= u'1' && first <= u'9');
}

// The compiler supplies the length, so no terminator is searched for. Each use builds a new
// string.
Ref<String> operator""_s(const char* text, size_t length)
{
    return String::withUTF8({text, length});
}
