#pragma once

// Adopters register the selectors, which box notifications, controls and field editors.
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Gui/Controls/Control.h"
#include "Platform/Gui/Controls/FieldEditor.h"

// What a text control asks and tells its delegate while its text is edited. Every answer has a
// default, so a delegate overrides only what it decides. A class adopts it by deriving from it
// next to Object and registering `c.adopts<ControlTextEditingDelegate>()`.
class ControlTextEditingDelegate {
public:
    virtual ~ControlTextEditingDelegate() = default;

    // With the control as object and the field editor under "NSFieldEditor": the first change of
    // an edit, each change, and the end of an edit whose text was taken.
    virtual void controlTextDidBeginEditing(Notification* notification) {}
    virtual void controlTextDidChange(Notification* notification) {}
    virtual void controlTextDidEndEditing(Notification* notification) {}
    // Whether an edit may begin; the default lets it.
    virtual bool controlTextShouldBeginEditing(Control* control, FieldEditor* fieldEditor) { return true; }
    // Whether the edited text may stand (its value was read); the default lets it.
    virtual bool controlTextShouldEndEditing(Control* control, FieldEditor* fieldEditor) { return true; }
    // The formatter refused the text with the error: YES keeps the text itself as the value, NO
    // (the default) keeps the field editing.
    virtual bool controlDidFailToFormatStringErrorDescription(Control* control, String* string, String* error) { return false; }
    // A command of the keys that end or move an edit ("insertNewline:", "insertTab:",
    // "insertBacktab:"), asked by the fields that honour it (a table's cell editor) before they act:
    // YES when the delegate carried it out itself.
    virtual bool controlTextViewDoCommandBySelector(Control* control, FieldEditor* textView, String* command) { return false; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("controlTextDidBeginEditing:", &ControlTextEditingDelegate::controlTextDidBeginEditing);
        c.method("controlTextDidChange:", &ControlTextEditingDelegate::controlTextDidChange);
        c.method("controlTextDidEndEditing:", &ControlTextEditingDelegate::controlTextDidEndEditing);
        c.method("control:textShouldBeginEditing:", &ControlTextEditingDelegate::controlTextShouldBeginEditing);
        c.method("control:textShouldEndEditing:", &ControlTextEditingDelegate::controlTextShouldEndEditing);
        c.method("control:didFailToFormatString:errorDescription:",
            &ControlTextEditingDelegate::controlDidFailToFormatStringErrorDescription);
        c.method("control:textView:doCommandBySelector:", &ControlTextEditingDelegate::controlTextViewDoCommandBySelector);
    }
};
