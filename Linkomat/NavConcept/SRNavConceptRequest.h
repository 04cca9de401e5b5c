#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

#include <initializer_list>
#include <optional>

// The client of the telematics web service. Each operation of the service is a request class:
// its template (a "template" resource of this library) is filled from the request by key, each
// value XML-quoted, and posted as a SOAP body to the service's ".asmx" target for that operation;
// the answer is the text after the head of the reply.
//
// The service host and port are the settings NavConceptServiceHost and NavConceptServicePort
// (80); the client key of the log-in is the setting NavConceptClientKey. None of them is logged.
//
// The values a request answers by key come from its own key-value rule (ownValueForKey): a class
// answers its own keys and hands every other key to its base class; the base answers only
// "ncTimestampString".
class SRNavConceptRequest : public Object {
    OBJECT_CLASS(SRNavConceptRequest)
public:
    virtual Ref<String> templateName() const { return "NavConceptDemoRequest"_s; }
    // The service ("NavLogin", "NavSync", "NavSend1"); nil for the base.
    virtual Ref<String> asmxTarget() const { return nullptr; }
    Ref<Object> ownValueForKey(const String& key) override;

    // Posts the request and answers the text after the head of the reply (ISO Latin-1), read up
    // to the length its Content-Length announces. nil when the request has no service, the
    // service host is not set, no connection comes about or the reply has no head. Socket errors
    // raise the socket exceptions.
    virtual Ref<String> executeRequest();

protected:
    struct Field {
        const char* key;
        Ref<Object> value;
    };
    // The value of the field named like the key; nothing when none is, so the caller asks its
    // base class.
    static std::optional<Ref<Object>> fieldForKey(const String& key, std::initializer_list<Field> fields);
    static Ref<String> copied(const String* text) { return text ? as<String>(text->copy()) : nullptr; }
};

// Logs in with the client key; the session id it obtains is what the other requests run in.
class SRNavConceptPerformLoginRequest : public SRNavConceptRequest {
    OBJECT_CLASS(SRNavConceptPerformLoginRequest)
public:
    Ref<String> templateName() const override { return "NavConceptPerformLoginRequest"_s; }
    Ref<String> asmxTarget() const override { return "NavLogin"_s; }
    // "clientKey" and "ex" (the empty text); nothing else, not even the base's key.
    Ref<Object> ownValueForKey(const String& key) override;
    // The answer text in every case; a reply with "<LOGGEDIN>true</LOGGEDIN>" and the session
    // markers sets sessionIdent to the text between the first "<SSESSION>" and "</SSESSION>".
    Ref<String> executeRequest() override;

    // The session of the last successful log-in; nil before.
    const Ref<String>& sessionIdent() const noexcept { return sessionIdent_; }

private:
    Ref<String> sessionIdent_;
};

// A request that runs in a session; it answers "sessionIdent".
class SRNavConceptSessionRequest : public SRNavConceptRequest {
    OBJECT_CLASS(SRNavConceptSessionRequest)
public:
    SRNavConceptSessionRequest() = default;
    explicit SRNavConceptSessionRequest(Ref<String> sessionIdent) : sessionIdent_(std::move(sessionIdent)) {}

    Ref<String> templateName() const override { return nullptr; }
    Ref<Object> ownValueForKey(const String& key) override;

    const Ref<String>& sessionIdent() const noexcept { return sessionIdent_; }

private:
    Ref<String> sessionIdent_;
};

// Makes a session request of the class: initWithSessionIdent:.
template <class Request>
Ref<Request> initWithSessionIdent(const String* sessionIdent)
{
    return adopt(new Request(sessionIdent ? as<String>(sessionIdent->copy()) : nullptr));
}
