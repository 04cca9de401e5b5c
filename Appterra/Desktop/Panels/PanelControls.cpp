/*
 * Holds what the panel controllers share: small factories for labels and buttons, the common end
 * of a modal run, and the decision whether a panel built from markup is kept.
 */
#include "Appterra/Desktop/Panels/PanelControls.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Window.h"

Ref<TextField> makePanelLabel(const char* text, Rect frame)
{
    auto label = make<TextField>(frame);
    label->setStringValue(*String::withUTF8(text));
    label->setEditable(false);
    label->setBezeled(false);
    label->setDrawsBackground(false);
    return label;
}

Ref<Button> makePanelButton(const char* title, Rect frame, Object& target, const char* action)
{
    auto button = make<Button>(frame);
    button->setTitle(*String::withUTF8(title));
    button->setTarget(&target);
    button->setAction(Selector(action));
    return button;
}

void endModalRunOfSender(Object* sender, Window* fallback, bool stop)
{
    // A sender that is null, no view, or a view outside a window leads to the fallback; if that is
    // null too, nothing is ordered out but the modal run still ends.
    auto* view = as<View>(sender);
    Window* window = view && view->window() ? view->window() : fallback;
    if (window)
        window->orderOut(nullptr);
    if (stop)
        Application::sharedApplication().stopModal();
    else
        Application::sharedApplication().abortModal();
}

bool keepsMarkupPanel(Ref<Object>& document, bool outletsSet, const char* panelName)
{
    if (document && outletsSet)
        return true;
    if (document)
        SRLog("The markup of the %s left outlets unset; the panel is built in code", panelName);
    // This clears the caller's own member through the reference, so a document that is still set
    // afterwards means the markup version is in use.
    document = nullptr;
    return false;
}
