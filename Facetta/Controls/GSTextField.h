#pragma once

#include "Facetta/Controls/GSControlAdditions.h"
#include "Facetta/LayoutViews/GSViewSizing.h"
#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Pasteboard/Dragging.h"

class Array;
class GSTextField;
class Pasteboard;

// What a text field asks the object that takes drops on it. Every answer has a default: a handler
// without accepted types takes no drop.
class GSTextFieldDragAndDropHandler {
public:
    virtual ~GSTextFieldDragAndDropHandler() = default;
    // The pasteboard types the field takes, in the order the handler reads them; nil for none.
    virtual Ref<Array> acceptedPboardTypesInTextField(GSTextField* field) { return nullptr; }
    // Called once per accepted type when a drop ends, whether or not the pasteboard holds it.
    virtual void textFieldConcludeDragWithPasteboardForPboardType(GSTextField* field, Pasteboard* pasteboard, String* type) {}
    virtual void concludeDragOperationDidFinish(GSTextField* field) {}

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("acceptedPboardTypesInTextField:", &GSTextFieldDragAndDropHandler::acceptedPboardTypesInTextField);
        c.method("textField:concludeDragWithPasteboard:forPboardType:",
            &GSTextFieldDragAndDropHandler::textFieldConcludeDragWithPasteboardForPboardType);
        c.method("concludeDragOperationDidFinish:", &GSTextFieldDragAndDropHandler::concludeDragOperationDidFinish);
    }
};

// The text field of markup: a minimum size the markup may force, the label before it greyed while
// it is disabled (and its own background set by its state unless forced), drops handed to a
// handler, and a Shift double click announced.
//
// Ownership: the field keeps its label, its forced background and its drop handler.
class GSTextField : public TextField, public GSSizedView, public GSForcedMinimumSize, public GSPreceedingLabelHolder,
                    public DraggingDestination {
    OBJECT_CLASS(GSTextField)
public:
    using TextField::TextField;
    ~GSTextField() override;

    Size minimumSizeForContent() override { return forcedMinimumSize(*this); }
    void sizeToFitContent() override { sizeToFitByKind(*this); }

    // Greys the label and sets the background: the forced one, else white when enabled and a light
    // grey when not.
    void setEnabled(bool enabled) override;
    void setForcedBackgroundColor(Color* color);
    Color* forcedBackgroundColor() const noexcept { return forcedBackgroundColor_.get(); }
    // The background of a disabled field without a forced one.
    static Ref<Color> disabledBackgroundColor();

    // Keeps the handler and takes drops exactly when there is one. A handler that does not adopt
    // GSTextFieldDragAndDropHandler is refused with a log line.
    void setDragAndDropHandler(Object* handler);
    Object* dragAndDropHandler() const noexcept { return dragAndDropHandler_.get(); }
    // Registers the field for the handler's types, or unregisters it.
    void setDroppingEnabled(bool enabled);
    bool droppingEnabled() const noexcept { return droppingEnabled_; }

    void mouseDown(Event* event) override;

    unsigned draggingEntered(DraggingInfo* info) override;
    unsigned draggingUpdated(DraggingInfo* info) override;
    bool prepareForDragOperation(DraggingInfo* info) override { return true; }
    bool performDragOperation(DraggingInfo* info) override;
    void concludeDragOperation(DraggingInfo* info) override;

private:
    GSTextFieldDragAndDropHandler* handler() const;
    Ref<Array> acceptedTypes();
    // The accepted types a drop may bring: a drag from another process brings no object identities.
    Ref<Array> typesTakenFromDrag(const DraggingInfo* info);

    Ref<Object> dragAndDropHandler_;
    Ref<Color> forcedBackgroundColor_;
    bool droppingEnabled_ = false;
};

// Posted after a double click with Shift held on a markup text field, with the field as object.
DECLARE_NOTIFICATION_NAME(GSTextFieldShiftDoubledClickedNotificationName);

// The secure text field of markup ("instanceOf" of a text field tag): a minimum size the markup
// may force.
class GSSecureTextField : public SecureTextField, public GSSizedView, public GSForcedMinimumSize {
    OBJECT_CLASS(GSSecureTextField)
public:
    using SecureTextField::SecureTextField;
    ~GSSecureTextField() override;

    Size minimumSizeForContent() override { return forcedMinimumSize(*this); }
    void sizeToFitContent() override { sizeToFitByKind(*this); }
};
