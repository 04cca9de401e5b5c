/*
 * Adds a remembered type, an editable flag and a value readable by key to the platform's button,
 * and clears the window's first responder before passing a press on.
 */
#include "Appterra/Desktop/Controls/GSButton.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Windows/Window.h"

DEFINE_CLASS(GSButton, Button,
    c.method("setButtonType:", &GSButton::setButtonType);
    c.keyAccessor("buttonType", &GSButton::buttonType);
    c.keySetter("setEditable:", &GSButton::setEditable);
    c.keyAccessor("isEditable", &GSButton::isEditable);
    c.keyAccessor("value", &GSButton::value););

void GSButton::setButtonType(int type)
{
    Button::setButtonType(type);
    type_ = type;
}

Ref<Object> GSButton::value() const
{
    // A negative state counts as not on and gives nil, just like 0.
    return state() > 0 ? Number::numberWithInt(1) : nullptr;
}

void GSButton::mouseDown(Event* event)
{
    if (Window* window = this->window())
        window->makeFirstResponder(nullptr);
    Button::mouseDown(event);
}
