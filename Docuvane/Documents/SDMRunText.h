#pragma once

// Document text read and built in one pass over its runs: the stored body text's reader and
// writer copy ranges of characters with their attributes without looking runs up from the start
// or merging them at every step.

#include "Platform/Core/Values/AttributedString.h"
#include "Platform/Core/Values/Range.h"

#include <string>
#include <string_view>
#include <vector>

class Dictionary;
class MutableAttributedString;

// The runs of an attributed text as the platform keeps them; never made.
class SDMAttributedStringRuns : public AttributedString {
public:
    using AttributedString::Run;
    using AttributedString::runsOf;
    // A text of these characters and runs (covering them exactly, neighbours merged).
    static Ref<MutableAttributedString> mutableWithRuns(Ref<String> string, std::vector<Run> runs);
};

// A text and its runs, read by position.
class SDMRunTextReader {
public:
    explicit SDMRunTextReader(const AttributedString& text);

    const std::u16string& characters() const noexcept { return characters_; }
    size_t length() const noexcept { return characters_.size(); }
    // The attributes at a position below the length.
    Dictionary* attributesAt(size_t position) const;
    // The run holding the position, clipped to the range; the runs of a range one after another.
    Range runAt(size_t position, Range within) const;

private:
    size_t runIndexAt(size_t position) const;

    std::u16string characters_;
    std::vector<SDMAttributedStringRuns::Run> runs_;
    std::vector<size_t> runStarts_;
};

// A text built piece by piece.
class SDMRunTextBuilder {
public:
    void append(std::u16string_view characters, Ref<Dictionary> attributes);
    // The range of the reader with its attributes.
    void appendRange(const SDMRunTextReader& reader, Range range);
    Ref<MutableAttributedString> attributedString();

private:
    std::u16string characters_;
    std::vector<SDMAttributedStringRuns::Run> runs_;
};

// A text rewritten in one sweep from its start: ranges replaced in text order, everything between
// them copied with its attributes. A replacement takes the attributes of the first character it
// replaces (of the last character before it when it replaces nothing at the end), as a
// replacement inside the platform's mutable text does.
class SDMRunTextRewriter {
public:
    explicit SDMRunTextRewriter(const AttributedString& source);

    const SDMRunTextReader& source() const noexcept { return source_; }
    const std::u16string& characters() const noexcept { return source_.characters(); }
    // Where the copied text ends: a range to replace starts here or later.
    size_t position() const noexcept { return copied_; }
    // One attribute of the source's character at the position (nil beyond the end).
    Object* attributeAt(const String& name, size_t position) const;
    // The range around the position over which the attribute is present and equal; empty
    // without it.
    Range attributeRun(const String& name, size_t position) const;
    void replace(Range range, std::u16string_view replacement);
    // The same with the replacement's attributes given.
    void replace(Range range, std::u16string_view replacement, Dictionary* attributes);
    // The text with the rest copied.
    Ref<MutableAttributedString> result();

private:
    SDMRunTextReader source_;
    SDMRunTextBuilder builder_;
    size_t copied_ = 0;
};
