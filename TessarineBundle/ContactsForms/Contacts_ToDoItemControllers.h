#pragma once

#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Facetta/Markup/GSMarkupMadeObject.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/TextField.h"
#include "TessarineBundle/ContactsForms/Contacts_ContainerController.h"

class FBMarkupController;
class OVObject;

// The form of one to-do item, the container of its links (the item is the owner): files, mails
// and objects dropped there become the item's links, a double click opens what one leads to. The
// employee list shows the item's owner; "submit" hands the item to the employee chosen there (a
// resubmission due now for that employee's user, stored with the next save) or, for the user's
// own employee, asks for the resubmission panel for tomorrow at 9:00. An item without subject
// gets the cursor in its subject whenever its window becomes key.
class Contacts_ToDoItemController : public Contacts_ContainerController {
    OBJECT_CLASS(Contacts_ToDoItemController)
public:
    void awakeFromSleep() override;
    void shutdown() override;
    void displayGroupDidChangeSelection(Object* group);
    void windowDidBecomeKey(Object* notification);
    void submit(Object* sender);
    void generatePDF(Object* sender);

    void setEmployeeDisplayGroup(OVDisplayGroup* group) { employeeDisplayGroup_ = group; }
    void setSubjectField(TextField* field) { subjectField_ = field; }

private:
    OVObject* selectedItem() const;

    WeakRef<OVDisplayGroup> employeeDisplayGroup_;
    WeakRef<TextField> subjectField_;
    ObserverToken selectionChanged_;
    ObserverToken windowBecameKey_;
    Ref<Timer> pendingFocus_;
};

// The to-do items the user owns or must do, created from the day in the from field on (two months
// ago at first), of the selected employee when one is chosen, completed ones only with the switch.
class Contacts_ToDoItemManagerController : public Object, public GSMarkupMadeObject {
    OBJECT_CLASS(Contacts_ToDoItemManagerController)
public:
    void awakeFromSleep() override;
    void fetch(Object* sender);
    void add(Object* sender);
    void generatePDF(Object* sender);
    // For the print template: "from" the from field's text, "employee" the selected employee
    // ("employee.name" its name), any key the class does not know the listed items.
    Ref<Object> valueForUndefinedKey(const String& key) override;

    void setFormController(Object* controller) override;
    void setFromField(TextField* field) { fromField_ = field; }
    void setToDoItemDisplayGroup(OVDisplayGroup* group) { toDoItemDisplayGroup_ = group; }
    void setEmployeeDisplayGroup(OVDisplayGroup* group) { employeeDisplayGroup_ = group; }
    void setAlsoCompleteSwitch(Button* button) { alsoCompleteSwitch_ = button; }

protected:
    Ref<Object> ownValueForKey(const String& key) override;

private:
    WeakRef<FBMarkupController> formController_;
    WeakRef<TextField> fromField_;
    WeakRef<OVDisplayGroup> toDoItemDisplayGroup_;
    WeakRef<OVDisplayGroup> employeeDisplayGroup_;
    WeakRef<Button> alsoCompleteSwitch_;
    ObserverToken employeeSelection_;
};
