#pragma once

#include "Baserik/Archiving/SRArchivingProtocol.h"
#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Core/Runtime/Class.h"

#include <array>
#include <cstdint>
#include <mutex>

class Array;
class Color;
class Data;
class Dictionary;
class MutableArray;
class MutableData;
class Notification;
class SRFileHandle;
class SRHintPath;
class SRMapLocation;
class SRMapResponse;
class SRRouteResponse;
class String;

// Posted with the request as object. A visible rectangle was set or fitted; user info
// "visibleRect": the rectangle as a value.
DECLARE_NOTIFICATION_NAME(SRMapRequestVisibleRectSetNotificationName);
// A notifying exchange has handled an answer (or the end of its connection).
DECLARE_NOTIFICATION_NAME(SRMapRequestResponseAvailableNotificationName);
// The map server closed the connection, or a background exchange got no answer.
DECLARE_NOTIFICATION_NAME(SRMapRequestServerDidDisconnectNotificationName);

// The map layers a request can switch off.
enum class MapLayer { Town, Street, Border, Height, Other, Rail, Water, Woodland, Bridge, Tunnel };
constexpr size_t MapLayerCount = 10;

// One map picture to be made: the part of the earth to show (the visible rectangle, in degrees, or
// in Mercator metres with coordinate format 1), the picture's size in pixels, the layers, and
// what to draw on top: locations of presentable objects, text marks and hint paths. A map server
// answers with an SRMapResponse.
//
// This class asks a map&guide server (its host, port and map name come from the user defaults
// "SRMapRequest_IPADDRESS", "SRMapRequest_PORT" and "SRMapRequest_MAPNAME"). The class-wide map
// server type chooses the class that createMapRequest makes: 0 and 1 this one, 2 SRUMNMapRequest,
// 3 the own map engine's "VIZMapRequest". A forced type overrides every later choice.
//
// The response may be replaced by a background exchange while another thread reads it: both go
// through the response lock. Everything else belongs to the thread that owns the request.
class SRMapRequest : public Object, public SRArchivingProtocol {
    OBJECT_CLASS(SRMapRequest)
public:
    SRMapRequest();
    ~SRMapRequest() override;

    // Server choice (class-wide).
    static void setServerType(int32_t type);
    static int32_t serverType();
    static void forceMapserver(int32_t type);
    static bool hasForcedMapServer();
    // The server kind of the type: 0 map&guide (also for Map24), 1 UMN map server, 2 own engine.
    static int32_t mapserver();
    // Kind 0, 1 and 2 set the types 0, 2 and 3; any other kind changes nothing.
    static void setMapserver(int32_t kind);
    // nullptr for kind 2 while the own engine's class is absent. A class registered for the kind
    // comes first.
    static const Class* classForMapServer(int32_t kind);
    // Map requests of the kind are of the class (a subclass of this one) from now on; nil goes back
    // to the built-in choice.
    static void registerClassForMapServer(int32_t kind, const Class* requestClass);
    // A new request of the current kind's class; nil when that class is absent.
    static Ref<SRMapRequest> createMapRequest();
    static Ref<SRMapRequest> createMapRequestWithImageSize(Size size);
    // Takes image size, section, visible rectangle, scale and the very locations and hint paths of
    // the old request (not its text marks).
    static Ref<SRMapRequest> createMapRequestWithMapRequest(SRMapRequest* oldRequest);
    static Ref<SRMapRequest> initWithImageSize(Size size);

    // Mercator metres on a sphere of radius 6371000 m, and back.
    static Point mercatorFromGPS(Point point);
    static Point gpsFromMercator(Point point);
    static Rect mercatorRectFromGPS(const Rect& rect);
    static Rect gpsRectFromMercator(const Rect& rect);
    // The box around the objects' positions inside the European box with margins; NO for an
    // empty array.
    static bool calculateUnionRectForObjects(const Array& objects, Rect* unionRect);

    // A new request read back from this one's archive.
    Ref<Object> copy() const override;

    // A plain SRMapRequest cuts each dimension to 1024.
    void setImageSize(Size size);
    Size imageSize() const noexcept { return imageSize_; }
    // Marks the rectangle as set by hand and posts SRMapRequestVisibleRectSetNotificationName.
    void setVisibleRect(const Rect& rect);
    const Rect& visibleRect() const noexcept { return visibleRect_; }
    // The next exchange fits the rectangle again.
    void invalidateVisibleRect() noexcept { visibleRectManuallySet_ = false; }
    bool visibleRectManuallySet() const noexcept { return visibleRectManuallySet_; }
    void setVisibleRectManuallySet(bool set) noexcept { visibleRectManuallySet_ = set; }
    // West and south edges included.
    bool visibleRectContainsPoint(Point point) const;
    void setScale(float scale) noexcept { requestedScale_ = scale; }
    float requestedScale() const noexcept { return requestedScale_; }
    // The visible rectangle's height.
    float scale() const;
    // Scales the visible rectangle about its centre; it then counts as set by hand.
    void applyScaleFactor(float factor);
    Rect visibleMapSection() const;
    void setVisibleMapSection(const Rect& section);
    int32_t coordinateFormat() const noexcept { return coordinateFormat_; }
    void setCoordinateFormat(int32_t format) noexcept { coordinateFormat_ = format; }

    const Ref<String>& mapName() const noexcept { return mapName_; }
    void setMapName(const String* mapName);
    const Ref<String>& ipaddress() const noexcept { return ipaddress_; }
    virtual void setIPAddress(const String* address);
    int32_t port() const noexcept { return port_; }
    virtual void setPort(int32_t port);
    const Ref<String>& request() const noexcept { return request_; }
    void setRequest(const String* request);
    const Ref<Dictionary>& userInfo() const noexcept { return userInfo_; }
    void setUserInfo(Dictionary* userInfo);
    Ref<SRMapResponse> mapResponse() const;

    bool layerVisible(MapLayer layer) const noexcept { return layersVisible_[static_cast<size_t>(layer)]; }
    void setLayerVisible(MapLayer layer, bool visible) noexcept { layersVisible_[static_cast<size_t>(layer)] = visible; }
    bool rasterAvailable() const noexcept { return rasterAvailable_; }
    // Changes the switch only while the raster layer is available.
    void setRasterVisible(bool visible);
    // The switch while the raster layer is available, else YES.
    bool rasterVisible() const;
    bool suppressLocations() const noexcept { return suppressLocations_; }
    void setSuppressLocations(bool suppress) noexcept { suppressLocations_ = suppress; }
    bool drawTextMarks() const noexcept { return drawTextMarks_; }
    void setDrawTextMarks(bool draw) noexcept { drawTextMarks_ = draw; }
    bool drawLegend() const noexcept { return drawLegend_; }
    void setDrawLegend(bool draw) noexcept { drawLegend_ = draw; }
    const Ref<Array>& legendDics() const noexcept { return legendDics_; }
    void setLegendDics(Array* legendDics);
    const Ref<Array>& displayedPresentableObjects() const noexcept { return displayedPresentableObjects_; }
    void setDisplayedPresentableObjects(Array* objects);

    // Presentable objects and locations. Elements that are not presentable or have no position
    // are logged and skipped.
    void addPresentableObjects(const Array* objects);
    void addPresentableObjects(const Array* objects, bool drawMark, const String* bitmap);
    Ref<SRMapLocation> addPresentableObject(Object* object);
    // The new location; nil for nil, for an object without valid position and for an object
    // already shown (whose location is refreshed instead).
    Ref<SRMapLocation> addPresentableObject(Object* object, bool drawMark, const String* bitmap);
    Ref<Array> presentableObjects() const;
    // Removes the first location of the object; text marks stay.
    void removePresentableObject(Object* object);
    void removePresentableObjects(const Array* objects);
    void removeAllPresentableObjects();
    Ref<SRMapLocation> addLocationAtLocation(Point point);
    void addLocations(const Array* locations);
    const Ref<MutableArray>& locations() const noexcept { return locations_; }
    void removeLocation(SRMapLocation* location);
    void addTextMark(const String* text, Point point);
    void addTextMarks(const Array* textMarks);
    const Ref<MutableArray>& textMarks() const noexcept { return textMarks_; }
    // The identifiers of the objects whose locations lie in the pixel rectangle, in order.
    Ref<Array> objectStringIdentifiersForObjectsInPixelRect(const Rect& pixelRect) const;

    // Hint paths.
    void addHintPathForNodes(const Array* nodes);
    void addHintPathForLocationArray(const Array* nodes) { addHintPathForNodes(nodes); }
    Ref<SRHintPath> addHintPathForNodeArray(const Array* elements);
    // A path through the elements' positions ("x" and "y"); nil when none has a valid one.
    Ref<SRHintPath> addHintPathForNodeArray(const Array* elements, Color* color);
    void addHintPathForPixelArray(const Array* pixelPoints);
    // A path through the pixel points (point texts); nothing at all when one of them is invalid.
    void addHintPathForPixelArray(const Array* pixelPoints, Color* color);
    // A purple hint path through the response's nodes.
    void addRouteResponse(SRRouteResponse* response);
    void addHintPaths(const Array* hintPaths);
    const Ref<MutableArray>& hintPaths() const noexcept { return hintPaths_; }
    void removeHintPath(SRHintPath* path);
    virtual void removeAllHintPaths();
    SRHintPath* arrivalPath() const noexcept { return arrivalPath_.get(); }
    void setArrivalPath(SRHintPath* path);
    SRHintPath* departurePath() const noexcept { return departurePath_.get(); }
    void setDeparturePath(SRHintPath* path);
    // Empties marks, locations and paths; the rectangle is fitted again.
    void clear();

    // The exchange.
    virtual Ref<String> templateName() const;
    // Map name, host and port from the user defaults (plain and UMN requests).
    virtual void updateRequestVector();
    virtual void updateRequestVectorForLocation(Point point);
    virtual void forceImage() { }
    virtual void unforceImage() { }
    bool hasRunningRequest() const;
    void abortRequest();
    // The waiting exchange; the response is also kept in mapResponse.
    virtual Ref<SRMapResponse> executeRequest();
    // Starts the notifying exchange; NO when the request could not be sent.
    virtual bool sendRequest();
    void readCompleted(Notification* notification);
    void handleReceivedMessage(Data* message);
    // What the template reads; any other key answers nil.
    Ref<Object> ownValueForKey(const String& key) override;

    // Pixels of the picture and degrees of the visible map section.
    Point pixelFromGPS(Point point) const;
    Point pixelFromGPS(Point point, Size imageSize) const;
    Point gpsFromPixel(Point pixel) const;
    Point gpsFromPixel(Point pixel, Size imageSize) const;
    float pixelWidthFromGPSWidth(float width) const;
    Rect gpsRectForPixelRect(const Rect& pixelRect) const;
    // Fits the visible rectangle around locations and hint paths unless it was set by hand.
    bool determineVisibleRect();
    bool determineVisibleRectWithoutMargin();
    bool determineVisibleRectStartingWithRect(const Rect& start);
    bool determineVisibleRectStartingWithRect(const Rect& start, bool addMargin);

    void encodeWithArchiver(SRArchiver& archiver) const override;
    void initWithArchiver(SRUnarchiver& unarchiver) override;

protected:
    // For the variants answered by a remote object or a web service: runs executeRequest on a
    // thread of its own, which keeps the request alive and then posts, on the main thread and
    // waiting for the delivery, SRMapRequestResponseAvailableNotificationName when a response came
    // back, else SRMapRequestServerDidDisconnectNotificationName (with the user info {"exception"}
    // when the exchange raised). Answers YES.
    bool sendRequestInBackgroundThread();
    // Replaces the response under the lock.
    void setMapResponse(Ref<SRMapResponse> response);
    // Stores the rectangle, posts the notification, leaves the set-by-hand mark alone.
    void storeVisibleRect(const Rect& rect);

private:
    // The map&guide request text: the prepared one, else the template filled after fitting the
    // visible rectangle and choosing the server; nil when the rectangle cannot be fitted.
    Ref<String> mapAndGuideRequestText();
    // Opens the connection of a notifying exchange and sends the request.
    bool startNotifyingExchange();
    void readOn();
    void closeConnection();
    void forgetReceivedAnswer();
    // Whether the answer holds what it announced, its picture included when one is expected;
    // reads the picture length once it has arrived.
    bool receivedAnswerIsComplete();

    Ref<String> mapName_;
    Ref<String> ipaddress_;
    int32_t port_ = 0;
    float requestedScale_ = 0;
    Rect visibleRect_;
    Rect visibleMapSection_;
    Size imageSize_ {800, 600};
    Ref<MutableArray> textMarks_;
    Ref<MutableArray> locations_;
    Ref<MutableArray> hintPaths_;
    Ref<SRHintPath> arrivalPath_;
    Ref<SRHintPath> departurePath_;
    Ref<String> request_;
    Ref<SRMapResponse> mapResponse_;
    mutable std::mutex mapResponseLock_;
    Ref<SRFileHandle> handle_;
    Ref<MutableData> message_;
    int32_t messageLength_ = 0;
    int32_t imageLength_ = 0;
    bool gotImageLength_ = false;
    bool expectImage_ = false;
    // Resends of the current notifying exchange after a corrupted answer.
    int resendCount_ = 0;
    bool visibleRectManuallySet_ = false;
    Ref<Dictionary> userInfo_;
    bool rasterAvailable_;
    std::array<bool, MapLayerCount> layersVisible_;
    bool rasterVisible_ = false;
    bool suppressLocations_ = false;
    bool drawTextMarks_ = true;
    bool drawLegend_ = false;
    Ref<Array> legendDics_;
    int32_t coordinateFormat_ = 0;
    Ref<Array> displayedPresentableObjects_;
};
