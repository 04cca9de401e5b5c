/*
 * Connects the shared tag scanner and the XML character tables to string objects. The scanning
 * functions hand a string's characters to TagScanner, which answers with views and positions, and
 * pass that result to the output writers that fill the caller's pointers. Quoting and unquoting
 * each run one replacement table over the whole text. Splitting at blanks is independent of the
 * scanner and cuts views off the front of the text.
 */
#include "Baserik/Markup/XMLExtension.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Markup/ElementScanOutputs.h"
#include "Baserik/TextConversion/ReplacementTable.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

namespace {

const ReplacementTable& xmlQuoting()
{
    // Built on the first call and shared afterwards; the language makes this initialisation
    // thread-safe.
    static const ReplacementTable table {
        {u"&", u"&amp;"}, {u"'", u"&apos;"}, {u">", u"&gt;"}, {u"<", u"&lt;"}, {u"\"", u"&quot;"}};
    return table;
}

const ReplacementTable& xmlUnquoting()
{
    static const ReplacementTable table {
        {u"&quot;", u"\""}, {u"&lt;", u"<"}, {u"&gt;", u">"}, {u"&amp;", u"&"}, {u"&apos;", u"'"}};
    return table;
}

// The first blank outside double quotes (npos when none follows); nullopt when a double quote
// before it is never closed.
std::optional<size_t> firstBlankOutsideQuotes(std::u16string_view text)
{
    size_t position = 0;
    while (true) {
        size_t blank = text.find(u' ', position);
        size_t quote = text.find(u'"', position);
        // npos is the largest position, so a missing quote never counts as earlier, while a quote
        // with no blank after it still has its closing partner looked for. In 'a"b c" d' the blank
        // at 3 follows the quote at 1, so the search resumes at 6, behind the closing quote, and
        // finds the blank there.
        if (quote < blank) {
            size_t closing = text.find(u'"', quote + 1);
            if (closing == std::u16string_view::npos)
                return std::nullopt;
            position = closing + 1;
            continue;
        }
        return blank;
    }
}

} // namespace

Ref<String> contentsForTag(const String& self, Ref<String>* tag, Ref<Dictionary>* attributes, size_t startLocation,
    size_t* stopLocation, size_t* startContents, Ref<String>* leftText, Ref<String>* rightText, bool ignoreLinefeeds)
{
    // Attributes are read only when the caller asks for them.
    ElementScanOptions options {.ignoreLinefeeds = ignoreLinefeeds, .skipClosingTagAtStart = true, .readAttributes = attributes != nullptr};
    ElementScan scan = TagScanner::scanElement(self.characters(), startLocation, options);
    if (scan.outcome == ElementScan::Outcome::UnterminatedStartTag)
        SRLog("Returning D nil");
    return writeElementScanOutputs<String>(scan, stringFromCharacters, tag, attributes, stopLocation, startContents,
        leftText, rightText);
}

bool scanTag(const String& self, const String& tag, size_t startLoc, Range* trackRange, int* isStart, bool allowDirectStop)
{
    return writeMarkerOutputs(TagScanner::nextElementMarker(self.characters(), startLoc, tag.characters(), allowDirectStop),
        trackRange, isStart);
}

bool scanTag(const String& self, const String& tag, size_t startLoc, Range* trackRange, int* isStart,
    bool allowDirectStop, const String& closedStartMarker, const String& openStartMarker, const String& fullStopMarker)
{
    return writeMarkerOutputs(TagScanner::nextMarker(self.characters(), startLoc, tag.characters(), closedStartMarker.characters(),
                           openStartMarker.characters(), fullStopMarker.characters(), allowDirectStop),
        trackRange, isStart);
}

Ref<String> quotedXMLString(const String& self)
{
    return String::withCharacters(xmlQuoting().apply(self.characters()));
}

Ref<String> xmlRepresentation(const String& self)
{
    return quotedXMLString(self);
}

Ref<String> unquotedXMLString(const String& self)
{
    return String::withCharacters(xmlUnquoting().apply(self.characters()));
}

Ref<String> stringForXMLRepresentation(const String& self)
{
    return unquotedXMLString(self);
}

Ref<Array> componentsSeparatedBySpace(const String& self)
{
    std::u16string_view rest = self.characters();
    auto parts = make<MutableArray>();
    while (true) {
        // Without a blank the rest is one part, even if it holds an unclosed quote. When all
        // blanks are quoted the answer is npos, which substr takes as "up to the end" and which
        // also ends the loop below.
        std::optional<size_t> blank = rest.find(u' ') == std::u16string_view::npos ? rest.size() : firstBlankOutsideQuotes(rest);
        if (!blank)
            break;
        parts->addObject(stringFromCharacters(rest.substr(0, *blank)).get());
        if (*blank >= rest.size())
            break;
        // A blank at the very end leaves an empty rest, so "a " gives "a" and an empty part.
        rest = rest.substr(*blank + 1);
    }
    return parts->isEmpty() ? nullptr : Ref<Array>(parts);
}

DEFINE_CATEGORY(String, XMLExtension,
    c.keyAccessor("xmlRepresentation", static_cast<Ref<String> (*)(const String&)>(&xmlRepresentation));
    c.keyAccessor("quotedXMLString", &quotedXMLString);
    c.keyAccessor("unquotedXMLString", &unquotedXMLString););
