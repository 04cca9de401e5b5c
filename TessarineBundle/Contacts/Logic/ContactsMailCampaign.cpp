/*
 * Mails a campaign to one recipient after another and writes each outcome back to the recipient. A
 * run reads subject, body and attachments once; for each recipient it then fills the body, hands
 * the mail to the sending function, classifies the status text that comes back and records it.
 * Changes collect in the campaign's editing context and are saved in batches, and a server that
 * cannot be reached ends the run early. The send date recorded for a contact is the one compared
 * with the campaign's creation when the unsent recipients are gathered.
 */
#include "TessarineBundle/Contacts/Logic/ContactsMailCampaign.h"

#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Mailvane/MailService/SRSimpleSMTPController.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/String.h"
#include "TessarineBundle/Contacts/Logic/ContactsAccounts.h"
#include "TessarineBundle/Contacts/Logic/ContactsClock.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Contact.h"

#include <cctype>

namespace {

// Saved after this many recipients handled.
constexpr int BatchSize = 6;
constexpr size_t ShortestSubject = 3;

Ref<Object> campaignValueAt(OVObject& object, const char* key) { return nilForNull(object.valueForKey(*String::withUTF8(key))); }

Ref<String> campaignTextAt(OVObject& object, const char* key)
{
    auto value = nilForNull(object.valueForKey(*String::withUTF8(key)));
    return Ref<String>(as<String>(value.get()));
}

// Only the presence of an "@" is tested, not the form of the address; a null text counts as having
// none.
bool holdsAtSign(const String* text) { return text && text->rangeOfString(*"@"_s).location != NotFound; }

// A sent mail clears the old error, so lastEmailError tells of the latest attempt only. A failed
// one leaves lastEmailSendDate alone, so a contact that counted as unsent still does.
void recordOutcome(OVObject& recipient, ContactsMailOutcome outcome, String& status, Date& runStart)
{
    if (outcome == ContactsMailOutcome::Sent) {
        recipient.takeValueForKey(&runStart, *"lastEmailSendDate"_s);
        recipient.takeValueForKey(nullptr, *"lastEmailError"_s);
        return;
    }
    recipient.takeValueForKey(&status, *"lastEmailError"_s);
    // Other failures leave the newsletter as it is. A contact without a debitor just keeps the
    // error text.
    if (outcome == ContactsMailOutcome::RefusedForGood)
        if (Ref<OVObject> debitor = Contacts_Debitor::debitorForContact(recipient))
            debitor->takeValueForKey(nullptr, *"newsletter"_s);
}

} // namespace

// Goes by the text alone: "550 No such user" is refused for good, while "450 Busy" and "5000 x"
// are mere failures, the latter because its fourth character is neither a blank nor a hyphen.
ContactsMailOutcome contactsMailOutcome(const String* status)
{
    if (!status)
        return ContactsMailOutcome::Failed;
    const std::string text = status->utf8();
    if (text == "Sent" || text == "Sent!")
        return ContactsMailOutcome::Sent;
    // The length is tested first so that text[3] exists. The casts are needed because std::isdigit
    // is undefined for negative char values, and the hyphen is how SMTP marks a reply of several
    // lines.
    if (text.size() >= 4 && text[0] == '5' && std::isdigit(static_cast<unsigned char>(text[1])) && std::isdigit(static_cast<unsigned char>(text[2]))
        && (text[3] == ' ' || text[3] == '-'))
        return ContactsMailOutcome::RefusedForGood;
    if (text.starts_with("Connection to ") && text.ends_with(" could not be established!"))
        return ContactsMailOutcome::Unreachable;
    return ContactsMailOutcome::Failed;
}

bool ContactsMailCampaign::senderAndSubjectFit(const String* sender, const String* subject)
{
    return holdsAtSign(sender) && subject && subject->length() >= ShortestSubject;
}

Ref<Array> ContactsMailCampaign::unsentRecipients(OVObject& campaign)
{
    auto recipients = MutableArray::array();
    Ref<Object> contactsValue = campaignValueAt(campaign, "contacts");
    Ref<Object> creationValue = campaignValueAt(campaign, "creation");
    auto* contacts = as<Array>(contactsValue.get());
    auto* creation = as<Date>(creationValue.get());
    for (const auto& element : contacts ? contacts->elements() : Array::Elements {}) {
        auto* contact = as<OVObject>(element.get());
        Ref<Object> lastValue = contact ? campaignValueAt(*contact, "lastEmailSendDate") : nullptr;
        auto* last = as<Date>(lastValue.get());
        // The comparison is strict, so a contact mailed at the very moment of creation counts as
        // done. When the campaign has no creation date, a contact with any send date is left out.
        if (contact && (!last || (creation && last->compare(*creation) == ComparisonResult::Ascending)))
            recipients->addObject(contact);
    }
    return recipients;
}

Ref<Dictionary> ContactsMailCampaign::attachments(OVObject& campaign)
{
    auto files = MutableDictionary::dictionary();
    Ref<Object> rowsValue = campaignValueAt(campaign, "attachments");
    auto* rows = as<Array>(rowsValue.get());
    for (const auto& element : rows ? rows->elements() : Array::Elements {}) {
        auto* row = as<OVObject>(element.get());
        auto name = row ? campaignTextAt(*row, "name") : nullptr;
        Ref<Object> dataValue = row ? campaignValueAt(*row, "data") : nullptr;
        auto* data = as<Data>(dataValue.get());
        // A row without a name or without data is left out without notice.
        if (name && data)
            files->setObjectForKey(data, *name);
    }
    return files;
}

ContactsMailCampaign::Run ContactsMailCampaign::send(OVObject& campaign, const String& sender, const Array& recipients,
    const ContactsMailSending& sending, bool finish, const std::function<void(OVObject&)>& handled)
{
    Run run;
    OVEditingContext* context = campaign.editingContext();
    // Without a context no outcome could be saved, so nothing is sent and all counts stay zero.
    if (!context)
        return run;
    Ref<String> subject = campaignTextAt(campaign, "subject");
    Ref<String> body = campaignTextAt(campaign, "body");
    Ref<Dictionary> files = attachments(campaign);
    // Taken once, so that the contacts mailed in this run and the campaign's sendDate carry the
    // same date however long the run lasts.
    Ref<Date> runStart = ContactsClock::now();
    int sinceSave = 0;
    // The counter starts again even when there was nothing to save, whereas run.saves counts only
    // the saves made.
    auto saveBatch = [&] {
        if (context->hasChanges()) {
            context->saveChanges();
            ++run.saves;
        }
        sinceSave = 0;
    };
    for (const auto& element : recipients.elements()) {
        auto* recipient = as<OVObject>(element.get());
        Ref<String> address = recipient ? campaignTextAt(*recipient, "email") : nullptr;
        // This also catches an element that is no OVObject, since its address is null; below this
        // point the recipient can be dereferenced.
        if (!holdsAtSign(address.get()))
            continue;
        Ref<String> text = Contacts_Contact::textAfterFillingPlaceHoldersWithContact(body ? *body : *String::string(), *recipient);
        Ref<String> status = sending(sender, *address, subject ? *subject : *String::string(), *text, *files);
        ContactsMailOutcome outcome = contactsMailOutcome(status.get());
        // A null status has been classed as failed already, but recordOutcome stores a text and
        // takes it by reference, so one is supplied.
        Ref<String> shown = status ? status : String::withUTF8("No status");
        recordOutcome(*recipient, outcome, *shown, *runStart);
        (outcome == ContactsMailOutcome::Sent ? run.sent : run.failed)++;
        // Runs once the outcome is recorded and before a save that this recipient may bring about,
        // so it sees the new values.
        if (handled)
            handled(*recipient);
        // The recipient that met the dead connection is already counted as failed and holds its
        // error text. The campaign's sendDate stays unset here, even with `finish`.
        if (outcome == ContactsMailOutcome::Unreachable) {
            run.interrupted = true;
            saveBatch();
            return run;
        }
        // Failed mails count towards the batch, skipped recipients do not. With 14 handled, saves
        // are due after the 6th and the 12th, and the last two are left to the closing save of
        // `finish`.
        if (++sinceSave >= BatchSize)
            saveBatch();
    }
    if (finish) {
        // Set before the save, so that the date is stored together with the last incomplete batch.
        campaign.takeValueForKey(runStart.get(), *"sendDate"_s);
        saveBatch();
    }
    return run;
}

ContactsMailSending ContactsMailCampaign::mailServiceSending()
{
    // Captures nothing and asks for the shared client at each mail, so the function may be kept
    // beyond this call.
    return [](const String& from, const String& to, const String& subject, const String& body, const Dictionary& attachments) {
        return SRSimpleSMTPController::controller().sendMailFrom(from, to, subject, body, &attachments);
    };
}
