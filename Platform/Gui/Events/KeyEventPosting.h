#pragma once

#include <cstdint>

// Posts a key event of the platform's key code into the desktop's event stream, as if typed, to
// whichever program takes it there. On X11 it goes through the XTEST extension to the display the
// application's windows are on: a key going down with the Control flag holds the Control modifier
// (the Super key on this desktop, as in the events the windows receive) and presses the key; a key
// going up with the flag lets the key go; key 56 going up without flags lets the modifier go.
// Elsewhere (the offscreen platform) nobody could receive it: the event is logged, and a key going
// down beeps. NO when nothing was posted.
bool postKeyEventToDesktop(uint16_t keyCode, bool keyDown, uint64_t modifierFlags);
