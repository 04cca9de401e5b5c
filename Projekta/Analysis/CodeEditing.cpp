/*
 * Computes edits and selections for source text without changing the text itself: results are new
 * strings or ranges, with positions counted in UTF-16 units of the text passed in. Re-indentation
 * first widens the range to whole lines, takes its starting column from the line before, and then
 * walks the lines with a running indentation that braces shift. Bracket matching is a plain
 * nesting count, which the bracketed range builds on. The functions keep no state between calls.
 */
#include "Projekta/Analysis/CodeEditing.h"

#include "Baserik/Strings/SpecialExtension.h"
#include "Platform/Core/Values/String.h"
#include "Projekta/Analysis/CodeExtension.h"
#include "Projekta/Analysis/TextExtension.h"

#include <vector>

namespace {

size_t firstNonBlank(std::u16string_view line)
{
    size_t index = 0;
    while (index < line.size() && isSourceWhitespace(line[index]))
        ++index;
    return index;
}

// Gives at least one line, also for empty text, and a last empty one when the text ends in a line
// feed. The lines are views into the text and must not outlive it.
std::vector<std::u16string_view> splitAtLineFeeds(std::u16string_view text)
{
    std::vector<std::u16string_view> lines;
    for (size_t start = 0;;) {
        size_t feed = text.find(u'\n', start);
        lines.push_back(text.substr(start, feed == std::u16string_view::npos ? std::u16string_view::npos : feed - start));
        if (feed == std::u16string_view::npos)
            return lines;
        start = feed + 1;
    }
}

struct BracketPair {
    char16_t opening;
    char16_t closing;
};

// Writes *pair only when it returns true.
bool bracketPairOf(char16_t character, BracketPair* pair)
{
    for (BracketPair candidate : {BracketPair {u'(', u')'}, BracketPair {u'[', u']'}, BracketPair {u'{', u'}'}}) {
        if (character == candidate.opening || character == candidate.closing) {
            *pair = candidate;
            return true;
        }
    }
    return false;
}

} // namespace

Reindentation reindentation(std::u16string_view text, Range range)
{
    Reindentation result;
    const size_t location = std::min(range.location, text.size());
    // Also holds for a caret at the very end: in a text of 10 characters both {10, 0} and {4, 6}
    // give no region.
    if (location + range.length >= text.size())
        return result;
    auto whole = String::withCharacters(std::u16string(text));
    size_t start = lineRangeForRange(text, Range {location, 0}).location;
    size_t end = location + range.length;
    while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
        ++end;
    // A region that already opens with a brace keeps its start. Otherwise, or when it is blank, it
    // is moved back to the enclosing opening brace, so that the running indentation begins with
    // the block.
    if (size_t first = start + firstNonBlank(text.substr(start, end - start)); first >= end || text[first] != u'{') {
        if (Range opening = rangeFromOpeningCurlyLineToIndex(*whole, start); opening.found())
            start = opening.location;
    }

    // If the region starts on the text's first line, this is that line itself, and its own
    // indentation becomes the base.
    const Range previous = previousNonEmtpyLineAtIndex(*whole, start);
    const Range previousIndentation = indentationRangeOfLineAtRange(*whole, previous);
    long indentation = previousIndentation.found() ? static_cast<long>(previousIndentation.length) : 0;
    bool afterHeader = lineExceptionInRange(*whole, previous);
    // What a line adds to the lines after it, applied at the top of the next pass; shift moves the
    // line itself at once.
    long carry = 0;
    std::vector<bool> openedAfterHeader;
    bool firstLine = true;
    for (std::u16string_view line : splitAtLineFeeds(text.substr(start, end - start))) {
        indentation += carry;
        long shift = 0;
        const long offset = blockOffset(*String::withCharacters(std::u16string(line)));
        // With the line before at column 4 and no header, "{", "a;", "}", "b;" go to columns 6, 7,
        // 6 and 4. After a header at column 0 they go to 0, 3, 0 and 0.
        if (offset == 1) {
            openedAfterHeader.push_back(afterHeader);
            shift = afterHeader ? 0 : 2;
            carry = afterHeader ? 3 : 1;
        } else if (offset == -1) {
            // The closing line must undo the step its own opening brace made, hence the stack. A
            // brace opened before the region has no entry and is treated as one without a header.
            bool header = !openedAfterHeader.empty() && openedAfterHeader.back();
            if (!openedAfterHeader.empty())
                openedAfterHeader.pop_back();
            shift = header ? -3 : -1;
            carry = header ? 0 : -2;
        } else {
            carry = 0;
        }
        indentation += shift;
        // Only the written width is held at zero; the running value may go below it. A blank line
        // comes out as indentation alone.
        std::u16string newLine(static_cast<size_t>(std::max(0L, indentation)), u' ');
        newLine.append(line.substr(firstNonBlank(line)));
        afterHeader = lineException(*String::withCharacters(newLine));
        if (!firstLine)
            result.text.push_back(u'\n');
        result.text.append(newLine);
        firstLine = false;
    }
    // The region refers to the text before the replacement, the selection to the text after it.
    // Both can count from start, because nothing in front of it changes.
    result.region = Range {start, end - start};

    const std::u16string_view written = result.text;
    if (range.length > 0) {
        size_t from = start + firstNonBlank(written.substr(0, written.find(u'\n')));
        result.selection = Range {from, start + written.size() - from};
    } else {
        size_t lastStart = written.rfind(u'\n');
        lastStart = lastStart == std::u16string_view::npos ? 0 : lastStart + 1;
        result.selection = Range {start + lastStart + firstNonBlank(written.substr(lastStart)), 0};
    }
    return result;
}

size_t correspondingBracketIndex(std::u16string_view text, size_t index)
{
    BracketPair pair;
    if (index >= text.size() || !bracketPairOf(text[index], &pair))
        return NotFound;
    const char16_t same = text[index];
    const char16_t partner = same == pair.opening ? pair.closing : pair.opening;
    // The bracket at the index counts as one. For "(a(b))" and index 0 the depth is 2 at index 2,
    // 1 at index 4 and 0 at index 5, which is the answer.
    long depth = 1;
    if (same == pair.opening) {
        for (size_t at = index + 1; at < text.size(); ++at) {
            depth += text[at] == same ? 1 : text[at] == partner ? -1 : 0;
            if (depth == 0)
                return at;
        }
    } else {
        // Compares before it decrements, so index 0 is still visited and the unsigned counter ends
        // the loop without wrapping into it.
        for (size_t at = index; at-- > 0;) {
            depth += text[at] == same ? 1 : text[at] == partner ? -1 : 0;
            if (depth == 0)
                return at;
        }
    }
    return NotFound;
}

Range selectorPartOfWord(std::u16string_view text, Range word, size_t clicked)
{
    if (!word.found() || word.end() > text.size())
        return word;
    size_t colon = text.substr(word.location, word.length).find(u':');
    if (colon == std::u16string_view::npos)
        return word;
    colon += word.location;
    // A click on the colon itself takes the part before it. For "setX:y" at 10 the colon is at 14:
    // a click at 15 gives {15, 1}, one at 14 gives {10, 4}.
    if (colon < clicked)
        return Range {colon + 1, word.end() - colon - 1};
    return Range {word.location, colon - word.location};
}

Range bracketedRangeAtIndex(std::u16string_view text, size_t index)
{
    size_t partner = correspondingBracketIndex(text, index);
    if (partner == NotFound)
        return notFoundRange();
    size_t from = std::min(index, partner);
    return Range {from, std::max(index, partner) - from + 1};
}

// The text appears twice: escaped as a label inside the format string, and unchanged as the
// argument. The 11 is the 8 characters up to the opening quote plus the 3 of ": %", so for "a" the
// "@" is at 12.
std::u16string quicklogStatement(std::u16string_view text, size_t* selectAt)
{
    std::u16string escaped;
    for (char16_t character : text) {
        if (character == u'\\')
            escaped.append(u"\\\\");
        else if (character == u'"')
            escaped.append(u"\\\"");
        else if (character == u'%')
            escaped.append(u"%%");
        else
            escaped.push_back(character);
    }
    *selectAt = escaped.size() + 11;
    return u"NSLog(@\"" + escaped + u": %@\", " + std::u16string(text) + u");";
}

std::u16string withoutStrayCharactersOnImportLines(std::u16string_view text)
{
    std::u16string result;
    for (size_t start = 0; start < text.size();) {
        size_t end = lineRangeForRange(text, Range {start, 0}).end();
        // Moves on by at least one character, so the loop ends even if the line range were empty.
        end = std::max(end, start + 1);
        std::u16string_view line = text.substr(start, end - start);
        if (line.find(u"#import ") == std::u16string_view::npos) {
            result.append(line);
        } else {
            for (char16_t character : line)
                if (character < 0x80)
                    result.push_back(character);
        }
        start = end;
    }
    return result;
}
