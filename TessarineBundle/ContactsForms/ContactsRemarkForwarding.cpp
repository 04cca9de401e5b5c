/*
 * Hands one entry to a colleague, either as a new resubmission for the colleague's user or as an
 * e-mail. Both ways note whether the context has unsaved changes before they do anything, and save
 * at the end when it had none. Mailing checks the sender, then the two addresses, then the
 * attachments, and a failure at any of these steps returns its message before anything is sent.
 * The files' bytes are loaded completely into memory and counted against the limit as they are
 * collected.
 */
#include "TessarineBundle/ContactsForms/ContactsRemarkForwarding.h"

#include "Baserik/Defaults/ServiceSettings.h"
#include "Entavo/ChangePropagation/SRBlobServiceClient.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Data.h"
#include "Quarivo/Files/StoredFileSupport.h"
#include "TessarineBundle/Contacts/Logic/ContactsClock.h"
#include "TessarineBundle/Contacts/Logic/ContactsMessages.h"
#include "TessarineBundle/Contacts/Logic/ContactsSubmissions.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Employee.h"
#include "TessarineBundle/Contacts/Logic/Contacts_File.h"

namespace {

// 25 * 1024 * 1024 is 26,214,400 bytes, which fits an int.
constexpr int DefaultAttachmentLimit = 25 * 1024 * 1024;

// A value that is no string and a text that contactsHasText() rejects both come back as nil, so
// callers need a single test.
Ref<String> textAt(OVObject& object, const char* keyPath)
{
    Ref<String> text = as<String>(contactsModelValue(object, keyPath));
    return contactsHasText(text.get()) ? text : nullptr;
}

// The stored file's contents from the blob service under the user's name; the path is released
// again whatever happened in between.
Ref<Data> storedContents(OVObject& file, const String& username)
{
    // Without an identifier no path is acquired, so there is none to release either.
    Ref<Number> fileId = storedFileIdentifier(file);
    if (!fileId)
        return nullptr;
    SRBlobServiceClient& manager = Contacts_File::blobManager();
    Ref<Data> contents;
    // An exception while acquiring or reading counts as no contents; attachments() turns that into
    // a message for the user.
    try {
        Ref<String> path = manager.acquirePathWithFileId(*fileId, username, *operatingSystemUserName());
        contents = path ? Data::withContentsOfFile(*path) : nullptr;
    } catch (const Exception&) {
        contents = nullptr;
    }
    // Runs even when acquiring threw or gave no path. The contents are read by now, and a failing
    // release is swallowed so that they are still returned.
    try {
        manager.releasePathWithFileId(*fileId, username);
    } catch (const Exception&) {
    }
    return contents;
}

} // namespace

int remarkForwardAttachmentLimit() { return settingInteger("RemarkForward_AttachmentLimit", DefaultAttachmentLimit); }

// The flag has to be read before the work starts: asked now, the context would also report the
// changes the work itself made.
void ContactsRemarkForwarding::saveWhenItWasClean(bool hadChanges)
{
    if (!hadChanges)
        context.saveChanges();
}

Ref<String> ContactsRemarkForwarding::resubmit()
{
    const bool hadChanges = context.hasChanges();
    auto* user = as<OVObject>(contactsModelValue(receiver, "user").get());
    // A receiver without a user and a refused resubmission end alike: nil, and nothing is saved.
    if (!user || !contactsResubmit(context, entry, *user, *ContactsClock::now(), nullptr))
        return nullptr;
    saveWhenItWasClean(hadChanges);
    Ref<String> name = textAt(receiver, "name");
    return contactsMessage("Contacts_22", {name ? name.get() : &*""_s});
}

Ref<String> ContactsRemarkForwarding::mail()
{
    // Read first, for the same reason as in resubmit().
    const bool hadChanges = context.hasChanges();
    Ref<OVObject> sender = Contacts_Employee::currentEmployeeWithEditingContext(context);
    if (!sender)
        return contactsMessage("Contacts_3");
    Ref<String> from = textAt(*sender, "person.email");
    Ref<String> to = textAt(receiver, "person.email");
    // Both addresses are checked before returning, so the user learns of both gaps at once: with
    // neither set, the answer is two Contacts_20 texts joined by ".  ".
    auto missing = MutableArray::array();
    for (auto [employee, address] : {std::pair {sender.get(), from.get()}, {&receiver, to.get()}})
        if (!address) {
            Ref<String> name = textAt(*employee, "person.documentName");
            missing->addObject(contactsMessage("Contacts_20", {name ? name.get() : &*""_s}).get());
        }
    if (missing->count())
        return missing->componentsJoinedByString(*".  "_s);

    Ref<String> owner = textAt(entry, "owner.username");
    Ref<String> subject = contactsMessage("Contacts_21", {owner ? owner.get() : &*""_s});
    auto* contact = as<OVObject>(contactsModelValue(entry, "backTo_Contact_proceedingEntries").get());
    Ref<String> remark = textAt(entry, "remark");
    Ref<String> body = String::format("Kontakt:\t%@\n\n\n%@\n", contact ? contact->stringRepresentation().get() : &*""_s,
        remark ? remark.get() : &*""_s);
    Ref<String> failure;
    // Without links the dictionary is empty, not nil, so nil below means that attachments() failed
    // and has set the text in failure.
    Ref<Dictionary> files = links ? attachments(*sender, failure) : Dictionary::dictionary();
    if (!files)
        return failure;
    Ref<String> status = sending(*from, *to, *subject, *body, *files);
    // Comes before the outcome is examined, so a context that was clean is saved whether or not
    // the mail went out.
    saveWhenItWasClean(hadChanges);
    if (contactsMailOutcome(status.get()) == ContactsMailOutcome::Sent)
        return contactsMessage("Contacts_22", {to.get()});
    // A status that was not classed as sent is itself the answer; with no status at all the
    // recipient is reported.
    return status ? status : contactsMessage("Contacts_22", {to.get()});
}

Ref<Dictionary> ContactsRemarkForwarding::attachments(OVObject& sender, Ref<String>& failure) const
{
    // The name is needed for the blob service. With neither source giving one, only contents held
    // in the row can be attached.
    Ref<String> username = textAt(sender, "user.username");
    if (!username)
        username = context.currentUserName();
    auto files = MutableDictionary::dictionary();
    size_t total = 0;
    for (const auto& element : links->elements()) {
        auto* link = as<OVObject>(element.get());
        auto* file = link ? as<OVObject>(contactsModelValue(*link, "backTo_TXObject_destinations").get()) : nullptr;
        // Links leading to anything other than a stored file are passed over without a message.
        if (!file || !file->isKindOfEntityNamed(*"Contacts_File"_s))
            continue;
        Ref<String> name = textAt(*file, "filename");
        Ref<Data> contents = as<Data>(contactsModelValue(*file, "data"));
        if (!contents && username)
            contents = storedContents(*file, *username);
        // One unreadable file stops the whole mail; it is not sent with the rest.
        if (!contents) {
            failure = contactsMessage("Contacts_60", {name ? name.get() : &*""_s});
            return nullptr;
        }
        // The sum includes the current file before it is compared, and reaching the limit exactly
        // is allowed: with the default, 20 MiB and 5 MiB pass together, and one byte more fails.
        total += contents->length();
        if (total > static_cast<size_t>(remarkForwardAttachmentLimit())) {
            failure = contactsMessage("Contacts_ForwardTooLarge");
            return nullptr;
        }
        if (name)
            files->setObjectForKey(contents.get(), *name);
    }
    return files;
}
