/*
 * Checks printf-style formatting whose arguments carry their own types, including objects through
 * %@. Each table row holds the already formatted result beside its expected text, and one helper
 * compares them all. Beyond the usual conversions the tests fix what happens where C leaves the
 * behaviour undefined: mismatched or missing arguments, unknown conversions and enormous widths.
 * The output must also not depend on the process locale.
 */
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <string>

namespace {

// The format is repeated as text just for the failure message; the result is computed when the row
// is built.
struct Case {
    const char* format;
    Ref<String> result;
    const char* expected;
};

// All rows are formatted before the first comparison, and a mismatch does not stop the rest.
void expectAll(std::initializer_list<Case> cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(c.result->utf8(), c.expected) << "format \"" << c.format << "\"";
}

TEST(StringFormat, ObjectsAndTexts)
{
    // Typed null pointers, so the calls pass a null object and a null text rather than a bare
    // nullptr.
    const Object* nil = nullptr;
    const char* nullText = nullptr;
    // Width pads and precision cuts for objects as for texts. A char above 7F is taken as the code
    // point of that number, so E4 gives "ä". Numbered arguments may come in another order or be
    // used twice.
    expectAll({
        {"%@ has %d", String::format("%@ has %d", "box"_s, 3), "box has 3"},
        {"%@", String::format("%@", nil), "(null)"},
        {"[%-5@]", String::format("[%-5@]", "ab"_s), "[ab   ]"},
        {"[%5@]", String::format("[%5@]", "ab"_s), "[   ab]"},
        {"[%8@]", String::format("[%8@]", "Müller"_s), "[  Müller]"}, // width counts characters, not bytes
        {"[%.3@]", String::format("[%.3@]", "abcdef"_s), "[abc]"},
        {"%s", String::format("%s", "Grüße"), "Grüße"},
        {"[%-7s]", String::format("[%-7s]", std::string("Grüße")), "[Grüße  ]"},
        {"%s", String::format("%s", nullText), "(null)"},
        {"%c%c", String::format("%c%c", 'A', static_cast<char>(0xE4)), "Aä"},
        {"%C", String::format("%C", u'€'), "€"},
        {"100%%", String::format("100%%"), "100%"},
        {"%2$@ %1$@", String::format("%2$@ %1$@", "a"_s, "b"_s), "b a"},
        {"%2$d-%1$s-%2$d", String::format("%2$d-%1$s-%2$d", "x", 7), "7-x-7"},
    });
}

TEST(StringFormat, IntegerConversions)
{
    // Values are cut to the size the conversion names: 70000 - 65536 = 4464 for %hd, 300 - 256 =
    // 44 for %hhd, and -1 read as unsigned is 4294967295. A negative width taken from an argument
    // means left alignment, so -4 with 7 gives "7" and three spaces.
    expectAll({
        {"%d %i", String::format("%d %i", -12, 34), "-12 34"},
        {"%x %X %#x %o", String::format("%x %X %#x %o", 255, 255, 255, 8), "ff FF 0xff 10"},
        {"%lld", String::format("%lld", LLONG_MAX), "9223372036854775807"},
        {"%llu", String::format("%llu", ULLONG_MAX), "18446744073709551615"},
        {"%ld %lu", String::format("%ld %lu", -5L, 5UL), "-5 5"},
        {"%u", String::format("%u", -1), "4294967295"},
        {"%d", String::format("%d", 5000000000LL), "705032704"}, // cut to int, as C does
        {"%hd %hhd", String::format("%hd %hhd", 70000, 300), "4464 44"},
        {"%+d|% d|%05d|%-4d|", String::format("%+d|% d|%05d|%-4d|", 5, 5, 42, 7), "+5| 5|00042|7   |"},
        {"%.3d", String::format("%.3d", 7), "007"},
        {"[%*d]", String::format("[%*d]", 5, 42), "[   42]"},
        {"[%*d]", String::format("[%*d]", -4, 7), "[7   ]"},
        {"[%-*d]", String::format("[%-*d]", 3, 1), "[1  ]"},
        {"%d", String::format("%d", size_t(3)), "3"},
    });
}

TEST(StringFormat, FloatingPointConversions)
{
    // Zero padding goes between sign and digits, and the width of 8 counts both the sign and the
    // point. With %.0f the tie 2.5 rounds to the even 2.
    expectAll({
        {"%5.2f", String::format("%5.2f", 3.14159), " 3.14"},
        {"%f", String::format("%f", 1.5f), "1.500000"},
        {"%.*f", String::format("%.*f", 2, 3.14159), "3.14"},
        {"%e", String::format("%e", 12345.678), "1.234568e+04"},
        {"%E", String::format("%E", 0.5), "5.000000E-01"},
        {"%g %G", String::format("%g %G", 0.0001, 1e-10), "0.0001 1E-10"},
        {"%a", String::format("%a", 1.0), "0x1p+0"},
        {"%F", String::format("%F", INFINITY), "INF"},
        {"%08.3f", String::format("%08.3f", -2.5), "-002.500"},
        {"%.0f", String::format("%.0f", 2.5), "2"},
    });
}

// Arguments of the wrong kind convert instead of crashing; see StringFormat.cpp.
TEST(StringFormat, MismatchedAndMissingArguments)
{
    // Numbers and Number objects convert to the kind asked for, but a text given to %d yields 0,
    // even "12". A missing argument produces nothing at all, not even its padding. Unknown or
    // unfinished conversions are copied as they stand; %n in particular stores nothing.
    expectAll({
        {"%d", String::format("%d", "x"_s), "0"},
        {"%d", String::format("%d", "12"), "0"},
        {"%d", String::format("%d", Number::numberWithInt(7)), "7"},
        {"%d", String::format("%d", 2.9), "2"},
        {"%f", String::format("%f", Number::numberWithDouble(2.5)), "2.500000"},
        {"%.1f", String::format("%.1f", 3), "3.0"},
        {"%@ %@", String::format("%@ %@", 42, 2.5), "42 2.5"},
        {"%@", String::format("%@", "plain"), "plain"},
        {"%d|%d", String::format("%d|%d", 1), "1|"},
        {"[%5@]", String::format("[%5@]"), "[]"},
        {"%3$d", String::format("%3$d", 1), ""},
        {"[%*d]", String::format("[%*d]"), "[]"},
        {"%n", String::format("%n", 1), "%n"},
        {"%y%", String::format("%y%"), "%y%"},
        {"%5", String::format("%5"), "%5"},
        {"ü%", String::format("ü%"), "ü%"},
        {"%ü", String::format("%ü"), "%ü"},
    });
}

TEST(StringFormat, HugeWidthsAreCapped)
{
    Ref<String> padded = String::format("%999999999d", 1);
    // The width is limited to 1048576 characters. The digit at the very end shows that the padding
    // shrinks, not the number.
    EXPECT_EQ(padded->length(), 1u << 20);
    EXPECT_EQ(padded->characterAtIndex(padded->length() - 1), u'1');
}

TEST(StringFormat, DecimalPointIgnoresTheProcessLocale)
{
    // A null locale only queries. The name is copied because a later setlocale call may overwrite
    // the returned buffer.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale installed";
    // German writes a decimal comma, so formatting and reading both have to run while that locale
    // is active; the checks wait until the old one is restored.
    Ref<String> formatted = String::format("%.1f", 1.5);
    const double read = "2.5"_s->doubleValue();
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(formatted->utf8(), "1.5");
    EXPECT_EQ(read, 2.5);
}

TEST(StringFormat, MutableStringAppendFormat)
{
    Ref<MutableString> text = MutableString::string();
    text->appendFormat("%@=%d", "a"_s, 1);
    text->appendFormat(";%@=%.2f", "b"_s, 0.5);
    EXPECT_EQ(text->utf8(), "a=1;b=0.50");
}

} // namespace
