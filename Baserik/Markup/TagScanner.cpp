/*
 * Finds elements and their markers in a text by plain character searches, without building a tree.
 * scanElement finds the next "<", reads the name and the end of the start tag, collects attributes
 * if asked, and then has findStopTag look for the matching stop tag. That search steps from marker
 * to marker and counts nesting of the same name; elements of other names are not matched up.
 * Results are ranges and views into the scanned text, so its characters must outlive them. The
 * functions share no state, and failures are reported through outcomes or empty optionals.
 */
#include "Baserik/Markup/TagScanner.h"

#include "Platform/Core/Values/CharacterClasses.h"

#include <algorithm>
#include <string>

namespace {

size_t skipBlanksAndLineBreaks(std::u16string_view text, size_t position)
{
    while (position < text.size() && isASCIIWhitespace(text[position]))
        ++position;
    return position;
}

// Returns the position unchanged when no name character stands there, which callers recognise as
// an empty name.
size_t endOfName(std::u16string_view text, size_t position)
{
    while (position < text.size() && TagScanner::isTagNameCharacter(text[position]))
        ++position;
    return position;
}

// True when the text at `position` is `name` not followed by a further name character.
bool nameAt(std::u16string_view text, size_t position, std::u16string_view name)
{
    // Checking the next character keeps "b" from matching the start of "br"; a name that ends the
    // text counts as a match.
    return text.substr(position).starts_with(name)
        && (position + name.size() >= text.size() || !TagScanner::isTagNameCharacter(text[position + name.size()]));
}

// The marker of element `name` that a "<" at `position` begins, if any.
std::optional<TagMarker> elementMarkerAt(std::u16string_view text, size_t position, std::u16string_view name)
{
    // First index behind the name if this is a start tag: one for "<" plus the name.
    size_t afterName = position + 1 + name.size();
    if (text.substr(position + 1).starts_with(name) && afterName < text.size()) {
        if (text[afterName] == u'>')
            return TagMarker {TagClosedStart, {position, name.size() + 2}};
        // The range takes in the blank, so a search continuing from its end starts at the
        // attributes.
        if (text[afterName] == u' ')
            return TagMarker {TagOpenStart, {position, name.size() + 2}};
        // The name goes on or is followed by something else, as in "<bold>" when looking for "b".
        return std::nullopt;
    }
    if (position + 1 >= text.size() || text[position + 1] != u'/' || !text.substr(position + 2).starts_with(name))
        return std::nullopt;
    // A stop tag has a slash before the name, which moves the end of the name on by one.
    afterName += 1;
    if (afterName < text.size() && text[afterName] == u'>')
        return TagMarker {TagFullStop, {position, name.size() + 3}};
    // One blank before ">" is accepted too, so "</b >" gives a range of five characters where
    // "</b>" gives four.
    if (text.substr(afterName).starts_with(u" >"))
        return TagMarker {TagFullStop, {position, name.size() + 4}};
    return std::nullopt;
}

// The first "/>" or '">' in [from, end).
std::optional<TagMarker> nextStop(std::u16string_view text, size_t from, size_t end)
{
    // Starts at from + 1 because both stops are two characters long and must lie wholly behind
    // from; this also makes reading close - 1 valid. A ">" after any other character is passed
    // over.
    for (size_t close = text.find(u'>', from + 1); close != std::u16string_view::npos && close < end; close = text.find(u'>', close + 1)) {
        if (text[close - 1] == u'/')
            return TagMarker {TagDirectStop, {close - 1, 2}};
        if (text[close - 1] == u'"')
            return TagMarker {TagQuoteStop, {close - 1, 2}};
    }
    return std::nullopt;
}

// True when the element that a "/>" closes is `name`: the tag from the last "<" before it.
bool directStopCloses(std::u16string_view text, const TagMarker& stop, std::u16string_view name)
{
    // In "<b><i/>" the last "<" before the stop belongs to "i", so the stop does not close "b".
    size_t tagStart = text.substr(0, stop.range.location).rfind(u'<');
    return tagStart != std::u16string_view::npos && nameAt(text, tagStart + 1, name);
}

// The stop tag that ends the element `name` whose contents begin at `contentsStart`. Start tags
// of the same name nest; a start tag with attributes stays pending until its end ("/>", '">') or
// a stop tag shows whether it closed itself.
std::optional<TagMarker> findStopTag(std::u16string_view text, std::u16string_view name, size_t contentsStart)
{
    // Starts at 1 for the element whose start tag the caller has already read. For "<b>x<b
    // id="1"/>y</b>" with contents from 3, the inner start raises depth to 2 and pending to 1, the
    // "/>" at 13 brings them back to 1 and 0, and the stop tag at 16 makes depth 0 and is
    // returned.
    int depth = 1;
    int pending = 0;
    size_t position = contentsStart;
    while (true) {
        // Stops are asked for only while a start tag is pending, so a stop always has a pending
        // tag to settle and the count does not fall below zero.
        bool withStops = pending > 0;
        auto marker = TagScanner::nextElementMarker(text, position, name, withStops);
        if (!marker)
            return std::nullopt;
        switch (marker->kind) {
        case TagOpenStart:
            ++depth;
            ++pending;
            break;
        case TagClosedStart:
            ++depth;
            break;
        case TagDirectStop:
            // The stop may belong to an element of another name, which was not counted in depth.
            if (directStopCloses(text, *marker, name))
                --depth;
            --pending;
            break;
        case TagFullStop:
            --depth;
            // Settles a start tag whose end was not recognised as a stop, as in "<b id=1>x</b>",
            // where ">" follows neither a slash nor a double quote.
            if (withStops)
                --pending;
            break;
        case TagQuoteStop:
            --pending;
            break;
        }
        if (depth == 0)
            return marker;
        // Continues behind the marker, so each round makes progress and no marker is counted
        // twice.
        position = marker->range.end();
    }
}

} // namespace

// Reads key and value pairs from the part of a start tag behind the name. From ' id="7" w=3' it
// takes id with 7 up to the closing quote, then w with 3 up to the end of the text.
std::vector<ElementScan::Attribute> TagScanner::readAttributes(std::u16string_view text)
{
    std::vector<ElementScan::Attribute> attributes;
    // Each stored pair uses up at least one equals sign, so this count is an upper limit and the
    // vector need not grow.
    attributes.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), u'=')));
    size_t position = 0;
    auto store = [&](std::u16string_view key, std::u16string_view value) {
        // Pairs with an empty key or value are dropped, so 'a=""' looks the same as a missing
        // attribute.
        if (!key.empty() && !value.empty())
            attributes.emplace_back(key, value);
    };
    // Passes the gap after a value, including surplus double quotes that would otherwise become
    // part of the next key.
    auto skipBlanksAndQuotes = [&] {
        while (position < text.size() && (text[position] == u' ' || text[position] == u'"'))
            ++position;
    };
    while (true) {
        position = skipBlanksAndLineBreaks(text, position);
        size_t equals = text.find(u'=', position);
        // Reading ends when no equals sign is left or when one stands where a key should begin;
        // pairs read so far are kept.
        if (position >= text.size() || equals == std::u16string_view::npos || equals == position)
            break;
        std::u16string_view key = text.substr(position, equals - position);
        position = equals + 1;
        if (position < text.size() && (text[position] == u'"' || text[position] == u'\'')) {
            size_t close = text.find(text[position], position + 1);
            // Without a closing quote the value runs to the end of the text.
            size_t valueEnd = close == std::u16string_view::npos ? text.size() : close;
            store(key, text.substr(position + 1, valueEnd - position - 1));
            // In that case valueEnd + 1 would lie beyond the text, hence the limit.
            position = std::min(valueEnd + 1, text.size());
            skipBlanksAndQuotes();
            continue;
        }
        position = skipBlanksAndLineBreaks(text, position);
        size_t blank = text.find(u' ', position);
        // An unquoted value ends at a blank; without one it is the last value and takes the rest.
        if (blank == std::u16string_view::npos) {
            store(key, text.substr(position));
            break;
        }
        store(key, text.substr(position, blank - position));
        position = blank;
        skipBlanksAndQuotes();
    }
    return attributes;
}

// Positions in the result count from behind the declaration. A declaration without its end leaves
// the text whole.
std::u16string_view TagScanner::afterXMLDeclaration(std::u16string_view text)
{
    if (!text.starts_with(u"<?xml"))
        return text;
    size_t end = text.find(u"?>");
    return end == std::u16string_view::npos ? text : text.substr(end + 2);
}

// Classifies the start tag by the character right behind its name. In '<a x="1"/>' the name ends
// at 2 and ">" is at 9, so the tag closes itself, its end is 10 and the attribute text is the six
// characters from 2.
StartTagEnd TagScanner::readStartTagEnd(std::u16string_view text, size_t nameEnd)
{
    if (nameEnd >= text.size())
        return {StartTagEnd::Kind::Unreadable, 0, {}};
    switch (text[nameEnd]) {
    case u'>':
        return {StartTagEnd::Kind::Open, nameEnd + 1, {}};
    case u'/':
        if (nameEnd + 1 >= text.size() || text[nameEnd + 1] != u'>')
            return {StartTagEnd::Kind::Unreadable, 0, {}};
        return {StartTagEnd::Kind::ClosesItself, nameEnd + 2, {}};
    case u' ': {
        size_t close = text.find(u'>', nameEnd);
        if (close == std::u16string_view::npos)
            return {StartTagEnd::Kind::Unterminated, 0, {}};
        // At least the blank at nameEnd stands before ">", so close - 1 is inside the tag.
        bool closesItself = text[close - 1] == u'/';
        return {closesItself ? StartTagEnd::Kind::ClosesItself : StartTagEnd::Kind::Open, close + 1,
            text.substr(nameEnd, close - (closesItself ? 1 : 0) - nameEnd)};
    }
    default:
        return {StartTagEnd::Kind::Unreadable, 0, {}};
    }
}

bool TagScanner::isTagNameCharacter(char16_t character) noexcept
{
    return (character >= u'a' && character <= u'z') || (character >= u'A' && character <= u'Z')
        || (character >= u'0' && character <= u'9') || character == u'_' || character == u'-' || character == u':'
        || character == u'*';
}

// Scans one element and fills the result as it goes, so an early return still carries what was
// known by then. For "<a>hi</a>" the contents are {3, 2} and the stop location is 9.
ElementScan TagScanner::scanElement(std::u16string_view wholeText, size_t startLocation, const ElementScanOptions& options)
{
    ElementScan scan;
    if (startLocation >= wholeText.size()) {
        scan.outcome = ElementScan::Outcome::StartOutsideText;
        return scan;
    }
    std::u16string_view text = afterXMLDeclaration(wholeText);
    scan.text = text;
    // The text may have become shorter by its declaration, so the start is limited again to keep
    // later searches and cuts inside it.
    scan.startLocation = std::min(startLocation, text.size());

    size_t open = text.find(u'<', scan.startLocation);
    // Moves on by a single "<" only; a second closing tag right behind the first is not skipped.
    if (options.skipClosingTagAtStart && open != std::u16string_view::npos && open + 1 < text.size() && text[open + 1] == u'/')
        open = text.find(u'<', open + 1);
    if (open == std::u16string_view::npos || open + 1 >= text.size())
        return scan;
    // Set before the name is read, so callers can tell text before a "<" from text without one
    // even when the element is not readable.
    scan.elementStart = open;

    size_t nameStart = open + 1;
    // Lets the name follow "<" after blanks or line breaks.
    if (options.ignoreLinefeeds && !isTagNameCharacter(text[nameStart]))
        nameStart = skipBlanksAndLineBreaks(text, nameStart);
    size_t nameEnd = endOfName(text, nameStart);
    // The name is empty for "</" or "<!", and a name that reaches the end of the text has no room
    // for the tag's end.
    if (nameEnd == nameStart || nameEnd >= text.size())
        return scan;
    std::u16string_view name = text.substr(nameStart, nameEnd - nameStart);

    // An element that closes itself has contents of length zero placed at its stop location, so a
    // walk does not descend into it.
    auto emptyElement = [&](size_t stopLocation) {
        scan.outcome = ElementScan::Outcome::Found;
        scan.name = name;
        scan.contents = {stopLocation, 0};
        scan.stopLocation = stopLocation;
        return scan;
    };
    StartTagEnd startTag = readStartTagEnd(text, nameEnd);
    switch (startTag.kind) {
    case StartTagEnd::Kind::Unreadable:
        return scan;
    case StartTagEnd::Kind::Unterminated:
        scan.outcome = ElementScan::Outcome::UnterminatedStartTag;
        return scan;
    case StartTagEnd::Kind::Open:
    case StartTagEnd::Kind::ClosesItself:
        break;
    }
    // Done before the stop tag is searched, so a result with a missing stop tag still has its
    // attributes.
    if (options.readAttributes && !startTag.attributes.empty())
        scan.attributes = readAttributes(startTag.attributes);
    if (startTag.kind == StartTagEnd::Kind::ClosesItself)
        return emptyElement(startTag.end);
    size_t contentsStart = startTag.end;

    auto stop = findStopTag(text, name, contentsStart);
    if (!stop) {
        scan.outcome = ElementScan::Outcome::MissingStopTag;
        scan.name = name;
        return scan;
    }
    scan.outcome = ElementScan::Outcome::Found;
    scan.name = name;
    scan.contents = {contentsStart, stop->range.location - contentsStart};
    scan.stopLocation = stop->range.end();
    return scan;
}

// Finds the next start or stop tag of the name from the given position; with stops allowed, an
// earlier "/>" or '">' wins over it.
std::optional<TagMarker> TagScanner::nextElementMarker(std::u16string_view text, size_t from, std::u16string_view name,
    bool withStops)
{
    std::optional<TagMarker> found;
    for (size_t open = text.find(u'<', from); open != std::u16string_view::npos; open = text.find(u'<', open + 1)) {
        if ((found = elementMarkerAt(text, open, name)))
            break;
    }
    if (!withStops)
        return found;
    // Searching only up to the tag found means that a stop, if there is one, comes first and needs
    // no comparison.
    auto stop = nextStop(text, from, found ? found->range.location : text.size());
    return stop ? stop : found;
}

// Looks for each marker text separately and keeps the one that occurs first.
std::optional<TagMarker> TagScanner::nextMarker(std::u16string_view text, size_t from, std::u16string_view name,
    std::u16string_view closedStartMarker, std::u16string_view openStartMarker, std::u16string_view fullStopMarker,
    bool allowDirectStop)
{
    std::optional<TagMarker> earliest;
    auto consider = [&](int kind, std::u16string_view marker) {
        // An empty marker would match right at from, so it is treated as not occurring.
        size_t location = marker.empty() ? std::u16string_view::npos : text.find(marker, from);
        // At equal locations the marker considered earlier stays, so the open start goes before
        // the closed start.
        if (location != std::u16string_view::npos && (!earliest || location < earliest->range.location))
            earliest = TagMarker {kind, {location, marker.size()}};
        return location != std::u16string_view::npos;
    };
    consider(TagOpenStart, openStartMarker);
    consider(TagClosedStart, closedStartMarker);
    // The form with a blank, such as "</b >", is tried only when the given stop text does not
    // occur from here on. The marker keeps just location and length, so the temporary string may
    // go.
    if (!consider(TagFullStop, fullStopMarker)) {
        std::u16string blankStop = u"</" + std::u16string(name) + u" >";
        consider(TagFullStop, blankStop);
    }
    if (allowDirectStop) {
        consider(TagDirectStop, u"/>");
        consider(TagQuoteStop, u"\">");
    }
    return earliest;
}
