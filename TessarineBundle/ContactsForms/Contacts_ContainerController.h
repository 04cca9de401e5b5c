#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormViews/FormContainerView.h"
#include "Quarivo/FormViews/FormContainerViewHandlers.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

class Number;
class OVDisplayGroup;
class OVObject;

// The controller of a form's container of links (TXRelation) from the form's object to other
// things: objects dropped from other forms (a dropped link links its destination), files dropped
// from the desktop and mails from a mail program become links, the new files and e-mails open in
// their viewers; a double click opens the linked thing, a stored file through the blob manager.
// Nothing is saved: the links, files and e-mails are saved with the form. The base of the module's
// containers: subclasses answer the hooks differently.
class Contacts_ContainerController : public NativeSuperController, public FormContainerViewDragAndDropHandler {
    OBJECT_CLASS(Contacts_ContainerController)
public:
    void awakeFromSleep() override;

    Ref<Array> acceptedPboardTypesInContainerView(FormContainerView* view) override;
    bool answersConcludeDragWithPasteboard() override { return true; }
    void containerViewConcludeDragWithPasteboardForPboardType(FormContainerView* view, Pasteboard* pasteboard, String* type) override;
    // Mails (path → bytes) arrived for this controller's own view.
    void containerViewReceiveDroppedMails(FormContainerView* view, Dictionary* mailsByPath) override;
    void objectDoubleClicked(Object* sender);

    // The privileges every new file gets; nil leaves them alone.
    virtual Ref<Number> defaultPrivileges() { return nullptr; }
    // A folder for new files (subclasses' own use).
    virtual Ref<OVObject> defaultFileFolder() { return nullptr; }
    // The name dropped files are stored under; nil keeps each file's own name.
    virtual Ref<String> filenameForFilenames(const Array& filenames) { return nullptr; }

    OVDisplayGroup* relationDisplayGroup() const { return relationDisplayGroup_.get(); }
    OVDisplayGroup* ownerDisplayGroup() const { return ownerDisplayGroup_.get(); }
    FormContainerView* view() const { return view_.get(); }
    void setRelationDisplayGroup(OVDisplayGroup* group) { relationDisplayGroup_ = group; }
    void setOwnerDisplayGroup(OVDisplayGroup* group) { ownerDisplayGroup_ = group; }
    void setView(FormContainerView* view) { view_ = view; }

protected:
    // A new link to the object in the links; NO when the links refuse it. An object linked
    // already is not linked again.
    bool linkObject(OVObject& object);
    // Links the new files, gives them the default privileges and opens their viewers.
    void linkAndOpenFiles(const Array& files);

private:
    WeakRef<OVDisplayGroup> relationDisplayGroup_;
    WeakRef<OVDisplayGroup> ownerDisplayGroup_;
    WeakRef<FormContainerView> view_;
};
