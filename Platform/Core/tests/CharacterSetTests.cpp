/*
 * Checks the predefined and custom character sets against a table. Each row has characters that
 * must belong to the set and near misses that must not, and one loop tests them one by one.
 */
#include "Platform/Core/Values/CharacterSet.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

namespace {

TEST(CharacterSet, StandardSetsFollowUnicodeCategories)
{
    struct Case {
        const char* name;
        Ref<CharacterSet> set;
        std::u16string members;
        std::u16string others;
    };
    // Some members are less obvious: the titlecase U+01C5 counts as uppercase, the combining
    // accent U+0301 as a letter, and the fraction U+00BD as alphanumeric but not as a decimal
    // digit. The range {0x41, 3} covers 0x41 to 0x43. Ten characters from 0xFFFE would run to
    // 0x10007, past what a char16_t holds, so only the first two can be tested.
    const Case cases[] = {
        {"whitespace", CharacterSet::whitespaceCharacterSet(), u" \t\u00A0\u2003", u"\n\rx_"},
        {"newline", CharacterSet::newlineCharacterSet(), u"\n\r\u000B\u000C\u0085\u2028\u2029", u" \tx"},
        {"whitespaceAndNewline", CharacterSet::whitespaceAndNewlineCharacterSet(), u" \t\n\r\u2028", u"x.\u200B"},
        {"decimalDigit", CharacterSet::decimalDigitCharacterSet(), u"09\u0663", u"a\u00BD\u2460"},
        {"letter", CharacterSet::letterCharacterSet(), u"aZäß日\u0301", u"1 _."},
        {"alphanumeric", CharacterSet::alphanumericCharacterSet(), u"a1\u00BDä", u" -_"},
        {"uppercaseLetter", CharacterSet::uppercaseLetterCharacterSet(), u"AÄ\u01C5", u"aß1"},
        {"lowercaseLetter", CharacterSet::lowercaseLetterCharacterSet(), u"aäß", u"A1 "},
        {"punctuation", CharacterSet::punctuationCharacterSet(), u".,!?-\u00BF\u201C", u"a +$"},
        {"control", CharacterSet::controlCharacterSet(), u"\u0001\u007F\u200E", u"a "},
        {"charactersInString", CharacterSet::characterSetWithCharactersInString(*"xyz€"_s), u"xyz€", u"aX"},
        {"range", CharacterSet::characterSetWithRange({0x41, 3}), u"ABC", u"@D"},
        {"range beyond U+FFFF", CharacterSet::characterSetWithRange({0xFFFE, 10}), u"\uFFFE\uFFFF", u"\uFFFDa"},
        {"inverted digits", CharacterSet::decimalDigitCharacterSet()->invertedSet(), u"a \uFFFF", u"05"},
    };
    for (const Case& c : cases) {
        // The checks are not fatal, so one run reports all wrong characters. The cast to int
        // prints the code in hexadecimal.
        for (char16_t member : c.members)
            EXPECT_TRUE(c.set->characterIsMember(member)) << c.name << " should hold U+" << std::hex << int(member);
        for (char16_t other : c.others)
            EXPECT_FALSE(c.set->characterIsMember(other)) << c.name << " should not hold U+" << std::hex << int(other);
    }
}

} // namespace
