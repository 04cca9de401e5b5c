#pragma once

#include "Services/MailService/MailComposer.h"
#include "Services/MailService/MailSettingsStore.h"
#include "Services/MailService/SMTPRelay.h"

#include "Platform/Core/Runtime/Class.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

class Array;
class Dictionary;
class Number;
class String;

// The root object of the mail service program, the outside mail service's stand-in: the calls of
// the mail-service client (quilletServiceProtocol). A mail handed over is checked, answered with
// a ticket at once and sent by a thread of its own, one after another, to the one SMTP server the
// service was given; its status is then "Sent" or why not. A mail is kept only until the server
// took it; statuses are kept for an hour. The users' settings live in "MailService.sqlite" of the
// folder, by user name in lower case.
class MailService : public Object {
    OBJECT_CLASS(MailService)
public:
    // Mails or settings texts beyond these are refused.
    static constexpr size_t LongestMail = 64u * 1024 * 1024;
    static constexpr size_t LongestSettingText = 64u * 1024;

    MailService(const std::string& folder, SMTPServer server);
    ~MailService() override;

    Ref<Number> startSending(Ref<String> from, Ref<String> to, Ref<Array> ccs, Ref<String> subject, Ref<String> body);
    Ref<Number> startSendingWithAttachments(Ref<String> from, Ref<String> to, Ref<Array> ccs, Ref<String> subject, Ref<String> body,
        Ref<Dictionary> attachments);
    // nil while the mail is still on its way.
    Ref<String> statusForTicket(Ref<Number> ticket);
    bool setForward(Ref<String> forwardAddress, Ref<Number> preserveCopy, Ref<Number> autorespond, Ref<String> user);
    bool setAutoresponseText(Ref<String> text, Ref<String> user);
    // nil for no user name.
    Ref<Dictionary> forwardDicForUser(Ref<String> user);

private:
    struct Status {
        std::string text;
        double finished = 0;
    };

    int64_t newTicket(const std::optional<std::string>& refusal);
    void record(int64_t ticket, std::string status);
    void sendQueuedMails();

    SMTPServer server_;
    MailSettingsStore settings_;
    std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<std::pair<int64_t, OutgoingMail>> queue_;
    std::map<int64_t, Status> statuses_;
    int64_t lastTicket_ = 0;
    bool stopping_ = false;
    std::thread sender_;
};
