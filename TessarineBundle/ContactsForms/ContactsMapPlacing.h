#pragma once

#include "Platform/Core/Geometry/Geometry.h"

#include <functional>

class Notification;
class OVObject;

// A double click on a map ("mouseDownLoc" of the notification, a pixel) moves the object's
// location to the geographic position the map gives for that pixel, in single precision, through
// the ordinary change path. NO when nothing was moved (no pixel, object or location).
bool placeObjectAtDoubleClick(OVObject* object, Notification* doubleClick, const std::function<Point(Point)>& gpsFromPixel);
