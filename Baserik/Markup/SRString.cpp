/*
 * Represents a piece of a string as the complete string plus a range, so that cutting and scanning
 * work on the same characters. Factories and substring methods clamp their ranges and build new
 * slices on the shared string, while character access and ranged searches check theirs instead.
 * Tag scans run on the slice's view, and the pieces found are turned back into slices by their
 * position in the shared characters. Keys and selectors that the slice does not know are passed to
 * a plain string holding only its text.
 */
#include "Baserik/Markup/SRString.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Markup/ElementScanOutputs.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/StringSearch.h"
#include "Platform/Core/Values/Value.h"

#include <algorithm>

namespace {

// Cuts the location first and then the length to what remains, which avoids adding the two and
// overflowing. For length 10, {8, 5} becomes {8, 2} and {12, 3} becomes {10, 0}.
Range clampedRange(Range range, size_t length)
{
    size_t location = std::min(range.location, length);
    return {location, std::min(range.length, length - location)};
}

} // namespace

// The string must not be null; the factories test for that. The range is clamped against the
// stored string, which works because completeString_ is declared, and so initialised, before
// range_.
SRString::SRString(Ref<String> string, Range range)
    : completeString_(Ref<String>(static_cast<String*>(string->copy().get())))
    , range_(clampedRange(range, completeString_->length()))
{
}

Ref<SRString> SRString::stringWithString(const Ref<String>& string)
{
    return string ? make<SRString>(string, Range {0, string->length()}) : nullptr;
}

Ref<SRString> SRString::stringWithString(const Ref<String>& string, Range range)
{
    return string ? make<SRString>(string, range) : nullptr;
}

Ref<SRString> SRString::stringWithString(const SRString& slice, Range range)
{
    // Clamping against the slice, not the complete string, keeps the result from reaching text
    // behind the slice. In a slice at {5, 10}, the range {8, 5} becomes {8, 2} and lands at {13,
    // 2} of the complete string.
    Range inside = clampedRange(range, slice.length());
    return make<SRString>(slice.completeString_, Range {slice.range_.location + inside.location, inside.length});
}

std::u16string_view SRString::characters() const noexcept
{
    return std::u16string_view(completeString_->characters()).substr(range_.location, range_.length);
}

Ref<String> SRString::description() const
{
    return stringFromCharacters(characters());
}

char16_t SRString::characterAtIndex(size_t index) const
{
    // An index equal to the length fails too, as the range {length, 1} ends one past the slice.
    checkRangeInText(Range {index, 1}, length(), "characterAtIndex");
    return characters()[index];
}

bool SRString::hasPrefix(const String& prefix) const
{
    return characters().starts_with(prefix.characters());
}

bool SRString::hasSuffix(const String& suffix) const
{
    return characters().ends_with(suffix.characters());
}

Ref<SRString> SRString::substringToIndex(size_t index) const
{
    return stringWithString(*this, Range {0, index});
}

Ref<SRString> SRString::substringFromIndex(size_t index) const
{
    // Taking the smaller of index and length keeps the unsigned subtraction from wrapping when the
    // index is too large.
    return stringWithString(*this, Range {index, length() - std::min(index, length())});
}

Ref<SRString> SRString::substringWithRange(Range range) const
{
    return stringWithString(*this, range);
}

Range SRString::rangeOfString(const String& searched) const
{
    return rangeOfString(searched, 0, Range {0, length()});
}

Range SRString::rangeOfString(const String& searched, unsigned options, Range range) const
{
    // Tests for bits other than BackwardsSearch, so a combination containing an unsupported option
    // is refused as a whole, before the range is checked.
    if (options & ~unsigned(BackwardsSearch)) {
        SRLog("mask %d not supported!", options);
        return notFoundRange();
    }
    checkRangeInText(range, length(), "rangeOfString");
    return findOccurrence(characters(), searched.characters(), options, range);
}

Ref<SRString> SRString::slice(std::u16string_view piece) const
{
    // The piece must be a view into the complete string's own characters, because its location is
    // the distance between the two pointers. Views cut from characters() meet this; a view of a
    // copied text would give a meaningless location.
    size_t location = static_cast<size_t>(piece.data() - completeString_->characters().data());
    return make<SRString>(completeString_, Range {location, piece.size()});
}

Ref<SRString> SRString::contentsForTag(Ref<String>* tag, Ref<Dictionary>* attributes, size_t startLocation,
    size_t* stopLocation, size_t* startContents, Ref<SRString>* leftText, Ref<SRString>* rightText,
    bool ignoreLinefeeds) const
{
    // Attributes are parsed only when the caller wants them. With a closing tag at the start, the
    // name after "<" is empty, so the scan finds nothing and the result is null.
    ElementScanOptions options {.ignoreLinefeeds = ignoreLinefeeds, .skipClosingTagAtStart = false, .readAttributes = attributes != nullptr};
    ElementScan scan = TagScanner::scanElement(characters(), startLocation, options);
    if (scan.outcome == ElementScan::Outcome::MissingStopTag) {
        // The scanner sets elementStart before it can report a missing stop tag, so it may be
        // dereferenced here. The excerpt is shorter than 30 characters near the end of the text.
        std::u16string_view near = scan.text.substr(*scan.elementStart, 30);
        SRLog("Warning: missing stop tag (%@) near '%@'", stringFromCharacters(scan.name),
            String::format("%@ ...", stringFromCharacters(near)));
    }
    // The pieces are views into this slice's characters, as slice() requires. Without a found
    // element the result is null, and stopLocation and startContents are left untouched.
    return writeElementScanOutputs<SRString>(
        scan, [this](std::u16string_view piece) { return slice(piece); }, tag, attributes, stopLocation, startContents,
        leftText, rightText);
}

bool SRString::scanTag(const String& tag, size_t startLoc, Range* trackRange, int* occuranceKind, bool allowDirectStop) const
{
    // When no marker is found the answer is false and both outputs keep their old values.
    return writeMarkerOutputs(TagScanner::nextElementMarker(characters(), startLoc, tag.characters(), allowDirectStop),
        trackRange, occuranceKind);
}

bool SRString::scanTag(const String& tag, size_t startLoc, Range* trackRange, int* isStart, bool allowDirectStop,
    const String& closedStartMarker, const String& openStartMarker, const String& fullStopMarker) const
{
    // Here the caller supplies the marker texts; the tag name serves only to build the stop tag
    // with a blank before ">".
    return writeMarkerOutputs(TagScanner::nextMarker(characters(), startLoc, tag.characters(),
                                  closedStartMarker.characters(), openStartMarker.characters(),
                                  fullStopMarker.characters(), allowDirectStop),
        trackRange, isStart);
}

Ref<Object> SRString::valueForUndefinedKey(const String& key)
{
    return description()->valueForKey(key);
}

bool SRString::respondsToSelector(const Selector& selector) const
{
    // Must agree with forwardingTargetForSelector, which forwards the selectors that the complete
    // string answers.
    return Object::respondsToSelector(selector) || completeString_->respondsToSelector(selector);
}

Ref<Object> SRString::forwardingTargetForSelector(const Selector& selector)
{
    // The target is a new plain string with the slice's text, so a forwarded operation sees
    // nothing of the complete string outside the range.
    return completeString_->respondsToSelector(selector) ? description() : nullptr;
}

DEFINE_CLASS(SRString, Object,
    c.keyAccessor("length", &SRString::length);
    c.keyAccessor("range", &SRString::range);
    c.keyAccessor("completeString", &SRString::completeString);
    c.method("characterAtIndex:", &SRString::characterAtIndex);
    c.method("hasPrefix:", &SRString::hasPrefix);
    c.method("hasSuffix:", &SRString::hasSuffix);
    c.method("substringToIndex:", &SRString::substringToIndex);
    c.method("substringFromIndex:", &SRString::substringFromIndex);
    c.method("substringWithRange:", &SRString::substringWithRange);
    c.method("rangeOfString:", static_cast<Range (SRString::*)(const String&) const>(&SRString::rangeOfString));
    c.method("rangeOfString:options:range:",
        static_cast<Range (SRString::*)(const String&, unsigned, Range) const>(&SRString::rangeOfString)););
