/*
 * Compares and searches UTF-16 texts by code unit, folding case beforehand when asked. A
 * comparison folds both texts and then compares them either directly or with digit runs taken by
 * value. Both searches cut the range out of the text into a SearchTexts, search there, and add the
 * range's location back to each position. That works because folding keeps the number of code
 * units. The searches do not check the range themselves; checkRangeInText is the separate check
 * for that.
 */
#include "Platform/Core/Values/StringSearch.h"

#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/CharacterClasses.h"

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace {

int order(size_t left, size_t right) { return left < right ? -1 : left > right ? 1 : 0; }

// Compares the digit runs starting at the indexes by value and moves the indexes past them.
int compareDigitRuns(std::u16string_view left, size_t& leftIndex, std::u16string_view right, size_t& rightIndex)
{
    // Skips leading zeros and returns the digits after them, so "007" gives "7" and "000" gives an
    // empty run. The index ends past the whole run either way.
    auto skipRun = [](std::u16string_view text, size_t& index) {
        while (index < text.size() && text[index] == u'0')
            ++index;
        const size_t start = index;
        while (index < text.size() && isASCIIDigit(text[index]))
            ++index;
        return text.substr(start, index - start);
    };
    const std::u16string_view leftDigits = skipRun(left, leftIndex);
    const std::u16string_view rightDigits = skipRun(right, rightIndex);
    // Without leading zeros the longer run is the larger number, so "10" beats "9" by size alone.
    // Nothing is converted to an integer, so a run of any length compares without overflow.
    if (int byLength = order(leftDigits.size(), rightDigits.size()))
        return byLength;
    return leftDigits.compare(rightDigits);
}

// Walks both texts in step. For "file10" and "file9" the letters match one by one, then the runs
// 10 and 9 decide and the result is 1.
int compareNumerically(std::u16string_view left, std::u16string_view right)
{
    size_t leftIndex = 0;
    size_t rightIndex = 0;
    while (leftIndex < left.size() && rightIndex < right.size()) {
        if (isASCIIDigit(left[leftIndex]) && isASCIIDigit(right[rightIndex])) {
            if (int result = compareDigitRuns(left, leftIndex, right, rightIndex))
                return result;
            // Equal runs have already moved both indexes, perhaps by different amounts, as with
            // "007" and "7".
            continue;
        }
        if (left[leftIndex] != right[rightIndex])
            return left[leftIndex] < right[rightIndex] ? -1 : 1;
        ++leftIndex;
        ++rightIndex;
    }
    // At least one text is used up here, so the one with characters left comes later: "a" sorts
    // before "a1".
    return order(left.size() - leftIndex, right.size() - rightIndex);
}

} // namespace

std::u16string foldedCase(std::u16string_view text)
{
    std::u16string folded(text);
    size_t index = 0;
    while (index < folded.size()) {
        const size_t start = index;
        UChar32 codePoint;
        // Reads a surrogate pair as one code point and moves the index past it, which is why the
        // start was saved first.
        U16_NEXT(folded, index, folded.size(), codePoint);
        // ASCII is folded in place without asking ICU.
        if (codePoint < 0x80) {
            if (codePoint >= 'A' && codePoint <= 'Z')
                folded[start] = static_cast<char16_t>(codePoint + ('a' - 'A'));
            continue;
        }
        const UChar32 foldedCodePoint = u_foldCase(codePoint, U_FOLD_CASE_DEFAULT);
        // A folding of another length would shift all later indexes, so that character stays
        // unfolded.
        if (static_cast<size_t>(U16_LENGTH(foldedCodePoint)) != index - start)
            continue;
        size_t writeIndex = start;
        U16_APPEND_UNSAFE(folded, writeIndex, foldedCodePoint);
    }
    return folded;
}

ComparisonResult compareTexts(std::u16string_view left, std::u16string_view right, unsigned options)
{
    // Declared outside the branch because the views are pointed at these strings and must stay
    // valid until the comparison below.
    std::u16string leftFolded;
    std::u16string rightFolded;
    if (options & CaseInsensitiveSearch) {
        leftFolded = foldedCase(left);
        rightFolded = foldedCase(right);
        left = leftFolded;
        right = rightFolded;
    }
    // The order is that of code units, not code points: a character stored as a surrogate pair
    // sorts before U+FF21.
    const int result = (options & NumericSearch) ? compareNumerically(left, right) : left.compare(right);
    return result < 0 ? ComparisonResult::Ascending : result > 0 ? ComparisonResult::Descending : ComparisonResult::Same;
}

namespace {

// What a search compares: the searched part of the text and the searched text, both case-folded
// when the search ignores case.
class SearchTexts {
public:
    // Without case folding the views point into the caller's texts, which must therefore outlive
    // this object.
    SearchTexts(std::u16string_view text, std::u16string_view searched, unsigned options, Range range)
        : haystack(text.substr(range.location, range.length)), needle(searched)
    {
        if (!(options & CaseInsensitiveSearch))
            return;
        foldedHaystack_ = foldedCase(haystack);
        foldedNeedle_ = foldedCase(needle);
        haystack = foldedHaystack_;
        needle = foldedNeedle_;
    }
    // A copy's views would still point into the folded strings of the object it was copied from.
    SearchTexts(const SearchTexts&) = delete;
    SearchTexts& operator=(const SearchTexts&) = delete;

    // The needle's place in haystack[start, end), honouring BackwardsSearch and AnchoredSearch.
    size_t find(size_t start, size_t end, unsigned options) const
    {
        // Callers keep start at or below end, so the difference cannot wrap. This test also keeps
        // the backwards anchored position below from wrapping.
        if (end - start < needle.size())
            return std::u16string_view::npos;
        const bool backwards = options & BackwardsSearch;
        if (options & AnchoredSearch) {
            // An anchored search tests a single position: the start of the window, or the last
            // place where the needle fits when going backwards.
            const size_t position = backwards ? end - needle.size() : start;
            return haystack.compare(position, needle.size(), needle) == 0 ? position : std::u16string_view::npos;
        }
        const std::u16string_view window = haystack.substr(start, end - start);
        const size_t position = backwards ? window.rfind(needle) : window.find(needle);
        return position == std::u16string_view::npos ? position : start + position;
    }

    std::u16string_view haystack;
    std::u16string_view needle;

private:
    std::u16string foldedHaystack_;
    std::u16string foldedNeedle_;
};

} // namespace

Range findOccurrence(std::u16string_view text, std::u16string_view searched, unsigned options, Range range)
{
    // Comparing the unfolded sizes is enough, as folding does not change them. The empty text must
    // be turned away here because find would match it everywhere.
    if (searched.empty() || searched.size() > range.length)
        return notFoundRange();
    const SearchTexts texts(text, searched, options, range);
    const size_t position = texts.find(0, texts.haystack.size(), options);
    if (position == std::u16string_view::npos)
        return notFoundRange();
    return {range.location + position, searched.size()};
}

std::vector<Range> findOccurrences(std::u16string_view text, std::u16string_view searched, unsigned options, Range range)
{
    std::vector<Range> found;
    if (searched.empty() || searched.size() > range.length)
        return found;
    const SearchTexts texts(text, searched, options, range);
    size_t start = 0;
    size_t end = texts.haystack.size();
    for (;;) {
        const size_t position = texts.find(start, end, options);
        if (position == std::u16string_view::npos)
            break;
        found.push_back({range.location + position, searched.size()});
        if (options & AnchoredSearch)
            break;
        // The window shrinks past each match, so matches never overlap and the loop ends.
        // Searching "aa" in "aaa" gives position 0 forwards and 1 backwards.
        if (options & BackwardsSearch)
            end = position;
        else
            start = position + searched.size();
    }
    return found;
}

void checkRangeInText(Range range, size_t length, const char* operation)
{
    // Subtracting instead of adding location and length avoids overflow, and the first test keeps
    // the subtraction from wrapping. An empty range at the very end is allowed.
    if (range.location <= length && range.length <= length - range.location)
        return;
    throw RangeException(fmt::format("{}: range {{{}, {}}} lies outside the string of length {}", operation,
        range.location, range.length, length));
}
