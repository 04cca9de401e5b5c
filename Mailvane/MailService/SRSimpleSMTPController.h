#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

class Array;
class Dictionary;
class SRProtocol;

// The mail service's TCP port unless the setting MailService_Port names another.
inline constexpr int MailServiceDefaultPort = 47013;

// The operations of the mail service as its clients call them: starting a send answers a ticket
// (a number); staturForTicket: answers nil while the service has no status yet, "Sent" when the
// mail went out, any other text for a failure.
const SRProtocol& quilletServiceProtocol();

// The client of the mail service, an outside server reached over remote messaging at the host of
// the setting MailService_Host (read at every call) and port 47013 (the setting MailService_Port
// may name another). Each thread keeps its connection from call to call while the settings name
// the same service and the service keeps it open; calls block their thread. One shared instance
// per process.
class SRSimpleSMTPController : public Object {
    OBJECT_CLASS(SRSimpleSMTPController)
public:
    static SRSimpleSMTPController& controller();

    // Starts the send and asks for its status once a second, at most ten times: answers the first
    // status, "No response after 10s!" when none came, or "Connection to <host> could not be
    // established!". Attachments map file names to contents; an empty dictionary sends none.
    Ref<String> sendMailFrom(const String& from, const String& to, const String& subject, const String& body);
    Ref<String> sendMailFrom(const String& from, const String& to, const String& subject, const String& body, const Dictionary* attachments);
    Ref<String> sendMailFrom(const String& from, const String& to, const Array* ccs, const String& subject, const String& body,
        const Dictionary* attachments);

    // The service's answers; NO or nil when it cannot be reached. The flags cross as the number 1
    // when set and as nil otherwise.
    bool setForward(const String* forwardAddress, bool preserveCopy, bool autorespond, const String& user);
    bool setAutoresponseText(const String* text, const String& user);
    Ref<Dictionary> forwardDicForUser(const String& user);
};
