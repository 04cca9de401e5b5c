/*
 * Each request here pairs a template with the service it is posted to and adds the fields that
 * template is filled from. The order of use is the same throughout: make the request with the
 * session id of a log-in, call its setters, then executeRequest, which asks for the values by key.
 * The session base has no template and no service of its own, so a new request class must override
 * both; without a service executeRequest answers nil. Fields left unset answer nil for their keys.
 */
#pragma once

// The session requests about vehicles and their drivers: end the session, list vehicles and
// workers, read positions, events and route overviews, send a message or a file to a vehicle.

#include "Linkomat/NavConcept/SRNavConceptRequest.h"
#include "Platform/Core/Values/Data.h"

// A declaration is enough here, since the header only holds a reference to a date and takes a
// pointer; the source file includes the full type.
class Date;

// Needs no field beyond the session id, which the inherited constructor takes and the session base
// answers by key. Running it leaves the id stored in this object.
class SRNavConceptDestroySessionRequest : public SRNavConceptSessionRequest {
    OBJECT_CLASS(SRNavConceptDestroySessionRequest)
public:
    using SRNavConceptSessionRequest::SRNavConceptSessionRequest;
    Ref<String> templateName() const override { return "NavConceptDestroySessionRequest"_s; }
    // The same service the log-in request posts to, unlike the reading requests, which use
    // "NavSync".
    Ref<String> asmxTarget() const override { return "NavLogin"_s; }
};

// Asks for the vehicles of the session; with no field of its own it leaves every key to the
// session base.
class SRNavConceptGetCarsRequest : public SRNavConceptSessionRequest {
    OBJECT_CLASS(SRNavConceptGetCarsRequest)
public:
    using SRNavConceptSessionRequest::SRNavConceptSessionRequest;
    Ref<String> templateName() const override { return "NavConceptGetCarsRequest"_s; }
    Ref<String> asmxTarget() const override { return "NavSync"_s; }
};

// Differs from the request for vehicles only in its template.
class SRNavConceptGetWorkerRequest : public SRNavConceptSessionRequest {
    OBJECT_CLASS(SRNavConceptGetWorkerRequest)
public:
    using SRNavConceptSessionRequest::SRNavConceptSessionRequest;
    Ref<String> templateName() const override { return "NavConceptGetWorkerRequest"_s; }
    Ref<String> asmxTarget() const override { return "NavSync"_s; }
};

// "vehicleIdent".
class SRNavConceptGetMinMaxPosRequest : public SRNavConceptSessionRequest {
    OBJECT_CLASS(SRNavConceptGetMinMaxPosRequest)
public:
    using SRNavConceptSessionRequest::SRNavConceptSessionRequest;
    Ref<String> templateName() const override { return "NavConceptGetMinMaxPosRequest"_s; }
    Ref<String> asmxTarget() const override { return "NavSync"_s; }
    // Handles the one key of this class and hands the rest on, so "sessionIdent" is still found.
    Ref<Object> ownValueForKey(const String& key) override;
    // The text is copied, so a later change to the caller's string does not reach the request;
    // null clears the field.
    void setVehicleIdent(const String* vehicleIdent) { vehicleIdent_ = copied(vehicleIdent); }

private:
    Ref<String> vehicleIdent_;
};

// "vehicleIdent" and "lastId".
class SRNavConceptGetPosesRequest : public SRNavConceptSessionRequest {
    OBJECT_CLASS(SRNavConceptGetPosesRequest)
public:
    using SRNavConceptSessionRequest::SRNavConceptSessionRequest;
    Ref<String> templateName() const override { return "NavConceptGetPosesRequest"_s; }
    Ref<String> asmxTarget() const override { return "NavSync"_s; }
    // Both fields are looked up in one step, before the session base is asked.
    Ref<Object> ownValueForKey(const String& key) override;
    void setVehicleIdent(const String* vehicleIdent) { vehicleIdent_ = copied(vehicleIdent); }
    // Taken as text and passed on without a check for a number; it stays nil until set.
    void setLastId(const String* lastId) { lastId_ = copied(lastId); }

private:
    Ref<String> vehicleIdent_;
    Ref<String> lastId_;
};

// "vehicleIdent" and "lastId".
class SRNavConceptGetEventsRequest : public SRNavConceptSessionRequest {
    OBJECT_CLASS(SRNavConceptGetEventsRequest)
public:
    using SRNavConceptSessionRequest::SRNavConceptSessionRequest;
    Ref<String> templateName() const override { return "NavConceptGetEventsRequest"_s; }
    Ref<String> asmxTarget() const override { return "NavSync"_s; }
    // Answers the same keys as the request for positions; the template is what makes it a
    // different operation.
    Ref<Object> ownValueForKey(const String& key) override;
    void setVehicleIdent(const String* vehicleIdent) { vehicleIdent_ = copied(vehicleIdent); }
    void setLastId(const String* lastId) { lastId_ = copied(lastId); }

private:
    Ref<String> vehicleIdent_;
    // Belongs to this request object alone: nothing here carries it over to the next request or
    // advances it after an answer.
    Ref<String> lastId_;
};

// "vehicleIdent" and "fromStamp": 03:00:00 of the set date's day, "%Y-%m-%dT03:00:00".
class SRNavConceptGetRoutesOverviewRequest : public SRNavConceptSessionRequest {
    OBJECT_CLASS(SRNavConceptGetRoutesOverviewRequest)
public:
    using SRNavConceptSessionRequest::SRNavConceptSessionRequest;
    Ref<String> templateName() const override { return "NavConceptGetRoutesOverviewRequest"_s; }
    Ref<String> asmxTarget() const override { return "NavSync"_s; }
    // "fromStamp" is worked out from date_ on each call and is not stored, so setting another date
    // changes the next answer.
    Ref<Object> ownValueForKey(const String& key) override;
    void setVehicleIdent(const String* vehicleIdent) { vehicleIdent_ = copied(vehicleIdent); }
    void setDate(Date* date);

private:
    Ref<String> vehicleIdent_;
    // Shared with the caller, not copied; nil makes "fromStamp" nil.
    Ref<Date> date_;
};

// "nc_vehicleIdent" and "message".
class SRNavConceptSendMessageRequest : public SRNavConceptSessionRequest {
    OBJECT_CLASS(SRNavConceptSendMessageRequest)
public:
    using SRNavConceptSessionRequest::SRNavConceptSessionRequest;
    Ref<String> templateName() const override { return "NavConceptSendMessageRequest"_s; }
    Ref<String> asmxTarget() const override { return "NavSend1"_s; }
    // The vehicle answers to "nc_vehicleIdent" here, not to "vehicleIdent" as in the reading
    // requests; the keys must agree with those the template uses.
    Ref<Object> ownValueForKey(const String& key) override;
    // Message and vehicle are set in one call, so a message cannot be left paired with the vehicle
    // of an earlier one.
    void setMessage(const String* message, const String* vehicleIdent)
    {
        message_ = copied(message);
        vehicleIdent_ = copied(vehicleIdent);
    }

private:
    Ref<String> message_;
    Ref<String> vehicleIdent_;
};

// "nc_vehicleIdent", "filename", "filesize" (the bytes of the data), "encodedData" (Base64 in
// lines of 32 characters) and "crc" (the lower-case hexadecimal SHA-1 of the data).
class SRNavConceptSendFileRequest : public SRNavConceptSessionRequest {
    OBJECT_CLASS(SRNavConceptSendFileRequest)
public:
    using SRNavConceptSessionRequest::SRNavConceptSessionRequest;
    Ref<String> templateName() const override { return "NavConceptSendFileRequest"_s; }
    Ref<String> asmxTarget() const override { return "NavSend1"_s; }
    Ref<Object> ownValueForKey(const String& key) override;
    // Copies the name, the data and the vehicle, so the caller may change or release its own
    // afterwards.
    void setFilename(const String* filename, const Data* data, const String* vehicleIdent);

private:
    Ref<String> filename_;
    // Source of "filesize", "encodedData" and "crc"; since all three are derived from this one
    // copy, they agree with each other.
    Ref<Data> data_;
    Ref<String> vehicleIdent_;
};
