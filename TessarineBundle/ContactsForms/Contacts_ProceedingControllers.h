#pragma once

#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Facetta/Controls/GSTextField.h"
#include "Facetta/Markup/GSMarkupMadeObject.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

class FBMarkupController;
class OVObject;
class TableView;

// The proceedings list: only the rows of the proceeding class and its sub-classes; New inserts a
// proceeding and opens its viewer.
class Contacts_ProceedingsController : public Object, public GSMarkupMadeObject {
    OBJECT_CLASS(Contacts_ProceedingsController)
public:
    void awakeFromSleep() override;
    void createProceeding(Object* sender);

    void setFormController(Object* controller) override;
    void setProceedingDisplayGroup(OVDisplayGroup* group) { proceedingDisplayGroup_ = group; }
    void setTableView(Object* table) { tableView_ = table; }

private:
    WeakRef<FBMarkupController> formController_;
    WeakRef<OVDisplayGroup> proceedingDisplayGroup_;
    WeakRef<Object> tableView_;
};

// One proceeding: the window is titled with it, and a creditor dropped on the contact field
// becomes its supplier, a debitor its customer (as the change rule allows); anything else beeps.
class Contacts_ProceedingController : public NativeSuperController, public GSTextFieldDragAndDropHandler {
    OBJECT_CLASS(Contacts_ProceedingController)
public:
    ~Contacts_ProceedingController() override;
    void awakeFromSleep() override;
    void shutdown() override;

    Ref<Array> acceptedPboardTypesInTextField(GSTextField* field) override;
    void textFieldConcludeDragWithPasteboardForPboardType(GSTextField* field, Pasteboard* pasteboard, String* type) override;

    void setProceedingDisplayGroup(OVDisplayGroup* group) { proceedingDisplayGroup_ = group; }
    void setContactField(Object* field) { contactField_ = as<GSTextField>(field); }

private:
    void showTitle();

    WeakRef<OVDisplayGroup> proceedingDisplayGroup_;
    WeakRef<GSTextField> contactField_;
    ObserverToken selectionChanged_;
    ObserverToken objectChanged_;
};

// The proceeding's info panel: the creditors and debitors forms to drag a contact from.
class Contacts_ProceedingInfoController : public NativeSuperController {
    OBJECT_CLASS(Contacts_ProceedingInfoController)
public:
    void showCreditors(Object* sender);
    void showDebitors(Object* sender);
};

// One proceeding entry: Contact opens the viewer of the contact that holds it.
class Contacts_ProceedingEntryController : public Object, public GSMarkupMadeObject {
    OBJECT_CLASS(Contacts_ProceedingEntryController)
public:
    void openContact(Object* sender);

    void setFormController(Object* controller) override;
    void setContactDisplayGroup(OVDisplayGroup* group) { contactDisplayGroup_ = group; }
    void setDateField(TextField* field) { dateField_ = field; }

private:
    WeakRef<FBMarkupController> formController_;
    WeakRef<OVDisplayGroup> contactDisplayGroup_;
    WeakRef<TextField> dateField_;
};
