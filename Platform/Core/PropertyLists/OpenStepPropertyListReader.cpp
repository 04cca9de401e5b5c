/*
 * Parses the text form of property lists by recursive descent over one position in the text.
 * parseDocument() reads a single value, or the entries of a strings file without braces;
 * parseObject() chooses the parser from the first character, and the container parsers call it
 * again one level deeper. Each parser leaves position_ just after what it consumed, and blanks and
 * comments are skipped before a token is looked at. Errors are raised with the offset at which
 * they were found, so there is no recovery and no partial result.
 */
#include "Platform/Core/PropertyLists/OpenStepPropertyListReader.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/PropertyLists/PropertyListParsing.h"
#include "Platform/Core/Values/CharacterClasses.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

#include <fmt/format.h>

#include <string>
#include <vector>

using property_list_detail::isBareStringCharacter;
using property_list_detail::MaximumNestingDepth;
using property_list_detail::quotedCharacter;
using property_list_detail::raiseParseError;

namespace {

bool isOctalDigit(char16_t character) { return character >= u'0' && character <= u'7'; }

class OpenStepParser {
public:
    explicit OpenStepParser(std::u16string_view text) : text_(text) {}

    Ref<Object> parseDocument()
    {
        skipBlanks();
        // Text with nothing but blanks and comments counts as an empty dictionary, not as an
        // error.
        if (atEnd())
            return MutableDictionary::dictionary();
        const size_t start = position_;
        Ref<Object> root = parseObject(0);
        skipBlanks();
        if (atEnd())
            return root;
        // A string followed by '=' was really the first key of a strings file such as "Yes" =
        // "Ja"; so parsing starts over from that key without braces. The string read first is
        // dropped.
        if (peek() == u'=' && as<String>(root)) {
            position_ = start;
            return parseDictionaryEntries(0, false);
        }
        fail("unexpected character " + quotedCharacter(peek()));
    }

private:
    bool atEnd() const { return position_ >= text_.size(); }
    // Does not check the end; callers must have ruled out atEnd() first.
    char16_t peek() const { return text_[position_]; }

    [[noreturn]] void fail(std::string_view problem) const { failAt(position_, problem); }
    [[noreturn]] void failAt(size_t offset, std::string_view problem) const { raiseParseError(text_, offset, problem); }

    std::string found() const { return atEnd() ? "end of text" : quotedCharacter(peek()); }

    void expect(char16_t expected)
    {
        skipBlanks();
        if (atEnd() || peek() != expected)
            fail(fmt::format("expected {} but found {}", quotedCharacter(expected), found()));
        ++position_;
    }

    void skipBlanks()
    {
        while (!atEnd()) {
            const char16_t character = peek();
            if (isCSpace(character)) {
                ++position_;
            } else if (character == u'/' && position_ + 1 < text_.size() && text_[position_ + 1] == u'/') {
                // Stops at the line break, which the next round skips as a blank. A comment in the
                // last line may end with the text.
                const size_t lineEnd = text_.find_first_of(u"\n\r", position_);
                position_ = lineEnd == std::u16string_view::npos ? text_.size() : lineEnd;
            } else if (character == u'/' && position_ + 1 < text_.size() && text_[position_ + 1] == u'*') {
                const size_t commentEnd = text_.find(u"*/", position_ + 2);
                if (commentEnd == std::u16string_view::npos)
                    fail("unterminated comment");
                position_ = commentEnd + 2;
            } else {
                // A slash that starts no comment is left in place for the parser that called.
                return;
            }
        }
    }

    Ref<Object> parseObject(size_t depth)
    {
        skipBlanks();
        if (atEnd())
            fail("expected a value but found end of text");
        // Bounds the recursion, so that a long run of opening brackets raises a parse error
        // instead of exhausting the stack.
        if (depth >= MaximumNestingDepth)
            fail(fmt::format("property list nested deeper than {} levels", MaximumNestingDepth));
        const char16_t character = peek();
        if (character == u'{') {
            ++position_;
            return parseDictionaryEntries(depth, true);
        }
        if (character == u'(') {
            ++position_;
            return parseArray(depth);
        }
        if (character == u'<')
            return parseData();
        if (character == u'"' || character == u'\'' || isBareStringCharacter(character))
            return parseString();
        fail("unexpected character " + quotedCharacter(character));
    }

    // Entries up to the closing brace, or up to the end of the text for a strings file.
    Ref<MutableDictionary> parseDictionaryEntries(size_t depth, bool braced)
    {
        auto dictionary = MutableDictionary::dictionary();
        while (true) {
            skipBlanks();
            if (atEnd()) {
                if (braced)
                    fail("expected '}' but found end of text");
                return dictionary;
            }
            if (braced && peek() == u'}') {
                ++position_;
                return dictionary;
            }
            // parseString() does not check its first character, so this test keeps a wrong one
            // from being taken as an empty bare key.
            if (peek() != u'"' && peek() != u'\'' && !isBareStringCharacter(peek()))
                fail("expected a key but found " + found());
            Ref<String> key = parseString();
            expect(u'=');
            Ref<Object> value = parseObject(depth + 1);
            // The semicolon is required after the last entry too: { a = 1; } is accepted and { a =
            // 1 } fails.
            expect(u';');
            dictionary->setObjectForKey(value.get(), *key);
        }
    }

    Ref<MutableArray> parseArray(size_t depth)
    {
        auto array = MutableArray::array();
        // The empty array is handled before the loop because the loop begins by demanding a value.
        skipBlanks();
        if (!atEnd() && peek() == u')') {
            ++position_;
            return array;
        }
        while (true) {
            array->addObject(parseObject(depth + 1).get());
            skipBlanks();
            if (atEnd())
                fail("expected ')' but found end of text");
            if (peek() == u')') {
                ++position_;
                return array;
            }
            if (peek() != u',')
                fail("expected ',' or ')' but found " + quotedCharacter(peek()));
            ++position_;
            skipBlanks();
            // Allows a comma after the last element, so (a, b,) has two elements. Without this
            // test the loop would go on to parse ')' as a value.
            if (!atEnd() && peek() == u')') {
                ++position_;
                return array;
            }
        }
    }

    // Expects position_ on a quote or a bare-string character. A bare string runs to the first
    // character outside that class and knows no escapes.
    Ref<String> parseString()
    {
        const char16_t first = peek();
        if (first != u'"' && first != u'\'') {
            const size_t start = position_;
            while (!atEnd() && isBareStringCharacter(peek()))
                ++position_;
            return String::withCharacters(std::u16string(text_.substr(start, position_ - start)));
        }
        // Kept so that an unterminated string is reported at its opening quote rather than at the
        // end of the text.
        const size_t start = position_++;
        std::u16string characters;
        while (true) {
            // Looks only for the quote that opened the string and the backslash, so the other kind
            // of quote is ordinary text. The run before the stop is copied as a whole.
            const size_t stop = text_.find_first_of(first == u'"' ? u"\"\\" : u"'\\", position_);
            if (stop == std::u16string_view::npos)
                failAt(start, "unterminated quoted string");
            characters.append(text_.substr(position_, stop - position_));
            position_ = stop + 1;
            if (text_[stop] == first)
                return String::withCharacters(std::move(characters));
            // parseEscape() reads a character without checking, so a backslash at the very end has
            // to be caught here.
            if (atEnd())
                failAt(start, "unterminated quoted string");
            characters += parseEscape();
        }
    }

    // The character of the escape after a backslash.
    char16_t parseEscape()
    {
        const char16_t character = text_[position_++];
        switch (character) {
        case u'n': return u'\n';
        case u't': return u'\t';
        case u'r': return u'\r';
        case u'a': return u'\a';
        case u'b': return u'\b';
        case u'f': return u'\f';
        case u'v': return u'\v';
        case u'U': {
            unsigned value = 0;
            int digits = 0;
            // Takes one to four hex digits and stops early at any other character: \U20AC gives
            // 0x20AC, and \U41 before a space gives 0x41. The result is one UTF-16 unit, so a
            // character beyond 0xFFFF takes two escapes.
            for (; digits < 4 && !atEnd() && hexDigitValue(peek()) >= 0; ++digits)
                value = value * 16 + hexDigitValue(text_[position_++]);
            if (digits == 0)
                fail("expected hex digits after \\U but found " + found());
            return static_cast<char16_t>(value);
        }
        default: break;
        }
        // Any other character stands for itself, which covers the escaped quote and the escaped
        // backslash.
        if (!isOctalDigit(character))
            return character;
        // Up to three octal digits, the first of them already read: \101 gives 1 * 64 + 0 * 8 + 1
        // = 65, the letter A. Three digits can reach 511, so only the low eight bits are kept and
        // \777 gives 255.
        unsigned value = character - u'0';
        for (int digits = 1; digits < 3 && !atEnd() && isOctalDigit(peek()); ++digits)
            value = value * 8 + (text_[position_++] - u'0');
        return static_cast<char16_t>(value & 0xff);
    }

    Ref<Data> parseData()
    {
        ++position_;
        std::vector<uint8_t> bytes;
        // Holds the first digit of a byte until the second arrives, or -1 between bytes. It lives
        // outside the loop, so blanks may even split a byte: <4 8> gives the single byte 0x48.
        int pendingNibble = -1;
        while (true) {
            // Only blanks are skipped here, not comments; a slash inside the angle brackets is an
            // unexpected character.
            while (!atEnd() && isCSpace(peek()))
                ++position_;
            if (atEnd())
                fail("expected '>' but found end of text");
            const char16_t character = peek();
            if (character == u'>') {
                if (pendingNibble >= 0)
                    fail("data ends with half a byte");
                ++position_;
                return Data::withBytes(std::move(bytes));
            }
            const int nibble = hexDigitValue(character);
            if (nibble < 0)
                fail("unexpected character " + quotedCharacter(character) + " in data");
            ++position_;
            if (pendingNibble < 0) {
                pendingNibble = nibble;
            } else {
                bytes.push_back(static_cast<uint8_t>(pendingNibble << 4 | nibble));
                pendingNibble = -1;
            }
        }
    }

    std::u16string_view text_;
    size_t position_ = 0;
};

} // namespace

Ref<Object> OpenStepPropertyListReader::read(std::u16string_view text)
{
    return OpenStepParser(text).parseDocument();
}
