#pragma once

#include "Appterra/Desktop/Containers/FBContainerView.h"
#include "Appterra/Desktop/Containers/FBContainerViewProtocols.h"
#include "Facetta/Markup/GSMarkupMadeObject.h"
#include "Quarivo/FormViews/DraggedFilesPromiseManager.h"

#include <cstdint>
#include <memory>

class OVEntity;

// The icon view of forms, above all for stored files. Files dropped from the desktop become
// objects of the display group whose blob key holds the file (a folder as its serialized
// wrapper) and whose name key holds the file name. A double click writes the item's file into a
// private folder of its own, locks the object, opens the file with the desktop's program and takes
// changes of the file back into the object every two seconds, until the item is deleted or the
// form powers down. Objects of the group's entity, of the entity it cares for and of the
// handler's entities can be dropped in; an access handler may forbid opening, changing or deleting.
//
// Ownership: the view keeps the opened items (folder, last read file and timer each) and the item
// views beside the last drop point (they outlive the reload that follows the drop); its
// drag-and-drop and access handlers are back links, like its delegate. Main thread only.
class FormContainerView : public FBContainerView,
                          public FBContainerViewDoubleClickTarget,
                          public FBContainerViewDragHandlerProtocol,
                          public DraggingSource,
                          public GSMarkupMadeObject,
                          private PromisedMailsReceiver {
    OBJECT_CLASS(FormContainerView)
public:
    FormContainerView();
    explicit FormContainerView(Rect frame);
    ~FormContainerView() override;

    // Keys of the items' stored file and file name.
    String* blobKey() const { return blobKey_.get(); }
    void setBlobKey(String* key);
    String* nameKey() const { return nameKey_.get(); }
    void setNameKey(String* key);

    // The handlers must adopt FormContainerViewDragAndDropHandler and FormContainerViewAccessHandler;
    // another object is refused with a log line. Drops are taken exactly while a drag-and-drop
    // handler is set.
    Object* dragAndDropHandler() const { return dragAndDropHandler_.get(); }
    void setDragAndDropHandler(Object* handler);
    Object* accessHandler() const { return accessHandler_.get(); }
    void setAccessHandler(Object* handler);
    void setDroppingEnabled(bool enabled) override;

    // Types. The items are the objects of the display group of the delegate's "source" aspect.
    OVDisplayGroup* displayGroup() const override;
    static Ref<String> pboardTypeForEntity(const OVEntity& entity);
    Ref<String> pboardType() const override;
    Ref<Array> acceptedOwnPboardTypes() const;
    Ref<Array> acceptedCarePboardTypes() const;
    Ref<Array> acceptedHandlerPboardTypes() const;
    Ref<Array> acceptedPboardTypes() const override;

    // Dropping.
    unsigned draggingEntered(DraggingInfo* info) override;
    unsigned draggingUpdated(DraggingInfo* info) override;
    bool prepareForDragOperation(DraggingInfo*) override { return true; }
    bool performDragOperation(DraggingInfo* info) override;
    void concludeDragOperation(DraggingInfo* info) override;
    void draggingEnded(DraggingInfo* info) override;
    // Promised mails arrived: the handler gets them.
    void draggedFilesPromiseManagerReceived(Notification* notification);
    DraggedFilesPromiseManager* promiseManager() const { return promisedFiles_.manager(); }
    // Where and how the last drop came: the item views left and right of the drop point (none
    // when it hit an item), the item hit, the drag's operation mask.
    View* leftView() const { return leftView_.get(); }
    View* rightView() const { return rightView_.get(); }
    Object* hitItem() const { return hitItem_.get(); }
    uint64_t draggingSourceOperationMask() const { return draggingSourceOperationMask_; }

    // Dragging items out as files.
    unsigned draggingSourceOperationMaskForLocal(bool) override { return DragOperationCopy | DragOperationLink | DragOperationGeneric | DragOperationPrivate; }
    bool beginDragOperationInContainerView(FBContainerView* view) override;
    void pasteboardProvideDataForTypesItemView(Pasteboard* pasteboard, Array* types, View* itemView) override;
    void pasteboardProvideDataForTypes(Pasteboard* pasteboard, Array* types) override;

    // Items on disk. The folder is made on first use (nil when it cannot be: error 11); the path
    // is nil when the stored name is no usable file name.
    Ref<String> directoryForItem(Object* item);
    Ref<String> pathForItem(Object* item);
    bool writeItemToDisk(Object* item);
    // Opens the selected item (the double action of carrier forms); Control reveals it instead.
    void itemDoubleClickedEvent(Object* sender, Event* event);
    void openItem(Object* item, uint64_t modifierFlags);
    // A double click sent to the view itself as its own target.
    void performDoubleActionsWithFlags(Number* modifierFlags) override;
    // Takes the changed files of the opened items back into their objects.
    void checkForChanges();
    void unlockItems();
    void willDeleteItems(Array* items) override;
    // Asks the access handler for each selected item first: one refusal deletes nothing (error 7).
    void deleteItems(Object* sender) override;
    // Unlocks the items, stops watching them and removes their folders (also when the form goes).
    void powerdown() override;
    // Whether the item was written to disk and is watched for changes.
    bool isOpenedItem(Object* item) const;
    bool isWatchedItem(Object* item) const;

    void mouseDown(Event* event) override;
    bool becomeFirstResponder() override;
    bool acceptsFirstMouse(Event*) override { return true; }

private:
    struct OpenedItems;
    void recordDropPosition(DraggingInfo& info);
    void dropFiles(OVDisplayGroup& group, const Array& paths);
    void dropOwnObjects(OVDisplayGroup& group, Pasteboard& pasteboard);
    void dropCaredForObjects(OVDisplayGroup& group, Pasteboard& pasteboard);
    // The handler takes the drop (answers true); of another process's drop only its types that are
    // no object identities or archives.
    bool concludeDropThroughHandler(Pasteboard& pasteboard, bool fromThisProcess);
    void startWatching(Object& item);
    void promisedMailsReceived(Dictionary& mails) override;

    Ref<String> blobKey_;
    Ref<String> nameKey_;
    std::unique_ptr<OpenedItems> opened_;
    Ref<View> leftView_;
    Ref<View> rightView_;
    WeakRef<Object> dragAndDropHandler_;
    WeakRef<Object> accessHandler_;
    Ref<Object> hitItem_;
    uint64_t draggingSourceOperationMask_ = 0;
    PromisedFilesDrop promisedFiles_ {*this};
};
