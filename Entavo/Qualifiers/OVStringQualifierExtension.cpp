/*
 * Supplies the text handling below the qualifier parser: trimming, bracket checks, separator
 * search and conversion of operands to values. quotedCharacters is the basis, as both the bracket
 * walk and the separator search consult it and so agree on what lies inside a quoted value. The
 * parser cleans and checks a text first, cuts it at the separators found, and converts the
 * operands last.
 */
#include "Entavo/Qualifiers/OVStringQualifierExtension.h"

#include "Baserik/Numbers/SRNumberExtension.h"
#include "Entavo/Model/OVAttribute.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Number.h"

#include <cerrno>
#include <cstdlib>
#include <optional>

Ref<String> stringAfterRemovingLeadingAndTailingSpaces(const String& self)
{
    const std::u16string& characters = self.characters();
    size_t first = characters.find_first_not_of(u' ');
    // Text of blanks alone has no first character to cut from and gives the empty string.
    if (first == std::u16string::npos)
        return String::string();
    size_t last = characters.find_last_not_of(u' ');
    return String::withCharacters(characters.substr(first, last - first + 1));
}

namespace {

// An apostrophe within a word, as in it's, follows a letter and so opens no quoted value.
bool startsWord(const std::u16string& text, size_t index)
{
    return index == 0 || text[index - 1] == u' ' || text[index - 1] == u'(';
}

// The comma is accepted so that the elements of a list such as ('a', 'b') close properly.
bool endsWord(const std::u16string& text, size_t index)
{
    return index + 1 == text.size() || text[index + 1] == u' ' || text[index + 1] == u')' || text[index + 1] == u',';
}

} // namespace

// Both quote marks count as quoted themselves. A quote that is never closed leaves the rest of the
// text quoted, so no separator or bracket is found there.
std::vector<bool> quotedCharacters(const std::u16string& text)
{
    std::vector<bool> quoted(text.size(), false);
    char16_t openQuote = 0;
    for (size_t index = 0; index < text.size(); ++index) {
        char16_t character = text[index];
        if (openQuote) {
            quoted[index] = true;
            // In 'it's ok' the inner apostrophe is followed by a letter and does not close; the
            // last one, at the end of the text, does. The other kind of quote is plain text here.
            if (character == openQuote && endsWord(text, index))
                openQuote = 0;
        } else if ((character == u'\'' || character == u'"') && startsWord(text, index)) {
            quoted[index] = true;
            openQuote = character;
        }
    }
    return quoted;
}

namespace {

// Walks the brackets outside quotes, telling `step` each bracket's position and the depth after
// it until `step` answers NO; answers the position where it stopped (npos when it went through).
template <class Step>
size_t walkBrackets(const std::u16string& text, int& depth, Step step)
{
    std::vector<bool> quoted = quotedCharacters(text);
    for (size_t index = 0; index < text.size(); ++index) {
        if (quoted[index] || (text[index] != u'(' && text[index] != u')'))
            continue;
        // The depth belongs to the caller, who can read it after the walk, as isBalanced does.
        depth += text[index] == u'(' ? 1 : -1;
        if (!step(text[index], depth))
            return index;
    }
    return std::u16string::npos;
}

// The position of the ")" that closes the "(" at position 0, or npos.
size_t closingBracketOfFirst(const std::u16string& text)
{
    int depth = 0;
    return walkBrackets(text, depth, [](char16_t bracket, int after) { return bracket == u'(' || after != 0; });
}

} // namespace

Ref<String> stringAfterRemovingLeadingAndTailingBrackets(const String& self)
{
    std::u16string text = self.characters();
    // The first bracket must close at the very end: in "(a) AND (b)" it closes at position 2, not
    // 10, so nothing is removed. Blanks are trimmed in each round to bring the next pair to the
    // edge: "( (a = 1) )" ends as "a = 1".
    while (text.size() >= 2 && text.front() == u'(' && closingBracketOfFirst(text) == text.size() - 1)
        text = stringAfterRemovingLeadingAndTailingSpaces(*String::withCharacters(text.substr(1, text.size() - 2)))->characters();
    return String::withCharacters(std::move(text));
}

Ref<String> cleanedString(const String& self)
{
    // Blanks go first, since the bracket check looks only at the outermost characters.
    return stringAfterRemovingLeadingAndTailingBrackets(*stringAfterRemovingLeadingAndTailingSpaces(self));
}

bool isBalanced(const String& self)
{
    int depth = 0;
    // Stopping below zero refuses ")(", whose final depth of 0 would otherwise pass.
    size_t stop = walkBrackets(self.characters(), depth, [](char16_t, int after) { return after >= 0; });
    return stop == std::u16string::npos && depth == 0;
}

// The separator must not be empty, or the index would stop advancing.
std::vector<size_t> occurrencesOutsideQuotes(const std::u16string& text, const std::u16string& separator)
{
    std::vector<size_t> occurrences;
    std::vector<bool> quoted = quotedCharacters(text);
    for (size_t index = 0; index < text.size();) {
        if (quoted[index]) {
            ++index;
            continue;
        }
        if (text.compare(index, separator.size(), separator) == 0) {
            occurrences.push_back(index);
            index += separator.size();
            continue;
        }
        ++index;
    }
    return occurrences;
}

namespace {

std::optional<double> strictDouble(const String& text)
{
    std::string utf8 = text.utf8();
    if (utf8.empty())
        return std::nullopt;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an earlier error
    // would be mistaken for one of this call.
    errno = 0;
    double value = std::strtod(utf8.c_str(), &end);
    // Refuses numbers out of range such as "1e999" and text that is not consumed to its end, such
    // as "12a".
    if (errno == ERANGE || end != utf8.c_str() + utf8.size())
        return std::nullopt;
    return value;
}

// Removes one pair, and only if both ends carry the same quote; other text comes back unchanged.
Ref<String> withoutQuotes(const String& text)
{
    const std::u16string& characters = text.characters();
    if (characters.size() >= 2 && (characters.front() == u'"' || characters.front() == u'\'') && characters.back() == characters.front())
        return String::withCharacters(characters.substr(1, characters.size() - 2));
    return String::withCharacters(characters);
}

} // namespace

Ref<Object> valueFromStringForAttribute(const String& self, const OVAttribute& attribute)
{
    const Ref<String>& valueClassName = attribute.valueClassName();
    std::string className = valueClassName ? valueClassName->utf8() : std::string();
    if (className == "NSString")
        return withoutQuotes(self);
    // Quotes are not removed for numbers, so '5' in quotes does not convert and gives nil.
    if (className == "NSNumber") {
        std::optional<double> value = strictDouble(self);
        return value ? Number::numberWithDouble(*value) : nullptr;
    }
    if (className == "NSDecimalNumber") {
        std::optional<double> value = strictDouble(self);
        return value ? decimalWithDouble(*value) : nullptr;
    }
    if (className == "NSCalendarDate")
        return Date::dateWithStringCalendarFormat(*withoutQuotes(self), *"%Y-%m-%d"_s);
    // Other value classes are an adaptor's: a loaded plug-in converts them by the attribute's type.
    if (auto selector = Selector::existing("valueForAttribute:"); selector && self.respondsToSelector(*selector))
        return const_cast<String&>(self).perform(*selector, {Ref<Object>(const_cast<OVAttribute*>(&attribute))});
    return nullptr;
}
