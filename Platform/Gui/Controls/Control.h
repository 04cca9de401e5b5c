#pragma once

#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Views/View.h"

class ControlTextEditingDelegate;
class FieldEditor;
class Notification;

DECLARE_NOTIFICATION_NAME(ControlTextDidBeginEditingNotification);
DECLARE_NOTIFICATION_NAME(ControlTextDidChangeNotification);
DECLARE_NOTIFICATION_NAME(ControlTextDidEndEditingNotification);

// A view that shows a value through its cell and sends an action to a target when the user acts
// on it. The value, formatter, font, alignment, enabled state, tag, target and action are the
// cell's; the control shows changes of them in its native widget (a Qt control) or by drawing the
// cell.
//
// Ownership: the control owns its cell; the target and the delegate are back links.
class Control : public View {
    OBJECT_CLASS(Control)
public:
    Control();
    explicit Control(Rect frame);
    ~Control() override;

    // Made by makeCell on first use.
    Cell* cell() const;
    void setCell(Cell* cell);

    // The value getters take the text being typed first, as validateEditing does; the edit goes on.
    Object* objectValue() const { return validatedCell()->objectValue(); }
    void setObjectValue(Object* value);
    Ref<String> stringValue() const { return validatedCell()->stringValue(); }
    void setStringValue(const String& text);
    int intValue() const { return validatedCell()->intValue(); }
    void setIntValue(int value);
    double doubleValue() const { return validatedCell()->doubleValue(); }
    void setDoubleValue(double value);
    Formatter* formatter() const { return cell()->formatter(); }
    void setFormatter(Formatter* formatter);
    Font* font() const { return cell()->font(); }
    void setFont(Font* font);
    int alignment() const { return cell()->alignment(); }
    void setAlignment(int alignment);
    bool isEnabled() const { return cell()->isEnabled(); }
    // Virtual so that a control may show its enabled state beyond its cell (a label beside it).
    virtual void setEnabled(bool enabled);
    int tag() const override { return cell()->tag(); }
    void setTag(int tag) { cell()->setTag(tag); }
    Object* target() const { return cell()->target(); }
    void setTarget(Object* target) { cell()->setTarget(target); }
    std::optional<Selector> action() const { return cell()->action(); }
    void setAction(std::optional<Selector> action) { cell()->setAction(action); }
    bool isContinuous() const { return cell()->continuous(); }
    void setContinuous(bool continuous) { cell()->setContinuous(continuous); }

    // Sends the action to the target (nil: along the responder chain) with this control as
    // sender; answers whether someone took it.
    virtual bool sendAction(std::optional<Selector> action, Object* target);
    // Gives the control the size its cell needs.
    virtual void sizeToFit();

    // The delegate of text editing must adopt ControlTextEditingDelegate; another object is refused
    // with a log line.
    Object* delegate() const { return delegate_.get(); }
    void setDelegate(Object* delegate);
    ControlTextEditingDelegate* textEditingDelegate() const;
    // The field editor while the control's text is being edited, else nil.
    virtual FieldEditor* currentEditor() const { return nullptr; }
    // Ends the edit under way through the formatter; answers NO when the text was refused (the
    // control keeps editing) and YES otherwise.
    virtual bool abortEditing() { return false; }
    virtual bool validateEditing() { return true; }

    bool acceptsFirstResponder() override;
    void drawRect(const Rect& dirtyRect) override;

protected:
    // The cell a new control gets.
    virtual Ref<Cell> makeCell() const { return make<ActionCell>(); }
    // Shows the cell's value and settings in the native widget after they changed.
    virtual void cellChanged() { setNeedsDisplay(true); }
    // Posts a text-editing notification to the delegate and the notification center.
    void postTextNotification(const Key& name, void (ControlTextEditingDelegate::*method)(Notification*), FieldEditor* editor);

private:
    Cell* validatedCell() const;

    mutable Ref<Cell> cell_;
    WeakRef<Object> delegate_;
};
