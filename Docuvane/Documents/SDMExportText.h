#pragma once

// What the LaTeX and HTML representations of document text share: texts of values, lines, lists
// and the runs they rewrite.

#include "Docuvane/Documents/SDMRunText.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class OVObject;
class ReplacementTable;

// The characters of a text, or the description of another value; empty for nil and null.
std::u16string exportText(Object* value);
std::u16string exportText(std::string_view ascii);
// A record's value for the key as text (empty when it has none or no such key).
std::u16string exportRecordText(OVObject& record, const char* key);
// Whether a record of an entity with `referencedByLinks` has links pointing to it.
bool exportRecordIsReferenced(OVObject& record);

// The start of the line that holds the position, and the end of the line after its line feed
// (the text's end on the last line).
size_t exportLineStart(std::u16string_view text, size_t position);
size_t exportLineEnd(std::u16string_view text, size_t position);

// A run of lines, each after a line feed and beginning with the marker, every one ending with a
// line feed: from the line feed before the first to the one after the last.
struct SDMExportList {
    Range replaced;
    std::vector<std::u16string> items;
};
std::optional<SDMExportList> nextExportList(std::u16string_view text, size_t from, std::u16string_view marker);

// The runs whose attribute value passes the test (given the value), each wrapped in the two texts;
// the wrapped characters keep their attributes.
Ref<MutableAttributedString> wrapExportRuns(const AttributedString& text, const String& attribute, const std::function<bool(Object*)>& test,
    std::u16string_view before, std::u16string_view after);
// Every character of the table replaced, except in runs whose properties hold the given one.
Ref<MutableAttributedString> escapedExportRuns(const AttributedString& text, const ReplacementTable& table, const char* exceptProperty);
// Whether a property dictionary holds the property.
bool exportHasProperty(Object* properties, const char* property);

// The next title run at or after the position: title characters of one section.
std::optional<Range> nextExportTitle(const SDMRunTextRewriter& text, size_t from);
// The text with every occurrence of the pattern replaced.
void exportReplaceAll(std::u16string& text, std::u16string_view pattern, std::u16string_view replacement);
