/*
 * Finds Objective-C classes and methods in source text and measures brace balance and earlier
 * lines. Before classes and methods are searched, comments and quoted literals are overwritten
 * with blanks, so that braces, signs and "@" inside them do not count. The blanked copy keeps the
 * length of the source, and a position found in it can therefore be used in the original. The
 * index first cuts the text into class blocks and then lists the methods of each block, with line
 * numbers taken from the original text.
 */
#include "Projekta/Analysis/CodeExtension.h"

#include "Projekta/Analysis/TextExtension.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/CharacterSet.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr bool isQuoteCharacter(char16_t character) { return character == u'"' || character == u'\''; }

std::u16string blankedComments(std::u16string text)
{
    for (size_t index = 0; index + 1 < text.size(); ++index) {
        if (text[index] == u'/' && text[index + 1] == u'/')
            for (; index < text.size() && text[index] != u'\n'; ++index)
                text[index] = u' ';
    }
    for (size_t index = 0; index + 1 < text.size(); ++index) {
        if (text[index] != u'/' || text[index + 1] != u'*')
            continue;
        size_t end = text.find(u"*/", index + 2);
        size_t stop = end == std::u16string::npos ? text.size() : end;
        std::fill(text.begin() + static_cast<long>(index), text.begin() + static_cast<long>(stop), u' ');
        index = end == std::u16string::npos ? text.size() : end + 1;
    }
    return text;
}

// The scan of rangeOfQuotedTextAtIndex carried along: the literal open after the characters seen,
// whose closing quote is searched once per literal.
std::u16string blankedQuotes(std::u16string text, char16_t character)
{
    QuoteScan scan;
    size_t index = 0;
    while (index < text.size()) {
        if (!isQuoteCharacter(text[index])) {
            ++index;
            continue;
        }
        scan.step(text, index);
        // A quote behind a backslash does not start a literal, and a quote after which the scan
        // has nothing open is passed over as well.
        bool escaped = index > 0 && text[index - 1] == u'\\';
        if (escaped || !scan.open) {
            ++index;
            continue;
        }
        size_t openedAt = scan.openedAt;
        size_t closing = closingQuoteOfLiteral(text, openedAt);
        if (closing == NotFound)
            break; // the literal stays open to the end: no later quote opens a closed one
        // The quotes go together with what they enclose. With a blank as the character, x="ab";
        // keeps its length; with 0 the literal is cut out and x=; remains, so later positions no
        // longer match the source.
        if (character)
            std::fill(text.begin() + static_cast<long>(openedAt), text.begin() + static_cast<long>(closing) + 1, character);
        else
            text.erase(openedAt, closing - openedAt + 1);
        // After an erasure the rest of the text has moved up to openedAt, so the scan goes on
        // there; otherwise it goes on behind the closing quote.
        index = character ? closing + 1 : openedAt;
        scan.open = 0;
    }
    return text;
}

// Comments must go first: the apostrophe of a word like "don't" in a comment would otherwise open
// a literal and swallow code. The length is that of the text, which the callers rely on when they
// map positions back.
std::u16string blankedCode(std::u16string_view text) { return blankedQuotes(blankedComments(std::u16string(text)), u' '); }

// The result is a view into the text passed in, which has to outlive it.
std::u16string_view trimmed(std::u16string_view text, bool (*isTrimmed)(char16_t))
{
    while (!text.empty() && isTrimmed(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isTrimmed(text.back()))
        text.remove_suffix(1);
    return text;
}

bool isBlank(char16_t character) { return isSourceWhitespace(character); }

// "- (id)initWithFrame:(NSRect)frame textContainer:(NSTextContainer *)container" →
// "-initWithFrame:textContainer:".
std::u16string methodName(std::u16string_view candidate)
{
    // The candidate must not be empty; methodsOfBlock skips empty ones before the call.
    char16_t sign = candidate.front() == u'+' ? u'+' : u'-';
    std::u16string_view rest = trimmed(candidate.substr(1), isBlank);
    if (!rest.empty() && rest.front() == u'(') {
        // Drops the return type. If its parenthesis never closes, nothing is left and the name is
        // the sign alone.
        size_t close = rest.find(u')');
        rest = close == std::u16string_view::npos ? std::u16string_view() : rest.substr(close + 1);
    }
    std::vector<std::u16string_view> parts;
    for (size_t start = 0;;) {
        size_t colon = rest.find(u':', start);
        parts.push_back(rest.substr(start, colon == std::u16string_view::npos ? std::u16string_view::npos : colon - start));
        if (colon == std::u16string_view::npos)
            break;
        start = colon + 1;
    }
    std::u16string name(parts.front());
    if (parts.size() > 1) {
        // The text behind the last colon holds only the last parameter, so it names nothing. A
        // method without colons has a single part, which is kept: "- (void)dealloc" gives
        // "-dealloc".
        parts.pop_back();
        name += u':';
    }
    for (std::u16string_view part : parts) {
        // A middle part reads like "(NSRect)frame textContainer": behind the type comes the
        // parameter's name, and what follows it is the next piece of the selector. The first part
        // is already in the name and passes by, as it holds no ")".
        size_t close = part.find(u')');
        if (close == std::u16string_view::npos)
            continue;
        std::u16string_view after = part.substr(close + 1);
        while (!after.empty() && isBlank(after.front()))
            after.remove_prefix(1);
        size_t wordEnd = 0;
        while (wordEnd < after.size() && !isBlank(after[wordEnd]))
            ++wordEnd;
        if (wordEnd == after.size())
            continue;
        name += trimmed(after.substr(wordEnd), isBlank);
        name += u':';
    }
    return std::u16string(1, sign) + std::u16string(trimmed(name, isBlank));
}

Ref<Dictionary> methodEntry(std::u16string name, size_t line, size_t location)
{
    return Dictionary::withEntries({{"name"_s, String::withCharacters(std::move(name))}, {"line"_s, Number::numberWithUnsignedLongLong(line)},
        {"location"_s, Number::numberWithUnsignedLongLong(location)}});
}

// The methods of the blanked block text, which starts at `location` of the whole text.
Ref<Array> methodsOfBlock(std::u16string_view block, size_t location, LineCounter& lines)
{
    // Alternates between two steps: look for signs up to the next opening brace, then jump behind
    // the brace that closes it. Method bodies and instance variable blocks are thus never
    // searched, and a minus inside them is not taken for a method.
    auto methods = MutableArray::array();
    size_t position = 0;
    while (position < block.size()) {
        size_t brace = block.find(u'{', position);
        size_t regionEnd = brace == std::u16string_view::npos ? block.size() : brace + 1;
        for (size_t index = position; index < regionEnd; ++index) {
            if (block[index] != u'-' && block[index] != u'+')
                continue;
            // A definition ends at its "{", a declaration at its ";". The region includes the
            // brace so that a definition's end lies within it.
            size_t end = block.find_first_of(u"{;", index);
            if (end == std::u16string_view::npos || end >= regionEnd)
                continue;
            std::u16string candidate;
            // Line breaks are dropped so that a signature spread over several lines gives one
            // name; the indentation of its later lines remains and separates the words.
            for (char16_t character : trimmed(block.substr(index, end - index), isBlank))
                if (character != u'\r' && character != u'\n')
                    candidate += character;
            if (candidate.empty())
                continue;
            // The index counts from the start of the block; adding location makes it a position in
            // the whole text, which both the line lookup and the entry need.
            methods->addObject(methodEntry(methodName(candidate), lines.lineNumberAtIndex(location + index), location + index).get());
        }
        if (brace == std::u16string_view::npos)
            break;
        size_t depth = 1;
        size_t index = brace + 1;
        // The depth is unsigned, and adding -1 wraps around to a plain decrement. The loop stops
        // at zero, so it does not go below that.
        for (; index < block.size() && depth > 0; ++index)
            depth += block[index] == u'{' ? 1 : block[index] == u'}' ? -1 : 0;
        // The body is not closed within the block. The methods found so far are kept, the one with
        // the open body included.
        if (depth > 0)
            break;
        position = index;
    }
    return methods;
}

// A block runs from its keyword through "@end", or to the end of the text when that is missing.
// The whole word is compared, so a longer word that merely begins like a keyword does not match.
std::vector<Range> classBlocks(std::u16string_view blanked)
{
    std::vector<Range> blocks;
    for (size_t at = blanked.find(u'@'); at != std::u16string_view::npos;) {
        size_t end = at + 1;
        while (end < blanked.size() && isSourceLetter(blanked[end]))
            ++end;
        std::u16string_view keyword = blanked.substr(at, end - at);
        if (keyword == u"@implementation" || keyword == u"@interface") {
            size_t close = blanked.find(u"@end", end);
            size_t blockEnd = close == std::u16string_view::npos ? blanked.size() : close + 4;
            blocks.push_back(Range {at, blockEnd - at});
        }
        // Goes on behind the keyword, not behind the block, so a class that starts before the
        // previous one has its "@end" gets a block too, and the two overlap.
        at = blanked.find(u'@', end);
    }
    return blocks;
}

} // namespace

Ref<String> stringByReplacingCCommentsWithCharacter(const String& self, char16_t) { return String::withCharacters(blankedComments(self.characters())); }

Ref<String> stringByDeletingCComments(const String& self) { return stringByReplacingCCommentsWithCharacter(self, u' '); }

Ref<String> stringByReplacingQuotesWithCharacter(const String& self, char16_t character)
{
    return String::withCharacters(blankedQuotes(self.characters(), character));
}

// Passing 0 removes the literals instead of filling them, so positions in the result differ from
// those in the source.
Ref<String> stringByDeletingQuotes(const String& self) { return stringByReplacingQuotesWithCharacter(self, 0); }

// Opening minus closing braces, with braces in literals left out: if (c == '{') { gives 1. A range
// beyond the text is cut to it, and comments are counted like code.
long countBlockOffsetInRange(const String& self, Range range)
{
    std::u16string_view text = self.characters();
    size_t start = std::min(range.location, text.size());
    text = text.substr(start, std::min(range.length, text.size() - start));
    long offset = 0;
    for (size_t index = 0; index < text.size(); ++index) {
        char16_t character = text[index];
        if (isQuoteCharacter(character)) {
            // Jumps to the closing quote, and the loop's increment steps past it. If the literal
            // does not close within the range, the count so far is the answer.
            index = closingQuoteOfLiteral(text, index);
            if (index == NotFound)
                break;
        } else if (character == u'{') {
            ++offset;
        } else if (character == u'}') {
            --offset;
        }
    }
    return offset;
}

long blockOffset(const String& self) { return countBlockOffsetInRange(self, Range {0, self.length()}); }

// Steps back line by line, each time from the character before the line's start, which belongs to
// the line above. The first line ends the search even when blank, and an index on the first line
// gives that line itself. In "a", an empty line and "  b", the index of "b" leads to the line of
// "a".
Range previousNonEmtpyLineAtIndex(const String& self, size_t index)
{
    std::u16string_view text = self.characters();
    Range line = lineRangeForRange(text, Range {index, 0});
    while (line.location > 0) {
        line = lineRangeForRange(text, Range {line.location - 1, 0});
        std::u16string_view characters = text.substr(line.location, line.length);
        if (line.location == 0 || std::any_of(characters.begin(), characters.end(), [](char16_t c) { return !isSourceWhitespace(c); }))
            break;
    }
    return line;
}

Ref<Array> rangesOfObjectiveCBlocks(const String& self)
{
    auto blocks = MutableArray::array();
    for (Range block : classBlocks(blankedCode(self.characters())))
        blocks->addObject(Dictionary::withEntries({{"location"_s, Number::numberWithUnsignedLongLong(block.location)},
                                                      {"length"_s, Number::numberWithUnsignedLongLong(block.length)}})
                              .get());
    return blocks;
}

// The range is blanked on its own, so a comment or literal that opened before it is not recognised
// as such. The locations in the result still count from the start of the whole text.
Ref<Array> indexObjectiveCInRange(const String& self, Range range)
{
    std::u16string_view text = self.characters();
    size_t start = std::min(range.location, text.size());
    std::u16string block = blankedCode(text.substr(start, std::min(range.length, text.size() - start)));
    // Built on the original text, because blanking removes the line feeds inside block comments.
    LineCounter lines(text);
    return methodsOfBlock(block, start, lines);
}

Ref<Array> index(const String& self)
{
    std::u16string_view text = self.characters();
    std::u16string blanked = blankedCode(text);
    LineCounter lines(text);
    auto classes = MutableArray::array();
    for (Range block : classBlocks(blanked)) {
        // The handler sits inside the loop, so an exception costs only the class it occurred in,
        // and the remaining ones are still indexed.
        try {
            std::u16string_view blockText = std::u16string_view(blanked).substr(block.location, block.length);
            // Passes over the keyword and then up to the first letter of the name.
            size_t start = 0;
            while (start < blockText.size() && !isSourceWhitespace(blockText[start]))
                ++start;
            while (start < blockText.size() && !isSourceLetter(blockText[start]))
                ++start;
            // The name ends before the first of these characters, so "@implementation Foo (Bar)"
            // gives "Foo (Bar)", with the category. A block without a name or without such an end
            // is left out.
            size_t end = blockText.find_first_of(u"+-@{:\n", start);
            if (start >= blockText.size() || end == std::u16string_view::npos)
                continue;
            std::u16string_view name = trimmed(blockText.substr(start, end - start), [](char16_t c) { return c == u'\r' || c == u'\n'; });
            std::u16string methodsText = blankedCode(text.substr(block.location, block.length));
            classes->addObject(Dictionary::withEntries({{"name"_s, String::withCharacters(std::u16string(name))},
                                                           {"methods"_s, methodsOfBlock(methodsText, block.location, lines)}})
                                   .get());
        } catch (const Exception& exception) {
            SRLog("%@", &exception.reason());
        }
    }
    return classes;
}
