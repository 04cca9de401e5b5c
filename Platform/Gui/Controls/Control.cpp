/*
 * Keeps a control's value and settings in its cell and reports changes of them to whatever shows
 * the control. The setters for these write to the cell first and then call the virtual
 * cellChanged, which by default asks for a redraw and which subclasses override to update a native
 * widget. The value getters go through validatedCell, so text still being typed is taken in before
 * the cell is read. Text-editing notifications reach the delegate first and the notification
 * center after it.
 */
#include "Platform/Gui/Controls/Control.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Logging/LogLine.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/ControlTextEditingDelegate.h"
#include "Platform/Gui/Controls/FieldEditor.h"
#include "Platform/Gui/Private/QtGui.h"

DEFINE_NOTIFICATION_NAME_TEXT(ControlTextDidBeginEditingNotification, "NSControlTextDidBeginEditingNotification");
DEFINE_NOTIFICATION_NAME_TEXT(ControlTextDidChangeNotification, "NSControlTextDidChangeNotification");
DEFINE_NOTIFICATION_NAME_TEXT(ControlTextDidEndEditingNotification, "NSControlTextDidEndEditingNotification");

DEFINE_CLASS(Control, View,
    c.keyAccessor("objectValue", &Control::objectValue);
    c.keyAccessor("stringValue", &Control::stringValue);
    c.keyAccessor("intValue", &Control::intValue);
    c.keyAccessor("isEnabled", &Control::isEnabled);
    c.keySetter("setEnabled:", &Control::setEnabled);
    c.method("setObjectValue:", &Control::setObjectValue);
    c.method("sizeToFit", &Control::sizeToFit););

Control::Control()
    : Control(Rect {})
{
}

Control::Control(Rect frame)
    : View(frame)
{
}

Control::~Control() = default;

Cell* Control::cell() const
{
    // Made here and not in the constructor, where a subclass's makeCell could not be reached yet.
    // After setCell with null, the next call makes a new cell.
    if (!cell_)
        cell_ = makeCell();
    return cell_.get();
}

Cell* Control::validatedCell() const
{
    // The answer is ignored: if the typed text is refused, the getter returns what the cell holds.
    // The cast is needed because validateEditing may change the control.
    const_cast<Control*>(this)->validateEditing();
    return cell();
}

void Control::setCell(Cell* cell)
{
    cell_ = cell;
    cellChanged();
}

void Control::setObjectValue(Object* value)
{
    cell()->setObjectValue(value);
    cellChanged();
}

void Control::setStringValue(const String& text)
{
    cell()->setStringValue(text);
    cellChanged();
}

void Control::setIntValue(int value)
{
    cell()->setIntValue(value);
    cellChanged();
}

void Control::setDoubleValue(double value)
{
    cell()->setDoubleValue(value);
    cellChanged();
}

void Control::setFormatter(Formatter* formatter)
{
    cell()->setFormatter(formatter);
    cellChanged();
}

void Control::setFont(Font* font)
{
    cell()->setFont(font);
    cellChanged();
}

void Control::setAlignment(int alignment)
{
    cell()->setAlignment(alignment);
    cellChanged();
}

void Control::setEnabled(bool enabled)
{
    cell()->setEnabled(enabled);
    cellChanged();
}

bool Control::sendAction(std::optional<Selector> action, Object* target)
{
    // No action means nothing is sent and the answer is false, whatever the target.
    if (!action)
        return false;
    // The receiver may drop the last other reference to this control while the action runs.
    Ref<Control> keep(this);
    return Application::sharedApplication().sendAction(*action, target, this);
}

void Control::sizeToFit()
{
    setFrameSize(cell()->cellSize());
}

void Control::setDelegate(Object* delegate)
{
    // Null skips the check and clears the delegate; a refused object leaves the earlier one in
    // place.
    if (delegate && !dynamic_cast<ControlTextEditingDelegate*>(delegate)) {
        writeLogLine(className() + ": " + delegate->className() + " does not adopt ControlTextEditingDelegate and is not set as delegate");
        return;
    }
    delegate_ = delegate;
}

ControlTextEditingDelegate* Control::textEditingDelegate() const
{
    return dynamic_cast<ControlTextEditingDelegate*>(delegate_.get());
}

bool Control::acceptsFirstResponder()
{
    // Being enabled is not enough: the cell's text must also be editable or selectable, so by this
    // rule a plain label does not take the focus.
    return isEnabled() && (cell()->isEditable() || cell()->isSelectable());
}

void Control::drawRect(const Rect& dirtyRect)
{
    // A native control shows its value itself; the cell draws the others (labels, images).
    if (NativeView* native = existingNativeView(); native && native->ownBehaviour)
        return;
    cell()->drawWithFrame(bounds(), *this);
}

void Control::postTextNotification(const Key& name, void (ControlTextEditingDelegate::*method)(Notification*), FieldEditor* editor)
{
    // Without an editor the notification carries no user info at all, so observers must allow for
    // null.
    Ref<Dictionary> userInfo = editor ? Dictionary::withEntries({{"NSFieldEditor"_s, Ref<Object>(editor)}}) : nullptr;
    auto notification = make<Notification>(Ref<String>(const_cast<Key*>(&name)), Ref<Object>(this), userInfo);
    if (ControlTextEditingDelegate* delegate = textEditingDelegate()) {
        // The control holds its delegate weakly, so this reference keeps it alive if its own
        // callback releases it.
        Ref<Object> keep(delegate_.get());
        // An exception caught here does not stop the post to the notification center below, which
        // also happens when there is no delegate.
        runCatchingExceptions(*keep, name.utf8().c_str(), [&] { (delegate->*method)(notification.get()); });
    }
    NotificationCenter::defaultCenter().postNotification(notification);
}
