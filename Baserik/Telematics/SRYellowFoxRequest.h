#pragma once

#include "Platform/Core/Runtime/Class.h"

class Array;
class Date;
class Dictionary;
class Number;
class String;

// The requests to the telematics service, which tracks a fleet's vehicles and drivers and takes
// orders for them. Each builds the path and query of one HTTP GET; every value in the query is
// percent-encoded on its own, so no value can add parameters. The service's host and port and
// the access key of the driver times are settings (docs/settings.md); the customer account is the
// class-wide company identifier. Account identifier and access key never reach the log.
class SRYellowFoxRequest : public Object {
    OBJECT_CLASS(SRYellowFoxRequest)
public:
    SRYellowFoxRequest() = default;

    static void setCompanyID(const String* companyID);
    static Ref<String> companyID();

    // The path and query; nil (and logged) in the base class.
    virtual Ref<String> requestString() const;
    // The body of the service's reply; nil without a connection, without a host setting or for
    // a reply without header separator.
    Ref<String> executeRequest() const;
};

// The positions of a vehicle during one day (00:00:00 to 23:59:59 of the date's calendar day).
class SRYellowFoxTracksVehicleRequest : public SRYellowFoxRequest {
    OBJECT_CLASS(SRYellowFoxTracksVehicleRequest)
public:
    SRYellowFoxTracksVehicleRequest(const String* vehicleID, Date* date);
    static Ref<SRYellowFoxTracksVehicleRequest> initWithVehicleID(const String* vehicleID, Date* date);

    Ref<String> requestString() const override;
    // SRMapPresentableDictionary objects with "x", "y" and "date", in answer order; empty when
    // nothing qualifies.
    Ref<Array> trackRecords() const;

private:
    Ref<String> vehicleID_;
    Ref<Date> date_;
};

// The current position of a vehicle.
class SRYellowFoxTrackVehicleRequest : public SRYellowFoxRequest {
    OBJECT_CLASS(SRYellowFoxTrackVehicleRequest)
public:
    explicit SRYellowFoxTrackVehicleRequest(const String* vehicleID);
    static Ref<SRYellowFoxTrackVehicleRequest> initWithVehicleID(const String* vehicleID);

    Ref<String> requestString() const override;
    // {"timestamp", "x", "y", "speed"} up to the first value missing; nil for an answer of
    // another shape than a header line and one data line.
    Ref<Dictionary> currentLocationDic() const;

private:
    Ref<String> vehicleID_;
};

// The current positions of a group of vehicles.
class SRYellowFoxTrackVehiclesRequest : public SRYellowFoxRequest {
    OBJECT_CLASS(SRYellowFoxTrackVehiclesRequest)
public:
    explicit SRYellowFoxTrackVehiclesRequest(const String* groupID);
    static Ref<SRYellowFoxTrackVehiclesRequest> initWithGroupID(const String* groupID);

    Ref<String> requestString() const override;
    // One {"plate", "driverID", "timestamp", "x", "y", "speed"} per data line of more than 10
    // fields, up to its first value missing ("driverID" left out for a line without one); nil
    // without a data line break.
    Ref<Array> currentLocationDics() const;

private:
    Ref<String> groupID_;
};

// Sends an order ("street", "zip", "city", "customorderid", "orderText", "x", "y",
// "timestampString") to a vehicle.
class SRYellowFoxIssueTourEventRequest : public SRYellowFoxRequest {
    OBJECT_CLASS(SRYellowFoxIssueTourEventRequest)
public:
    SRYellowFoxIssueTourEventRequest(const String* vehicleID, Dictionary* orderDic);
    static Ref<SRYellowFoxIssueTourEventRequest> initWithVehicleID(const String* vehicleID, Dictionary* orderDic);

    Ref<String> requestString() const override;

private:
    Ref<String> vehicleID_;
    Ref<Dictionary> orderDic_;
};

// Cancels an order of a vehicle.
class SRYellowFoxCancelTourEventRequest : public SRYellowFoxRequest {
    OBJECT_CLASS(SRYellowFoxCancelTourEventRequest)
public:
    SRYellowFoxCancelTourEventRequest(const String* vehicleID, Number* orderID);
    static Ref<SRYellowFoxCancelTourEventRequest> initWithVehicleID(const String* vehicleID, Number* orderID);

    Ref<String> requestString() const override;

private:
    Ref<String> vehicleID_;
    Ref<Number> orderID_;
};

// The driving and working times of a driver.
class SRYellowFoxPollSteerTimeRequest : public SRYellowFoxRequest {
    OBJECT_CLASS(SRYellowFoxPollSteerTimeRequest)
public:
    explicit SRYellowFoxPollSteerTimeRequest(const String* driverID);
    static Ref<SRYellowFoxPollSteerTimeRequest> initWithDriverID(const String* driverID);

    Ref<String> requestString() const override;
    // {"driverName", "driverID", "steerSeconds", "workSeconds", "remainingSeconds", "shiftStart"}
    // up to the first value missing; nil for an answer without a data line of 9 fields.
    Ref<Dictionary> infoDic() const;

private:
    Ref<String> driverID_;
};

// A prepared request text, carried but not sent.
class SRYellowFoxGenericRequest : public Object {
    OBJECT_CLASS(SRYellowFoxGenericRequest)
public:
    explicit SRYellowFoxGenericRequest(String* string);
    static Ref<SRYellowFoxGenericRequest> initWithString(String* string);

    const Ref<String>& requestString() const noexcept { return string_; }

private:
    Ref<String> string_;
};
