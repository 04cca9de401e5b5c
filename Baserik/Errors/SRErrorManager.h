#pragma once

#include "Platform/Core/Values/String.h"

#include <functional>

class Exception;

// Errors and notices meant for the user, reported by a numeric code or a text identifier plus a
// project key (the reporting library's name, "Entavo", "Quarivo"). The text comes from the
// project's message table, else the main bundle's, else any registered resources bundle's, else
// it is "<project> Error: <identifier>".
//
// A report is output at once unless a caller switched to buffered mode (setRaiseImmediately
// false); then it is collected in a process-wide buffer that the caller shows later with raise
// or takes with message. Output is one replaceable step: by default a log line; a GUI layer
// installs its own (an alert panel on the main thread). The state is process-wide and guarded.
class SRErrorManager {
public:
    SRErrorManager() = delete;

    static Ref<String> messageForErrorCode(int code, const String& project);
    static Ref<String> messageForErrorIdent(const String& ident, const String& project);
    static Ref<String> messageForErrorIdent(const String& ident, const String& project, int language);

    // Look the text up and report it with inputMessage.
    static void errorCode(int code, const String& project);
    static void errorIdent(const String& ident, const String& project);

    // Outputs the text when raise-immediately is on, else adds it to the buffer.
    static void inputMessage(const String& message);
    // Reports an exception that ends what the user asked for: its reason is the text, reported
    // like any other (inputMessage). The one road from a caught exception to the user.
    static void reportException(const Exception& exception);
    // Hands the text to the output step.
    static void outputMessage(const String& message);
    static void addMessage(const String& message);
    // Replaces the main message; nil clears it.
    static void setMessage(const String* message);

    // Answers and empties the buffer: the main message when one is set, else the added messages
    // joined by line feeds.
    static Ref<String> message();
    // The buffer, kept: the added messages joined by line feeds, after the main message and a line
    // feed when one is set.
    static Ref<String> errorMessage();
    static bool hasMessage();
    // Outputs errorMessage when there are added messages or a non-empty main message and answers
    // whether it did; the buffer stays as it is.
    static bool raise();
    static void clear();
    // Sets the mode (on when the process starts) and empties the buffer.
    static void setRaiseImmediately(bool raiseImmediately);
    // Runs the step with its reports held back instead of output, and answers them (nil when
    // there were none); mode and buffer are as before afterwards. For a step whose reports must
    // wait until a panel in front has gone.
    static Ref<String> messagesReportedDuring(const std::function<void()>& step);

    // The main bundle's folder name without extension, fixed at first use.
    static Ref<String> applicationName();

    using OutputStep = std::function<void(const String& message)>;
    // Replaces the output step; nullptr restores the log line.
    static void setOutputStep(OutputStep step);
};
