#pragma once

// The grammar of the markup tag scanner over plain UTF-16 text. The string operations
// (XMLExtension.h) and the string slices (SRString.h) both scan through it; they differ only in
// the objects they hand out. All positions are indexes into the text given.

#include "Platform/Core/Values/Range.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// Kinds of markers found by the marker search; callers use the numbers.
enum TagOccuranceKind : int {
    TagOpenStart = 0, // "<name " (a start tag with attributes)
    TagClosedStart = 1, // "<name>"
    TagDirectStop = 2, // "/>"
    TagFullStop = 3, // "</name>" or "</name >"
    TagQuoteStop = 4, // '">' (the end of a start tag whose last value is double-quoted)
};

struct TagMarker {
    int kind;
    Range range;
};

struct ElementScanOptions {
    // Blanks and line breaks between "<" and the name are allowed.
    bool ignoreLinefeeds = true;
    // A closing tag at the start position is passed over (strings) or ends the scan (slices).
    bool skipClosingTagAtStart = true;
    bool readAttributes = true;
};

// What one element scan found. `text` is the text after an XML declaration ("<?xml ... ?>") at
// its start, or the whole text; every position refers to it.
struct ElementScan {
    enum class Outcome {
        // The start location is not inside the text; nothing was looked at.
        StartOutsideText,
        NoElement,
        // A start tag with attributes has no ">".
        UnterminatedStartTag,
        MissingStopTag,
        Found,
    };
    using Attribute = std::pair<std::u16string_view, std::u16string_view>;

    Outcome outcome = Outcome::NoElement;
    std::u16string_view text;
    size_t startLocation = 0;
    // The "<" of the element once it is known: the text before it starts at startLocation.
    std::optional<size_t> elementStart;
    // Set when an element is found, and when its stop tag is missing.
    std::u16string_view name;
    // In the order written; a later attribute of the same name replaces an earlier one.
    std::vector<Attribute> attributes;
    Range contents;
    // Just after the element's stop tag (or its "/>").
    size_t stopLocation = 0;

    bool found() const noexcept { return outcome == Outcome::Found; }
    std::u16string_view leftText() const { return text.substr(startLocation, *elementStart - startLocation); }
    std::u16string_view rightText() const { return text.substr(stopLocation); }
};

// How a start tag ends, read from just after its name: ">" (contents follow), "/>" (no
// contents), or a blank, the attributes and the first ">" after them ("/>" closes the element).
struct StartTagEnd {
    enum class Kind { Open, ClosesItself, Unreadable, Unterminated };
    Kind kind;
    // Just after the start tag.
    size_t end = 0;
    // The text between the name and the tag's end, "/" left out; empty without attributes.
    std::u16string_view attributes;
};

class TagScanner {
public:
    TagScanner() = delete;

    static bool isTagNameCharacter(char16_t character) noexcept;

    // A line break or tab after the name, or a lone "/", make the start tag unreadable.
    static StartTagEnd readStartTagEnd(std::u16string_view text, size_t nameEnd);
    // The `key=value` pairs of a start tag's text after its name: values in double or single
    // quotes, or up to the next blank.
    static std::vector<ElementScan::Attribute> readAttributes(std::u16string_view text);
    // The text after an XML declaration ("<?xml" up to "?>") at its start, else the whole text.
    static std::u16string_view afterXMLDeclaration(std::u16string_view text);

    // The next element at or after the start location: its name, attributes and contents.
    static ElementScan scanElement(std::u16string_view text, size_t startLocation, const ElementScanOptions& options);

    // The next marker of the element `name` from `from` on: "<name>", "<name ", "</name>" and
    // "</name >", and with `withStops` also "/>" and '">' when they come before it.
    static std::optional<TagMarker> nextElementMarker(std::u16string_view text, size_t from, std::u16string_view name,
        bool withStops);

    // The earliest of the given markers from `from` on: closed start, open start, full stop (and
    // "</name >" where the full stop occurs nowhere), and with `allowDirectStop` "/>" and '">'.
    static std::optional<TagMarker> nextMarker(std::u16string_view text, size_t from, std::u16string_view name,
        std::u16string_view closedStartMarker, std::u16string_view openStartMarker, std::u16string_view fullStopMarker,
        bool allowDirectStop);

};
