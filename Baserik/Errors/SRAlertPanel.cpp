/*
 * Hands a question to the installed step, or logs it and answers the default button when there is
 * none. The step lives in one process-wide slot guarded by a mutex.
 */
#include "Baserik/Errors/SRAlertPanel.h"

#include "Baserik/Logging/SRLog.h"

#include <mutex>

namespace {

struct AlertAskStep {
    std::mutex lock;
    SRAlertPanel::AskStep step;
};

AlertAskStep& alertAskStep()
{
    static AlertAskStep shared;
    return shared;
}

} // namespace

SRAlertPanel::Answer SRAlertPanel::runAlertPanel(const String& title, const String& message,
    const String& defaultButton, const String& alternateButton)
{
    AskStep step;
    {
        // The step is copied out and called after the lock is released; otherwise a step that asks
        // again would block on its own thread's lock.
        auto& shared = alertAskStep();
        const std::lock_guard<std::mutex> guard(shared.lock);
        step = shared.step;
    }
    if (step)
        return step(title, message, defaultButton, alternateButton);
    SRLog("%@: %@ (answered \"%@\": nobody to ask)", &title, &message, &defaultButton);
    return Answer::DefaultButton;
}

void SRAlertPanel::setAskStep(AskStep step)
{
    auto& shared = alertAskStep();
    const std::lock_guard<std::mutex> guard(shared.lock);
    shared.step = std::move(step);
}
