/*
 * Maps key codes to names and back through one table, and sends synthetic key events through a
 * replaceable callback. The index in the table is the key code, so an entry added or left out
 * would rename the keys after it. Events go to a single poster shared by the whole process.
 */
#include "Baserik/Strings/KeyCodes.h"

#include "Baserik/Logging/SRLog.h"

#include <array>
#include <string_view>

namespace {

constexpr std::string_view unknownKey = "Unknown key";

// Indexed by key code; empty for codes without a name.
constexpr std::array<std::string_view, 127> keyNames = {
    "a", "s", "d", "f", "h", "g", "z", "x", "c", "v", // 0-9
    "", "b", "q", "w", "e", "r", "y", "t", "1", "2", // 10-19
    "3", "4", "6", "5", "=", "9", "7", "-", "8", "0", // 20-29
    "]", "o", "u", "[", "i", "p", "RETURN", "l", "j", "'", // 30-39
    "k", ";", "\\", "comma", "/", "n", "m", ".", "TAB", "SPACE", // 40-49
    "`", "DELETE", "ENTER", "ESCAPE", "", "", "", "", "", "", // 50-59
    "", "", "", "", "", ".", "", "*", "", "+", // 60-69
    "", "CLEAR", "", "", "", "/", "ENTER", "", "-", "", // 70-79
    "", "=", "0", "1", "2", "3", "4", "5", "6", "7", // 80-89
    "", "8", "9", "", "", "", "F5", "F6", "F7", "F3", // 90-99
    "F8", "F9", "", "F11", "", "F13", "", "F14", "", "F10", // 100-109
    "", "F12", "", "F15", "HELP", "HOME", "PGUP", "DELETE", "F4", "END", // 110-119
    "F2", "PGDN", "F1", "LEFT", "RIGHT", "DOWN", "UP", // 120-126
};

KeyEventPoster& installedPoster()
{
    // A function-local static exists from the first call on, even one made while the statics of
    // other files are still being set up.
    static KeyEventPoster poster;
    return poster;
}

void postKeyEvent(uint16_t keyCode, bool keyDown, uint64_t flags)
{
    // An empty std::function tests false here; calling it would throw std::bad_function_call.
    if (!installedPoster()) {
        SRLog("no keyboard event stream: key %d %s not posted", static_cast<int>(keyCode), keyDown ? "down" : "up");
        return;
    }
    installedPoster()(keyCode, keyDown, flags);
}

} // namespace

Ref<String> keyStringFormKeyCode(uint16_t keyCode)
{
    // The range test has to come first: code 127 is one past the table's end, while 10 lies inside
    // it but has an empty name.
    if (keyCode >= keyNames.size() || keyNames[keyCode].empty())
        return String::withUTF8(unknownKey);
    return String::withUTF8(keyNames[keyCode]);
}

uint16_t keyCodeFormKeyString(const String& name)
{
    std::string utf8 = name.utf8();
    for (uint16_t keyCode = 0; keyCode < keyNames.size(); ++keyCode) {
        // Empty names fill the gaps in the table, so without the first test an empty text would
        // match code 10.
        if (!utf8.empty() && keyNames[keyCode] == utf8)
            return keyCode;
    }
    return 0;
}

void handleKeyEventWithControlPressed(uint16_t keyCode, bool keyDown)
{
    constexpr uint16_t releasedKeyCode = 56;
    if (keyDown) {
        postKeyEvent(keyCode, true, ControlKeyFlag);
        return;
    }
    postKeyEvent(keyCode, false, ControlKeyFlag);
    postKeyEvent(releasedKeyCode, false, 0);
}

void setKeyEventPoster(KeyEventPoster poster)
{
    installedPoster() = std::move(poster);
}
