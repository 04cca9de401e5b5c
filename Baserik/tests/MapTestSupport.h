#pragma once

// Helpers of the tests of map, route and locate requests.

#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Maps/SRMapPresentableObject.h"
#include "Baserik/Maps/SRMapRequest.h"
#include "Platform/Core/Values/String.h"

#include <fmt/format.h>

#include <string>

// The text of a value, "nil" for nil and for anything but a text.
inline std::string mapTextOf(const Object* value)
{
    auto* text = as<const String>(value);
    return text ? text->utf8() : "nil";
}
template <class T>
std::string mapTextOf(const Ref<T>& value)
{
    return mapTextOf(static_cast<const Object*>(value.get()));
}

// The object read back from its archive, as its own class.
template <class T>
Ref<T> throughArchive(const T& object)
{
    return as<T>(copyThroughArchive(object));
}

inline Ref<SRMapPresentableObject> presentableAt(double x, double y, const char* mark)
{
    Ref<SRMapPresentableObject> presentable = SRMapPresentableObject::initWithPoint(makePoint(x, y));
    presentable->setMark(String::withUTF8(mark).get());
    return presentable;
}

// "X" and "Y" attributes in Mercator metres of a point in degrees, as a map&guide server writes them.
inline std::string mercatorAttributes(Point degrees)
{
    Point metres = SRMapRequest::mercatorFromGPS(degrees);
    return fmt::format("X=\"{:.1f}\" Y=\"{:.1f}\"", metres.x, metres.y);
}
