#pragma once

// The value of one hexadecimal digit, shared by the readers of hexadecimal texts.

enum class HexDigitCase { Either, UpperOnly };

// -1 when the character is no hexadecimal digit of the accepted case.
constexpr int hexDigitValue(char16_t character, HexDigitCase digitCase = HexDigitCase::Either)
{
    if (character >= u'0' && character <= u'9')
        return character - u'0';
    if (character >= u'A' && character <= u'F')
        return character - u'A' + 10;
    if (digitCase == HexDigitCase::Either && character >= u'a' && character <= u'f')
        return character - u'a' + 10;
    return -1;
}
