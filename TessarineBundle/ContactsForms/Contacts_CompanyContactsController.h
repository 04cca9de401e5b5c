#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormViews/FormTableView.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

class Button;
class OVDisplayGroup;
class TextField;

// The Contacts page of a company's viewer: the people working for the company (its company
// contacts). It opens on the current relations (no end, or an end after now); the switch All shows
// every relation, off again only those without end. New makes a new person working there; persons
// and company contacts dropped on the table become new relations of their persons; Return in the
// name field opens the persons list at the persons of that last name. Its outlets are connected
// by the form's markup.
class Contacts_CompanyContactsController : public NativeSuperController, public FormTableViewDragAndDropHandler {
    OBJECT_CLASS(Contacts_CompanyContactsController)
public:
    void awakeFromSleep() override;
    void allClicked(Object* sender);
    void createContact(Object* sender);
    void showPerson(Object* sender);
    void seek(Object* sender);

    unsigned answeredOperations() const override { return FormTableViewHandlerConcludesByType; }
    Ref<Array> acceptedPboardTypesInTableView(FormTableView* tableView) override;
    void tableViewConcludeDragWithPasteboardForPboardType(FormTableView* tableView, Pasteboard* pasteboard, String* type) override;

    // Outlets.
    void setTableView(Object* table) { tableView_ = table; }
    void setIntermediateDisplayGroup(OVDisplayGroup* group) { intermediateDisplayGroup_ = group; }
    void setNameField(TextField* field) { nameField_ = field; }
    void setAllSwitch(Button* button) { allSwitch_ = button; }

private:
    // A new company contact of the person in the list, selected.
    void insertCompanyContactOfPerson(OVObject* person);
    void showRelations(OVQualifier* qualifier);

    WeakRef<Object> tableView_;
    WeakRef<OVDisplayGroup> intermediateDisplayGroup_;
    WeakRef<TextField> nameField_;
    WeakRef<Button> allSwitch_;
};
