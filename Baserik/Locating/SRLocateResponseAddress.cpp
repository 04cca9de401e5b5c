/*
 * Carries one found address with its texts, position and distances, and offers them to maps and to
 * lookups by key. Distances are either set by the caller or calculated from the stored location,
 * so the location must be set before calculating. Copies are made through the archive, which means
 * that the encode and decode methods together decide what a copy keeps.
 */
#include "Baserik/Locating/SRLocateResponseAddress.h"

#include "Baserik/Archiving/SRArchiver.h"
#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Archiving/SRUnarchiver.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <cmath>
#include <cstdint>

DEFINE_CLASS(SRLocateResponseAddress, Object,
    c.archivable(););

namespace {

// Passes nil through, so a setter given nil clears its member.
template <class T>
Ref<T> copiedValue(const T* value)
{
    return value ? as<T>(value->copy()) : nullptr;
}

// Treats the area around the point as flat, turning differences in degrees into kilometres and
// applying Pythagoras, so it gets less exact over long distances. One degree of latitude is
// 6367.45 / 180 * pi, about 111.13 km. From (10, 60) to (11, 61), dy is 111.13 and dx is half of
// that, 55.57, which gives about 124.25 km.
Ref<Number> distanceBetween(Point point, Point address)
{
    constexpr double pi = 3.141592654;
    constexpr double radius = 6367.45;
    double dy = (point.y - address.y) * radius / 180 * pi;
    // Degrees of longitude shrink towards the poles by the cosine of the latitude. Only the
    // point's latitude is used, so all addresses measured from one point share the same scale, but
    // swapping point and address can change the result.
    double dx = std::cos(point.y / 180 * pi) * ((point.x - address.x) * radius) / 180 * pi;
    return Number::numberWithFloat(static_cast<float>(std::sqrt(dx * dx + dy * dy)));
}

} // namespace

SRLocateResponseAddress::SRLocateResponseAddress() = default;

SRLocateResponseAddress::~SRLocateResponseAddress() = default;

// A new member must be added to both archive methods, or copies lose it.
Ref<Object> SRLocateResponseAddress::copy() const { return copyThroughArchive(*this); }

void SRLocateResponseAddress::setZip(const String* zip) { zip_ = copiedValue(zip); }

void SRLocateResponseAddress::setCity(const String* city) { city_ = copiedValue(city); }

void SRLocateResponseAddress::setStreet(const String* street) { street_ = copiedValue(street); }

void SRLocateResponseAddress::setHouseNumber(const String* houseNumber) { houseNumber_ = copiedValue(houseNumber); }

void SRLocateResponseAddress::setCountryCode(const String* countryCode) { countryCode_ = copiedValue(countryCode); }

void SRLocateResponseAddress::setDistance(const String* distance) { distance_ = copiedValue(distance); }

void SRLocateResponseAddress::setDistanceToSource(const Number* kilometres) { distanceToSource_ = copiedValue(kilometres); }

void SRLocateResponseAddress::setDistanceToTarget(const Number* kilometres) { distanceToTarget_ = copiedValue(kilometres); }

// Uses the location as it is now; a later setLocation does not update the stored distance.
void SRLocateResponseAddress::calculateDistanceToSource(Point point) { distanceToSource_ = distanceBetween(point, location_); }

void SRLocateResponseAddress::calculateDistanceToTarget(Point point) { distanceToTarget_ = distanceBetween(point, location_); }

Ref<Object> SRLocateResponseAddress::ownValueForKey(const String& key)
{
    // The table points at the members themselves, so a text that was never set answers nil, just
    // like an unknown key.
    const std::pair<const char*, const Ref<String>*> texts[] = {{"zip", &zip_}, {"city", &city_}, {"street", &street_},
        {"houseNumber", &houseNumber_}, {"countryCode", &countryCode_}};
    for (const auto& [name, value] : texts) {
        if (key.isEqualToASCII(name))
            return *value;
    }
    if (key.isEqualToASCII("distanceToSource"))
        return distanceToSource_;
    if (key.isEqualToASCII("distanceToTarget"))
        return distanceToTarget_;
    if (key.isEqualToASCII("x"))
        return x();
    if (key.isEqualToASCII("y"))
        return y();
    return nullptr;
}

Ref<Object> SRLocateResponseAddress::x() { return Number::numberWithFloat(static_cast<float>(location_.x)); }

Ref<Object> SRLocateResponseAddress::y() { return Number::numberWithFloat(static_cast<float>(location_.y)); }

Ref<String> SRLocateResponseAddress::bitmap() { return "dealer"_s; }

Ref<String> SRLocateResponseAddress::mark() { return String::format("%@ %@", zip_, city_); }

Ref<String> SRLocateResponseAddress::objectStringIdentifier()
{
    // Made from the object's memory address: a copy gets a different identifier, and the number
    // may turn up again once the object is gone. It must not be stored beyond the object's life.
    return String::format("%llu", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(this)));
}

Ref<String> SRLocateResponseAddress::infoText() { return description(); }

void SRLocateResponseAddress::encodeWithArchiver(SRArchiver& archiver) const
{
    // The order of this list is the archive format and must stay the same as in initWithArchiver.
    for (const Ref<String>* text : {&countryCode_, &zip_, &city_, &street_, &houseNumber_, &distance_})
        archiver.encodeObject(*text);
    archiver.encodeObject(distanceToSource_);
    archiver.encodeObject(distanceToTarget_);
    archiver.encodeFloat(static_cast<float>(location_.x));
    archiver.encodeFloat(static_cast<float>(location_.y));
}

void SRLocateResponseAddress::initWithArchiver(SRUnarchiver& unarchiver)
{
    // Pointers to the members let the loop assign each decoded text in place; a nil text keeps its
    // slot in the sequence.
    for (Ref<String>* text : {&countryCode_, &zip_, &city_, &street_, &houseNumber_, &distance_})
        *text = as<String>(unarchiver.decodeObject());
    distanceToSource_ = as<Number>(unarchiver.decodeObject());
    distanceToTarget_ = as<Number>(unarchiver.decodeObject());
    float x = unarchiver.decodeFloat();
    float y = unarchiver.decodeFloat();
    location_ = Point {x, y};
}
