/*
 * Builds edited copies of strings by walking their UTF-16 code units or by searching for a target
 * text. The forms that take their characters as a string turn it into a character set and call the
 * set forms, and the various names for replacing or removing a text end in one in-place routine.
 * Where there is nothing to change, the functions mostly answer an immutable copy of the receiver,
 * so that a caller does not end up holding a string that can still change. The category at the end
 * registers functions that need no further argument as accessors by name.
 */
#include "Baserik/Strings/SRStringExtension.h"

#include "Baserik/Strings/CompatibilityExtension.h"
#include "Baserik/Strings/SRStringValues.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/CharacterSet.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/DecimalNumber.h"

#include <algorithm>

namespace {

// The receiver as an immutable string: itself unless it is mutable.
Ref<String> immutableReceiver(const String& self)
{
    // The result of copy() is not typed as a String here, so the cast relies on a string's copy
    // being a string.
    return Ref<String>(static_cast<String*>(self.copy().get()));
}

template <class Predicate>
Ref<String> removingCharacters(const String& self, Predicate shouldRemove)
{
    std::u16string kept;
    // The result cannot be longer than the receiver, so this one reservation is enough.
    kept.reserve(self.length());
    for (char16_t character : self.characters()) {
        if (!shouldRemove(character))
            kept.push_back(character);
    }
    return String::withCharacters(std::move(kept));
}

// The number of UTF-16 units the first character takes. A high surrogate (D800 to DBFF) followed
// by a low one (DC00 to DFFF) is a single character in two units, and cutting between them would
// leave two broken halves. An unpaired surrogate counts as 1, and so does an empty text, which
// callers must allow for.
size_t firstCharacterLength(const std::u16string& text)
{
    bool surrogatePair = text.size() >= 2 && text[0] >= 0xD800 && text[0] <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF;
    return surrogatePair ? 2 : 1;
}

} // namespace

Ref<String> stringWithCharacter(char16_t character)
{
    return String::withCharacter(character);
}

Ref<String> stringByChaining(const String* string, int count)
{
    if (!string)
        return nullptr;
    std::u16string chained;
    for (int index = 0; index < count; ++index)
        chained += string->characters();
    return String::withCharacters(std::move(chained));
}

Ref<String> stringWithContentsOfFile(const String& path, bool prepareForApache)
{
    Ref<String> text = stringWithCONTENTSOfFile(path);
    if (!text || !prepareForApache)
        return text;
    std::u16string characters = text->characters();
    // Units are replaced one for one, so the length stays the same and a carriage return with line
    // feed becomes two line feeds.
    std::replace(characters.begin(), characters.end(), u'\r', u'\n');
    return String::withCharacters(std::move(characters));
}

Ref<String> stringAfterRemovingLeadingCharactersFromSet(const String& self, const CharacterSet& set)
{
    const std::u16string& text = self.characters();
    size_t start = 0;
    while (start < text.size() && set.characterIsMember(text[start]))
        ++start;
    return self.substringFromIndex(start);
}

Ref<String> stringAfterRemovingTailingCharactersFromSet(const String& self, const CharacterSet& set)
{
    const std::u16string& text = self.characters();
    size_t end = text.size();
    // The test of end guards the index: at 0, end - 1 would wrap around to a huge value.
    while (end > 0 && set.characterIsMember(text[end - 1]))
        --end;
    // With "x" as the set, "abxx" stops at 2 and gives "ab", while "xx" brings end down to 0 and
    // comes back whole.
    if (end == 0)
        return immutableReceiver(self);
    return self.substringToIndex(end);
}

Ref<String> stringAfterRemovingAllOccurancesFromSet(const String& self, const CharacterSet& set)
{
    return removingCharacters(self, [&](char16_t character) { return set.characterIsMember(character); });
}

Ref<String> stringAfterRemovingAllOccurancesNotInSet(const String& self, const CharacterSet& set)
{
    return removingCharacters(self, [&](char16_t character) { return !set.characterIsMember(character); });
}

Ref<String> stringAfterReplacingAllOccurancesFromSet(const String& self, const CharacterSet& set, const String& replacement)
{
    std::u16string replaced;
    // Only a starting size: a replacement longer than one unit can make the text grow beyond it.
    replaced.reserve(self.length());
    for (char16_t character : self.characters()) {
        if (set.characterIsMember(character))
            replaced += replacement.characters();
        else
            replaced.push_back(character);
    }
    return String::withCharacters(std::move(replaced));
}

bool stringContainsOnlyCharatersFromSet(const String& self, const CharacterSet& set)
{
    return std::all_of(self.characters().begin(), self.characters().end(),
        [&](char16_t character) { return set.characterIsMember(character); });
}

Ref<String> stringAfterRemovingLeadingCharactersInString(const String& self, const String& characters)
{
    return stringAfterRemovingLeadingCharactersFromSet(self, *CharacterSet::characterSetWithCharactersInString(characters));
}

Ref<String> stringAfterRemovingTailingCharactersInString(const String& self, const String& characters)
{
    return stringAfterRemovingTailingCharactersFromSet(self, *CharacterSet::characterSetWithCharactersInString(characters));
}

Ref<String> stringAfterRemovingAllCharactersInString(const String& self, const String& characters)
{
    return stringAfterRemovingAllOccurancesFromSet(self, *CharacterSet::characterSetWithCharactersInString(characters));
}

Ref<String> stringAfterReplacingAllOccurencesOfString(const String& self, const String& target, const String& replacement)
{
    // Settles the empty target and the missing match before a mutable copy is made, so a text
    // without the target costs just a search and the receiver's own copy.
    if (target.length() == 0 || !self.rangeOfString(target).found())
        return immutableReceiver(self);
    auto replaced = MutableString::withString(self);
    replaceAllOccurancesOfString(*replaced, target, replacement);
    // The working text is mutable, so an immutable copy of it goes out to the caller.
    return immutableReceiver(*replaced);
}

Ref<String> stringAfterReplacingAllOccurancesOfString(const String& self, const String& target, const String& replacement)
{
    return stringAfterReplacingAllOccurencesOfString(self, target, replacement);
}

Ref<String> stringAfterRemovingAllOccurancesOfString(const String& self, const String& target)
{
    return stringAfterReplacingAllOccurencesOfString(self, target, *String::string());
}

Ref<String> stringAfterRemovingAllOccurencesOfString(const String& self, const String& target)
{
    return stringAfterReplacingAllOccurencesOfString(self, target, *String::string());
}

MutableString& replaceAllOccurancesOfString(MutableString& self, const String& target, const String& replacement)
{
    // The range covers the whole text as it is before the first replacement. An empty target
    // leaves the receiver alone, and the receiver is still answered so that calls can be chained.
    if (target.length() > 0)
        self.replaceOccurrencesOfString(target, replacement, 0, Range {0, self.length()});
    return self;
}

int numberOfOccurancesOfString(const String& self, const String& target)
{
    // An empty target would be found again at the same position without moving forward, and the
    // loop below would not end.
    if (target.length() == 0)
        return 0;
    int count = 0;
    // Each search starts behind the whole previous match, which keeps matches from overlapping:
    // "aa" in "aaaa" is found at 0 and 2 and counts 2, not 3.
    for (size_t position = self.characters().find(target.characters()); position != std::u16string::npos;
         position = self.characters().find(target.characters(), position + target.length()))
        ++count;
    return count;
}

Ref<String> stringAfterRemovingFirstCharacter(const String& self)
{
    if (self.length() == 0)
        return immutableReceiver(self);
    return self.substringFromIndex(1);
}

Ref<String> stringAfterRemovingLastCharacter(const String& self)
{
    // A length of 0 has no last index to cut at, so the empty text has to leave before the
    // subtraction.
    if (self.length() == 0)
        return immutableReceiver(self);
    return self.substringToIndex(self.length() - 1);
}

Ref<String> stringAfterRemovingTailingLinefeed(const String& self)
{
    if (!self.characters().ends_with(u'\n'))
        return immutableReceiver(self);
    return self.substringToIndex(self.length() - 1);
}

Ref<String> stringAfterAddingTailingLinefeed(const String& self)
{
    return String::withCharacters(self.characters() + u'\n');
}

Ref<String> stringAfterRemovingLeadingAndTailingQuotationMark(const String& self)
{
    const std::u16string& text = self.characters();
    if (!text.starts_with(u'"') || !text.ends_with(u'"'))
        return immutableReceiver(self);
    // A lone quote is both the first and the last character and passes the test above; size() - 2
    // would then wrap around below zero.
    if (text.size() == 1)
        return String::string();
    // The range is a start and a length: a quoted "ab" has 4 units, so 2 units from index 1
    // remain.
    return self.substringWithRange(Range {1, text.size() - 2});
}

Ref<String> firstLetterCapitalizedString(const String& self)
{
    if (self.length() == 0)
        return immutableReceiver(self);
    // A surrogate pair is taken as one character, so upper-casing sees both halves together.
    size_t firstLength = firstCharacterLength(self.characters());
    // The rest is cut from the original text at the same index, so an upper-case form longer than
    // the first character does not disturb it.
    return self.substringToIndex(firstLength)->uppercaseString()->stringByAppendingString(*self.substringFromIndex(firstLength));
}

Ref<String> stringAfterCapitalizingFirstCharatcer(const String& self)
{
    // An empty text has length 0 while the helper answers 1, so it goes on to the function below,
    // which gives it back unchanged. Title case and upper case differ for a few letters, such as
    // the digraph U+01C6.
    if (self.length() == firstCharacterLength(self.characters()))
        return self.capitalizedString();
    return firstLetterCapitalizedString(self);
}

Ref<String> alphanumericCharacterString(const String& self)
{
    // Only control characters go; letters, digits, spaces and punctuation stay. Tabs and line
    // feeds belong to the control characters, so a text of several lines comes back as one.
    return stringAfterRemovingAllOccurancesFromSet(self, *CharacterSet::controlCharacterSet());
}

Ref<Dictionary> dictionaryFromConcatenatedStringWithSeparator(const String& self, const String& separator)
{
    auto dictionary = MutableDictionary::dictionary();
    Ref<Array> parts = self.componentsSeparatedByString(separator);
    for (const Ref<Object>& element : *parts) {
        // The cast relies on the split giving an array of strings.
        auto& part = static_cast<String&>(*element);
        // Later equal signs stay in the value: "a=b=c" gives the key "a" with the value "b=c", and
        // "k=" gives "k" with an empty text.
        size_t equalSign = part.characters().find(u'=');
        if (equalSign == std::u16string::npos)
            continue;
        dictionary->setObjectForKey(part.substringFromIndex(equalSign + 1).get(), *part.substringToIndex(equalSign));
    }
    if (dictionary->isEmpty())
        return nullptr;
    return dictionary;
}

Ref<String> emailAddressFromHumanReadableString(const String& self)
{
    const std::u16string& text = self.characters();
    size_t opening = text.find(u'<');
    // The search for the closing bracket starts behind the opening one, so a ">" that stands
    // earlier is ignored. Without an opening bracket this is npos as well, which lets the single
    // test below cover both cases.
    size_t closing = opening == std::u16string::npos ? std::u16string::npos : text.find(u'>', opening + 1);
    if (closing == std::u16string::npos)
        return immutableReceiver(self);
    // In "N <abc>" the brackets are at 2 and 6, so the range starts at 3 and is 6 - 2 - 1 = 3
    // units long, giving "abc".
    return self.substringWithRange(Range {opening + 1, closing - opening - 1});
}

// The quoted names are the keys the accessors are found by at run time, so a misspelt one is not
// caught when compiling. Renaming a function does not change its key.
DEFINE_CATEGORY(String, SRStringExtension,
    c.keyAccessor("stringAfterRemovingFirstCharacter", &stringAfterRemovingFirstCharacter);
    c.keyAccessor("stringAfterRemovingLastCharacter", &stringAfterRemovingLastCharacter);
    c.keyAccessor("stringAfterRemovingTailingLinefeed", &stringAfterRemovingTailingLinefeed);
    c.keyAccessor("stringAfterAddingTailingLinefeed", &stringAfterAddingTailingLinefeed);
    c.keyAccessor("stringAfterRemovingLeadingAndTailingQuotationMark", &stringAfterRemovingLeadingAndTailingQuotationMark);
    c.keyAccessor("firstLetterCapitalizedString", &firstLetterCapitalizedString);
    c.keyAccessor("stringAfterCapitalizingFirstCharatcer", &stringAfterCapitalizingFirstCharatcer);
    c.keyAccessor("alphanumericCharacterString", &alphanumericCharacterString);
    c.keyAccessor("emailAddressFromHumanReadableString", &emailAddressFromHumanReadableString);
    c.keyAccessor("numberFromString", &numberFromString);
    c.keyAccessor("decimalNumberFromString", &decimalNumberFromString);
    c.keyAccessor("hoursFromTimeString", &hoursFromTimeString);
    c.keyAccessor("integerFromHexRepresentation", &integerFromHexRepresentation);
    c.keyAccessor("dataFromXMLRepresentation", &dataFromXMLRepresentation);
    c.keyAccessor("dateFromXMLRepresentation", &dateFromXMLRepresentation);
    c.keyAccessor("numberFromXMLRepresentation", &numberFromXMLRepresentation););
