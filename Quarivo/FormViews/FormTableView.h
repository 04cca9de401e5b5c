#pragma once

#include "Facetta/Tables/GSTableView.h"
#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormViews/DraggedFilesPromiseManager.h"

class Dictionary;
class FormTableView;
class GSMarkupTagTableView;
class Notification;
class Number;
class OVDisplayGroup;
class OVEntity;
class OVModel;
class OVRelationship;

// The optional handler operations whose mere presence changes what the table does with a drop.
enum FormTableViewHandlerOperation : unsigned {
    // tableView:concludeDragWithPasteboard:forPboardType: takes the whole drop, type by type.
    FormTableViewHandlerConcludesByType = 1,
    // tableView:concludeDragWithObjectIDs:forEntiytName: takes dropped objects by entity.
    FormTableViewHandlerConcludesByEntity = 2,
    // acceptObject:tableView: filters dropped objects and care drops.
    FormTableViewHandlerFiltersObjects = 4,
};

// What a form table asks the object that handles its drops, copies and pastes (usually the form's
// controller). Every operation has a default answer; `answeredOperations` names those of the
// three above that the handler implements, and a nil list stands for a list operation it does not
// answer. A class adopts it by deriving from it next to Object and registering
// `c.adopts<FormTableViewDragAndDropHandler>()`.
class FormTableViewDragAndDropHandler {
public:
    virtual ~FormTableViewDragAndDropHandler() = default;

    virtual unsigned answeredOperations() const { return 0; }
    // Entity names whose per-entity types (with those of their sub-entities) the table takes.
    virtual Ref<Array> acceptedEntityNamesInTableView(FormTableView* tableView) { return nullptr; }
    // Further pasteboard types the table takes; with FormTableViewHandlerConcludesByType the drop is
    // handed over once per type of this list.
    virtual Ref<Array> acceptedPboardTypesInTableView(FormTableView* tableView) { return nullptr; }
    virtual void tableViewConcludeDragWithPasteboardForPboardType(FormTableView* tableView, Pasteboard* pasteboard, String* type) {}
    // The selector's spelling ("Entiyt") is the one existing handlers implement.
    virtual void tableViewConcludeDragWithObjectIDsForEntiytName(FormTableView* tableView, Array* objectIDs, String* entityName) {}
    virtual bool acceptObjectTableView(Object* object, FormTableView* tableView) { return true; }
    // An intermediate row that a care drop found or made.
    virtual void touchedIntermediateTableView(Object* intermediate, FormTableView* tableView) {}
    // After every drop.
    virtual void concludeDragOperationDidFinish(FormTableView* tableView) {}
    virtual unsigned tableViewValidateDropProposedRowProposedDropOperation(TableView* tableView, DraggingInfo* info, long row, int operation)
    {
        return DragOperationCopy | DragOperationLink | DragOperationGeneric | DragOperationPrivate;
    }
    virtual bool tableViewAcceptDropRowDropOperation(TableView* tableView, DraggingInfo* info, long row, int operation) { return true; }
    // File path to file data of the mails dropped from a mail program.
    virtual void tableViewReceiveDroppedMails(FormTableView* tableView, Dictionary* mails) {}
    virtual void declareTypesAndSetDataForPasteboard(Pasteboard* pasteboard) {}
    virtual void pasteFromPasteboard(Pasteboard* pasteboard) {}

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("acceptedEntityNamesInTableView:", &FormTableViewDragAndDropHandler::acceptedEntityNamesInTableView);
        c.method("acceptedPboardTypesInTableView:", &FormTableViewDragAndDropHandler::acceptedPboardTypesInTableView);
        c.method("tableView:concludeDragWithPasteboard:forPboardType:",
            &FormTableViewDragAndDropHandler::tableViewConcludeDragWithPasteboardForPboardType);
        c.method("tableView:concludeDragWithObjectIDs:forEntiytName:",
            &FormTableViewDragAndDropHandler::tableViewConcludeDragWithObjectIDsForEntiytName);
        c.method("acceptObject:tableView:", &FormTableViewDragAndDropHandler::acceptObjectTableView);
        c.method("touchedIntermediate:tableView:", &FormTableViewDragAndDropHandler::touchedIntermediateTableView);
        c.method("concludeDragOperationDidFinish:", &FormTableViewDragAndDropHandler::concludeDragOperationDidFinish);
        c.method("tableView:validateDrop:proposedRow:proposedDropOperation:",
            &FormTableViewDragAndDropHandler::tableViewValidateDropProposedRowProposedDropOperation);
        c.method("tableView:acceptDrop:row:dropOperation:", &FormTableViewDragAndDropHandler::tableViewAcceptDropRowDropOperation);
        c.method("tableView:receiveDroppedMails:", &FormTableViewDragAndDropHandler::tableViewReceiveDroppedMails);
        c.method("declareTypesAndSetDataForPasteboard:", &FormTableViewDragAndDropHandler::declareTypesAndSetDataForPasteboard);
        c.method("pasteFromPasteboard:", &FormTableViewDragAndDropHandler::pasteFromPasteboard);
    }
};

// Adopted by a table tag that runs the form's double actions, or the desktop's modified actions,
// for a double click with modifier keys. The argument is the event's modifier flags.
class FormTableViewModifiedDoubleClickTarget {
public:
    virtual ~FormTableViewModifiedDoubleClickTarget() = default;
    virtual void performDoubleActionsWithFlags(Number* flags) {}

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("performDoubleActionsWithFlags:", &FormTableViewModifiedDoubleClickTarget::performDoubleActionsWithFlags);
    }
};

// The table of running forms. A Control drag drags the selected rows out under every type other
// forms, the desktop, the map viewer and other databases read; drops insert dropped objects, make
// intermediate rows for a care relationship, or go to the drag-and-drop handler; copy, paste and
// delete ask the handler; modified double clicks run their own actions; Command with an arrow key
// is posted.
//
// Object identities name entities by this process's numbers, so object drops ("OVObjectsPboardType",
// the per-entity types) are taken only from drags of this process; other processes' objects come
// as "OVRemoteObjectsPboardType".
//
// Ownership: the handler is a back link (the form's controller owns the form); the promise
// manager is the view's own until the promised files arrived. Main thread only.
class FormTableView : public GSTableView, private PromisedMailsReceiver {
    OBJECT_CLASS(FormTableView)
public:
    // The type of dragged objects: a property list of their identities' texts.
    static constexpr const char* ObjectsPboardType = "OVObjectsPboardType";
    // The type of objects of another database or process: a property list of global id texts, the
    // one object type that travels through the desktop's clipboard.
    static constexpr const char* RemoteObjectsPboardType = "OVRemoteObjectsPboardType";

    FormTableView();
    explicit FormTableView(Rect frame);
    ~FormTableView() override;

    FormTableView* tableView() { return this; }
    Ref<String> description() const override;

    // The display group of the delegate's "source" aspect; nil unless the delegate is an association.
    OVDisplayGroup* displayGroup() const;
    OVEntity* entity() const;
    // "Objekto<entity name>PboardType"; nil for no entity.
    static Ref<String> pboardTypeForEntity(const OVEntity* entity);
    Ref<String> pboardType() const;
    Ref<Array> acceptedOwnPboardTypes() const;
    Ref<Array> acceptedCarePboardTypes() const;
    Ref<Array> acceptedHandlerPboardTypes() const;
    // The types registered for drops: own, care and handler types, then the object, remote object
    // and promised-file types.
    Ref<Array> pboardTypes() const;
    Ref<Array> acceptedPboardTypes() const override { return pboardTypes(); }
    // The entities the handler names, each followed by its sub-entities; names the model does not
    // know are left out.
    Ref<Array> acceptedEntitiesInTableView(FormTableView* tableView, OVModel* model) const;

    // Must adopt FormTableViewDragAndDropHandler; another object is refused with a log line.
    // Dropping is enabled exactly while there is a handler.
    void setDragAndDropHandler(Object* handler);
    Object* dragAndDropHandler() const { return handler_.get(); }
    // The tag whose target the table is, when it is a markup table tag.
    GSMarkupTagTableView* markupTagTableView() const;

    void copy(Object* sender);
    void cut(Object* sender);
    void paste(Object* sender);
    void deleteSelection(Object* sender);

    void mouseDown(Event* event) override;
    void keyDown(Event* event) override;
    bool becomeFirstResponder() override;
    bool shouldDelayWindowOrderingForEvent(Event*) const { return true; }

    // Declares the types of the selected rows on the pasteboard and writes their data; NO when
    // nothing is selected.
    bool writeSelectedRowsToPasteboard(Pasteboard& pasteboard);
    // The drag image of the selection: several rows show "MultipleObjects", one "SingleObject".
    Ref<Image> dragImageForSelection() const;

    unsigned draggingSourceOperationMaskForLocal(bool local) override;
    unsigned tableViewValidateDropProposedRowProposedDropOperation(TableView* tableView, DraggingInfo* info, long row, int operation) override;
    bool tableViewAcceptDropRowDropOperation(TableView* tableView, DraggingInfo* info, long row, int operation) override;
    bool performDragOperation(DraggingInfo* info) override;
    void concludeDragOperation(DraggingInfo* info) override;
    void draggingEnded(DraggingInfo* info) override;
    void draggedFilesPromiseManagerReceived(Notification* notification);
    DraggedFilesPromiseManager* promiseManager() const { return promisedFiles_.manager(); }

private:
    FormTableViewDragAndDropHandler* handler() const;
    bool handlerAnswers(FormTableViewHandlerOperation operation) const;
    OVRelationship* careRelationship() const;
    // Types a drag from another process may bring: the object types of this process left out.
    Ref<Array> typesTakenFromOtherProcesses() const;
    void modifiedDoubleClick(Event& event, bool control, bool shift, bool command);
    void controlDrag(Event& event);
    void selectDropRow(DraggingInfo& info);
    // The handler's types, of another process's drop only those other processes' drops may carry.
    bool concludeByType(Pasteboard& pasteboard, bool fromThisProcess);
    bool concludeByEntity(Pasteboard& pasteboard);
    void concludeByOwnRules(Pasteboard& pasteboard);
    bool insertOwnObjects(Pasteboard& pasteboard);
    bool insertCareIntermediates(Pasteboard& pasteboard);
    void insertCareObjectsOfObjectsType(Pasteboard& pasteboard);

    void promisedMailsReceived(Dictionary& mails) override;

    WeakRef<Object> handler_;
    PromisedFilesDrop promisedFiles_ {*this};
};

// With the view's display group as object, just before rows are dragged out.
DECLARE_NOTIFICATION_NAME(FormTableViewBeginDragOperationNotification);
// "keyCode": the arrow key's code, for Command with an arrow key.
DECLARE_NOTIFICATION_NAME(FBFormTableViewKeyDownNotification);
