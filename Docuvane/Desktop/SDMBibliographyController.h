#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

class Notification;
class OVDisplayGroup;
class PopUpButton;

// The owner of a bibliography entry's viewer: the type pop-up lists the translated entry types in
// table order (its index is the entry's `inputType`), and the record display group shows the
// entry's fields as key and value records — refilled when the entry or its type changes, and
// written back into the entry when a value is edited. The selected entry can be the target of a
// link marked in a document.
//
// The pop-up and the display groups are the form's (outlets). Main thread only.
class SDMBibliographyController : public NativeSuperController {
    OBJECT_CLASS(SDMBibliographyController)
public:
    ~SDMBibliographyController() override;

    void setTypePopUpButton(Object* popUp);
    void setBibliographyDisplayGroup(OVDisplayGroup* group) { entries_ = group; }
    void setRecordDisplayGroup(OVDisplayGroup* group) { records_ = group; }
    PopUpButton* typePopUpButton() const { return typePopUp_.get(); }
    OVDisplayGroup* bibliographyDisplayGroup() const { return entries_.get(); }
    OVDisplayGroup* recordDisplayGroup() const { return records_.get(); }

    void awakeFromSleep() override;
    void shutdown() override;
    void preparePlugInMenuForWindowController(FBMarkupController* controller) override;

    void displayGroupDidChangeSelection(Notification* notification);
    void subjectChanged(Notification* notification);
    // The selected entry's type in the pop-up and its field records into the record display group.
    void updateRecords();
    void createLink(Object* sender);

private:
    WeakRef<PopUpButton> typePopUp_;
    WeakRef<OVDisplayGroup> entries_;
    WeakRef<OVDisplayGroup> records_;
    // Set while the record display group is refilled: its change is no edit.
    bool suppressSubjectChanged_ = false;
};
