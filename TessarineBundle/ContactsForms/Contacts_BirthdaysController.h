#pragma once

#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormViews/FormTableView.h"
#include "Quarivo/FormWindows/NativeSuperController.h"


// The birthdays: a person dropped onto the list becomes the selected birthday's person (of
// several persons the last one); other objects are left alone.
class Contacts_BirthdaysController : public NativeSuperController, public FormTableViewDragAndDropHandler {
    OBJECT_CLASS(Contacts_BirthdaysController)
public:
    void showPersons(Object* sender);

    unsigned answeredOperations() const override { return FormTableViewHandlerConcludesByType; }
    Ref<Array> acceptedPboardTypesInTableView(FormTableView* tableView) override;
    void tableViewConcludeDragWithPasteboardForPboardType(FormTableView* tableView, Pasteboard* pasteboard, String* type) override;

    void setBirthdayDisplayGroup(OVDisplayGroup* group) { birthdayDisplayGroup_ = group; }

private:
    WeakRef<OVDisplayGroup> birthdayDisplayGroup_;
};
