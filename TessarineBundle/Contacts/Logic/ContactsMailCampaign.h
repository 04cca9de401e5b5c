#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <functional>

class Array;
class Dictionary;
class OVObject;
class String;

// How a campaign counts the status the mail service gave one mail: "Sent" (or "Sent!") went
// out; a reply of the mail server beginning with a 5xx code refused the address for good;
// "Connection … could not be established!" means no mail can go out now; anything else (no
// response, a temporary refusal, the service's own refusal) failed this once.
enum class ContactsMailOutcome { Sent, RefusedForGood, Unreachable, Failed };
ContactsMailOutcome contactsMailOutcome(const String* status);

// Hands one mail to the mail service and answers its status.
using ContactsMailSending = std::function<Ref<String>(const String& from, const String& to, const String& subject, const String& body,
    const Dictionary& attachments)>;

// Mail campaigns: a subject, a text whose "<key>" placeholders each recipient's values fill
// (keys of the model only), attachments and contacts, mailed one after another.
struct ContactsMailCampaign {
    // A sender without "@" or a subject of fewer than 3 characters sends nothing.
    static bool senderAndSubjectFit(const String* sender, const String* subject);
    // The campaign's contacts that have had no mail since the campaign was made.
    static Ref<Array> unsentRecipients(OVObject& campaign);
    // File name → bytes of the attachments; of two with one name the later.
    static Ref<Dictionary> attachments(OVObject& campaign);

    struct Run {
        int sent = 0;
        int failed = 0;
        // The saves of the context during the run (every six recipients handled, and the last).
        int saves = 0;
        // The mail service or its server could not be reached: the run stopped there.
        bool interrupted = false;
    };
    // Mails every recipient with an address holding "@" (others are skipped and not counted). A
    // mail that went out sets the contact's lastEmailSendDate to the run's start and clears
    // lastEmailError; one that failed keeps the status in lastEmailError, and a refusal for good
    // clears the newsletter of the contact's debitor. The context is saved after every six
    // recipients handled when it has changes. A recipient the mail service cannot reach ends the
    // run, saved as far as it went. With `finish` the campaign's sendDate is set and the context
    // saved once all recipients are done; `handled` is told of every recipient mailed.
    static Run send(OVObject& campaign, const String& sender, const Array& recipients, const ContactsMailSending& sending, bool finish,
        const std::function<void(OVObject& recipient)>& handled = nullptr);
    // The program's way: the shared mail-service client.
    static ContactsMailSending mailServiceSending();
};
