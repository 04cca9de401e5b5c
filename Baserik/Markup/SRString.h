#pragma once

#include "Platform/Core/Values/String.h"

#include <string_view>

class Dictionary;

// A slice of a string: the complete string and a range of it. Slices cut from a slice share the
// same complete string, so cutting, searching, comparing and scanning a large text element by
// element never copies characters. All positions a slice takes or reports are relative to the
// slice. The complete string must not change while slices of it are in use; a mutable string is
// therefore copied once when the first slice is made from it.
class SRString : public Object {
    OBJECT_CLASS(SRString)
public:
    // The range is cut back to lie inside the string.
    SRString(Ref<String> string, Range range);

    static Ref<SRString> stringWithString(const Ref<String>& string);
    static Ref<SRString> stringWithString(const Ref<String>& string, Range range);
    // A slice of the slice: its location is relative to the slice, and it ends no later than it.
    static Ref<SRString> stringWithString(const SRString& slice, Range range);

    Range range() const noexcept { return range_; }
    const Ref<String>& completeString() const noexcept { return completeString_; }
    size_t length() const noexcept { return range_.length; }
    // The slice's characters inside the complete string.
    std::u16string_view characters() const noexcept;
    // The slice's text as a plain string (a copy).
    Ref<String> description() const override;

    // Raises RangeException for an index beyond the slice.
    char16_t characterAtIndex(size_t index) const;
    bool hasPrefix(const String& prefix) const;
    bool hasSuffix(const String& suffix) const;
    // The index is cut back to the length.
    Ref<SRString> substringToIndex(size_t index) const;
    // An index at or beyond the length gives an empty slice.
    Ref<SRString> substringFromIndex(size_t index) const;
    Ref<SRString> substringWithRange(Range range) const;
    Range rangeOfString(const String& searched) const;
    // Options may be 0 or BackwardsSearch; any other value is logged and answers not found.
    // Raises RangeException for a range beyond the slice.
    Range rangeOfString(const String& searched, unsigned options, Range range) const;

    // The element scan of contentsForTag (XMLExtension.h) on the slice; the texts handed out are
    // slices of the same complete string. A closing tag at the start location ends the scan.
    Ref<SRString> contentsForTag(Ref<String>* tag, Ref<Dictionary>* attributes, size_t startLocation = 0,
        size_t* stopLocation = nullptr, size_t* startContents = nullptr, Ref<SRString>* leftText = nullptr,
        Ref<SRString>* rightText = nullptr, bool ignoreLinefeeds = true) const;
    bool scanTag(const String& tag, size_t startLoc, Range* trackRange, int* occuranceKind, bool allowDirectStop) const;
    bool scanTag(const String& tag, size_t startLoc, Range* trackRange, int* isStart, bool allowDirectStop,
        const String& closedStartMarker, const String& openStartMarker, const String& fullStopMarker) const;

    // Keys a slice does not answer itself are asked of its text. Likewise a string operation sent
    // by name that the slice does not register itself goes to a plain string with the slice's text.
    Ref<Object> valueForUndefinedKey(const String& key) override;
    bool respondsToSelector(const Selector& selector) const override;

protected:
    Ref<Object> forwardingTargetForSelector(const Selector& selector) override;

private:
    Ref<SRString> slice(std::u16string_view characters) const;

    Ref<String> completeString_;
    Range range_;
};
