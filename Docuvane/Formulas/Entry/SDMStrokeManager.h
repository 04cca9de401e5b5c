#pragma once

#include "Platform/Core/Runtime/Class.h"

#include <cstdint>

class Data;
class Dictionary;
class MutableDictionary;
class MutableString;
class SDMStroke;
class String;

// Turns key presses into strokes of formula entry. Ctrl-letter combinations are looked up in the
// stroke map, a class-wide dictionary of entries keyed by their "controlChar" letter:
//   "QuickStroke"     the combination yields the entry's "strokecode" at once;
//   "SelectStroke"    the next key chooses among the entry's "Selection" records by "selectChar";
//   "ParameterStroke" the keys up to Return are the stroke's parameters, split at ",".
// Codes are hexadecimal texts. The map is the resource "default.strokemap" (a property-list array
// of entries); the built-in entries stand when it cannot be read.
//
// Each text view owns one manager: it holds the pending prefix entry and the parameter buffer.
// Main thread only.
class SDMStrokeManager : public Object {
    OBJECT_CLASS(SDMStrokeManager)
public:
    // Shift in the modifier flags.
    static constexpr uint32_t ShiftKeyMask = 1u << 17;

    SDMStrokeManager();
    ~SDMStrokeManager() override;

    // The class-wide map; the resource is read on first use.
    static Dictionary& strokes();
    // The map built into the program.
    static Ref<MutableDictionary> builtInStrokes();
    // Replaces the map by the entries of the property-list array at the path; NO (with a log line,
    // the map unchanged) when the file cannot be read or holds no array. A "SelectStroke" entry's
    // "Selection" array becomes a dictionary keyed by each record's "selectChar".
    static bool initializeStrokesFromPath(const String& path);
    // The map of a stroke map's text, as initializeStrokesFromPath reads it, without making it the
    // class-wide one; nil (with a log line naming the origin) when the text holds no array.
    static Ref<MutableDictionary> strokesFromData(const Data& contents, const String& origin);
    // The hexadecimal text as a code; 0 when it begins with no hexadecimal digit.
    static char16_t strokecodeOfHexText(const String* text);

    // The stroke of the key press: only the first character of the key text counts; none for an
    // empty text and for the keys of a parameter being typed. Outside formula mode Ctrl-A, Ctrl-D,
    // Ctrl-E and Tab pass as plain strokes. A Ctrl letter of a select or parameter entry answers a
    // prefix stroke.
    Ref<SDMStroke> strokeForKeyDown(const String& keyText, bool formulaMode, uint32_t modifierFlags);
    bool hasPendingPrefix() const noexcept { return pendingPrefix_ != nullptr; }

private:
    Ref<SDMStroke> strokeCompletingPrefix(char16_t character, const String& keyText, bool shift);

    Ref<Dictionary> pendingPrefix_;
    Ref<MutableString> parameterBuffer_;
};
