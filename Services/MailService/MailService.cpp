/*
 * Takes mails from callers, answers each with a ticket and leaves the sending to one background
 * thread. A call copies its arguments into an OutgoingMail and checks it, newTicket numbers it,
 * and a mail that passes goes into queue_. sendQueuedMails takes it out, composes and relays it,
 * and stores the outcome with record, where statusForTicket finds it. mutex_ guards queue_,
 * statuses_, lastTicket_ and stopping_, and is not held while a mail is composed or relayed. The
 * forwarding and autoresponse calls stand apart: they check their values and use settings_, which
 * the sender thread does not touch.
 */
#include "Services/MailService/MailService.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <chrono>

// The selector strings are separate from the C++ names: statusForTicket answers to
// "staturForTicket:", and renaming a method does not change its selector.
DEFINE_CLASS(MailService, Object,
    c.method("startSendingMailFrom:to:ccs:subject:body:", &MailService::startSending);
    c.method("startSendingMailFrom:to:ccs:subject:body:attachments:", &MailService::startSendingWithAttachments);
    c.method("staturForTicket:", &MailService::statusForTicket);
    c.method("setForward:preserveCopy:autorespond:forUser:", &MailService::setForward);
    c.method("setAutoresponseText:forUser:", &MailService::setAutoresponseText);
    c.method("forwardDicForUser:", &MailService::forwardDicForUser););

namespace {

constexpr double KeptStatusSeconds = 3600;

// A steady clock, so that setting the system time neither drops statuses early nor keeps them
// longer.
double steadySecondsNow() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

std::string mailText(const String* text) { return text ? text->utf8() : std::string(); }

// The user as the settings keep it; nothing for no name.
std::optional<std::string> settingsUserKey(const String* user)
{
    if (!user || user->length() == 0 || user->length() > 256)
        return std::nullopt;
    // Lower case makes "Office" and "office" share one row of settings. Every settings call must
    // go through this key.
    return user->lowercaseString()->utf8();
}

// A missing flag counts as off.
bool isFlagOn(const Number* flag) { return flag && flag->boolValue(); }

// The mail of the call, or why it is refused.
std::optional<std::string> takeMail(OutgoingMail& mail, const String* from, const String* to, const Array* ccs, const String* subject,
    const String* body, const Dictionary* attachments)
{
    // Missing texts become empty ones; a missing sender or recipient is then refused by
    // mailRefusal as no address.
    mail = {mailText(from), mailText(to), {}, mailText(subject), mailText(body), {}};
    // Subject, body and attachment contents count towards the limit; addresses and file names do
    // not.
    size_t length = mail.subject.size() + mail.body.size();
    for (const Ref<Object>& element : ccs ? ccs->elements() : Array::Elements {}) {
        auto* cc = as<String>(element.get());
        if (!cc)
            return std::string("Refused: a copy recipient (Cc) is no mail address.");
        mail.ccs.push_back(cc->utf8());
    }
    if (attachments) {
        Ref<Array> names = attachments->allKeys();
        for (const Ref<Object>& key : names->elements()) {
            auto* name = as<String>(key.get());
            auto* bytes = as<Data>(attachments->objectForKey(*key));
            if (!name || !bytes)
                return std::string("Refused: an attachment is no file name with its contents.");
            length += bytes->length();
            // Tested before the contents are copied: with a body of 10 MB, an attachment of 60 MB
            // is refused without a copy of it being made.
            if (length > MailService::LongestMail)
                return std::string("Refused: the mail is longer than the service takes (64 MB).");
            mail.attachments.emplace_back(name->utf8(), std::string(bytes->view()));
        }
    }
    // Needed for mails without attachments, which never reach the test in the loop.
    if (length > MailService::LongestMail)
        return std::string("Refused: the mail is longer than the service takes (64 MB).");
    return mailRefusal(mail);
}

} // namespace

// The thread starts in the initializer list and may use the other members at once. Members are
// initialized in the order of their declaration, so sender_ has to stay the last one declared.
MailService::MailService(const std::string& folder, SMTPServer server)
    : server_(std::move(server)), settings_(folder + "/MailService.sqlite"), sender_([this] { sendQueuedMails(); })
{
}

// Waits for a mail that is just being relayed, which can take as long as the relay's timeouts
// allow. Mails still in the queue are not sent.
MailService::~MailService()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex: otherwise the sender could test the flag, miss the change and go to
        // sleep after the notification.
        stopping_ = true;
    }
    queued_.notify_all();
    sender_.join();
}

Ref<Number> MailService::startSending(Ref<String> from, Ref<String> to, Ref<Array> ccs, Ref<String> subject, Ref<String> body)
{
    return startSendingWithAttachments(from, to, ccs, subject, body, nullptr);
}

Ref<Number> MailService::startSendingWithAttachments(Ref<String> from, Ref<String> to, Ref<Array> ccs, Ref<String> subject,
    Ref<String> body, Ref<Dictionary> attachments)
{
    OutgoingMail mail;
    std::optional<std::string> refusal = takeMail(mail, from.get(), to.get(), ccs.get(), subject.get(), body.get(), attachments.get());
    // A refused mail gets a ticket as well; the caller learns the reason from the ticket's status,
    // not from this call.
    int64_t ticket = newTicket(refusal);
    if (!refusal) {
        std::lock_guard lock(mutex_);
        queue_.emplace_back(ticket, std::move(mail));
    }
    // Also reached after a refusal; the wait tests its condition again, so a wake-up with an empty
    // queue does nothing.
    queued_.notify_one();
    return Number::numberWithLongLong(ticket);
}

int64_t MailService::newTicket(const std::optional<std::string>& refusal)
{
    std::lock_guard lock(mutex_);
    const double now = steadySecondsNow();
    // Old statuses are cleared only here, so one can outlive its hour until the next mail is
    // handed in.
    std::erase_if(statuses_, [now](const auto& entry) { return entry.second.finished > 0 && now - entry.second.finished > KeptStatusSeconds; });
    const int64_t ticket = ++lastTicket_;
    // A mail that was accepted gets no entry yet; the missing entry is what marks it as under way.
    if (refusal)
        statuses_[ticket] = {*refusal, now};
    return ticket;
}

void MailService::record(int64_t ticket, std::string status)
{
    std::lock_guard lock(mutex_);
    statuses_[ticket] = {std::move(status), steadySecondsNow()};
}

// Answers nil for a ticket that is under way, and equally for one that was never given out or
// whose status has been cleared.
Ref<String> MailService::statusForTicket(Ref<Number> ticket)
{
    if (!ticket)
        return nullptr;
    std::lock_guard lock(mutex_);
    auto found = statuses_.find(ticket->longLongValue());
    return found == statuses_.end() ? nullptr : String::withUTF8(found->second.text);
}

void MailService::sendQueuedMails()
{
    for (;;) {
        std::pair<int64_t, OutgoingMail> next;
        {
            std::unique_lock lock(mutex_);
            queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Tested before the queue is touched, so stopping wins over waiting mails, and front
            // is reached only when the queue holds one.
            if (stopping_)
                return;
            next = std::move(queue_.front());
            queue_.pop_front();
        }
        OutgoingMail& mail = next.second;
        // Sender and recipients are copied because the mail is emptied before relaying, so that
        // its contents are not held twice during a slow transfer.
        const std::string sender = mail.from;
        std::vector<std::string> recipients {mail.to};
        recipients.insert(recipients.end(), mail.ccs.begin(), mail.ccs.end());
        std::string message = composedMessage(mail, newMessageID(sender), std::time(nullptr));
        mail = {};
        record(next.first, relayMail(server_, sender, recipients, message));
        // Nothing of the mail stays in the service once it was handed on.
        message.clear();
        message.shrink_to_fit();
    }
}

// An empty or missing address is accepted and clears the forwarding; any other must pass
// isMailAddress. On false nothing has been stored.
bool MailService::setForward(Ref<String> forwardAddress, Ref<Number> preserveCopy, Ref<Number> autorespond, Ref<String> user)
{
    std::optional<std::string> key = settingsUserKey(user.get());
    std::string address = mailText(forwardAddress.get());
    if (!key || (!address.empty() && !isMailAddress(address)))
        return false;
    settings_.setForward(*key, address, isFlagOn(preserveCopy.get()), isFlagOn(autorespond.get()));
    return true;
}

bool MailService::setAutoresponseText(Ref<String> text, Ref<String> user)
{
    std::optional<std::string> key = settingsUserKey(user.get());
    std::string message = mailText(text.get());
    // The limit counts UTF-8 bytes, not characters. An empty text passes and clears the stored
    // one.
    if (!key || message.size() > LongestSettingText)
        return false;
    settings_.setAutoresponseMessage(*key, message);
    return true;
}

// Only settings that differ from their defaults get a key, so a user without stored settings
// receives an empty dictionary, not nil.
Ref<Dictionary> MailService::forwardDicForUser(Ref<String> user)
{
    std::optional<std::string> key = settingsUserKey(user.get());
    if (!key)
        return nullptr;
    MailSettings settings = settings_.settingsOfUser(*key);
    auto answer = MutableDictionary::dictionary();
    if (!settings.forwardAddress.empty())
        answer->setObjectForKey(String::withUTF8(settings.forwardAddress).get(), "forwardAddress");
    if (settings.preserveCopy)
        answer->setObjectForKey(Number::numberWithInt(1).get(), "preserveCopy");
    if (settings.autorespond)
        answer->setObjectForKey(Number::numberWithInt(1).get(), "autorespond");
    if (!settings.autoresponseMessage.empty())
        answer->setObjectForKey(String::withUTF8(settings.autoresponseMessage).get(), "autoresponseMessage");
    return answer;
}
