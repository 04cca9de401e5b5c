#pragma once

class String;

// Runs a modal alert: the title as its message, the message as its informative text, and a button
// for each title given, in the order default, alternate, other. Answers 1 for the first button,
// 0 for the second, -1 for the third, and any other response of the modal run unchanged.
long SRRunAlertPanel(const String* title, const String* message, const String* defaultButton, const String* alternateButton,
    const String* otherButton);

// Makes the kit's questions from below the window layer (SRAlertPanel) alerts of a desktop
// application on its main thread; a tool, or another thread, answers the default button unasked.
void installDesktopAlertPanel();
