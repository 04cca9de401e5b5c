/*
 * Edits a text and its attribute runs together and tells subclasses what changed. A change checks
 * its range, cuts the runs at the range's borders, exchanges or alters the runs between the cuts
 * and merges equal neighbours. runs_ and runStarts_ are parallel lists and must stay in step, and
 * the run lengths must add up to the length of the text. The result goes to noteEdit, which calls
 * edited at once or gathers the changes until the outermost endEditing.
 */
#include "Platform/Core/Values/MutableAttributedString.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>

DEFINE_CLASS(MutableAttributedString, AttributedString);

// The constructors hand the base a MutableString, because the replace methods cast string_ to one
// without checking.
MutableAttributedString::MutableAttributedString()
    : AttributedString(MutableString::string(), std::vector<Run> {})
{
}

MutableAttributedString::MutableAttributedString(const String& string, const Dictionary* attributes)
    : AttributedString(MutableString::withString(string), attributes)
{
}

MutableAttributedString::MutableAttributedString(const AttributedString& attributedString)
    : AttributedString(MutableString::withString(*attributedString.string()), runsOf(attributedString))
{
}

// The cast selects the constructor for AttributedString; without it this one would delegate to
// itself. The new object starts outside any editing group, whatever the state of the other.
MutableAttributedString::MutableAttributedString(const MutableAttributedString& other)
    : MutableAttributedString(static_cast<const AttributedString&>(other))
{
}

Ref<Object> MutableAttributedString::copy() const
{
    // Copying string_ gives a plain String, so the result does not hold the text that this object
    // goes on editing.
    return withRuns(as<String>(string_->copy()), runs_);
}

void MutableAttributedString::beginEditing() { ++editingDepth_; }

void MutableAttributedString::endEditing()
{
    // The order of the tests matters: a call without a matching beginEditing must not decrement
    // the unsigned depth below zero, an inner call only counts down, and a group in which nothing
    // changed reports nothing.
    if (editingDepth_ == 0 || --editingDepth_ > 0 || pendingMask_ == 0)
        return;
    // The pending mask and change are cleared before edited runs, so an override that edits again
    // starts a fresh record. pendingRange_ needs no reset, since a zero mask marks it as
    // meaningless.
    unsigned mask = std::exchange(pendingMask_, 0u);
    edited(mask, pendingRange_, std::exchange(pendingChange_, 0));
}

void MutableAttributedString::noteEdit(unsigned editMask, Range newRange, long long changeInLength)
{
    // Outside a group each change is reported on its own and leaves the pending fields untouched.
    if (editingDepth_ == 0) {
        edited(editMask, newRange, changeInLength);
        return;
    }
    // The range of earlier edits of the group moves with characters changed before its end.
    if (pendingMask_ == 0) {
        pendingRange_ = newRange;
    } else {
        // Example: an earlier edit covers 2 to 5, then 4 characters are inserted at 0. The earlier
        // end moves to 9 and the joined range is 0 to 9. With an earlier range of 2 to 8 and 5
        // characters deleted at 4, the end would fall to 3; it is held at 4, giving 2 to 4.
        long long earlierEnd = static_cast<long long>(pendingRange_.end());
        if (earlierEnd > static_cast<long long>(newRange.location))
            earlierEnd = std::max(earlierEnd + changeInLength, static_cast<long long>(newRange.location));
        size_t from = std::min(pendingRange_.location, newRange.location);
        // Both ends are in the coordinates of the text as it is now, so noteEdit must run after
        // the characters have changed.
        size_t to = std::min(std::max(static_cast<size_t>(earlierEnd), newRange.end()), length());
        pendingRange_ = Range {from, to - std::min(from, to)};
    }
    // Kinds accumulate and length changes add up: an insertion of 4 and a deletion of 1 are
    // reported as a change of 3.
    pendingMask_ |= editMask;
    pendingChange_ += changeInLength;
}

namespace {

// Runs often share one dictionary, so the identity test spares a comparison of the contents.
bool haveEqualAttributes(const Dictionary& one, const Dictionary& other) { return &one == &other || one.isEqual(&other); }

} // namespace

size_t MutableAttributedString::splitRunsAt(size_t index)
{
    // The end of the text has no run to split; the answer is then one past the last run, which
    // callers use as an exclusive end or as the place to append.
    if (index >= length())
        return runs_.size();
    const size_t position = runIndexAt(index);
    const size_t start = runStarts_[position];
    if (index == start)
        return position;
    Run& run = runs_[position];
    // Example: a run starting at 4 with length 6, split at 7, leaves a head of 3 and a tail of 3
    // starting at 7. Both share the same dictionary. The head is shortened before the insertion,
    // which may move the vector's storage and leave `run` dangling.
    Run tail {start + run.length - index, run.attributes};
    run.length = index - start;
    runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(position) + 1, std::move(tail));
    runStarts_.insert(runStarts_.begin() + static_cast<std::ptrdiff_t>(position) + 1, index);
    return position + 1;
}

// Compacts the window in place: `position` reads, `kept` is the next slot to write. Lengths 3, 2,
// 4 with equal attributes in the first two become 5, 4, and starts 0, 3, 5 become 0, 5.
void MutableAttributedString::mergeRunsAround(size_t first, size_t last)
{
    const size_t from = first > 0 ? first - 1 : 0;
    const size_t to = std::min(last + 1, runs_.size());
    size_t kept = from;
    for (size_t position = from; position < to; ++position) {
        if (runs_[position].length == 0)
            continue;
        // The first run kept in the window has no partner to its left, hence the test against
        // `from`. A merged run keeps the start of its left part, so no start has to be recounted.
        if (kept > from && haveEqualAttributes(*runs_[kept - 1].attributes, *runs_[position].attributes)) {
            runs_[kept - 1].length += runs_[position].length;
            continue;
        }
        // Skips moving a run onto itself, which could empty its attributes.
        if (kept != position) {
            runs_[kept] = std::move(runs_[position]);
            runStarts_[kept] = runStarts_[position];
        }
        ++kept;
    }
    runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(kept), runs_.begin() + static_cast<std::ptrdiff_t>(to));
    runStarts_.erase(runStarts_.begin() + static_cast<std::ptrdiff_t>(kept), runStarts_.begin() + static_cast<std::ptrdiff_t>(to));
}

void MutableAttributedString::spliceRuns(size_t first, size_t last, std::vector<Run> newRuns)
{
    // Looked up anew for each use, because erasing and inserting invalidate earlier iterators.
    const auto at = [first](auto& runs) { return runs.begin() + static_cast<std::ptrdiff_t>(first); };
    runs_.erase(at(runs_), runs_.begin() + static_cast<std::ptrdiff_t>(last));
    runStarts_.erase(at(runStarts_), runStarts_.begin() + static_cast<std::ptrdiff_t>(last));
    const size_t inserted = newRuns.size();
    runs_.insert(at(runs_), std::make_move_iterator(newRuns.begin()), std::make_move_iterator(newRuns.end()));
    // Only the old starts were erased so far, and later runs may have shifted. The starts must be
    // complete again before merging, which moves them along with the runs.
    countRunStartsFrom(first);
    mergeRunsAround(first, first + inserted);
}

void MutableAttributedString::replaceRuns(Range range, std::vector<Run> newRuns)
{
    // The lower border is split first: a split at the end cannot move the position of the first
    // run, whereas the reverse order could leave `last` one too small. For an empty range both
    // positions are the same and the new runs are simply inserted.
    const size_t first = splitRunsAt(range.location);
    const size_t last = splitRunsAt(range.end());
    spliceRuns(first, last, std::move(newRuns));
}

void MutableAttributedString::replaceCharactersInRange(Range range, const String& string)
{
    checkRange(range, "replaceCharactersInRange");
    // Plain characters take the attributes of what they replace, else of their neighbour.
    Ref<Dictionary> attributes = Dictionary::dictionary();
    if (length() > 0) {
        // In "abc", replacing from 1 takes the attributes at 1, inserting at 2 takes those at 1,
        // and inserting at 0 takes those at 0. An empty text has none to offer, so the empty
        // dictionary stays.
        size_t source = range.length > 0 ? range.location : (range.location > 0 ? range.location - 1 : 0);
        attributes = attributesAtIndex(source, nullptr);
    }
    std::vector<Run> newRuns;
    // An empty replacement adds no run, which makes this a deletion.
    if (string.length() > 0)
        newRuns.push_back({string.length(), attributes});
    // The runs are changed first, because splitRunsAt compares positions with length() and so
    // needs the text the runs still describe.
    replaceRuns(range, std::move(newRuns));
    static_cast<MutableString&>(*string_).replaceCharactersInRange(range, string);
    noteEdit(EditedCharacters, Range {range.location, string.length()},
        static_cast<long long>(string.length()) - static_cast<long long>(range.length));
}

void MutableAttributedString::replaceCharactersInRange(Range range, const AttributedString& attributedString)
{
    checkRange(range, "replaceCharactersInRange");
    // Kept for the report: when a text of 5 is appended to itself, its length is already 10 by the
    // time noteEdit is called.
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
    // Goes through the plain-text overload, so a deletion reports changed characters and no
    // changed attributes.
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
    // Characters already matched in the current run of each list. Runs of 5, 5 against 3, 7 are
    // walked in steps of 3, 2 and 5.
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
    // The last step can run past a `length` shorter than the whole text, as in the backward walk
    // of rangeOfDifferingAttributes.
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
    // Presents a run list back to front, so that the same walk also measures the equal tail.
    struct Reversed {
        const std::vector<Run>& runs;
        auto begin() const { return runs.rbegin(); }
        auto end() const { return runs.rend(); }
    };
    // Example: if only characters 4 and 5 of 10 differ, the forward walk gives 4, the backward
    // walk 4, and the range is 4 to 6. The backward walk is limited to what the forward one left,
    // so `last` never falls below `first`.
    const size_t last = total - lengthOfEqualAttributes(Reversed {mine}, Reversed {theirs}, total - first);
    return Range {first, last - first};
}

void MutableAttributedString::takeAttributesOfText(const AttributedString& sameCharacters)
{
    // The runs are matched by position alone, which has a meaning only over identical characters.
    if (!string_->isEqualToString(sameCharacters.string().get()))
        throw InvalidArgumentException("takeAttributesOfText: the text has other characters");
    const Range differing = rangeOfDifferingAttributes(sameCharacters);
    if (differing.length == 0)
        return;
    std::vector<Run> newRuns;
    size_t start = 0;
    for (const Run& run : runsOf(sameCharacters)) {
        // Cuts each run to the differing range: a run from 2 to 6 against a range from 4 to 8
        // contributes 2 characters.
        const size_t from = std::max(start, differing.location);
        const size_t to = std::min(start + run.length, differing.end());
        if (from < to)
            newRuns.push_back({to - from, run.attributes});
        start += run.length;
    }
    replaceRuns(differing, std::move(newRuns));
    noteEdit(EditedAttributes, differing, 0);
}

template <class Change, class Touches>
void MutableAttributedString::changeAttributes(Range range, Change change, Touches touches)
{
    checkRange(range, "changing attributes");
    if (range.length == 0)
        return;
    const size_t first = splitRunsAt(range.location);
    const size_t last = splitRunsAt(range.end());
    bool changed = false;
    for (size_t position = first; position < last; ++position) {
        if (!touches(*runs_[position].attributes))
            continue;
        // The dictionary may be shared with other runs, for instance the other half of a split, so
        // a copy is changed and never the original.
        Ref<MutableDictionary> attributes = as<MutableDictionary>(runs_[position].attributes->mutableCopy());
        change(*attributes);
        if (attributes->isEqual(runs_[position].attributes.get()))
            continue;
        changed = true;
        runs_[position].attributes = std::move(attributes);
    }
    // Needed even when nothing changed, because the two splits may have cut runs that now have to
    // be joined again.
    mergeRunsAround(first, last);
    // Runs left as they were are no edit: nothing to lay out again.
    if (changed)
        noteEdit(EditedAttributes, range, 0);
}

void MutableAttributedString::setAttributes(const Dictionary* attributes, Range range)
{
    // Clearing first makes this a replacement; null attributes leave the runs with none. A run
    // that ends up equal to what it was does not count as changed.
    changeAttributes(range, [&](MutableDictionary& runAttributes) {
        runAttributes.removeAllObjects();
        if (attributes)
            runAttributes.addEntriesFromDictionary(*attributes);
    });
}

void MutableAttributedString::addAttribute(const String& name, Object* value, Range range)
{
    // Refused before any run is split, so the object is left as it was.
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
    changeAttributes(
        range, [&](MutableDictionary& runAttributes) { runAttributes.removeObjectForKey(name); },
        [&](const Dictionary& runAttributes) { return runAttributes.objectForKey(name) != nullptr; });
}

void MutableAttributedString::setAttributeValues(const String& name, Range range, const std::vector<Object*>& values)
{
    checkRange(range, "setAttributeValues");
    if (values.size() != range.length)
        throw InvalidArgumentException("setAttributeValues: one value for each character of the range");
    if (range.length == 0)
        return;
    const size_t first = splitRunsAt(range.location);
    const size_t last = splitRunsAt(range.end());
    // Each old run is cut where the value changes; a piece whose value the run has already keeps
    // the run's attributes, the others get a changed copy of them.
    std::vector<Run> newRuns;
    // Start and end begin crossed over, for example 7 and 3 for the range 3 to 7, so the first
    // changed piece sets both and they stay crossed when nothing changes.
    size_t changedFrom = range.end();
    size_t changedTo = range.location;
    for (size_t position = first; position < last; ++position) {
        // A reference into runs_, valid because the loop collects its results in newRuns and
        // leaves runs_ alone until spliceRuns.
        const Ref<Dictionary>& old = runs_[position].attributes;
        const size_t runEnd = runStarts_[position] + runs_[position].length;
        for (size_t index = runStarts_[position]; index < runEnd;) {
            Object* value = values[index - range.location];
            size_t pieceEnd = index + 1;
            // Pieces are grouped by object identity. Equal values held in different objects give
            // separate pieces, which are joined again below when their attributes are equal.
            while (pieceEnd < runEnd && values[pieceEnd - range.location] == value)
                ++pieceEnd;
            Object* current = old->objectForKey(name);
            Ref<Dictionary> attributes = old;
            // True when exactly one of the two is null, or both exist and are unequal.
            if (current != value && !(current && value && current->isEqual(value))) {
                Ref<MutableDictionary> changed = as<MutableDictionary>(old->mutableCopy());
                if (value)
                    changed->setObjectForKey(value, name);
                else
                    changed->removeObjectForKey(name);
                attributes = std::move(changed);
                changedFrom = std::min(changedFrom, index);
                changedTo = std::max(changedTo, pieceEnd);
            }
            if (!newRuns.empty() && haveEqualAttributes(*newRuns.back().attributes, *attributes))
                newRuns.back().length += pieceEnd - index;
            else
                newRuns.push_back({pieceEnd - index, std::move(attributes)});
            index = pieceEnd;
        }
    }
    spliceRuns(first, last, std::move(newRuns));
    // The reported range runs from the first changed piece to the last, including unchanged
    // characters between them.
    if (changedFrom < changedTo)
        noteEdit(EditedAttributes, Range {changedFrom, changedTo - changedFrom}, 0);
}
