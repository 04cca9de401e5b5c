#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormViews/FormTableView.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

class OVDisplayGroup;
class OVObject;
class TextField;

// The campaign form: the selected campaign mailed to every recipient who has not had it (Send),
// made sendable again (Reset Send Date). The sender is the text of the sender field, which the
// setting EmailCampaign_From fills when the form opens.
class Contacts_EmailCampaignController : public NativeSuperController {
    OBJECT_CLASS(Contacts_EmailCampaignController)
public:
    void awakeFromSleep() override;
    void send(Object* sender);
    void resetSendDate(Object* sender);

    void setCampaignDisplayGroup(OVDisplayGroup* group) { campaignDisplayGroup_ = group; }
    void setSenderField(TextField* field) { senderField_ = field; }

private:
    WeakRef<OVDisplayGroup> campaignDisplayGroup_;
    WeakRef<TextField> senderField_;
};

// The attachments of the selected campaign: files dropped on their list become attachments; an
// empty or unreadable file is skipped, one above the setting EmailCampaign_AttachmentLimit
// (10 MiB) is refused with a message and not read.
class Contacts_EmailCampaignInfoController : public NativeSuperController, public FormTableViewDragAndDropHandler {
    OBJECT_CLASS(Contacts_EmailCampaignInfoController)
public:
    void awakeFromSleep() override;
    unsigned answeredOperations() const override { return FormTableViewHandlerConcludesByType; }
    Ref<Array> acceptedPboardTypesInTableView(FormTableView* tableView) override;
    void tableViewConcludeDragWithPasteboardForPboardType(FormTableView* tableView, Pasteboard* pasteboard, String* type) override;
    // The files become attachment rows of the list; answers how many did.
    int addFiles(const Array& paths);

    void setAttachmentDisplayGroup(OVDisplayGroup* group) { attachmentDisplayGroup_ = group; }
    void setCampaignDisplayGroup(OVDisplayGroup* group) { campaignDisplayGroup_ = group; }
    void setTableView(FormTableView* view) { tableView_ = view; }

private:
    WeakRef<OVDisplayGroup> attachmentDisplayGroup_;
    WeakRef<OVDisplayGroup> campaignDisplayGroup_;
    WeakRef<FormTableView> tableView_;
};

// The recipients of the selected campaign: contacts found by name (Return in the find field) are
// added, chosen ones removed, and the chosen recipients are mailed at once from the mailbox of
// the default business, without the campaign's send date; the form's Save keeps what the last
// recipients changed. The log names each recipient mailed, never the text.
class Contacts_EmailCampaignRecipientsController : public NativeSuperController {
    OBJECT_CLASS(Contacts_EmailCampaignRecipientsController)
public:
    void awakeFromSleep() override;
    void fetch(Object* sender);
    void addFound(Object* sender);
    void removeChosen(Object* sender);
    void send(Object* sender);

    void setCampaignDisplayGroup(OVDisplayGroup* group) { campaignDisplayGroup_ = group; }
    void setContactsDisplayGroup(OVDisplayGroup* group) { contactsDisplayGroup_ = group; }
    void setFoundDisplayGroup(OVDisplayGroup* group) { foundDisplayGroup_ = group; }
    void setSeekField(TextField* field) { seekField_ = field; }

private:
    WeakRef<OVDisplayGroup> campaignDisplayGroup_;
    WeakRef<OVDisplayGroup> contactsDisplayGroup_;
    WeakRef<OVDisplayGroup> foundDisplayGroup_;
    WeakRef<TextField> seekField_;
};
