/*
 * Builds sets of UTF-16 code units as one bit per unit. The standard sets run a test over all
 * 65536 units on their first request and keep the result in a function-local static, so later
 * calls hand out the same object. Sets made from a string, a range or an inversion are new objects
 * each time. Bits are written only while a factory still holds the new set, which is why the
 * standard sets can be shared.
 */
#include "Platform/Core/Values/CharacterSet.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>
#include <unicode/uchar.h>

DEFINE_CLASS(CharacterSet, Object);

namespace {

bool isNewline(char16_t character)
{
    return (character >= 0x0A && character <= 0x0D) || character == 0x85 || character == 0x2028 || character == 0x2029;
}

bool isInCategories(char16_t character, uint32_t categoryMask)
{
    // The macro yields a single bit for the unit's category, so one AND tests it against several
    // categories at once. A surrogate half has category Cs, which none of the masks used below
    // contains.
    return (U_GET_GC_MASK(character) & categoryMask) != 0;
}

} // namespace

template <class Predicate>
Ref<CharacterSet> CharacterSet::withPredicate(Predicate isMember)
{
    Ref<CharacterSet> set = adopt(new CharacterSet());
    // The counter is wider than char16_t on purpose: a 16-bit one would wrap from 0xFFFF to 0 and
    // the loop would never end.
    for (char32_t character = 0; character <= 0xFFFF; ++character) {
        if (isMember(static_cast<char16_t>(character)))
            set->add(static_cast<char16_t>(character));
    }
    return set;
}

Ref<CharacterSet> CharacterSet::whitespaceCharacterSet()
{
    static const Ref<CharacterSet> set = withPredicate([](char16_t character) { return u_isblank(character) != 0; });
    return set;
}

Ref<CharacterSet> CharacterSet::whitespaceAndNewlineCharacterSet()
{
    static const Ref<CharacterSet> set = withPredicate([](char16_t character) {
        return u_isblank(character) || isNewline(character);
    });
    return set;
}

Ref<CharacterSet> CharacterSet::newlineCharacterSet()
{
    static const Ref<CharacterSet> set = withPredicate(isNewline);
    return set;
}

Ref<CharacterSet> CharacterSet::decimalDigitCharacterSet()
{
    static const Ref<CharacterSet> set = withPredicate([](char16_t character) { return u_isdigit(character) != 0; });
    return set;
}

Ref<CharacterSet> CharacterSet::letterCharacterSet()
{
    // Marks count as letters so that a combining accent such as U+0301 does not split a decomposed
    // word.
    static const Ref<CharacterSet> set = withPredicate([](char16_t character) {
        return isInCategories(character, U_GC_L_MASK | U_GC_M_MASK);
    });
    return set;
}

Ref<CharacterSet> CharacterSet::alphanumericCharacterSet()
{
    // The N mask is wider than decimal digits: U+00BD (one half) is a member here but not of
    // decimalDigitCharacterSet.
    static const Ref<CharacterSet> set = withPredicate([](char16_t character) {
        return isInCategories(character, U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK);
    });
    return set;
}

Ref<CharacterSet> CharacterSet::uppercaseLetterCharacterSet()
{
    static const Ref<CharacterSet> set = withPredicate([](char16_t character) {
        return isInCategories(character, U_GC_LU_MASK | U_GC_LT_MASK);
    });
    return set;
}

Ref<CharacterSet> CharacterSet::lowercaseLetterCharacterSet()
{
    static const Ref<CharacterSet> set = withPredicate([](char16_t character) {
        return isInCategories(character, U_GC_LL_MASK);
    });
    return set;
}

Ref<CharacterSet> CharacterSet::punctuationCharacterSet()
{
    static const Ref<CharacterSet> set = withPredicate([](char16_t character) {
        return isInCategories(character, U_GC_P_MASK);
    });
    return set;
}

Ref<CharacterSet> CharacterSet::controlCharacterSet()
{
    static const Ref<CharacterSet> set = withPredicate([](char16_t character) {
        return isInCategories(character, U_GC_CC_MASK | U_GC_CF_MASK);
    });
    return set;
}

Ref<CharacterSet> CharacterSet::characterSetWithCharactersInString(const String& characters)
{
    Ref<CharacterSet> set = adopt(new CharacterSet());
    // Goes by code units, so a character beyond U+FFFF adds its two surrogate halves as separate
    // members.
    for (char16_t character : characters.characters())
        set->add(character);
    return set;
}

Ref<CharacterSet> CharacterSet::characterSetWithRange(Range range)
{
    Ref<CharacterSet> set = adopt(new CharacterSet());
    if (range.location > 0xFFFF)
        return set;
    // The length is capped before the addition so that the sum cannot overflow. Location 0xFFF0
    // with the largest length gives 0x1FFF0, cut to 0x10000, and adds the last 16 units.
    const size_t end = std::min<size_t>(0x10000, range.location + std::min<size_t>(range.length, 0x10000));
    for (size_t character = range.location; character < end; ++character)
        set->add(static_cast<char16_t>(character));
    return set;
}

Ref<CharacterSet> CharacterSet::invertedSet() const
{
    Ref<CharacterSet> set = adopt(new CharacterSet());
    for (size_t index = 0; index < bits_.size(); ++index)
        set->bits_[index] = ~bits_[index];
    return set;
}
