/*
 * Answers attribute queries, cuts substrings and compares texts through two parallel vectors, the
 * runs and their start offsets. A lookup turns a character index into a run by binary search over
 * the starts, so the starts must be counted anew whenever run lengths change. The constructor
 * taking runs neither merges neighbours nor checks that the lengths add up to the text; its
 * callers must pass runs that already keep those rules.
 */
#include "Platform/Core/Values/AttributedString.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/MutableAttributedString.h"
#include "Platform/Core/Values/String.h"

#include <fmt/format.h>

#include <algorithm>

DEFINE_CLASS(AttributedString, Object,
    c.keyAccessor("string", &AttributedString::string);
    c.keyAccessor("length", &AttributedString::length);
    c.keyAccessor("description", &AttributedString::description););

AttributedString::AttributedString(Ref<String> string, const Dictionary* attributes)
    : string_(std::move(string))
{
    if (!string_)
        throw InvalidArgumentException("an attributed string needs a text, not nil");
    // A mutable dictionary given here may change later; the runs keep what it holds now.
    Ref<Dictionary> runAttributes = attributes ? as<Dictionary>(attributes->copy()) : Dictionary::dictionary();
    // An empty text gets no run at all, so its attributes are not kept and no run has length zero.
    if (string_->length() > 0) {
        runs_.push_back({string_->length(), std::move(runAttributes)});
        runStarts_.push_back(0);
    }
}

AttributedString::AttributedString(Ref<String> string, std::vector<Run> runs)
    : string_(std::move(string))
    , runs_(std::move(runs))
{
    countRunStartsFrom(0);
}

void AttributedString::countRunStartsFrom(size_t position)
{
    // Entries before the position must already be right, since counting resumes from them. With
    // run lengths 3, 4 and 2 and position 1, the count resumes at 0 + 3 and the starts become 0,
    // 3, 7.
    runStarts_.resize(runs_.size());
    size_t start = position > 0 ? runStarts_[position - 1] + runs_[position - 1].length : 0;
    for (; position < runs_.size(); ++position) {
        runStarts_[position] = start;
        start += runs_[position].length;
    }
}

size_t AttributedString::runIndexAt(size_t index) const
{
    // Finds the first start beyond the index and steps back one run. With starts 0, 3, 7, index 3
    // finds the 7 at position 2 and gives run 1. Without runs the subtraction would wrap, so
    // callers rule out an empty text first.
    return static_cast<size_t>(std::upper_bound(runStarts_.begin(), runStarts_.end(), index) - runStarts_.begin()) - 1;
}

Ref<AttributedString> AttributedString::withRuns(Ref<String> string, std::vector<Run> runs)
{
    return adopt(new AttributedString(std::move(string), std::move(runs)));
}

size_t AttributedString::length() const { return string_->length(); }

void AttributedString::checkRange(Range range, const char* operation) const
{
    // Subtracting instead of adding location and length keeps huge values from wrapping around. An
    // empty range right at the end of the text passes.
    if (range.location > length() || range.length > length() - range.location)
        throw RangeException(fmt::format("{}: range ({}, {}) beyond the text of length {}", operation, signedLocation(range.location),
            range.length, length()));
}

Dictionary* AttributedString::attributesAtIndex(size_t index, Range* effectiveRange) const
{
    if (index >= length())
        throw RangeException(fmt::format("attributesAtIndex: index {} beyond the text of length {}", index, length()));
    const size_t position = runIndexAt(index);
    if (effectiveRange)
        *effectiveRange = Range {runStarts_[position], runs_[position].length};
    return runs_[position].attributes.get();
}

Object* AttributedString::attributeAtIndex(const String& name, size_t index, Range* effectiveRange) const
{
    return attributesAtIndex(index, effectiveRange)->objectForKey(name);
}

Ref<AttributedString> AttributedString::attributedSubstringFromRange(Range range) const
{
    checkRange(range, "attributedSubstringFromRange");
    std::vector<Run> runs;
    // An empty range begins past the last run, because its location may equal the length, where no
    // run can be looked up.
    for (size_t position = range.length > 0 ? runIndexAt(range.location) : runs_.size();
         position < runs_.size() && runStarts_[position] < range.end(); ++position) {
        // Clips the run to the range. For runs covering 0 to 3 and 3 to 7, the range (2, 3) gives
        // pieces of length 1 and 2, which share the dictionaries of the original runs.
        const size_t from = std::max(runStarts_[position], range.location);
        const size_t to = std::min(runStarts_[position] + runs_[position].length, range.end());
        runs.push_back({to - from, runs_[position].attributes});
    }
    return withRuns(string_->substringWithRange(range), std::move(runs));
}

bool AttributedString::isEqualToAttributedString(const AttributedString& other) const
{
    return string_->isEqualToString(other.string_.get())
        && std::equal(runs_.begin(), runs_.end(), other.runs_.begin(), other.runs_.end(), [](const Run& left, const Run& right) {
               return left.length == right.length && left.attributes->isEqual(right.attributes.get());
           });
}

bool AttributedString::isEqual(const Object* other) const
{
    const auto* attributed = as<const AttributedString>(other);
    return attributed && isEqualToAttributedString(*attributed);
}

// Hashes the text alone: equal objects have equal texts, so their hashes agree, while texts
// differing only in attributes share a hash.
size_t AttributedString::hash() const { return string_->hash(); }

Ref<String> AttributedString::description() const
{
    std::u16string text;
    size_t start = 0;
    for (const Run& run : runs_) {
        text += std::u16string_view(string_->characters()).substr(start, run.length);
        text += descriptionOf(run.attributes.get())->characters();
        start += run.length;
    }
    return String::withCharacters(std::move(text));
}

Ref<Object> AttributedString::copy() const
{
    // An immutable object can serve as its own copy, so this only hands out another reference.
    return Ref<Object>(const_cast<AttributedString*>(this));
}

Ref<Object> AttributedString::mutableCopy() const
{
    return make<MutableAttributedString>(*this);
}
