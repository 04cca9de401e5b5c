/*
 * Edits UTF-16 text in place and makes mutable strings from other strings or from UTF-8. Positions
 * and lengths count UTF-16 units, and the methods that take a position or range check it against
 * the current length before touching the text.
 */
#include "Platform/Core/Values/String.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/StringEncoding.h"
#include "Platform/Core/Values/StringSearch.h"

#include <algorithm>

DEFINE_CLASS(MutableString, String);

Ref<MutableString> MutableString::string()
{
    return make<MutableString>();
}

Ref<MutableString> MutableString::withString(const String& string)
{
    return make<MutableString>(string.characters());
}

Ref<MutableString> MutableString::withUTF8(std::string_view utf8)
{
    return make<MutableString>(decodeUTF8Replacing(utf8));
}

Ref<Object> MutableString::copy() const
{
    // The result is a plain String, without the editing methods.
    return make<String>(characters_);
}

void MutableString::appendString(const String& string)
{
    characters_.append(string.characters());
}

void MutableString::appendUTF8(std::string_view utf8)
{
    appendUTF8Replacing(characters_, utf8);
}

void MutableString::insertString(const String& string, size_t index)
{
    checkRangeInText({index, 0}, length(), "insertString");
    characters_.insert(index, string.characters());
}

void MutableString::deleteCharactersInRange(Range range)
{
    checkRangeInText(range, length(), "deleteCharactersInRange");
    characters_.erase(range.location, range.length);
}

void MutableString::replaceCharactersInRange(Range range, const String& replacement)
{
    checkRangeInText(range, length(), "replaceCharactersInRange");
    characters_.replace(range.location, range.length, replacement.characters());
}

void MutableString::setString(const String& string)
{
    characters_ = string.characters();
}

size_t MutableString::replaceOccurrencesOfString(const String& target, const String& replacement, unsigned options, Range range)
{
    checkRangeInText(range, length(), "replaceOccurrencesOfString");
    // Every match is located in the unchanged text, so a replacement that contains the target is
    // not searched again.
    std::vector<Range> found = findOccurrences(characters_, target.characters(), options, range);
    // The replacement may be this string itself; take its text before changing anything.
    const std::u16string replacementText = replacement.characters();
    // From the end, so that the ranges still to be replaced keep their places.
    if (!(options & BackwardsSearch))
        std::reverse(found.begin(), found.end());
    // Replacing "X" by "YY" in "aXbX" handles position 3 before 1; starting at 1 would push the
    // second match to 4.
    for (Range occurrence : found)
        characters_.replace(occurrence.location, occurrence.length, replacementText);
    // The count of replacements, 0 when the target does not occur.
    return found.size();
}
