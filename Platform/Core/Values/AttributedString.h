#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/Range.h"

#include <vector>

class Dictionary;
class String;

// An immutable text with attributes (a dictionary from attribute name to value, such as a font or
// a colour) over runs of it: the runs follow each other without gaps and cover the whole text, and
// two neighbouring runs never have equal attributes, so equal texts with equal attributes have
// equal runs. Formatters make one from a text with one set of attributes; the text system builds
// on it.
class AttributedString : public Object {
    OBJECT_CLASS(AttributedString)
public:
    // The text with the attributes over all of it; nil attributes are none. Raises
    // InvalidArgumentException for a nil text.
    AttributedString(Ref<String> string, const Dictionary* attributes);

    const Ref<String>& string() const noexcept { return string_; }
    size_t length() const;
    // The attributes of the character at the index, and in *effectiveRange (when given) the run
    // that holds it. Raises RangeException for an index beyond the text.
    Dictionary* attributesAtIndex(size_t index, Range* effectiveRange) const;
    // One attribute of the character at the index (nil when it has none), and in *effectiveRange
    // the run that holds it.
    Object* attributeAtIndex(const String& name, size_t index, Range* effectiveRange) const;
    // The characters of the range with their attributes. Raises RangeException for a range beyond
    // the text.
    Ref<AttributedString> attributedSubstringFromRange(Range range) const;

    bool isEqualToAttributedString(const AttributedString& other) const;
    bool isEqual(const Object* other) const override;
    size_t hash() const override;
    // Each run's text followed by its attributes: "Summe{\n    color = red;\n}".
    Ref<String> description() const override;
    Ref<Object> copy() const override;
    Ref<Object> mutableCopy() const override;

protected:
    struct Run {
        size_t length;
        Ref<Dictionary> attributes;
    };

    AttributedString(Ref<String> string, std::vector<Run> runs);
    void checkRange(Range range, const char* operation) const;
    // The position of the run that holds the index (below the length), found by halving.
    size_t runIndexAt(size_t index) const;
    // Counts the starts of the runs from the position on anew, after their lengths changed.
    void countRunStartsFrom(size_t position);
    static Ref<AttributedString> withRuns(Ref<String> string, std::vector<Run> runs);
    static const std::vector<Run>& runsOf(const AttributedString& string) { return string.runs_; }

    Ref<String> string_;
    std::vector<Run> runs_;
    // Where each run starts: runs are found by index without walking the text's runs.
    std::vector<size_t> runStarts_;
};
