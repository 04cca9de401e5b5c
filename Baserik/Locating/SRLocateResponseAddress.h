#pragma once

#include "Baserik/Archiving/SRArchivingProtocol.h"
#include "Baserik/Maps/SRMapPresentableObjectProtocol.h"
#include "Platform/Core/Runtime/Class.h"

class Number;

// One address found by a locate server, with its position in degrees; presentable on a map.
//
// Archived as the texts and distances (objects), then the position's x and y in single precision.
class SRLocateResponseAddress : public Object, public SRArchivingProtocol, public SRMapPresentableObjectProtocol {
    OBJECT_CLASS(SRLocateResponseAddress)
public:
    SRLocateResponseAddress();
    ~SRLocateResponseAddress() override;

    // A new address read back from this one's archive.
    Ref<Object> copy() const override;

    // The setters keep copies.
    const Ref<String>& zip() const noexcept { return zip_; }
    void setZip(const String* zip);
    const Ref<String>& city() const noexcept { return city_; }
    void setCity(const String* city);
    const Ref<String>& street() const noexcept { return street_; }
    void setStreet(const String* street);
    const Ref<String>& houseNumber() const noexcept { return houseNumber_; }
    void setHouseNumber(const String* houseNumber);
    const Ref<String>& countryCode() const noexcept { return countryCode_; }
    void setCountryCode(const String* countryCode);
    const Ref<String>& distance() const noexcept { return distance_; }
    void setDistance(const String* distance);
    Point location() const noexcept { return location_; }
    void setLocation(Point location) noexcept { location_ = location; }
    const Ref<Number>& distanceToSource() const noexcept { return distanceToSource_; }
    void setDistanceToSource(const Number* kilometres);
    const Ref<Number>& distanceToTarget() const noexcept { return distanceToTarget_; }
    void setDistanceToTarget(const Number* kilometres);
    // The distance in kilometres from the point (degrees) to the address, on a sphere, measured
    // with the cosine of the point's latitude.
    void calculateDistanceToSource(Point point);
    void calculateDistanceToTarget(Point point);

    // The address's keys, "x" and "y" (single precision); any other key answers nil.
    Ref<Object> ownValueForKey(const String& key) override;

    Ref<Object> x() override;
    Ref<Object> y() override;
    // "dealer".
    Ref<String> bitmap() override;
    // Postal code and city.
    Ref<String> mark() override;
    // The identity of the object within the process, as a decimal number.
    Ref<String> objectStringIdentifier() override;
    Ref<String> infoText() override;

    void encodeWithArchiver(SRArchiver& archiver) const override;
    void initWithArchiver(SRUnarchiver& unarchiver) override;

private:
    Ref<String> zip_;
    Ref<String> city_;
    Ref<String> street_;
    Ref<String> houseNumber_;
    Ref<String> countryCode_;
    Ref<String> distance_;
    Point location_;
    Ref<Number> distanceToSource_;
    Ref<Number> distanceToTarget_;
};
