#pragma once

#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Gui/Lists/TableViewDataSource.h"

#include <optional>
#include <utility>
#include <vector>

// Asked before a Control drag of the selected rows starts.
class FBTableViewDragHandlerProtocol {
public:
    virtual ~FBTableViewDragHandlerProtocol() = default;
    virtual bool beginDragOperationInTableView(TableView* tableView) { return true; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("beginDragOperationInTableView:", &FBTableViewDragHandlerProtocol::beginDragOperationInTableView);
    }
};

// Takes what is dropped on a table; the table view classes that accept drops decide how.
class FBTableViewDropHandlerProtocol {
public:
    virtual ~FBTableViewDropHandlerProtocol() = default;

    template <class Builder>
    static void registerSelectors(Builder&)
    {
    }
};

// What a form's table asks its delegate (normally its table view association) besides the platform
// table's delegate questions: the pasteboard types of a drag of the selected rows and the edit
// actions. Every answer has a default (no types, no deleting, nothing done); a delegate that does
// not adopt the protocol is asked nothing. Registered with `c.adopts<FBTableViewEditingDelegate>()`.
class FBTableViewEditingDelegate {
public:
    virtual ~FBTableViewEditingDelegate() = default;

    // The pasteboard types of a Control drag of the selected rows; nil or empty for none.
    virtual Ref<Array> pboardTypes() { return nullptr; }
    // Whether the table's delete action may delete the selection, and deleting it.
    virtual bool isDeleteEnabled() { return false; }
    virtual void deleteSelection(Object* sender) {}
    // After the table's drag-and-drop handler took copy: or paste:.
    virtual void copyRows(Object* sender) {}
    virtual void pasteRows(Object* sender) {}
    // YES when the delegate cut the selected rows itself; NO lets the table copy and delete them.
    virtual bool cutRows(Object* sender) { return false; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("pboardTypes", &FBTableViewEditingDelegate::pboardTypes);
        c.method("isDeleteEnabled", &FBTableViewEditingDelegate::isDeleteEnabled);
        c.method("delete:", &FBTableViewEditingDelegate::deleteSelection);
    }
};

// The table of the forms' lists: double clicks with modifier keys send their own actions and are
// posted, mouse downs and right clicks are posted, the delete action deletes through the delegate
// (asking first when told to), a Control drag drags the selected objects with the pasteboard types
// and data of the delegate, and the column widths are kept in the user defaults under the
// autosave name. Its delegate is normally a table view association.
//
// Ownership: drag and drop handlers and the modifier action target are back links.
class FBTableView : public TableView, public PasteboardOwner, public TableViewDataSource {
    OBJECT_CLASS(FBTableView)
public:
    FBTableView();
    explicit FBTableView(Rect frame);
    ~FBTableView() override;

    // Sizes the last column to fit when the form comes up; records the widths when it closes.
    void awakeFromSleep();
    void powerdown();
    // Stores "width" and "key" of every column, in column order, under the autosave name.
    void recordTableColumnWidths();
    // The widths stored under the name by column identifier, in their order; entries whose width
    // is no positive number, or without a key, are left out.
    static std::vector<std::pair<Ref<String>, double>> storedTableColumnWidths(const String& autosaveName);

    String* autosaveName() const { return tableIdent_.get(); }
    void setAutosaveName(const String* name);
    bool draggingEnabled() const { return draggingEnabled_; }
    void setDraggingEnabled(bool enabled) { draggingEnabled_ = enabled; }
    bool droppingEnabled() const { return droppingEnabled_; }
    void setDroppingEnabled(bool enabled);
    // Must adopt FBTableViewDragHandlerProtocol; another object is refused with a log line.
    Object* dragHandler() const { return dragHandler_.get(); }
    void setDragHandler(Object* handler);
    Object* dropHandler() const { return dropHandler_.get(); }
    void setDropHandler(Object* handler);
    // An empty list registers nothing.
    void registerForDraggedTypes(const Array& types);
    // The editing delegate's pasteboard types; none without one.
    virtual Ref<Array> pboardTypes() const;
    // The delegate as an adopter of FBTableViewEditingDelegate; nil when it adopts none.
    FBTableViewEditingDelegate* editingDelegate() const;
    virtual Ref<Array> acceptedPboardTypes() const { return pboardTypes(); }
    void pasteboardProvideDataForType(Pasteboard* pasteboard, String* type) override;
    virtual Ref<Image> dragImage() const;
    // Replaces the data cell of the column; an index beyond the columns is ignored.
    void setDataCellForColumnAtIndex(Cell* cell, long index);

    std::optional<Selector> shiftDoubleAction() const { return shiftDoubleAction_; }
    std::optional<Selector> controlShiftDoubleAction() const { return controlShiftDoubleAction_; }
    std::optional<Selector> commandShiftDoubleAction() const { return commandShiftDoubleAction_; }
    void setShiftDoubleAction(std::optional<Selector> action) { shiftDoubleAction_ = action; }
    void setControlShiftDoubleAction(std::optional<Selector> action) { controlShiftDoubleAction_ = action; }
    void setCommandShiftDoubleAction(std::optional<Selector> action) { commandShiftDoubleAction_ = action; }
    // The explicit receiver of the modifier double actions, else the view's target.
    Object* modifierActionTarget() const;
    void setModifierActionTarget(Object* target) { modifierActionTarget_ = target; }
    bool allowsDeletion() const { return allowsDeletion_; }
    void setAllowsDeletion(bool allows) { allowsDeletion_ = allows; }
    bool confirmDeletion() const { return confirmDeletion_; }
    void setConfirmDeletion(bool confirm) { confirmDeletion_ = confirm; }
    void setSuppressAlteredDragBehaviour(bool suppress) { suppressAlteredDragBehaviour_ = suppress; }
    void setExtendSelection(bool extend);

    // A click into an inactive window acts on the table at once.
    bool acceptsFirstMouse(Event* event) override;
    unsigned draggingSourceOperationMaskForLocal(bool local) override;
    unsigned tableViewValidateDropProposedRowProposedDropOperation(TableView* tableView, DraggingInfo* info, long row, int operation) override;
    bool tableViewAcceptDropRowDropOperation(TableView* tableView, DraggingInfo* info, long row, int operation) override;

    void handleDoubleClickControlPressedShiftPressed(bool control, bool shift);
    void handleDoubleClickControlPressedShiftPressedCommandPressed(bool control, bool shift, bool command);

    void mouseDown(Event* event) override;
    // The other mouse-down behaviour: every click drags or reduces the selection itself.
    void mouseDownForEveryClick(Event* event);
    void rightMouseDown(Event* event) override;
    void rightMouseUp(Event* event) override;
    // The delete action.
    void deleteRows(Object* sender);

private:
    struct Click;
    Click beginClick(Event& event);
    void postNotification(const Key& name, Dictionary* userInfo);
    // The selection rules of a click that selects by itself (the click activating the window).
    void selectRowForOwnClick(long row, bool extend);
    // After a press: a drag drags the selected objects, a release reduces a multiple selection
    // to the pressed row unless extending.
    void trackControlDrag(Event& mouseDown, long pressedRow, bool extend);
    void dragSelectedObjects(Event& mouseDown, Event& dragEvent);
    void sendDoubleAction(bool logWhenUnanswered);

    WeakRef<Object> dragHandler_;
    WeakRef<Object> dropHandler_;
    WeakRef<Object> modifierActionTarget_;
    Ref<String> tableIdent_;
    std::optional<Selector> shiftDoubleAction_;
    std::optional<Selector> controlShiftDoubleAction_;
    std::optional<Selector> commandShiftDoubleAction_;
    bool draggingEnabled_ = true;
    bool droppingEnabled_ = false;
    bool allowsDeletion_ = false;
    bool confirmDeletion_ = false;
    bool suppressAlteredDragBehaviour_ = false;
    bool activatingClick_ = false;
};

// With the table as object.
DECLARE_NOTIFICATION_NAME(SRTableViewMouseDownNotificationName);
// "controlPressed", "shiftPressed", "commandPressed": "YES" for each modifier pressed.
DECLARE_NOTIFICATION_NAME(SRTableViewDoubleClickedNotificationName);
// "event", and "selectedRow": the row under the pointer, -1 outside the rows.
DECLARE_NOTIFICATION_NAME(SRTableViewRightMouseDownNotificationName);
// "event".
DECLARE_NOTIFICATION_NAME(SRTableViewRightMouseUpNotificationName);
