#pragma once

#include "Baserik/Archiving/SRArchivingProtocol.h"
#include "Baserik/MapServices/PTVNotifyingExchange.h"
#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Core/Runtime/Class.h"

#include <cstdint>

class Array;
class Data;
class Dictionary;
class MutableArray;
class Notification;
class SRRouteResponse;
class String;

// Posted on the main thread by a notifying route (and locate) exchange, with the request as object.
DECLARE_NOTIFICATION_NAME(SRRouteRequestResponseAvailableNotificationName);
DECLARE_NOTIFICATION_NAME(SRRouteRequestServerDidDisconnectNotificationName);

// A route through two or more stations (nodes in degrees) for a vehicle, answered by an
// SRRouteResponse. This class asks a map&guide route server; the class-wide route server type
// decides which class a new request is: 0 and 2 this one, 1 the Map24 request (SRM24RouteRequest),
// 3 the own route engine's "SRESMRouteRequest" (no request when that class is absent). Host and
// port come from the user defaults "SRRouteRequest_IPADDRESS" and "SRRouteRequest_PORT".
//
// Archived as a dictionary {"nodes"}, the vehicle kind and the optimisation; reading a request
// makes it anew for the reading process's server type, so the rest is what a new request has.
class SRRouteRequest : public Object, public SRArchivingProtocol {
    OBJECT_CLASS(SRRouteRequest)
public:
    SRRouteRequest();
    ~SRRouteRequest() override;

    // A new request of the class the route server type chooses; nil for type 3 without the own
    // engine. The class's factory answers the same, so a request read from an archive follows it.
    static Ref<SRRouteRequest> create();
    static void setServerType(int32_t type);
    static int32_t serverType();
    static void setDefaultServerType();
    static uint32_t defaultPTVOptimization() { return 31; }
    static uint32_t defaultOSMOptimization() { return 31; }
    // The message texts of the turn orientations 0, 1 and 2; the empty text for any other.
    static Ref<String> stringForTurnOrient(int32_t orientation);

    // A new request read back from this one's archive.
    Ref<Object> copy() const override;

    int32_t vehicleKind() const noexcept { return vehicleKind_; }
    void setVehicleKind(int32_t kind);
    int32_t routeDetail() const noexcept { return routeDetail_; }
    void setRouteDetail(int32_t detail) noexcept { routeDetail_ = detail; }
    bool generateSegments() const noexcept { return generateSegments_; }
    void setGenerateSegments(bool generate) noexcept { generateSegments_ = generate; }
    bool generateNodes() const noexcept { return generateNodes_; }
    void setGenerateNodes(bool generate) noexcept { generateNodes_ = generate; }
    uint32_t optimization() const noexcept { return static_cast<uint32_t>(optimization_); }
    void setOptimization(uint32_t optimization) noexcept { optimization_ = static_cast<int32_t>(optimization); }
    // 100 for a time-optimised route, 0 otherwise.
    void setTimeOptimized(bool timeOptimized) noexcept { optimization_ = timeOptimized ? 100 : 0; }
    float maxWidth() const noexcept { return maxWidth_; }
    float maxHeight() const noexcept { return maxHeight_; }
    float maxLength() const noexcept { return maxLength_; }
    float axleWeight() const noexcept { return axleWeight_; }
    float totalWeight() const noexcept { return totalWeight_; }

    const Ref<String>& request() const noexcept { return request_; }
    void setRequest(const String* request);
    const Ref<String>& ipaddress() const noexcept { return ipaddress_; }
    virtual void setIPAddress(const String* address);
    int32_t port() const noexcept { return port_; }
    virtual void setPort(int32_t port);
    const Ref<Dictionary>& userInfo() const noexcept { return userInfo_; }
    void setUserInfo(Dictionary* userInfo);
    const Ref<SRRouteResponse>& routeResponse() const noexcept { return routeResponse_; }

    // Removes all stations.
    void clear();
    // Appends a station at the point; NO for a point outside the world box.
    bool addNodeForPoint(Point point);
    void addNodes(const Array* nodes);
    const Ref<MutableArray>& nodes() const noexcept { return nodes_; }

    // The name of the request template resource.
    virtual Ref<String> templateName() const;
    // What the template reads; any other key answers nil.
    Ref<Object> ownValueForKey(const String& key) override;

    // The waiting exchange: the response, also kept in routeResponse; nil with fewer than two
    // stations or without a connection.
    virtual Ref<SRRouteResponse> executeRequest();
    // The notifying exchange: sends the request and answers YES; the response follows by
    // SRRouteRequestResponseAvailableNotificationName.
    virtual bool sendRequest();
    void readCompleted(Notification* notification);
    void handleReceivedMessage(Data* message);

    void encodeWithArchiver(SRArchiver& archiver) const override;
    void initWithArchiver(SRUnarchiver& unarchiver) override;

protected:
    void setRouteResponse(Ref<SRRouteResponse> response);

private:
    Ref<String> ipaddress_;
    int32_t port_ = 0;
    int32_t routeDetail_ = 0;
    bool generateSegments_ = false;
    bool generateNodes_ = true;
    int32_t optimization_;
    int32_t vehicleKind_;
    float maxWidth_ = 3.0f;
    float maxHeight_ = 2.5f;
    float maxLength_ = 12.0f;
    float axleWeight_ = 16.0f;
    float totalWeight_ = 16.0f;
    Ref<MutableArray> nodes_;
    Ref<String> request_;
    Ref<SRRouteResponse> routeResponse_;
    PTVNotifyingExchange exchange_;
    Ref<Dictionary> userInfo_;
};
