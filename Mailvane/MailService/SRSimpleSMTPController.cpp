#include "Mailvane/MailService/SRSimpleSMTPController.h"

#include "Baserik/Defaults/ServiceSettings.h"
#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/Thread.h"
#include "Platform/Core/Values/Number.h"

DEFINE_CLASS(SRSimpleSMTPController, Object);

namespace {

constexpr int StatusPolls = 10;
constexpr double PollInterval = 1;

// A connection to the service at a host and port, and the service's root proxy on it.
struct MailServiceSession {
    Ref<String> host;
    int port = 0;
    Ref<SRConnection> connection;
    Ref<SRProxy> service;

    bool reaches(const String& otherHost, int otherPort) const
    {
        return service && port == otherPort && host->isEqualToString(&otherHost) && connection->isClientConnectionOpen();
    }

    Ref<Object> call(const Selector& selector, const std::vector<Ref<Object>>& arguments) const
    {
        return service->forwardInvocation(selector, arguments);
    }
};

// The session a thread keeps.
struct KeptMailServiceSession {
    ~KeptMailServiceSession() { drop(); }

    // Closes the connection without telling the service more: it closed the connection, is not
    // asked any more, or (at the thread's end) the objects that would carry the message may be
    // gone with the thread already.
    void drop()
    {
        if (session.connection)
            session.connection->closeClientConnection();
        session = {};
    }

    MailServiceSession session;
};

Ref<String> mailServiceHost() { return settingString("MailService_Host", nullptr); }

// The calling thread's session with the service; no proxy when there is no host or no
// connection. A thread keeps its session from call to call while the host and port stay and the
// service keeps the connection open; a call is never sent again over a new one, so that a start
// whose connection failed cannot become a second mail.
const MailServiceSession& openMailService(const Ref<String>& host)
{
    thread_local KeptMailServiceSession kept;
    MailServiceSession& session = kept.session;
    const int port = settingInteger("MailService_Port", MailServiceDefaultPort);
    if (host && session.reaches(*host, port))
        return session;
    kept.drop();
    if (!host)
        return session;
    Ref<SRConnection> connection = SRConnection::initWithPort(port, *host);
    Ref<SRProxy> service = connection ? connection->rootProxy() : nullptr;
    if (service)
        service->setProtocolForProxy(&quilletServiceProtocol());
    session = {host, port, connection, service};
    return session;
}

// Arguments cross as archives; the objects themselves are only read.
Ref<Object> argument(const Object* value) { return Ref<Object>(const_cast<Object*>(value)); }

Ref<Object> flag(bool on) { return on ? Ref<Object>(Number::numberWithInt(1)) : nullptr; }

bool isTrue(const Ref<Object>& answer)
{
    auto* number = as<Number>(answer.get());
    return number && number->boolValue();
}

} // namespace

const SRProtocol& quilletServiceProtocol()
{
    using P = SRProtocol;
    static const SRProtocol& protocol = P::define("QuilletServiceProtocol", {
        P::method<Ref<Number>(Ref<String>, Ref<String>, Ref<Array>, Ref<String>, Ref<String>)>("startSendingMailFrom:to:ccs:subject:body:"),
        P::method<Ref<Number>(Ref<String>, Ref<String>, Ref<Array>, Ref<String>, Ref<String>, Ref<Dictionary>)>(
            "startSendingMailFrom:to:ccs:subject:body:attachments:"),
        P::method<Ref<String>(Ref<Number>)>("staturForTicket:"),
        P::method<bool(Ref<String>, Ref<Number>, Ref<Number>, Ref<String>)>("setForward:preserveCopy:autorespond:forUser:"),
        P::method<bool(Ref<String>, Ref<String>)>("setAutoresponseText:forUser:"),
        P::method<Ref<Dictionary>(Ref<String>)>("forwardDicForUser:"),
    });
    return protocol;
}

SRSimpleSMTPController& SRSimpleSMTPController::controller()
{
    static SRSimpleSMTPController* shared = make<SRSimpleSMTPController>().leak();
    return *shared;
}

Ref<String> SRSimpleSMTPController::sendMailFrom(const String& from, const String& to, const String& subject, const String& body)
{
    return sendMailFrom(from, to, nullptr, subject, body, nullptr);
}

Ref<String> SRSimpleSMTPController::sendMailFrom(const String& from, const String& to, const String& subject, const String& body,
    const Dictionary* attachments)
{
    return sendMailFrom(from, to, nullptr, subject, body, attachments);
}

Ref<String> SRSimpleSMTPController::sendMailFrom(const String& from, const String& to, const Array* ccs, const String& subject,
    const String& body, const Dictionary* attachments)
{
    Ref<String> host = mailServiceHost();
    const MailServiceSession& session = openMailService(host);
    if (!session.service)
        return String::format("Connection to %@ could not be established!", host);
    std::vector<Ref<Object>> arguments {argument(&from), argument(&to),
        argument(ccs), argument(&subject), argument(&body)};
    Selector start("startSendingMailFrom:to:ccs:subject:body:");
    if (attachments && attachments->count() > 0) {
        arguments.push_back(argument(attachments));
        start = Selector("startSendingMailFrom:to:ccs:subject:body:attachments:");
    }
    Ref<Object> ticket = session.call(start, arguments);
    for (int poll = 0; poll < StatusPolls; ++poll) {
        Thread::sleepForTimeInterval(PollInterval);
        if (Ref<String> status = as<String>(session.call(Selector("staturForTicket:"), {ticket})))
            return status;
    }
    return String::format("No response after %ds!", StatusPolls);
}

bool SRSimpleSMTPController::setForward(const String* forwardAddress, bool preserveCopy, bool autorespond, const String& user)
{
    const MailServiceSession& session = openMailService(mailServiceHost());
    if (!session.service)
        return false;
    return isTrue(session.call(Selector("setForward:preserveCopy:autorespond:forUser:"),
        {argument(forwardAddress), flag(preserveCopy), flag(autorespond), argument(&user)}));
}

bool SRSimpleSMTPController::setAutoresponseText(const String* text, const String& user)
{
    const MailServiceSession& session = openMailService(mailServiceHost());
    if (!session.service)
        return false;
    return isTrue(session.call(Selector("setAutoresponseText:forUser:"), {argument(text), argument(&user)}));
}

Ref<Dictionary> SRSimpleSMTPController::forwardDicForUser(const String& user)
{
    const MailServiceSession& session = openMailService(mailServiceHost());
    if (!session.service)
        return nullptr;
    return as<Dictionary>(session.call(Selector("forwardDicForUser:"), {argument(&user)}));
}
