/*
 * Reads, builds and rewrites attributed text as characters plus a list of run lengths. The reader
 * finds a position's run by binary search over precomputed starts, and the builder gathers pieces
 * copied from it. The rewriter joins the two: it copies the untouched text before each
 * replacement, and the rest when the result is asked for.
 */
#include "Docuvane/Documents/SDMRunText.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/MutableAttributedString.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>

Ref<MutableAttributedString> SDMAttributedStringRuns::mutableWithRuns(Ref<String> string, std::vector<Run> runs)
{
    std::vector<Run> merged;
    for (Run& run : runs) {
        // Empty runs go first, so their neighbours can meet: 3 of A, 0 of B and 2 of A become one
        // run of 5.
        if (run.length == 0)
            continue;
        if (!merged.empty() && (merged.back().attributes == run.attributes || merged.back().attributes->isEqual(run.attributes.get())))
            merged.back().length += run.length;
        else
            merged.push_back(std::move(run));
    }
    return make<MutableAttributedString>(*withRuns(std::move(string), std::move(merged)));
}

SDMRunTextReader::SDMRunTextReader(const AttributedString& text)
    : characters_(text.string()->characters())
    , runs_(SDMAttributedStringRuns::runsOf(text))
{
    // Run lengths 3, 2, 4 give the starts 0, 3, 5.
    size_t start = 0;
    runStarts_.reserve(runs_.size());
    for (const auto& run : runs_) {
        runStarts_.push_back(start);
        start += run.length;
    }
}

size_t SDMRunTextReader::runIndexAt(size_t position) const
{
    // Finds the first start beyond the position and steps back one: with starts 0, 3, 5, position
    // 3 finds 5 at index 2 and answers run 1. The text needs at least one run.
    auto after = std::upper_bound(runStarts_.begin(), runStarts_.end(), position);
    return static_cast<size_t>(after - runStarts_.begin()) - 1;
}

Dictionary* SDMRunTextReader::attributesAt(size_t position) const { return runs_[runIndexAt(position)].attributes.get(); }

Range SDMRunTextReader::runAt(size_t position, Range within) const
{
    const size_t index = runIndexAt(position);
    // A run from 3 to 5 within a range from 4 to 9 gives {4, 1}; the position must lie in the
    // range.
    const size_t start = std::max(runStarts_[index], within.location);
    const size_t end = std::min(runStarts_[index] + runs_[index].length, within.end());
    return Range {start, end - start};
}

void SDMRunTextBuilder::append(std::u16string_view characters, Ref<Dictionary> attributes)
{
    if (characters.empty())
        return;
    characters_.append(characters);
    // Compares attributes by identity only, which is cheap; equal but distinct dictionaries are
    // merged in mutableWithRuns.
    if (!runs_.empty() && runs_.back().attributes == attributes)
        runs_.back().length += characters.size();
    else
        runs_.push_back({characters.size(), std::move(attributes)});
}

void SDMRunTextBuilder::appendRange(const SDMRunTextReader& reader, Range range)
{
    for (size_t position = range.location; position < range.end();) {
        const Range run = reader.runAt(position, range);
        append(std::u16string_view(reader.characters()).substr(run.location, run.length), reader.attributesAt(position));
        position = run.end();
    }
}

Ref<MutableAttributedString> SDMRunTextBuilder::attributedString()
{
    // Moves the gathered text out, so this is the builder's last step.
    return SDMAttributedStringRuns::mutableWithRuns(String::withCharacters(std::move(characters_)), std::move(runs_));
}

SDMRunTextRewriter::SDMRunTextRewriter(const AttributedString& source)
    : source_(source)
{
}

Object* SDMRunTextRewriter::attributeAt(const String& name, size_t position) const
{
    return position < source_.length() ? source_.attributesAt(position)->objectForKey(name) : nullptr;
}

Range SDMRunTextRewriter::attributeRun(const String& name, size_t position) const
{
    Object* value = attributeAt(name, position);
    if (!value)
        return Range {position, 0};
    // Compares source characters, so replacements already made don't affect the run.
    auto same = [&](size_t at) {
        Object* other = attributeAt(name, at);
        return other && (other == value || other->isEqual(value));
    };
    size_t start = position;
    while (start > 0 && same(start - 1))
        --start;
    size_t end = position + 1;
    while (end < source_.length() && same(end))
        ++end;
    return Range {start, end - start};
}

void SDMRunTextRewriter::replace(Range range, std::u16string_view replacement)
{
    // An empty source has no character to lend attributes, so nothing is written.
    if (source_.length() == 0)
        return;
    replace(range, replacement, source_.attributesAt(std::min(range.location, source_.length() - 1)));
}

void SDMRunTextRewriter::replace(Range range, std::u16string_view replacement, Dictionary* attributes)
{
    // Ranges must come in order without overlap, or the unsigned difference wraps. Replacing {2,
    // 3} first copies 0 to 2, and copying resumes at 5.
    builder_.appendRange(source_, Range {copied_, range.location - copied_});
    builder_.append(replacement, attributes);
    copied_ = range.end();
}

Ref<MutableAttributedString> SDMRunTextRewriter::result()
{
    builder_.appendRange(source_, Range {copied_, source_.length() - copied_});
    copied_ = source_.length();
    return builder_.attributedString();
}
