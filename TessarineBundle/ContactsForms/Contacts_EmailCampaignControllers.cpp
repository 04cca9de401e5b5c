/*
 * Mails a campaign to its recipients and maintains its attachments and its list of contacts. Three
 * controllers share the work, and each finds its campaign as the selected object of a display
 * group, through selectedCampaign. The two send methods differ in whom they mail and where the
 * sender comes from, but both check sender and subject first, then run ContactsMailCampaign::send
 * inside sendReportingRefusals, between a will-change and a did-change notification. Attachments
 * and contacts are changed through the campaign's relationships, and the contacts list is refilled
 * from them after each change.
 */
#include "TessarineBundle/ContactsForms/Contacts_EmailCampaignControllers.h"

#include "Baserik/Defaults/ServiceSettings.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Observing/OVObserverCenter.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "TessarineBundle/Contacts/Logic/ContactsCompanySearch.h"
#include "TessarineBundle/Contacts/Logic/ContactsMailCampaign.h"
#include "TessarineBundle/Contacts/Logic/ContactsMessages.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Company.h"

#include <filesystem>
#include <fstream>
#include <sstream>

DEFINE_CLASS(Contacts_EmailCampaignController, NativeSuperController,
    c.method("send:", &Contacts_EmailCampaignController::send);
    c.method("resetSendDate:", &Contacts_EmailCampaignController::resetSendDate);
    c.keySetter("setCampaignDisplayGroup:", &Contacts_EmailCampaignController::setCampaignDisplayGroup);
    c.keySetter("setSenderField:", &Contacts_EmailCampaignController::setSenderField););

DEFINE_CLASS(Contacts_EmailCampaignInfoController, NativeSuperController,
    c.adopts<FormTableViewDragAndDropHandler>();
    c.keySetter("setAttachmentDisplayGroup:", &Contacts_EmailCampaignInfoController::setAttachmentDisplayGroup);
    c.keySetter("setCampaignDisplayGroup:", &Contacts_EmailCampaignInfoController::setCampaignDisplayGroup);
    c.keySetter("setTableView:", &Contacts_EmailCampaignInfoController::setTableView););

// The name "fetch:" is also the action that awakeFromSleep gives the find field, so the two
// strings must agree.
DEFINE_CLASS(Contacts_EmailCampaignRecipientsController, NativeSuperController,
    c.method("fetch:", &Contacts_EmailCampaignRecipientsController::fetch);
    c.method("addFound:", &Contacts_EmailCampaignRecipientsController::addFound);
    c.method("removeChosen:", &Contacts_EmailCampaignRecipientsController::removeChosen);
    c.method("send:", &Contacts_EmailCampaignRecipientsController::send);
    c.keySetter("setCampaignDisplayGroup:", &Contacts_EmailCampaignRecipientsController::setCampaignDisplayGroup);
    c.keySetter("setContactsDisplayGroup:", &Contacts_EmailCampaignRecipientsController::setContactsDisplayGroup);
    c.keySetter("setFoundDisplayGroup:", &Contacts_EmailCampaignRecipientsController::setFoundDisplayGroup);
    c.keySetter("setSeekField:", &Contacts_EmailCampaignRecipientsController::setSeekField););

namespace {

// 10 × 1024 × 1024 = 10,485,760 bytes, used when the setting gives no other limit. A file of
// exactly this size is still read; one byte more is too large.
constexpr int DefaultAttachmentLimit = 10 * 1024 * 1024;

// Nil when the display group is gone, when nothing is selected or when the selection is no
// OVObject, so one test by the caller covers all three.
OVObject* selectedCampaign(const WeakRef<OVDisplayGroup>& campaigns) { return campaigns ? as<OVObject>(campaigns->selectedObject()) : nullptr; }

// Answers nil for a nil object, for a stored Null and for a value that is not a string; a number,
// for example, is not converted.
Ref<String> textOfKey(OVObject* object, const char* key)
{
    Ref<Object> value = object ? nilForNull(object->valueForKey(*String::withUTF8(key))) : nullptr;
    return Ref<String>(as<String>(value.get()));
}

// The recipients list shows the campaign's contacts as they are now, saved or not.
void showRecipients(OVDisplayGroup* recipients, OVObject& campaign)
{
    if (!recipients)
        return;
    // Read from the relationship and not fetched, which is why unsaved changes show. A campaign
    // without contacts gives an empty array, so the rows of an earlier state do not stay.
    Ref<Object> contacts = nilForNull(campaign.valueForKey(*"contacts"_s));
    auto* list = as<Array>(contacts.get());
    recipients->setObjectArray(list ? list : Array::array().get());
    recipients->updateDisplayedObjects();
}

// Runs the send; a save the database refuses is told, what was saved before stays.
ContactsMailCampaign::Run sendReportingRefusals(const std::function<ContactsMailCampaign::Run()>& run)
{
    // Catching the refusal here also lets both send methods go on to their did-change
    // notification. Only Exception is caught; any other kind passes through to the caller.
    try {
        return run();
    } catch (const Exception& refusal) {
        SRErrorManager::reportException(refusal);
    }
    return {};
}

// The bytes of a file no longer than the limit; nothing for a longer, empty or unreadable one.
enum class AttachmentFile { Read, TooLarge, Skipped };
AttachmentFile readAttachment(const std::string& path, std::string& bytes)
{
    std::error_code error;
    // With the error code a missing path gives an error and no exception, so addFiles can go on
    // with the remaining files. The size is compared before the file is opened, so a file over the
    // limit never fills memory.
    const auto size = std::filesystem::file_size(path, error);
    if (error || !std::filesystem::is_regular_file(path, error))
        return AttachmentFile::Skipped;
    if (size > static_cast<uintmax_t>(settingInteger("EmailCampaign_AttachmentLimit", DefaultAttachmentLimit)))
        return AttachmentFile::TooLarge;
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    bytes = contents.str();
    // An empty file sets the failure flag on contents, not on file, so the test of bytes is what
    // finds it. The test of file finds one that could not be opened.
    return file && !bytes.empty() ? AttachmentFile::Read : AttachmentFile::Skipped;
}

} // namespace

void Contacts_EmailCampaignController::awakeFromSleep()
{
    // Without the setting the field keeps the text it has. The setting is only a starting value:
    // send reads the field.
    Ref<String> sender = settingString("EmailCampaign_From", nullptr);
    if (TextField* field = senderField_.get(); field && sender)
        field->setStringValue(*sender);
}

void Contacts_EmailCampaignController::send(Object*)
{
    OVObject* campaign = selectedCampaign(campaignDisplayGroup_);
    Ref<String> sender = senderField_ ? senderField_->stringValue() : nullptr;
    Ref<String> subject = textOfKey(campaign, "subject");
    // This check comes first because the campaign and the sender are dereferenced further down.
    if (!campaign || !ContactsMailCampaign::senderAndSubjectFit(sender.get(), subject.get())) {
        Application::beep();
        reportContactsMessage("Contacts_SenderMissing");
        return;
    }
    // A campaign with a send date is refused with a message until resetSendDate has cleared the
    // date.
    if (nilForNull(campaign->valueForKey(*"sendDate"_s).get())) {
        reportContactsMessage("Contacts_59");
        return;
    }
    Ref<Array> recipients = ContactsMailCampaign::unsentRecipients(*campaign);
    // The list shows the send date once the run is over.
    Ref<OVDisplayGroup> campaigns(campaignDisplayGroup_.get());
    // The strong reference keeps the display group alive during the run, even if the weak outlet
    // is emptied meanwhile, so both notifications reach the same object.
    OVObserverCenter::notifyObserversObjectWillChange(campaigns.get(), 2);
    // The block captures locals by reference, which holds because sendReportingRefusals runs it
    // before returning. The last argument is true here and false in the recipients' send, which
    // leaves the send date alone.
    sendReportingRefusals([&] {
        return ContactsMailCampaign::send(*campaign, *sender, *recipients, ContactsMailCampaign::mailServiceSending(), true);
    });
    OVObserverCenter::notifyObserversObjectDidChange(campaigns.get(), 2);
}

void Contacts_EmailCampaignController::resetSendDate(Object*)
{
    // Nil is what the send date test in send lets through; the recipients are not touched here.
    if (OVObject* campaign = selectedCampaign(campaignDisplayGroup_))
        campaign->takeValueForKey(nullptr, *"sendDate"_s);
    else
        Application::beep();
}

void Contacts_EmailCampaignInfoController::awakeFromSleep()
{
    if (FormTableView* table = tableView_.get())
        table->setDragAndDropHandler(this);
}

Ref<Array> Contacts_EmailCampaignInfoController::acceptedPboardTypesInTableView(FormTableView*)
{
    return Array::withObjects({String::withUTF8(PasteboardType::Filenames)});
}

void Contacts_EmailCampaignInfoController::tableViewConcludeDragWithPasteboardForPboardType(FormTableView*, Pasteboard* pasteboard, String* type)
{
    Ref<Object> dropped = pasteboard && type ? pasteboard->propertyListForType(*type) : nullptr;
    auto* paths = as<Array>(dropped.get());
    if (paths)
        addFiles(*paths);
}

// Each path is judged by itself, so a bad file does not stop the others. With the default limit, a
// 2 KB file, an empty file and an 11 MiB file give one row, one message and the answer 1.
int Contacts_EmailCampaignInfoController::addFiles(const Array& paths)
{
    OVDisplayGroup* attachments = attachmentDisplayGroup_.get();
    OVObject* campaign = selectedCampaign(campaignDisplayGroup_);
    if (!attachments || !campaign) {
        Application::beep();
        return 0;
    }
    int added = 0;
    for (const auto& element : paths.elements()) {
        auto* path = as<String>(element.get());
        std::string bytes;
        AttachmentFile read = path ? readAttachment(path->utf8(), bytes) : AttachmentFile::Skipped;
        if (read == AttachmentFile::TooLarge)
            reportContactsMessage("Contacts_AttachmentTooLarge", {path->lastPathComponent().get()});
        // The insert is tried only after a successful read, so a skipped or refused file leaves no
        // blank row behind.
        if (read != AttachmentFile::Read || !attachments->insert())
            continue;
        // The row is taken from the selection, so this relies on insert leaving the new row
        // selected.
        auto* row = as<OVObject>(attachments->selectedObject());
        row->takeValueForKey(Data::withBytes(bytes.data(), bytes.size()).get(), *"data"_s);
        row->takeValueForKey(path->lastPathComponent().get(), *"name"_s);
        // A row that already has its campaign after the insert is not joined again; only one
        // without an owner is added to the relationship here.
        Ref<Object> owner = nilForNull(row->valueForKey(*"backTo_EmailCampaign_attachments"_s));
        if (!owner)
            campaign->addObjectToBothSidesOfRelationshipWithKey(row, *"attachments"_s);
        ++added;
    }
    return added;
}

void Contacts_EmailCampaignRecipientsController::awakeFromSleep()
{
    if (TextField* field = seekField_.get()) {
        field->setTarget(this);
        field->setAction(Selector("fetch:"));
    }
}

void Contacts_EmailCampaignRecipientsController::fetch(Object*)
{
    OVDisplayGroup* found = foundDisplayGroup_.get();
    if (!found)
        return;
    Ref<String> text = seekField_ ? seekField_->stringValue() : nullptr;
    CompanyQuickSearch search;
    search.text = text.get();
    search.extensive = true;
    // Replaces the qualifier of the previous search, and must be set before the fetch that uses
    // it.
    found->dataSource()->setAuxiliaryQualifier(search.qualifier().get());
    found->fetch();
}

void Contacts_EmailCampaignRecipientsController::addFound(Object*)
{
    OVObject* campaign = selectedCampaign(campaignDisplayGroup_);
    OVDisplayGroup* found = foundDisplayGroup_.get();
    Ref<Array> chosen = found ? found->selectedObjects() : nullptr;
    if (!campaign || !chosen || chosen->count() == 0) {
        Application::beep();
        return;
    }
    // Contacts already held are passed over: with A and B held and B and C chosen, only C is
    // added.
    Ref<Object> contacts = nilForNull(campaign->valueForKey(*"contacts"_s));
    auto* held = as<Array>(contacts.get());
    for (const auto& contact : chosen->elements())
        if (!held || !held->containsObject(contact.get()))
            campaign->addObjectToBothSidesOfRelationshipWithKey(static_cast<OVObject*>(contact.get()), *"contacts"_s);
    showRecipients(contactsDisplayGroup_.get(), *campaign);
}

void Contacts_EmailCampaignRecipientsController::removeChosen(Object*)
{
    OVObject* campaign = selectedCampaign(campaignDisplayGroup_);
    OVDisplayGroup* recipients = contactsDisplayGroup_.get();
    Ref<Array> chosen = recipients ? recipients->selectedObjects() : nullptr;
    if (!campaign || !chosen || chosen->count() == 0) {
        Application::beep();
        return;
    }
    // This ends the relationship only and asks for no deletion of the contact. The list is
    // refilled afterwards, as it does not follow the relationship by itself here.
    for (const auto& contact : chosen->elements())
        campaign->removeObjectFromBothSidesOfRelationshipWithKey(static_cast<OVObject*>(contact.get()), *"contacts"_s);
    showRecipients(recipients, *campaign);
}

void Contacts_EmailCampaignRecipientsController::send(Object*)
{
    OVObject* campaign = selectedCampaign(campaignDisplayGroup_);
    OVDisplayGroup* recipients = contactsDisplayGroup_.get();
    OVEditingContext* context = campaign ? campaign->editingContext() : nullptr;
    // With no campaign selected, the context, business, sender and subject all become nil in turn.
    // The check below has to turn that down before campaign and sender are dereferenced.
    Ref<OVObject> business = context ? Contacts_Business::defaultBusinessWithEditingContext(*context) : nullptr;
    Ref<String> sender = textOfKey(business.get(), "email");
    Ref<String> subject = textOfKey(campaign, "subject");
    if (!recipients || !ContactsMailCampaign::senderAndSubjectFit(sender.get(), subject.get())) {
        Application::beep();
        return;
    }
    // The selection goes to the send as it is, without the unsentRecipients step that the campaign
    // form's send takes first.
    Ref<Array> chosen = recipients->selectedObjects();
    OVObserverCenter::notifyObserversObjectWillChange(recipients, 2);
    sendReportingRefusals([&] {
        return ContactsMailCampaign::send(*campaign, *sender, *chosen, ContactsMailCampaign::mailServiceSending(), false,
            [](OVObject& recipient) { SRLog("Campaign mail to %@", nilForNull(recipient.valueForKey(*"name"_s).get())); });
    });
    OVObserverCenter::notifyObserversObjectDidChange(recipients, 2);
}
