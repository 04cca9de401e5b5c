/*
 * Turns key presses into strokes through a map from control letters to entries. One map serves the
 * whole class: it is built from the table below on first use and then replaced by
 * "default.strokemap" if that can be read. An entry either gives its stroke at once or becomes a
 * pending prefix, which the next key completes by choosing from a selection, or which gathers text
 * until Return. The prefix and the gathered text belong to the manager object, so the keys of one
 * sequence must reach the same object. The map is used on the main thread.
 */
#include "Docuvane/Formulas/Entry/SDMStrokeManager.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Docuvane/Formulas/Keyboard/SDMStroke.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Data.h"

#include <initializer_list>

DEFINE_CLASS(SDMStrokeManager, Object);

namespace {

// One choice after a prefix key. The strokecode is hex text, read by strokecodeOfHexText when the
// key is pressed.
struct SelectionRow {
    const char* selectChar;
    const char* strokecode;
    const char* latex;
};

// The controlChar is the letter, not the control character: "l" answers Ctrl-L. A "SelectStroke"
// row has no strokecode of its own, because its selection records carry them.
struct StrokeMapRow {
    const char* controlChar;
    const char* strokeType;
    const char* strokecode;
    const char* latex;
    // An initializer_list does not own its elements; they live as long as the static table that is
    // initialized with them.
    std::initializer_list<SelectionRow> selection;
};

// The built-in map; "default.strokemap" holds the same entries. Ctrl-D, -H, -I, -J and -M are left
// free: they are delete forward, backspace, tab, line feed and Return.
const StrokeMapRow builtInRows[] = {
    {"l", "QuickStroke", "E000", "x_{i}", {}},
    {"u", "QuickStroke", "E001", "x^{n}", {}},
    {"p", "QuickStroke", "E002", "\\SI{1}{m}", {}},
    {"f", "QuickStroke", "E003", "\\frac{a}{b}", {}},
    {"r", "QuickStroke", "E010", "\\sqrt{x}", {}},
    {"g", "QuickStroke", "E005", "", {}},
    {"o", "QuickStroke", "E006", "", {}},
    {"n", "SelectStroke", nullptr, "\\int",
        {{"i", "E004", "\\int"}, {"d", "E007", "\\iint"}, {"s", "E008", "\\oint"}, {"l", "E009", "\\int_C"}}},
    {"b", "SelectStroke", nullptr, "( )",
        {{"(", "E00A", "( )"}, {"[", "E04F", "[ ]"}, {"{", "E029", "\\{ \\}"}, {"<", "E051", "\\langle \\rangle"}, {"|", "E00D", "| |"},
            {"r", "E050", "x |"}, {"e", "E00B", "[ ]_a^b"}}},
    {"s", "SelectStroke", nullptr, "\\sum", {{"s", "E021", "\\sum"}, {"p", "E022", "\\prod"}, {"b", "E011", "{n \\choose k}"}}},
    {"t", "SelectStroke", nullptr, "\\vec{x}",
        {{"v", "E013", "\\vec{x}"}, {".", "E014", "\\dot{x}"}, {":", "E015", "\\ddot{x}"}, {"~", "E019", "\\tilde{x}"}, {"^", "E018", "\\hat{x}"},
            {"`", "E017", "\\grave{x}"}, {"'", "E016", "\\acute{x}"}, {"u", "E01E", "\\breve{x}"}, {"-", "E01C", "\\bar{x}"}}},
    {"z", "SelectStroke", nullptr, "\\frac{d}{dx}", {{"d", "E04A", "\\frac{d}{dx}"}, {"p", "E04B", "\\frac{\\partial}{\\partial x}"}}},
    {"x", "ParameterStroke", "E00F", "\\begin{pmatrix} a & b \\end{pmatrix}", {}},
    {"v", "ParameterStroke", "E00E", "\\begin{pmatrix} a \\\\ b \\end{pmatrix}", {}},
    {"k", "ParameterStroke", "E020", "\\begin{cases} a \\\\ b \\end{cases}", {}},
    {"y", "ParameterStroke", "E024", "\\vec{e}_i", {}},
    {"q", "ParameterStroke", "E04D", "x", {}},
    {"w", "ParameterStroke", "E04E", "\\vec{x}", {}},
};

// These spellings, with their mixed capitals, must match the keys in a stroke map file, which
// strokesFromData looks up unchanged.
const Key& controlCharKey() { return "controlChar"_key; }
const Key& strokeTypeKey() { return "StrokeType"_key; }
const Key& strokecodeKey() { return "strokecode"_key; }
const Key& selectionKey() { return "Selection"_key; }
const Key& selectCharKey() { return "selectChar"_key; }
const Key& latexKey() { return "latex"_key; }

Ref<MutableDictionary> dictionaryOf(std::initializer_list<std::pair<const Key*, const char*>> values)
{
    auto dictionary = MutableDictionary::dictionary();
    for (const auto& [key, value] : values) {
        // A null value leaves its key out, so a "SelectStroke" entry has no strokecode at all,
        // while an empty latex text is still stored.
        if (value)
            dictionary->setObjectForKey(String::withUTF8(value).get(), *key);
    }
    return dictionary;
}

// A "SelectStroke" entry keeps its selection records under their "selectChar".
void indexSelection(MutableDictionary& entry)
{
    auto records = as<Array>(entry.objectForKey(selectionKey()));
    if (!records)
        return;
    auto selection = MutableDictionary::dictionary();
    for (size_t index = 0; index < records->count(); ++index) {
        auto record = as<Dictionary>(records->objectAtIndex(index));
        auto selectChar = record ? as<String>(record->objectForKey(selectCharKey())) : nullptr;
        // Records without a selectChar are dropped, and of two with the same one the later stays.
        if (selectChar)
            selection->setObjectForKey(record, *selectChar);
    }
    // The dictionary replaces the array under the same key, which is the form
    // strokeCompletingPrefix expects. A second call finds no array and changes nothing.
    entry.setObjectForKey(selection.get(), selectionKey());
}

// Null until strokes() or initializeStrokesFromPath fills it.
Ref<MutableDictionary>& classStrokes()
{
    static Ref<MutableDictionary> strokes;
    return strokes;
}

bool isStrokeType(const Dictionary& entry, std::string_view type)
{
    auto value = as<String>(entry.objectForKey(strokeTypeKey()));
    return value && value->isEqualToASCII(type);
}

} // namespace

// The buffer must exist from the start, since keys are appended to it without a test.
SDMStrokeManager::SDMStrokeManager() : parameterBuffer_(MutableString::string()) {}

SDMStrokeManager::~SDMStrokeManager() = default;

Ref<MutableDictionary> SDMStrokeManager::builtInStrokes()
{
    auto strokes = MutableDictionary::dictionary();
    for (const StrokeMapRow& row : builtInRows) {
        Ref<MutableDictionary> entry = dictionaryOf({{&controlCharKey(), row.controlChar}, {&strokeTypeKey(), row.strokeType},
            {&strokecodeKey(), row.strokecode}, {&latexKey(), row.latex}});
        if (row.selection.size() > 0) {
            auto records = MutableArray::array();
            for (const SelectionRow& selection : row.selection)
                records->addObject(dictionaryOf({{&selectCharKey(), selection.selectChar}, {&strokecodeKey(), selection.strokecode}, {&latexKey(), selection.latex}}).get());
            // The records are stored as an array first, as in a file, so that indexSelection
            // treats both sources alike.
            entry->setObjectForKey(records.get(), selectionKey());
            indexSelection(*entry);
        }
        strokes->setObjectForKey(entry.get(), row.controlChar);
    }
    return strokes;
}

Dictionary& SDMStrokeManager::strokes()
{
    assertMainThread();
    Ref<MutableDictionary>& strokes = classStrokes();
    // A map loaded earlier through initializeStrokesFromPath is kept: the default file is then not
    // read over it.
    if (!strokes) {
        // The built-in map is in place before the file is tried, so a missing or unreadable file
        // still leaves a usable map.
        strokes = builtInStrokes();
        Ref<String> path = pathForResource(*"default"_s, "strokemap"_s.get(), *"Docuvane"_s);
        if (!path)
            SRLog("SDMStrokeManager: no default.strokemap, the built-in stroke map stands");
        else
            initializeStrokesFromPath(*path);
    }
    // The local name refers to the class's own variable, so this returns the map from the file
    // when loading replaced the built-in one.
    return *strokes;
}

bool SDMStrokeManager::initializeStrokesFromPath(const String& path)
{
    assertMainThread();
    Ref<Data> contents = Data::withContentsOfFile(path);
    Ref<MutableDictionary> strokes = contents ? strokesFromData(*contents, path) : nullptr;
    if (!strokes) {
        SRLog("SDMStrokeManager: could not read a stroke map from %@, the stroke map is unchanged", &path);
        return false;
    }
    // The new map replaces the old one whole: entries the file lacks are gone. A reference taken
    // from strokes() must not be kept across this, but a pending prefix holds its entry itself.
    classStrokes() = strokes;
    return true;
}

Ref<MutableDictionary> SDMStrokeManager::strokesFromData(const Data& contents, const String& origin)
{
    Ref<Array> entries;
    try {
        entries = as<Array>(PropertyList::propertyListFromData(contents));
    } catch (const Exception& exception) {
        SRLog("SDMStrokeManager: %@ is no property list (%@)", &origin, &exception.reason());
    }
    // Unreadable data and a root that is not an array both end here. An empty array passes and
    // gives an empty map.
    if (!entries)
        return nullptr;
    auto strokes = MutableDictionary::dictionary();
    for (size_t index = 0; index < entries->count(); ++index) {
        auto entry = as<Dictionary>(entries->objectAtIndex(index));
        auto controlChar = entry ? as<String>(entry->objectForKey(controlCharKey())) : nullptr;
        if (!controlChar) {
            SRLog("SDMStrokeManager: entry %d of %@ has no controlChar", static_cast<int>(index), &origin);
            // One bad entry costs only itself; the rest of the file is still used.
            continue;
        }
        // The entry from the property list may be immutable, and indexSelection writes to its
        // argument.
        auto copy = MutableDictionary::withDictionary(*entry);
        if (isStrokeType(*copy, "SelectStroke"))
            indexSelection(*copy);
        strokes->setObjectForKey(copy.get(), *controlChar);
    }
    return strokes;
}

// Reads leading hex digits after optional spaces and "0x", and stops at the first other character.
// "E00A" gives the digits 14, 0, 0, 10 and so 0xE00A; text without digits gives 0.
char16_t SDMStrokeManager::strokecodeOfHexText(const String* text)
{
    if (!text)
        return 0;
    const std::u16string& characters = text->characters();
    size_t position = 0;
    while (position < characters.size() && characters[position] == u' ')
        ++position;
    if (characters.compare(position, 2, u"0x") == 0 || characters.compare(position, 2, u"0X") == 0)
        position += 2;
    uint32_t code = 0;
    for (; position < characters.size(); ++position) {
        const char16_t c = characters[position];
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            break;
        // The mask bounds the value for long input. The cast below keeps the last four digits, so
        // "1E00A" also gives 0xE00A.
        code = ((code << 4) | static_cast<uint32_t>(digit)) & 0xFFFFFFu;
    }
    return static_cast<char16_t>(code);
}

Ref<SDMStroke> SDMStrokeManager::strokeForKeyDown(const String& keyText, bool formulaMode, uint32_t modifierFlags)
{
    if (keyText.length() == 0)
        return nullptr;
    const char16_t character = keyText.characterAtIndex(0);
    const bool shift = (modifierFlags & ShiftKeyMask) != 0;
    // Outside formula mode Ctrl-A, Ctrl-D, Ctrl-E and Tab pass through as typed. The test comes
    // before the prefix, which therefore stays pending.
    if (!formulaMode && (character == 1 || character == 4 || character == 5 || character == 9))
        return SDMStroke::strokeWithUnicode(character, shift);
    // A pending prefix takes the key before the map does, so a control key pressed now does not
    // start a new prefix.
    if (pendingPrefix_)
        return strokeCompletingPrefix(character, keyText, shift);

    // Control characters lie 96 below their lowercase letters: Ctrl-F is 6, and 6 + 96 is 102,
    // "f". A typed "f" is looked up as 198, which the built-in map does not hold, and so passes as
    // a plain character.
    auto entry = as<Dictionary>(strokes().objectForKey(*String::withCharacter(static_cast<char16_t>(character + 96))));
    if (!entry)
        return SDMStroke::strokeWithUnicode(character, shift);
    if (isStrokeType(*entry, "QuickStroke"))
        return SDMStroke::strokeWithUnicode(strokecodeOfHexText(as<String>(entry->objectForKey(strokecodeKey()))));
    // An entry of any other type waits for more keys; the prestroke returned here carries the
    // prefix key itself.
    pendingPrefix_ = entry;
    return SDMStroke::prestrokeWithUnicode(character, shift);
}

Ref<SDMStroke> SDMStrokeManager::strokeCompletingPrefix(char16_t character, const String& keyText, bool shift)
{
    // This reference keeps the entry alive while pendingPrefix_ is cleared below.
    Ref<Dictionary> entry = pendingPrefix_;
    auto selection = as<Dictionary>(entry->objectForKey(selectionKey()));
    auto strokecode = as<String>(entry->objectForKey(strokecodeKey()));
    if (isStrokeType(*entry, "SelectStroke") && selection) {
        // One key ends the selection, whether it matches or not: "(" after Ctrl-B gives E00A,
        // while a key without a record becomes an ordinary stroke.
        pendingPrefix_ = nullptr;
        auto record = as<Dictionary>(selection->objectForKey(*String::withCharacter(character)));
        if (!record)
            return SDMStroke::strokeWithUnicode(character, shift);
        return SDMStroke::strokeWithUnicode(strokecodeOfHexText(as<String>(record->objectForKey(strokecodeKey()))));
    }
    if (isStrokeType(*entry, "ParameterStroke") && strokecode) {
        // Until Return the keys give no stroke. Ctrl-X, "2,3" and Return give E00F with the
        // parameters "2" and "3".
        if (character != SDMStroke::CarriageReturn) {
            parameterBuffer_->appendString(keyText);
            return nullptr;
        }
        pendingPrefix_ = nullptr;
        // With nothing typed the parameters are null, not one empty text. The fresh buffer then
        // keeps this text out of the next parameter stroke.
        Ref<Array> parameters = parameterBuffer_->length() > 0 ? parameterBuffer_->componentsSeparatedByString(*","_s) : nullptr;
        parameterBuffer_ = MutableString::string();
        return SDMStroke::strokeWithUnicode(strokecodeOfHexText(strokecode), std::move(parameters));
    }
    // An entry of unknown type, or one lacking its selection or strokecode, cannot be completed:
    // the prefix is dropped and the key counts as itself.
    pendingPrefix_ = nullptr;
    return SDMStroke::strokeWithUnicode(character, shift);
}
