#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <cstdint>
#include <string_view>

class Array;
class MutableString;
class Number;
class Object;
class String;
class VIZExportedObjectProtocol;
class VIZTile;

// The line form of tile objects: blocks of a header line "<entity,list>count", a line of property
// names and one line of values per object. Values on a line are joined by "#{t}#", every line ends
// with "#{n}#" and a line feed, a missing value is "<nil>", and numbers carry their type:
// "!i#7", "!q#9007199254740993", "!f#8.53".

// A text as it stands; a number as "!<type>#<decimal text>". A text holding "#{t}" or "#{n}" is
// written with those braces made round (logged), so that it never moves the fields after it.
// Other values cannot be written: they are logged and written as "<nil>".
void exportIntoMutableString(const Object* value, MutableString& text);
// One data line: the object's value of each name, exported or "<nil>".
void exportIntoMutableStringPropertyNames(Object& object, MutableString& text, const Array& propertyNames);
// The header line ("<entity,key>count", or "<entity>count" without a key) and the names line,
// each name cut before its first "_".
void exportHeaderIntoMutableString(MutableString& text, const String& entityName, const Array& propertyNames, const String* key,
    int32_t numberOfObjects);

// The number of a text and a type character: "c", "i", "s" a 32-bit integer, "l", "L", "q", "Q" a
// 64-bit integer, "d" a double, "f" a float; nil (logged) for any other character.
Ref<Number> numberForStringValue(std::string_view value, char type);
Ref<Number> createNumberFromStringValue(std::string_view value, char type);

// Stores the decoded words of a data line into an object that tile readers fill
// (VIZExportedObjectProtocol): "!x#..." words of at least four characters are numbers, words
// beginning with "<nil>" no value, anything else text.
void importFromWords(Object& object, const Array& words, const Array& propertyNames, VIZTile* tile);
void importFromWords(VIZExportedObjectProtocol& target, const Array& words, const Array& propertyNames, VIZTile* tile);

// A block's header line "<entity,list>count": the entity (or class) and list names; NO for any
// other line.
bool readTextTileHeader(const String& line, Ref<String>& entityName, Ref<String>& listName);
