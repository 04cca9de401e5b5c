#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormViews/FormTableView.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

class OVDisplayGroup;
class OVEditingContext;
class OVObject;

// A table of links from the form's object to other objects: stored files, mails, anything of this
// process dropped on it. A dropped link row stands for the object it leads to; dropped files are
// stored in the blob service first, with the rights and folder a subclass gives. A double click
// opens the linked file or the linked object's viewer, a Shift double click always its viewer.
// The relation group is a detail group of the owner's links, so a row inserted there starts at
// the owner.
class Contacts_TableViewController : public NativeSuperController, public FormTableViewDragAndDropHandler {
    OBJECT_CLASS(Contacts_TableViewController)
public:
    void awakeFromSleep() override;

    void openInspector(Object* sender);
    void objectDoubleClicked(Object* sender);

    unsigned answeredOperations() const override { return FormTableViewHandlerConcludesByType; }
    Ref<Array> acceptedPboardTypesInTableView(FormTableView* tableView) override;
    void tableViewConcludeDragWithPasteboardForPboardType(FormTableView* tableView, Pasteboard* pasteboard, String* type) override;
    void tableViewReceiveDroppedMails(FormTableView* tableView, Dictionary* mails) override;

    // What dropped files get; nil here: the blob service's own rights, no folder, the file's name.
    virtual Ref<Object> defaultPrivileges() { return nullptr; }
    virtual Ref<OVObject> defaultFileFolder() { return nullptr; }
    virtual Ref<String> filenameForFilenames(const Array& paths) { return nullptr; }

    void setRelationDisplayGroup(OVDisplayGroup* group) { relationDisplayGroup_ = group; }
    void setOwnerDisplayGroup(OVDisplayGroup* group) { ownerDisplayGroup_ = group; }
    void setView(FormTableView* view) { view_ = view; }

protected:
    FormTableView* view() const { return view_.get(); }
    // Links the object from the owner unless it is linked already; a dropped link row stands for
    // the object it leads to. The object linked.
    Ref<OVObject> linkObject(OVObject& object);
    // Opens each object's viewer from the form's window.
    void openViewers(const Array& objects);

private:
    OVObject* selectedLink() const;
    void linkDroppedFiles(const Array& paths, OVEditingContext& context);

    WeakRef<OVDisplayGroup> relationDisplayGroup_;
    WeakRef<OVDisplayGroup> ownerDisplayGroup_;
    WeakRef<FormTableView> view_;
};
