#pragma once

#include "Platform/Core/Values/String.h"

#include <cstdint>
#include <functional>

// Names of the keyboard's virtual key codes, and synthetic key events.

// The key's name ("a", "RETURN", "F5", ...); "Unknown key" for codes without one.
Ref<String> keyStringFormKeyCode(uint16_t keyCode);
// The lowest code with the name, so main keys win over the keypad ("1" gives 18, "ENTER" 52);
// 0 for a name that no key has.
uint16_t keyCodeFormKeyString(const String& name);

// The control modifier flag of key events.
constexpr uint64_t ControlKeyFlag = 0x40000;

// Posts a key event into the desktop's event stream, as if typed: with keyDown the key goes down
// with control held; otherwise the key goes up with control held and then key 56 goes up without
// flags. Without an installed event poster it only logs.
void handleKeyEventWithControlPressed(uint16_t keyCode, bool keyDown);

// The GUI layer installs what posts key events; nullptr removes it.
using KeyEventPoster = std::function<void(uint16_t keyCode, bool keyDown, uint64_t flags)>;
void setKeyEventPoster(KeyEventPoster poster);
