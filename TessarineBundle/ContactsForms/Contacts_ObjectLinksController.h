#pragma once

#include "TessarineBundle/ContactsForms/Contacts_TableViewController.h"

// The links of a form's object with a second table of the mails linked to it: mail objects of this
// process or mail files (".eml", each up to the setting "MaximumLinkedMailSize", 25 MiB unless
// set) dropped there become e-mail links, a mail once. A double click opens the mail, a Control
// Shift double click its viewer. Drops on the other table are the base's.
class Contacts_ObjectLinksController : public Contacts_TableViewController {
    OBJECT_CLASS(Contacts_ObjectLinksController)
public:
    static size_t maximumLinkedMailSize();

    void awakeFromSleep() override;

    void mailIntermediateDoubleClicked(Object* sender);
    void showEmailInspector(Object* sender);

    void tableViewConcludeDragWithPasteboardForPboardType(FormTableView* tableView, Pasteboard* pasteboard, String* type) override;
    void tableViewReceiveDroppedMails(FormTableView* tableView, Dictionary* mails) override;

    void setIntermediateDisplayGroup(OVDisplayGroup* group) { intermediateDisplayGroup_ = group; }
    void setEmailTableView(FormTableView* view) { emailTableView_ = view; }

private:
    OVObject* selectedMail() const;
    // Links the mails not linked yet; answers how many of the objects were mails.
    size_t linkMails(const std::vector<Ref<OVObject>>& objects);
    // The mail files' contents by path; nil unless every path is a readable mail file.
    Ref<Dictionary> readMailFiles(const Array& paths) const;
    void linkNewMails(const Dictionary& mails);

    WeakRef<OVDisplayGroup> intermediateDisplayGroup_;
    WeakRef<FormTableView> emailTableView_;
};
