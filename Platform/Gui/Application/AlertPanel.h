#pragma once

class String;

// Answers of an alert panel's buttons.
enum AlertReturn : long {
    AlertDefaultReturn = 1,
    AlertAlternateReturn = 0,
    AlertOtherReturn = -1,
};

// Shows a modal alert with the title, the message and up to three buttons (an empty or nil
// alternate or other button is left out; an empty default button reads "OK") and answers the
// button chosen. Return answers the default button. Escape and the close box answer the cancel
// button, the button that leaves everything as it is: the default button unless the question names
// another (a question of "Save", "Don't Save" and "Cancel" names the other button), so that
// dismissing a question never saves or deletes anything.
long runAlertPanel(const String* title, const String* message, const String* defaultButton, const String* alternateButton,
    const String* otherButton, AlertReturn cancelButton = AlertDefaultReturn);
