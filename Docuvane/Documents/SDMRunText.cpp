#include "Docuvane/Documents/SDMRunText.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/MutableAttributedString.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>

Ref<MutableAttributedString> SDMAttributedStringRuns::mutableWithRuns(Ref<String> string, std::vector<Run> runs)
{
    std::vector<Run> merged;
    for (Run& run : runs) {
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
    size_t start = 0;
    runStarts_.reserve(runs_.size());
    for (const auto& run : runs_) {
        runStarts_.push_back(start);
        start += run.length;
    }
}

size_t SDMRunTextReader::runIndexAt(size_t position) const
{
    auto after = std::upper_bound(runStarts_.begin(), runStarts_.end(), position);
    return static_cast<size_t>(after - runStarts_.begin()) - 1;
}

Dictionary* SDMRunTextReader::attributesAt(size_t position) const { return runs_[runIndexAt(position)].attributes.get(); }

Range SDMRunTextReader::runAt(size_t position, Range within) const
{
    const size_t index = runIndexAt(position);
    const size_t start = std::max(runStarts_[index], within.location);
    const size_t end = std::min(runStarts_[index] + runs_[index].length, within.end());
    return Range {start, end - start};
}

void SDMRunTextBuilder::append(std::u16string_view characters, Ref<Dictionary> attributes)
{
    if (characters.empty())
        return;
    characters_.append(characters);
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
    return SDMAttributedStringRuns::mutableWithRuns(String::withCharacters(std::move(characters_)), std::move(runs_));
}
