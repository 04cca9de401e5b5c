#pragma once

#include "Baserik/Archiving/SRArchivingProtocol.h"
#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Class.h"

class Array;
class Dictionary;
class MutableArray;
class Number;
class SRMapNode;
class String;

// The answer to a route request: distance (km), driving time (hours), toll distance (km), the
// route's nodes, its route items and segments (dictionaries of the server's attributes) and the
// rectangle around it in degrees. A failed request leaves an error message.
//
// Archived as one dictionary; the answer text stays behind.
class SRRouteResponse : public Object, public SRArchivingProtocol {
    OBJECT_CLASS(SRRouteResponse)
public:
    SRRouteResponse();
    ~SRRouteResponse() override;

    const Ref<String>& errorMessage() const noexcept { return errorMessage_; }
    void setErrorMessage(const String* message);
    bool requestSucceeded() const { return !errorMessage_; }
    const Ref<String>& xmlString() const noexcept { return xmlString_; }
    // Keeps a copy; nil also sets the error "No response received!".
    virtual void setXMLString(const String* text);

    const Ref<Number>& distanceToDrive() const noexcept { return distanceToDrive_; }
    void setDistanceToDrive(Number* kilometres);
    const Ref<Number>& timeToDrive() const noexcept { return timeToDrive_; }
    void setTimeToDrive(Number* hours);
    // "hh:mm" of the driving time; nil without one.
    Ref<String> timeToDriveString() const;
    // "%02d:%02d": whole hours and the minutes of the rest, cut toward zero.
    static Ref<String> stringFromTimeToDrive(float hours);

    // Adds metres to the toll distance.
    void addTollDist(const Number* metres);
    // Kilometres; nil sets 0.
    void setTollDistance(const Number* kilometres);
    // The toll distance when above 0, else nil.
    Ref<Number> totalTollDistance() const;

    void addRouteItemDic(Dictionary* item);
    const Ref<MutableArray>& routeItems() const noexcept { return routeItems_; }
    void addSegmentDic(Dictionary* segment);
    const Ref<MutableArray>& segments() const noexcept { return segments_; }
    void addNode(SRMapNode* node);
    void addNodes(const Array* nodes);
    const Ref<MutableArray>& nodes() const noexcept { return nodes_; }
    const Rect& totalRect() const noexcept { return totalRect_; }
    void setTotalRect(const Rect& rect) { totalRect_ = rect; }
    bool captureRouteList() const { return false; }
    bool captureSegmentList() const { return false; }
    // The nodes in the rectangle (west and south edges included), in route order.
    Ref<Array> nodesInRect(const Rect& rect) const;

    void encodeWithArchiver(SRArchiver& archiver) const override;
    void initWithArchiver(SRUnarchiver& unarchiver) override;

private:
    Rect totalRect_;
    Ref<String> errorMessage_;
    Ref<Number> distanceToDrive_;
    Ref<Number> timeToDrive_;
    Ref<String> xmlString_;
    Ref<MutableArray> routeItems_;
    Ref<MutableArray> segments_;
    Ref<MutableArray> nodes_;
    double totalTollDist_ = 0;
};

// Route items and segments travel as dictionaries (SRRouteResponse's routeItems and segments);
// these classes only give the kinds their names, for code that looks them up by name.
class SRRouteItem : public Object {
    OBJECT_CLASS(SRRouteItem)
};

class SRRouteSegment : public Object {
    OBJECT_CLASS(SRRouteSegment)
};

// The number as hours, "hh:mm" (stringFromTimeToDrive).
Ref<String> timeToDriveString(const Number& self);
