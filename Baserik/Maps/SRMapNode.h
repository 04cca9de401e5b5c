#pragma once

#include "Baserik/Archiving/SRArchivingProtocol.h"
#include "Platform/Core/Coding/Coder.h"
#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Class.h"

#include <cstdint>

class Dictionary;
class MutableDictionary;
class Number;
class String;

// One geographic point of a map or route: x the longitude, y the latitude, in degrees. Nodes reach
// the map&guide request templates through their key-value answers.
//
// Archived as one dictionary {"point": the point's text form}; reading keeps any point, unchecked.
// A platform coder carries the point's text form under the key "point"; decoding checks the point,
// so an invalid one decodes to nil. A location decodes as a location at the point.
class SRMapNode : public Object, public SRArchivingProtocol, public Coding {
    OBJECT_CLASS(SRMapNode)
public:
    // A node at the zero point, unchecked (what the archive reader starts from).
    SRMapNode();
    ~SRMapNode() override;

    // The world box: -180 < x < 180 and -80 < y < 80.
    static bool isValidLocation(Point point);
    // The European box: 0.1 < x < 20 and 5 < y < 70.
    static bool isValidLocationInEurope(Point point);

    // An SRMapNode at the point, nil (and logged) outside the world box.
    static Ref<SRMapNode> nodeWithPoint(Point point);
    static Ref<SRMapNode> initWithPoint(Point point);
    // With check set, nil (and logged) when the point is outside the world box; otherwise any point.
    static Ref<SRMapNode> initWithPoint(Point point, bool check);

    Point point() const { return point_; }
    void setPoint(Point point) noexcept { point_ = point; }
    // The coordinates as double-precision numbers.
    Ref<Number> x() const;
    Ref<Number> y() const;
    Ref<String> geoDecimalX() const;
    Ref<String> geoDecimalY() const;
    // Geodecimal x and y separated by a blank.
    Ref<String> nodeString() const;
    // "%f %f" of x and y.
    Ref<String> stringValue() const;
    // "%f" of the coordinate in minutes of arc.
    Ref<String> xInMinutesString() const;
    Ref<String> yInMinutesString() const;
    // "Node_<n>", n identifying the node while it lives.
    Ref<String> uniqueIdent() const;

    bool isVehicleMarker() const { return vehicleMarker_; }
    void setVehicleMarker(bool vehicleMarker) noexcept { vehicleMarker_ = vehicleMarker; }

    // The value for the key judged as a truth: arrays with elements, numbers other than 0,
    // non-empty texts and any other object are true; nil is false.
    bool boolForKey(const String& key);
    // A dotted key walks into the value of its first part; a format suffix ("x@gpsString") formats
    // the value through the formatter registry. "x", "y", "isVehicleMarkerAsNumber" (1 or nil) and
    // "uniqueIdent" ("Vehicle" for a vehicle marker, else the node's number as text) are answered
    // here; any other key answers the registered key accessor of that name, or nil.
    Ref<Object> ownValueForKey(const String& key) override;
    Ref<Object> valueForUndefinedKey(const String& key) override;

    void encodeWithCoder(Coder& coder) const override;
    static Ref<SRMapNode> initWithCoder(Coder& coder);
    // The point a coder holds under "point" (the zero point when none), unchecked.
    static Point pointFromCoder(Coder& coder);

    // The archived dictionary and its reading; a location adds its own entries.
    virtual Ref<MutableDictionary> encodingDictionary() const;
    virtual void setPropertiesFromEncodingDictionary(const Dictionary& dictionary);
    void encodeWithArchiver(SRArchiver& archiver) const override;
    void initWithArchiver(SRUnarchiver& unarchiver) override;

protected:
    // Whether node creation accepts the point; the world box here, subclasses may narrow it.
    virtual bool acceptsLocation(Point point) const;
    // Sets the point after checking it against acceptsLocation; NO (and logged) when refused.
    bool setCheckedPoint(Point point);

private:
    Point point_;
    bool vehicleMarker_ = false;
    uint32_t identity_;
};
