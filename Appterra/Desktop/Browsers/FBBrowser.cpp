/*
 * Adds a separate action for Shift-double-clicks to a column browser. hitTest claims such a click
 * for the browser itself, so that mouseDown receives it instead of a view inside a column;
 * mouseDown then sends the action to the target.
 */
#include "Appterra/Desktop/Browsers/FBBrowser.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Events/Event.h"

namespace {

bool isShiftDoubleClick(const Event* event)
{
    // Counts from the second click on, so a quick third click with Shift held qualifies again.
    return event && event->type() == EventType::LeftMouseDown && (event->modifierFlags() & ShiftKeyMask) && event->clickCount() >= 2;
}

// A name from markup reaches only an operation some class registered.
void setShiftDoubleActionByName(FBBrowser& browser, String* name)
{
    browser.setShiftDoubleAction(name ? Selector::existing(name->utf8()) : std::nullopt);
}

} // namespace

DEFINE_CLASS(FBBrowser, Browser, c.method("setShiftDoubleAction:", &setShiftDoubleActionByName););

void FBBrowser::setShiftDoubleAction(std::optional<Selector> action)
{
    _shiftDoubleAction = action;
    SRLog("FBBrowser shift double action: %@", action ? String::withUTF8(action->name()).get() : nullptr);
}

View* FBBrowser::hitTest(Point pointInSuperview)
{
    View* hit = Browser::hitTest(pointInSuperview);
    // A point outside the browser still gives no hit, even for a Shift-double-click.
    if (hit && isShiftDoubleClick(Application::sharedApplication().currentEvent()))
        return this;
    return hit;
}

void FBBrowser::mouseDown(Event* event)
{
    if (!isShiftDoubleClick(event)) {
        Browser::mouseDown(event);
        return;
    }
    // Holds the target until the action returns, even if the action makes the browser drop it.
    Ref<Object> receiver(target());
    if (_shiftDoubleAction && receiver && receiver->respondsToSelector(*_shiftDoubleAction))
        receiver->perform(*_shiftDoubleAction, {Ref<Object>(this)});
}
