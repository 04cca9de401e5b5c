#include "Platform/Core/Values/MutableAttributedString.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>

DEFINE_CLASS(MutableAttributedString, AttributedString);

MutableAttributedString::MutableAttributedString()
    : AttributedString(MutableString::string(), std::vector<Run> {})
{
}

MutableAttributedString::MutableAttributedString(const String& string, const Dictionary* attributes)
    : AttributedString(MutableString::withString(string), attributes)
{
}

MutableAttributedString::MutableAttributedString(const AttributedString& attributedString)
    : AttributedString(MutableString::withString(*attributedString.string()), std::vector<Run> {})
{
    runs_ = runsOf(attributedString);
}

MutableAttributedString::MutableAttributedString(const MutableAttributedString& other)
    : MutableAttributedString(static_cast<const AttributedString&>(other))
{
}

Ref<Object> MutableAttributedString::copy() const
{
    return withRuns(as<String>(string_->copy()), runs_);
}

void MutableAttributedString::beginEditing() { ++editingDepth_; }

void MutableAttributedString::endEditing()
{
    if (editingDepth_ == 0 || --editingDepth_ > 0 || pendingMask_ == 0)
        return;
    unsigned mask = std::exchange(pendingMask_, 0u);
    edited(mask, pendingRange_, std::exchange(pendingChange_, 0));
}

void MutableAttributedString::noteEdit(unsigned editMask, Range newRange, long long changeInLength)
{
    if (editingDepth_ == 0) {
        edited(editMask, newRange, changeInLength);
        return;
    }
    // The range of earlier edits of the group moves with characters changed before its end.
    if (pendingMask_ == 0) {
        pendingRange_ = newRange;
    } else {
        long long earlierEnd = static_cast<long long>(pendingRange_.end());
        if (earlierEnd > static_cast<long long>(newRange.location))
            earlierEnd = std::max(earlierEnd + changeInLength, static_cast<long long>(newRange.location));
        size_t from = std::min(pendingRange_.location, newRange.location);
        size_t to = std::min(std::max(static_cast<size_t>(earlierEnd), newRange.end()), length());
        pendingRange_ = Range {from, to - std::min(from, to)};
    }
    pendingMask_ |= editMask;
    pendingChange_ += changeInLength;
}

size_t MutableAttributedString::splitRunsAt(size_t index)
{
    size_t start = 0;
    for (size_t position = 0; position < runs_.size(); ++position) {
        Run& run = runs_[position];
        if (index == start)
            return position;
        if (index < start + run.length) {
            Run tail {start + run.length - index, run.attributes};
            run.length = index - start;
            runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(position) + 1, std::move(tail));
            return position + 1;
        }
        start += run.length;
    }
    return runs_.size();
}

void MutableAttributedString::mergeRuns()
{
    std::vector<Run> merged;
    for (Run& run : runs_) {
        if (run.length == 0)
            continue;
        if (!merged.empty() && merged.back().attributes->isEqual(run.attributes.get()))
            merged.back().length += run.length;
        else
            merged.push_back(std::move(run));
    }
    runs_ = std::move(merged);
}

void MutableAttributedString::replaceRuns(Range range, std::vector<Run> newRuns)
{
    size_t first = splitRunsAt(range.location);
    size_t last = splitRunsAt(range.end());
    runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(first), runs_.begin() + static_cast<std::ptrdiff_t>(last));
    runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(first), newRuns.begin(), newRuns.end());
    mergeRuns();
}

void MutableAttributedString::replaceCharactersInRange(Range range, const String& string)
{
    checkRange(range, "replaceCharactersInRange");
    // Plain characters take the attributes of what they replace, else of their neighbour.
    Ref<Dictionary> attributes = Dictionary::dictionary();
    if (length() > 0) {
        size_t source = range.length > 0 ? range.location : (range.location > 0 ? range.location - 1 : 0);
        attributes = attributesAtIndex(source, nullptr);
    }
    std::vector<Run> newRuns;
    if (string.length() > 0)
        newRuns.push_back({string.length(), attributes});
    replaceRuns(range, std::move(newRuns));
    static_cast<MutableString&>(*string_).replaceCharactersInRange(range, string);
    noteEdit(EditedCharacters, Range {range.location, string.length()},
        static_cast<long long>(string.length()) - static_cast<long long>(range.length));
}

void MutableAttributedString::replaceCharactersInRange(Range range, const AttributedString& attributedString)
{
    checkRange(range, "replaceCharactersInRange");
    size_t newLength = attributedString.length();
    // Copied first: the argument may be this string itself.
    std::vector<Run> newRuns = runsOf(attributedString);
    Ref<String> characters = as<String>(attributedString.string()->copy());
    replaceRuns(range, std::move(newRuns));
    static_cast<MutableString&>(*string_).replaceCharactersInRange(range, *characters);
    noteEdit(EditedCharacters | EditedAttributes, Range {range.location, newLength},
        static_cast<long long>(newLength) - static_cast<long long>(range.length));
}

void MutableAttributedString::insertAttributedString(const AttributedString& attributedString, size_t index)
{
    replaceCharactersInRange(Range {index, 0}, attributedString);
}

void MutableAttributedString::appendAttributedString(const AttributedString& attributedString)
{
    replaceCharactersInRange(Range {length(), 0}, attributedString);
}

void MutableAttributedString::deleteCharactersInRange(Range range)
{
    replaceCharactersInRange(range, *String::string());
}

void MutableAttributedString::setAttributedString(const AttributedString& attributedString)
{
    replaceCharactersInRange(Range {0, length()}, attributedString);
}

namespace {

// Walks two run lists of texts of one length together, from their start or from their end, and
// answers how many characters from there on have equal attributes.
template <class Runs>
size_t lengthOfEqualAttributes(const Runs& mine, const Runs& theirs, size_t length)
{
    auto ownRun = mine.begin();
    auto otherRun = theirs.begin();
    size_t ownUsed = 0;
    size_t otherUsed = 0;
    size_t equal = 0;
    while (equal < length && ownRun != mine.end() && otherRun != theirs.end()) {
        const Dictionary* own = ownRun->attributes.get();
        const Dictionary* other = otherRun->attributes.get();
        if (own != other && !own->isEqual(other))
            break;
        const size_t step = std::min(ownRun->length - ownUsed, otherRun->length - otherUsed);
        equal += step;
        ownUsed += step;
        otherUsed += step;
        if (ownUsed == ownRun->length) {
            ++ownRun;
            ownUsed = 0;
        }
        if (otherUsed == otherRun->length) {
            ++otherRun;
            otherUsed = 0;
        }
    }
    return std::min(equal, length);
}

} // namespace

Range MutableAttributedString::rangeOfDifferingAttributes(const AttributedString& sameCharacters) const
{
    const size_t total = length();
    const std::vector<Run>& mine = runs_;
    const std::vector<Run>& theirs = runsOf(sameCharacters);
    const size_t first = lengthOfEqualAttributes(mine, theirs, total);
    if (first == total)
        return Range {total, 0};
    struct Reversed {
        const std::vector<Run>& runs;
        auto begin() const { return runs.rbegin(); }
        auto end() const { return runs.rend(); }
    };
    const size_t last = total - lengthOfEqualAttributes(Reversed {mine}, Reversed {theirs}, total - first);
    return Range {first, last - first};
}

void MutableAttributedString::takeAttributesOfText(const AttributedString& sameCharacters)
{
    if (!string_->isEqualToString(sameCharacters.string().get()))
        throw InvalidArgumentException("takeAttributesOfText: the text has other characters");
    const Range differing = rangeOfDifferingAttributes(sameCharacters);
    if (differing.length == 0)
        return;
    std::vector<Run> newRuns;
    size_t start = 0;
    for (const Run& run : runsOf(sameCharacters)) {
        const size_t from = std::max(start, differing.location);
        const size_t to = std::min(start + run.length, differing.end());
        if (from < to)
            newRuns.push_back({to - from, run.attributes});
        start += run.length;
    }
    replaceRuns(differing, std::move(newRuns));
    noteEdit(EditedAttributes, differing, 0);
}

template <class Change>
void MutableAttributedString::changeAttributes(Range range, Change change)
{
    checkRange(range, "changing attributes");
    if (range.length == 0)
        return;
    size_t first = splitRunsAt(range.location);
    size_t last = splitRunsAt(range.end());
    bool changed = false;
    for (size_t position = first; position < last; ++position) {
        Ref<MutableDictionary> attributes = as<MutableDictionary>(runs_[position].attributes->mutableCopy());
        change(*attributes);
        changed = changed || !attributes->isEqual(runs_[position].attributes.get());
        runs_[position].attributes = std::move(attributes);
    }
    mergeRuns();
    // Runs left as they were are no edit: nothing to lay out again.
    if (changed)
        noteEdit(EditedAttributes, range, 0);
}

void MutableAttributedString::setAttributes(const Dictionary* attributes, Range range)
{
    changeAttributes(range, [&](MutableDictionary& runAttributes) {
        runAttributes.removeAllObjects();
        if (attributes)
            runAttributes.addEntriesFromDictionary(*attributes);
    });
}

void MutableAttributedString::addAttribute(const String& name, Object* value, Range range)
{
    if (!value)
        throw InvalidArgumentException("addAttribute: the value of an attribute cannot be nil");
    changeAttributes(range, [&](MutableDictionary& runAttributes) { runAttributes.setObjectForKey(value, name); });
}

void MutableAttributedString::addAttributes(const Dictionary& attributes, Range range)
{
    changeAttributes(range, [&](MutableDictionary& runAttributes) { runAttributes.addEntriesFromDictionary(attributes); });
}

void MutableAttributedString::removeAttribute(const String& name, Range range)
{
    changeAttributes(range, [&](MutableDictionary& runAttributes) { runAttributes.removeObjectForKey(name); });
}
