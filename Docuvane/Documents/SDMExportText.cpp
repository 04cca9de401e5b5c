/*
 * Turns record values into UTF-16 text and rewrites attributed text for the exports. The searches
 * for lists and titles give the next match at or after a position and an empty optional at the
 * end, so a caller can loop by going on behind the last match. The rewriting functions read an
 * unchanged source and hand their replacements to an SDMRunTextRewriter, taking its result once at
 * the end.
 */
#include "Docuvane/Documents/SDMExportText.h"

#include "Baserik/TextConversion/ReplacementTable.h"
#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/MutableAttributedString.h"
#include "Platform/Core/Values/Null.h"

std::u16string exportText(Object* value)
{
    value = nilForNull(value);
    if (!value)
        return {};
    if (auto* text = as<String>(value))
        return text->characters();
    return value->description()->characters();
}

// Widens byte by byte, which is right for ASCII only; a UTF-8 sequence would fall apart into
// single units.
std::u16string exportText(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::u16string exportRecordText(OVObject& record, const char* key)
{
    const Ref<String> name = String::withUTF8(key);
    OVEntity* entity = record.entity();
    // A key the entity does not know gives an empty text and never reaches valueForKey.
    // `txobjectId` is let through even when it is neither an attribute nor a relationship.
    if (entity && !entity->attributeNamed(*name) && !entity->relationshipNamed(*name) && !name->isEqualToASCII("txobjectId"))
        return {};
    return exportText(record.valueForKey(*name).get());
}

bool exportRecordIsReferenced(OVObject& record)
{
    OVEntity* entity = record.entity();
    // Text objects inherit the relationship from their parent entity.
    if (!entity || !entity->findRelationshipNamed(*"referencedByLinks"_s))
        return false;
    auto* links = as<Array>(nilForNull(record.valueForKey(*"referencedByLinks"_s).get()));
    return links && links->count() > 0;
}

size_t exportLineStart(std::u16string_view text, size_t position)
{
    // Searching from position - 1 counts a line feed as part of the line it ends: in "ab\ncd",
    // positions 0 to 2 give 0 and position 3 gives 3.
    const size_t feed = position == 0 ? std::u16string_view::npos : text.rfind(u'\n', position - 1);
    return feed == std::u16string_view::npos ? 0 : feed + 1;
}

size_t exportLineEnd(std::u16string_view text, size_t position)
{
    const size_t feed = text.find(u'\n', position);
    return feed == std::u16string_view::npos ? text.size() : feed + 1;
}

std::optional<SDMExportList> nextExportList(std::u16string_view text, size_t from, std::u16string_view marker)
{
    // The marker must follow a line feed, so a list item on the very first line of the text is not
    // found.
    std::u16string opening = u"\n";
    opening += marker;
    for (size_t start = text.find(opening, from); start != std::u16string_view::npos; start = text.find(opening, start + 1)) {
        SDMExportList list;
        size_t feed = start;
        // With the marker "* ", the text "a\n* x\n* y\nb" gives the items x and y and the range
        // {1, 9}, both outer line feeds included.
        while (text.substr(feed + 1, marker.size()) == marker) {
            const size_t itemStart = feed + 1 + marker.size();
            const size_t end = text.find(u'\n', itemStart);
            if (end == std::u16string_view::npos)
                break;
            list.items.emplace_back(text.substr(itemStart, end - itemStart));
            feed = end;
        }
        if (!list.items.empty()) {
            list.replaced = Range {start, feed + 1 - start};
            return list;
        }
    }
    return std::nullopt;
}

Ref<MutableAttributedString> escapedExportRuns(const AttributedString& source, const ReplacementTable& table, const char* exceptProperty)
{
    SDMRunTextRewriter text(source);
    const Range all {0, source.length()};
    std::u16string escaped;
    for (size_t position = 0; position < all.length;) {
        // Runs and replacements are both in source positions, so earlier replacements of another
        // length need no correction here.
        const Range run = text.source().runAt(position, all);
        if (!exceptProperty || !exportHasProperty(text.attributeAt(SDMPropertyAttributeName(), position), exceptProperty)) {
            const std::u16string_view characters = std::u16string_view(text.characters()).substr(run.location, run.length);
            table.apply(characters, escaped);
            if (escaped != characters)
                text.replace(run, escaped);
        }
        position = run.end();
    }
    return text.result();
}

bool exportHasProperty(Object* properties, const char* property)
{
    auto* dictionary = as<Dictionary>(properties);
    return dictionary && dictionary->objectForKey(*String::withUTF8(property)) != nullptr;
}

Ref<MutableAttributedString> wrapExportRuns(const AttributedString& text, const String& attribute, const std::function<bool(Object*)>& test,
    std::u16string_view before, std::u16string_view after)
{
    SDMRunTextRewriter rewriter(text);
    const size_t length = rewriter.characters().size();
    for (size_t position = 0; position < length;) {
        // The test alone decides, not equality of values: neighbours with different values that
        // both pass share one wrapping.
        if (!test(rewriter.attributeAt(attribute, position))) {
            ++position;
            continue;
        }
        size_t end = position + 1;
        while (end < length && test(rewriter.attributeAt(attribute, end)))
            ++end;
        // The opening text takes the attributes of the run's first character, the closing text
        // those of its last.
        rewriter.replace(Range {position, 0}, before, rewriter.source().attributesAt(position));
        rewriter.replace(Range {end, 0}, after, rewriter.source().attributesAt(end - 1));
        position = end;
    }
    return rewriter.result();
}

std::optional<Range> nextExportTitle(const SDMRunTextRewriter& text, size_t from)
{
    const size_t length = text.characters().size();
    for (size_t position = from; position < length; ++position) {
        if (!text.attributeAt(SDMSectionTitleAttributeName(), position))
            continue;
        Object* section = text.attributeAt(SDMSectionAttributeName(), position);
        size_t end = position + 1;
        // Sections are compared by identity, so the titles of two sections that touch stay
        // separate ranges.
        while (end < length && text.attributeAt(SDMSectionTitleAttributeName(), end) && text.attributeAt(SDMSectionAttributeName(), end) == section)
            ++end;
        return Range {position, end - position};
    }
    return std::nullopt;
}

void exportReplaceAll(std::u16string& text, std::u16string_view pattern, std::u16string_view replacement)
{
    // Going on behind the replacement keeps one that contains the pattern, such as "aa" for "a",
    // from being replaced again without end.
    for (size_t found = text.find(pattern); found != std::u16string::npos; found = text.find(pattern, found + replacement.size()))
        text.replace(found, pattern.size(), replacement);
}
