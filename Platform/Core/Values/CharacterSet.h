#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/Range.h"

#include <array>
#include <cstdint>

class String;

// An immutable set of UTF-16 code units, used to search, split and trim strings. The standard
// sets follow the Unicode general categories; they are made once and shared.
class CharacterSet : public Object {
    OBJECT_CLASS(CharacterSet)
public:
    // Space, tab and the other horizontal spaces (category Zs).
    static Ref<CharacterSet> whitespaceCharacterSet();
    static Ref<CharacterSet> whitespaceAndNewlineCharacterSet();
    // U+000A-U+000D, U+0085, U+2028 and U+2029.
    static Ref<CharacterSet> newlineCharacterSet();
    static Ref<CharacterSet> decimalDigitCharacterSet();
    // Letters and marks (categories L and M).
    static Ref<CharacterSet> letterCharacterSet();
    // Letters, marks and numbers (categories L, M and N).
    static Ref<CharacterSet> alphanumericCharacterSet();
    // Upper- and title-case letters (Lu, Lt).
    static Ref<CharacterSet> uppercaseLetterCharacterSet();
    static Ref<CharacterSet> lowercaseLetterCharacterSet();
    static Ref<CharacterSet> punctuationCharacterSet();
    // Control and format characters (Cc, Cf).
    static Ref<CharacterSet> controlCharacterSet();
    static Ref<CharacterSet> characterSetWithCharactersInString(const String& characters);
    // The code units from range.location up to range.end() (cut at U+FFFF).
    static Ref<CharacterSet> characterSetWithRange(Range range);

    bool characterIsMember(char16_t character) const noexcept
    {
        return (bits_[character >> 6] >> (character & 63)) & 1;
    }
    Ref<CharacterSet> invertedSet() const;

private:
    using Bits = std::array<uint64_t, 65536 / 64>;

    CharacterSet() = default;
    void add(char16_t character) noexcept { bits_[character >> 6] |= uint64_t(1) << (character & 63); }
    template <class Predicate>
    static Ref<CharacterSet> withPredicate(Predicate isMember);

    Bits bits_ {};
};
