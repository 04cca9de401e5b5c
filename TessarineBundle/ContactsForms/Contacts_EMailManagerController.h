#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormViews/FormTableView.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

class Button;
class OVDisplayGroup;
class TextField;

// The e-mail manager: the e-mails of the selected category, only the user's own with "My e-mails
// only" (on when the form opens), whose file name holds the searched text (Return or Search).
// Mails dropped on the list (".eml" files from the desktop, mails a mail program promises) are
// kept as e-mails, listed and opened. A Shift double click on an e-mail opens its viewer, as
// openInspector does.
class Contacts_EMailManagerController : public NativeSuperController, public FormTableViewDragAndDropHandler {
    OBJECT_CLASS(Contacts_EMailManagerController)
public:
    void awakeFromSleep() override;
    void fetch(Object* sender);
    void openInspector(Object* sender);
    // Keeps the mails (path → bytes) as e-mails, lists and opens them.
    void receiveMails(const Dictionary& mails);

    unsigned answeredOperations() const override { return FormTableViewHandlerConcludesByType; }
    Ref<Array> acceptedPboardTypesInTableView(FormTableView* tableView) override;
    void tableViewConcludeDragWithPasteboardForPboardType(FormTableView* tableView, Pasteboard* pasteboard, String* type) override;
    void tableViewReceiveDroppedMails(FormTableView* tableView, Dictionary* mails) override;

    void setEmailDisplayGroup(OVDisplayGroup* group) { emailDisplayGroup_ = group; }
    void setCategoryDisplayGroup(OVDisplayGroup* group) { categoryDisplayGroup_ = group; }
    void setNameField(TextField* field) { nameField_ = field; }
    void setMyOnlySwitch(Button* button) { myOnlySwitch_ = button; }
    void setTableView(FormTableView* view) { tableView_ = view; }

private:
    WeakRef<OVDisplayGroup> emailDisplayGroup_;
    WeakRef<OVDisplayGroup> categoryDisplayGroup_;
    WeakRef<TextField> nameField_;
    WeakRef<Button> myOnlySwitch_;
    WeakRef<FormTableView> tableView_;
};
