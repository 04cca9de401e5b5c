#pragma once

class String;

// The error manager's messages and questions as a desktop application shows them. Main thread
// questions only; a process that is no desktop application asks nobody.
class SRErrorManagerExtension {
public:
    SRErrorManagerExtension() = delete;

    // Installs desktopOutputMessage as the error manager's output.
    static void install();
    // On the main thread of a desktop application: an alert with the process name as title, the
    // message ("No message available" for an empty one) and "OK". Elsewhere the message becomes
    // the error manager's buffered message and nothing is shown.
    static void desktopOutputMessage(const String& message);

    // alertMessage:defaultFirst:defaultButton:alternateButton: — in a desktop application an alert
    // with both buttons, the default button's first unless defaultFirst is NO, answering 1 for the
    // first button and 0 for the second; elsewhere the message goes to the error manager and the
    // answer is 1.
    static long alertMessage(const String& message, bool defaultFirst, const String& defaultButton, const String& alternateButton);
    // The same with the kit's buttons (messages 13 and 14 of "Appterra").
    static long alertMessage(const String& message, bool defaultFirst);
    // The message of the code in the project, with the kit's buttons.
    static long alertCode(int code, bool defaultFirst, const String& project);
};
