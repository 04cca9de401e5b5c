#pragma once

#include "Platform/Core/Values/String.h"

#include <functional>

// The modal alert of the window layer, for the few questions that code below it asks the user.
// Asking is one replaceable step: the window layer installs its own; without one, every question
// answers its default button (and the question is logged), so that servers, tools and tests
// never wait for a user. Questions lead to a choice whose default button is the safe answer.
class SRAlertPanel {
public:
    SRAlertPanel() = delete;

    enum class Answer { DefaultButton, AlternateButton };

    static Answer runAlertPanel(const String& title, const String& message, const String& defaultButton,
        const String& alternateButton);

    using AskStep = std::function<Answer(const String& title, const String& message, const String& defaultButton,
        const String& alternateButton)>;
    // Replaces the asking step; nullptr restores the default answer.
    static void setAskStep(AskStep step);
};
