#pragma once

class String;

#include "Platform/Gui/Application/AlertPanel.h"

// Runs a modal alert: the title as its message, the message as its informative text, and a button
// for each title given, in the order default, alternate, other. Answers 1 for the first button,
// 0 for the second, -1 for the third, and any other response of the modal run unchanged. Escape
// and the close box answer the cancel button (runAlertPanel): a question that may write or delete
// data names the button that does neither.
long SRRunAlertPanel(const String* title, const String* message, const String* defaultButton, const String* alternateButton,
    const String* otherButton, AlertReturn cancelButton = AlertDefaultReturn);

// Makes the kit's questions from below the window layer (SRAlertPanel) alerts of a desktop
// application on its main thread; a tool, or another thread, answers the default button unasked.
void installDesktopAlertPanel();
