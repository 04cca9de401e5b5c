/*
 * Reads nested arrays and dictionaries by cutting a text into views: objectFromJSONString finds
 * the outermost pair of brackets with balancingStop, and the two methods of JSONTextReader then
 * call each other on the contents of each inner pair. The views and the key table point into the
 * characters being read, which must outlive the reader. The entry points that use the reader check
 * the nesting depth first, since the recursion has no limit of its own. Each call makes its own
 * NextOccurrence cursors for its slice and moves them only forward.
 */
#include "Baserik/JSON/JSONExtension.h"

#include "Baserik/JSON/JSONScanning.h"
#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/CharacterClasses.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Begins with the closing quote of the key, so the key ends right where a separator is found.
constexpr std::u16string_view KeySeparator = u"\": ";

Ref<String> stringFromView(std::u16string_view text) { return String::withCharacters(std::u16string(text)); }

// Drops every double quote in the value, not just the outer pair.
Ref<String> withoutDoubleQuotes(std::u16string_view text)
{
    std::u16string result;
    result.reserve(text.size());
    for (char16_t character : text) {
        if (character != u'"')
            result += character;
    }
    return String::withCharacters(std::move(result));
}

// Dictionaries skip commas like blanks; arrays must not, because there a comma marks the end of an
// element.
size_t skipping(std::u16string_view text, size_t position, bool alsoCommas)
{
    while (position < text.size() && (isASCIIWhitespace(text[position]) || (alsoCommas && text[position] == u',')))
        ++position;
    return position;
}

// The closing marker that balances an opening marker just before `from`: every opener before the
// next closer goes one level deeper, every closer one level up.
std::optional<Range> balancingStop(std::u16string_view text, size_t from, std::u16string_view opener, std::u16string_view closer)
{
    NextOccurrence closers(text, closer);
    int depth = 1;
    size_t position = from;
    while (true) {
        size_t close = closers.from(position);
        if (close == std::u16string_view::npos) {
            SRLog("Missing closing bracket!");
            return std::nullopt;
        }
        // Looks only before the next closer, so an opener found here comes first. With "a[b]c]"
        // from 0, the opener at 1 raises the depth to 2, the closer at 3 lowers it to 1 and the
        // one at 5 to 0, which gives the range {5, 1}.
        size_t open = text.substr(0, close).find(opener, position);
        if (open != std::u16string_view::npos) {
            ++depth;
            position = open + opener.size();
            continue;
        }
        position = close + closer.size();
        if (--depth == 0)
            return Range {close, closer.size()};
    }
}

// The position after the key separator and the key before it, for the member whose separator is
// the first at or after `position`. Answers npos when no separator follows; leaves the key
// nil (logging "Error B") when there is no double quote before the separator.
size_t nextMember(std::u16string_view text, size_t position, NextOccurrence& separators, JSONKeyStrings& keys, const String*& key)
{
    key = nullptr;
    size_t separator = separators.from(position);
    if (separator == std::u16string_view::npos)
        return std::u16string_view::npos;
    // Searches backwards for the key's opening quote; one before `position` belongs to an earlier
    // member and does not count. In `"a": 1` the separator is at 2 and the quote at 0, so the key
    // is `a` and the value starts at 5.
    size_t keyQuote = text.substr(0, separator).rfind(u'"');
    if (keyQuote == std::u16string_view::npos || keyQuote < position) {
        SRLog("Error B");
        return separator + KeySeparator.size();
    }
    key = &keys[text.substr(keyQuote + 1, separator - keyQuote - 1)];
    return separator + KeySeparator.size();
}

// Reads one text's nested dictionaries and arrays. The members of the dictionaries being read
// wait on a stack, so that each dictionary is made once, with room for exactly what it holds.
class JSONTextReader {
public:
    Ref<MutableDictionary> readDictionary(std::u16string_view text)
    {
        // Members of the enclosing dictionaries lie below this index. A nested call adds its own
        // above them and must remove them on every way out, or they would end up in the outer
        // dictionary.
        const size_t first = members_.size();
        NextOccurrence separators(text, KeySeparator);
        NextOccurrence commas(text, u",");
        NextOccurrence lineFeeds(text, u"\n");
        size_t position = 0;
        while (position < text.size()) {
            const String* key;
            size_t valueStart = nextMember(text, position, separators, keys_, key);
            if (valueStart == std::u16string_view::npos)
                break;
            if (!key) {
                members_.erase(members_.begin() + first, members_.end());
                return nullptr;
            }
            Ref<Object> value;
            size_t valueEnd;
            if (valueStart < text.size() && (text[valueStart] == u'{' || text[valueStart] == u'[')) {
                bool isDictionary = text[valueStart] == u'{';
                auto stop = balancingStop(text, valueStart + 1, isDictionary ? u"{" : u"[", isDictionary ? u"}" : u"]");
                // The members read before the unclosed structure are kept.
                if (!stop)
                    break;
                std::u16string_view inner = text.substr(valueStart + 1, stop->location - valueStart - 1);
                value = isDictionary ? Ref<Object>(readDictionary(inner)) : Ref<Object>(readArray(inner));
                valueEnd = stop->end();
            } else {
                // npos is the largest size_t, so a missing comma or line feed loses the comparison
                // and the value runs to the end of the text.
                valueEnd = std::min({commas.from(valueStart), lineFeeds.from(valueStart), text.size()});
                value = withoutDoubleQuotes(text.substr(valueStart, valueEnd - valueStart));
            }
            // A nested structure that could not be read only costs its own member; reading goes on
            // behind it. readArray stops in the same case.
            if (value)
                members_.emplace_back(key, std::move(value));
            position = skipping(text, valueEnd, true);
        }
        auto dictionary = MutableDictionary::dictionaryWithCapacity(members_.size() - first);
        for (size_t index = first; index < members_.size(); ++index)
            dictionary->setObjectForKey(members_[index].second.get(), *members_[index].first);
        members_.erase(members_.begin() + first, members_.end());
        return dictionary;
    }

    Ref<MutableArray> readArray(std::u16string_view text)
    {
        auto array = make<MutableArray>();
        // A broken first element makes the whole array unreadable; a later one ends it.
        auto failed = [&]() { return array->isEmpty() ? Ref<MutableArray>() : array; };
        NextOccurrence commas(text, u",");
        size_t position = 0;
        while ((position = skipping(text, position, false)) < text.size()) {
            char16_t first = text[position];
            size_t elementEnd;
            if (first == u'{' || first == u'[') {
                bool isDictionary = first == u'{';
                auto stop = balancingStop(text, position + 1, isDictionary ? u"{" : u"[", isDictionary ? u"}" : u"]");
                if (!stop) {
                    SRLog(isDictionary ? "Ouch B" : "Ouch D");
                    return failed();
                }
                std::u16string_view inner = text.substr(position + 1, stop->location - position - 1);
                Ref<Object> element = isDictionary ? Ref<Object>(readDictionary(inner)) : Ref<Object>(readArray(inner));
                if (!element) {
                    SRLog(isDictionary ? "Ouch A" : "Ouch C");
                    return failed();
                }
                array->addObject(element.get());
                elementEnd = stop->end();
            } else if (first == u'"') {
                size_t closing = text.find(u'"', position + 1);
                // Unlike a broken structure, an unclosed text gives back the array even when it is
                // still empty.
                if (closing == std::u16string_view::npos)
                    return array;
                array->addObject(stringFromView(text.substr(position + 1, closing - position - 1)).get());
                elementEnd = closing + 1;
            } else {
                // Two commas in a row give an empty text: "1,,2" is read as "1", "" and "2". A
                // comma at the very end adds nothing.
                elementEnd = std::min(commas.from(position), text.size());
                array->addObject(stringFromView(text.substr(position, elementEnd - position)).get());
            }
            // Searching from behind the element passes over the commas inside a nested structure
            // or a quoted text. Anything else before the next comma is ignored.
            size_t comma = commas.from(elementEnd);
            if (comma == std::u16string_view::npos)
                break;
            position = comma + 1;
        }
        return array;
    }

private:
    JSONKeyStrings keys_;
    // The key pointers stay valid because keys_ holds the strings as long as the reader lives.
    std::vector<std::pair<const String*, Ref<Object>>> members_;
};

} // namespace

Ref<Object> objectFromJSONString(const String& self)
{
    // Owns the replaced text that `characters` may view, so it has to stay in scope until reading
    // is done. Without the replacement, a value ending at a line feed would keep its carriage
    // return.
    Ref<String> withLineFeeds;
    if (self.characters().find(u"\r\n") != std::u16string_view::npos)
        withLineFeeds = self.stringByReplacingOccurrencesOfString(*"\r\n"_s, *"\n"_s);
    std::u16string_view characters = withLineFeeds ? withLineFeeds->characters() : self.characters();
    if (exceedsJSONNestingDepth(characters))
        return nullptr;
    // A bracket that does not occur has position npos and loses the comparison; the two are equal
    // only when neither occurs. In `x {"a": [1]}` the brace at 2 comes before the bracket at 8, so
    // a dictionary is read.
    size_t arrayStart = characters.find(u'[');
    size_t dictionaryStart = characters.find(u'{');
    bool scanningArray = arrayStart < dictionaryStart;
    bool scanningDic = dictionaryStart < arrayStart;
    SRLog("objectFromJSONString scanningArray %d scanningDic %d", scanningArray, scanningDic);
    if (!scanningArray && !scanningDic)
        return nullptr;
    size_t start = scanningArray ? arrayStart : dictionaryStart;
    auto stop = balancingStop(characters, start + 1, scanningArray ? u"[" : u"{", scanningArray ? u"]" : u"}");
    if (!stop) {
        SRLog(scanningArray ? "no stop range found for array" : "no stop range found for dic");
        return nullptr;
    }
    std::u16string_view contents = characters.substr(start + 1, stop->location - start - 1);
    JSONTextReader reader;
    return scanningArray ? Ref<Object>(reader.readArray(contents)) : Ref<Object>(reader.readDictionary(contents));
}

Ref<MutableArray> arrayFromJSONArrayContents(const String& self)
{
    if (exceedsJSONNestingDepth(self.characters()))
        return nullptr;
    return JSONTextReader().readArray(self.characters());
}

// CR LF is not replaced here, so a value that ends at a line feed keeps the carriage return before
// it.
Ref<MutableDictionary> dicFromJSONDictionaryContents(const String& self)
{
    if (exceedsJSONNestingDepth(self.characters()))
        return nullptr;
    return JSONTextReader().readDictionary(self.characters());
}

Range stopRangeFromIndex(const String& self, size_t index, const String& openingString, const String& closingString)
{
    // The opener before the index already counts as depth 1; an index on the opener itself would
    // count it twice.
    return balancingStop(self.characters(), index, openingString.characters(), closingString.characters())
        .value_or(notFoundRange());
}

// Nested structures are not followed: in `"a": {"b": 1, "c": 2,` the value logged for `a` is `{b:
// 1`, and the next key found is `c`.
Ref<MutableString> loggedObjectFromJSONString(const String& text)
{
    std::u16string_view characters = text.characters();
    NextOccurrence separators(characters, KeySeparator);
    NextOccurrence commas(characters, u",");
    NextOccurrence lineFeeds(characters, u"\n");
    JSONKeyStrings keys;
    size_t position = 0;
    while (true) {
        const String* key;
        size_t valueStart = nextMember(characters, position, separators, keys, key);
        if (valueStart == std::u16string_view::npos)
            return MutableString::withString(text);
        if (!key)
            return nullptr;
        // The end of the text is no limit here, unlike in readDictionary, so a last value needs a
        // comma or line feed behind it.
        size_t valueEnd = std::min(commas.from(valueStart), lineFeeds.from(valueStart));
        if (valueEnd == std::u16string_view::npos) {
            SRLog("Error A");
            return nullptr;
        }
        SRLog("key %@ valueString %@", key, withoutDoubleQuotes(characters.substr(valueStart, valueEnd - valueStart)));
        position = valueEnd + 1;
    }
}
