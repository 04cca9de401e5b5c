#pragma once

// Character classes of the ASCII range and of UTF-16 code units, shared by the scanners and
// parsers. They take char32_t so that bytes, UTF-16 code units and code points all fit; a negative
// char becomes a large value and belongs to no class.

constexpr bool isASCIIDigit(char32_t character) { return character >= U'0' && character <= U'9'; }

constexpr bool isASCIILetter(char32_t character)
{
    return (character >= U'a' && character <= U'z') || (character >= U'A' && character <= U'Z');
}

// Space, tab, line feed and carriage return: the blanks of XML, JSON and the system's own texts.
constexpr bool isASCIIWhitespace(char32_t character)
{
    return character == U' ' || character == U'\t' || character == U'\n' || character == U'\r';
}

// The blanks of C's isspace in the C locale: the ASCII whitespace plus vertical tab and form feed.
constexpr bool isCSpace(char32_t character) { return character == U' ' || (character >= U'\t' && character <= U'\r'); }

enum class HexDigitCase { Either, UpperOnly };

// The value of one hexadecimal digit; -1 when the character is no hexadecimal digit of the
// accepted case.
constexpr int hexDigitValue(char32_t character, HexDigitCase digitCase = HexDigitCase::Either)
{
    if (isASCIIDigit(character))
        return int(character - U'0');
    if (character >= U'A' && character <= U'F')
        return int(character - U'A' + 10);
    if (digitCase == HexDigitCase::Either && character >= U'a' && character <= U'f')
        return int(character - U'a' + 10);
    return -1;
}

constexpr bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
