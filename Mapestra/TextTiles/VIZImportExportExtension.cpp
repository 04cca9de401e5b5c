/*
 * Writes objects as lines of a text tile and sets objects from the words of such lines. Export
 * puts out a header with the object count and column names, then one line per object whose fields
 * follow the property names. On import, readTextTileHeader gets the entity and list names, and
 * importFromWords takes words that are already split and matches them to property names by
 * position. Both sides must therefore use the same properties in the same order.
 */
#include "Mapestra/TextTiles/VIZImportExportExtension.h"

#include "Baserik/Logging/SRLog.h"
#include "Mapestra/Routing/VIZExportedObjectProtocol.h"
#include "Mapestra/Tiles/VIZMapTile.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <charconv>
#include <cstdlib>
#include <string>

namespace {

char typeCharacterOf(const Number& number)
{
    const auto type = number.objCType();
    // A Bool is written as 'c', a type that createNumberFromStringValue knows; it comes back as an
    // int number.
    return type == TypeCode::Bool ? 'c' : static_cast<char>(type);
}

// "#{t}" and "#{n}" become "#(t)" and "#(n)".
Ref<String> defusedText(const String& text)
{
    static const Ref<String> field = "#{t}"_s, line = "#{n}"_s;
    // A separator inside a text would be taken for the end of a field or line. Texts without one
    // are returned as the same object, uncopied. The import does not turn the round braces back.
    if (text.rangeOfString(*field).location == NotFound && text.rangeOfString(*line).location == NotFound)
        return Ref<String>(const_cast<String*>(&text));
    SRLog("A text of a tile holds a separator; written with round braces: %@", &text);
    return text.stringByReplacingOccurrencesOfString(*field, *"#(t)"_s)->stringByReplacingOccurrencesOfString(*line, *"#(n)"_s);
}

std::string wordText(Object* word)
{
    auto* text = as<String>(word);
    // Anything but a string becomes an empty text, which importFromWords passes on as an empty
    // string and not as null.
    return text ? text->utf8() : std::string();
}

} // namespace

void exportIntoMutableString(const Object* value, MutableString& text)
{
    if (auto* string = as<String>(const_cast<Object*>(value))) {
        text.appendString(*defusedText(*string));
        return;
    }
    if (auto* number = as<Number>(const_cast<Object*>(value))) {
        // The type goes along so that the import can tell numbers from texts: 42 of type 'i'
        // becomes "!i#42".
        text.appendString(*String::format("!%c#%@", typeCharacterOf(*number), number->stringValue()));
        return;
    }
    // Null is written as the nil marker silently, a value of another class with a log line. Either
    // way the field is filled and later columns keep their position.
    if (nilForNull(const_cast<Object*>(value)))
        SRLog("A value of class %s cannot be written into a text tile", value->objectClass().name().c_str());
    text.appendString(VIZMapTile::nilMarker());
}

void exportIntoMutableStringPropertyNames(Object& object, MutableString& text, const Array& propertyNames)
{
    bool first = true;
    for (const auto& name : propertyNames.elements()) {
        // The separator goes before each field but the first, so three names give two separators
        // even when values are nil.
        if (!first)
            text.appendString(VIZMapTile::fieldSep());
        first = false;
        auto* key = as<String>(name.get());
        // A name that is not a string still yields a nil field, or the following values would move
        // one column to the left.
        Ref<Object> value = key ? nilForNull(object.valueForKey(*key)) : nullptr;
        if (value)
            exportIntoMutableString(value.get(), text);
        else
            text.appendString(VIZMapTile::nilMarker());
    }
    text.appendString(VIZMapTile::lineSep());
}

void exportHeaderIntoMutableString(MutableString& text, const String& entityName, const Array& propertyNames, const String* key,
    int32_t numberOfObjects)
{
    // With entity "E", key "k" and 3 objects this gives "<E,k>3", without a key "<E>3".
    // readTextTileHeader accepts only the form with a comma.
    if (key)
        text.appendString(*String::format("<%@,%@>%d", &entityName, key, numberOfObjects));
    else
        text.appendString(*String::format("<%@>%d", &entityName, numberOfObjects));
    text.appendString(VIZMapTile::lineSep());
    bool first = true;
    for (const auto& name : propertyNames.elements()) {
        if (!first)
            text.appendString(VIZMapTile::fieldSep());
        first = false;
        auto* string = as<String>(name.get());
        if (!string)
            continue;
        // The column name ends before the first underscore: "name_x" is written as "name". A name
        // that is not a string leaves its column empty, as the separator is already written.
        Range underscore = string->rangeOfString(*"_"_s);
        text.appendString(underscore.location == NotFound ? *string : *string->substringToIndex(underscore.location));
    }
    text.appendString(VIZMapTile::lineSep());
}

Ref<Number> createNumberFromStringValue(std::string_view value, char type)
{
    // strtol and strtoll need a terminating zero, which a string_view does not promise, hence the
    // copy. Text without leading digits gives 0.
    const std::string text(value);
    switch (type) {
    case 'c':
    case 'i':
    case 's':
        return Number::numberWithInt(static_cast<int>(std::strtol(text.c_str(), nullptr, 10)));
    case 'l':
    case 'L':
    case 'q':
    case 'Q':
        return Number::numberWithLongLong(std::strtoll(text.c_str(), nullptr, 10));
    case 'd':
        return Number::numberWithDouble(String::withUTF8(text)->doubleValue());
    case 'f':
        return Number::numberWithFloat(String::withUTF8(text)->floatValue());
    default:
        // The null returned here reaches takeValue like a nil field when called from
        // importFromWords.
        SRLog("ATTENTION: Type %c is not yet supported!", type);
        return nullptr;
    }
}

Ref<Number> numberForStringValue(std::string_view value, char type) { return createNumberFromStringValue(value, type); }

void importFromWords(Object& object, const Array& words, const Array& propertyNames, VIZTile* tile)
{
    // Only objects that implement the protocol can take values; others are logged and left
    // unchanged.
    auto* target = dynamic_cast<VIZExportedObjectProtocol*>(&object);
    if (!target) {
        SRLog("%@ takes no values from a text tile", &object);
        return;
    }
    importFromWords(*target, words, propertyNames, tile);
}

bool readTextTileHeader(const String& line, Ref<String>& entityName, Ref<String>& listName)
{
    if (!line.hasPrefix(*"<"_s))
        return false;
    Range close = line.rangeOfString(*">"_s);
    if (!close.found())
        return false;
    // In "<E,k>3" the ">" is at 4, so 3 characters from 1 give "E,k", split into "E" and "k". The
    // count after ">" is not read. Both results are assigned only on success.
    auto inside = line.substringWithRange({1, close.location - 1});
    Range comma = inside->rangeOfString(*","_s);
    if (!comma.found())
        return false;
    entityName = inside->substringToIndex(comma.location);
    listName = inside->substringFromIndex(comma.location + 1);
    return true;
}

void importFromWords(VIZExportedObjectProtocol& target, const Array& words, const Array& propertyNames, VIZTile* tile)
{
    // Ends with the shorter list: surplus words are ignored, and properties without a word are not
    // touched.
    for (size_t index = 0; index < propertyNames.count() && index < words.count(); ++index) {
        auto* name = as<String>(propertyNames.objectAtIndex(index));
        if (!name)
            continue;
        const std::string word = wordText(words.objectAtIndex(index));
        Ref<Object> value;
        // At least 4 characters means one or more after the "#": in "!i#42" the type is at 1 and
        // the digits start at 3. A bare "!i#" is taken as text.
        if (word.size() >= 4 && word[0] == '!' && word[2] == '#')
            value = createNumberFromStringValue(std::string_view(word).substr(3), word[1]);
        else if (!word.starts_with("<nil>"))
            value = String::withUTF8(word);
        // Called for nil fields too, with null, so the target learns that the property has no
        // value.
        target.takeValue(value.get(), *name, tile);
    }
}
