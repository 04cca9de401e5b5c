/*
 * Turns an object graph into OpenStep text by walking it recursively and appending to one output
 * string. writeObject picks the form by type, and the dictionary and sequence writers call it
 * again for their keys, values and elements, one indentation level deeper. Strings, numbers and
 * descriptions meet in writeString, which decides between bare and quoted form. The depth argument
 * serves indentation alone; the guard against endless nesting is a per-thread count, shared by
 * writers that start inside one another.
 */
#include "Platform/Core/PropertyLists/OpenStepPropertyListWriter.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Collections/Set.h"
#include "Platform/Core/PropertyLists/PropertyListParsing.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/CharacterClasses.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

using property_list_detail::isBareStringCharacter;
using property_list_detail::MaximumNestingDepth;

namespace {

constexpr char16_t HexDigits[] = u"0123456789abcdef";

// Empty text has to be quoted, or nothing would stand in its place. A slash is a bare character,
// so a/b stays bare, but a//b must be quoted because a reader would take the part from the slashes
// on as a comment.
bool canWriteBare(std::u16string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), isBareStringCharacter)
        && text.find(u"//") == std::u16string_view::npos && text.find(u"/*") == std::u16string_view::npos;
}

// Levels written on this thread by all writers at work: sorting a dictionary's keys describes keys
// that are no strings, which starts another writer, so a dictionary that is its own key would
// otherwise nest without end.
thread_local size_t levelsInProgress = 0;

// Holds one level while a writeObject call runs and gives it back on return or when an exception
// unwinds, so the thread's count returns to its former value. Copying is deleted because a copy
// would give the same level back twice.
class NestingLevel {
public:
    NestingLevel()
    {
        // The check comes before the increment because the destructor does not run for an object
        // whose constructor throws. It still passes at a count of 512, so 513 objects may be open
        // at once, a scalar at the bottom included.
        if (levelsInProgress > MaximumNestingDepth) {
            throw InvalidArgumentException(fmt::format(
                "property list nested deeper than {} levels (does a collection contain itself?)", MaximumNestingDepth));
        }
        ++levelsInProgress;
    }
    ~NestingLevel() { --levelsInProgress; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;
};

class OpenStepWriter {
public:
    void writeObject(const Object& object, size_t depth)
    {
        const NestingLevel level;
        if (auto* string = as<const String>(&object))
            return writeString(string->characters());
        if (auto* dictionary = as<const Dictionary>(&object))
            return writeDictionary(*dictionary, depth);
        if (auto* array = as<const Array>(&object))
            return writeSequence(array->elements(), depth);
        if (auto* set = as<const Set>(&object))
            return writeSequence(set->elements(), depth);
        if (auto* data = as<const Data>(&object))
            return writeData(*data);
        if (auto* number = as<const Number>(&object))
            return writeString(number->stringValue()->characters());
        writeString(descriptionOf(&object)->characters());
    }

    std::u16string output;

private:
    void startLine(size_t depth)
    {
        output += u'\n';
        output.append(depth * 4, u' ');
    }

    void writeDictionary(const Dictionary& dictionary, size_t depth)
    {
        if (dictionary.isEmpty()) {
            output += u"{}";
            return;
        }
        output += u'{';
        const Ref<Array> keys = dictionary.sortedKeys();
        for (const Ref<Object>& key : *keys) {
            startLine(depth + 1);
            writeObject(*key, depth + 1);
            output += u" = ";
            writeObject(*dictionary.objectForKey(*key), depth + 1);
            output += u';';
        }
        startLine(depth);
        output += u'}';
    }

    void writeSequence(const std::vector<Ref<Object>>& elements, size_t depth)
    {
        if (elements.empty()) {
            output += u"()";
            return;
        }
        output += u'(';
        for (size_t index = 0; index < elements.size(); ++index) {
            // The comma goes in front of an element from the second on, so the last one has none
            // after it; dictionary entries, by contrast, end with a semicolon even at the last.
            if (index > 0)
                output += u',';
            startLine(depth + 1);
            writeObject(*elements[index], depth + 1);
        }
        startLine(depth);
        output += u')';
    }

    void writeString(std::u16string_view text)
    {
        if (canWriteBare(text)) {
            output += text;
            return;
        }
        output += u'"';
        for (size_t index = 0; index < text.size(); ++index) {
            const char16_t character = text[index];
            switch (character) {
            case u'"': output += u"\\\""; continue;
            case u'\\': output += u"\\\\"; continue;
            case u'\n': output += u"\\n"; continue;
            case u'\t': output += u"\\t"; continue;
            case u'\r': output += u"\\r"; continue;
            default: break;
            }
            // Both halves of a valid pair are copied together and index moves past the second.
            // Judged alone, either half would fall into the next branch and be escaped.
            if (isHighSurrogate(character) && index + 1 < text.size() && isLowSurrogate(text[index + 1])) {
                output += character;
                output += text[++index];
            } else if (character < 0x20 || character == 0x7f || isHighSurrogate(character) || isLowSurrogate(character)) {
                writeUnicodeEscape(character);
            } else {
                output += character;
            }
        }
        output += u'"';
    }

    void writeUnicodeEscape(char16_t character)
    {
        output += u"\\U";
        // Takes the digits from the highest four bits down, so 0xd83d gives \Ud83d. Leading zeros
        // are kept: a reader takes up to four digits, so a shorter escape would swallow a
        // following letter such as a.
        for (int shift = 12; shift >= 0; shift -= 4)
            output += HexDigits[(character >> shift) & 0xf];
    }

    void writeData(const Data& data)
    {
        output += u'<';
        const uint8_t* bytes = data.bytes();
        for (size_t index = 0; index < data.length(); ++index) {
            if (index > 0 && index % 4 == 0)
                output += u' ';
            output += HexDigits[bytes[index] >> 4];
            output += HexDigits[bytes[index] & 0xf];
        }
        output += u'>';
    }
};

} // namespace

Ref<String> OpenStepPropertyListWriter::text(const Object& object)
{
    OpenStepWriter writer;
    writer.writeObject(object, 0);
    return String::withCharacters(std::move(writer.output));
}
