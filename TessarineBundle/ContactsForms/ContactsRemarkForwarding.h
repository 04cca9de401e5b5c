#pragma once

#include "TessarineBundle/Contacts/Logic/ContactsMailCampaign.h"

class Array;
class OVEditingContext;
class OVObject;
class String;

// A remark (a contact's proceeding entry) handed on to a colleague (an employee): as a
// resubmission due now for the colleague's user, or by e-mail from the current employee with the
// entry's stored files attached when links are given. A stored file's contents come from the
// entry's row or, when the row holds none, from the blob service (its path acquired and released
// again); all of them together may have the bytes of the setting RemarkForward_AttachmentLimit.
// Nothing is saved when the context had unsaved changes before.
struct ContactsRemarkForwarding {
    OVEditingContext& context;
    OVObject& entry;
    OVObject& receiver;
    // The links whose files go with the mail; nil sends none.
    const Array* links = nullptr;
    ContactsMailSending sending = ContactsMailCampaign::mailServiceSending();

    // The text the user is told: who got the resubmission, the mail's recipient, the mail
    // service's failure or what is missing; nil when the receiver has no user to resubmit to.
    Ref<String> resubmit();
    Ref<String> mail();

private:
    // The files of the links by name; nil after a failure, whose text is then in failure.
    Ref<Dictionary> attachments(OVObject& sender, Ref<String>& failure) const;
    void saveWhenItWasClean(bool hadChanges);
};

// The bytes all attachments of a forwarded remark may have together (25 MiB unless set).
int remarkForwardAttachmentLimit();
