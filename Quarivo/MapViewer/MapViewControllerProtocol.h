#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Ref.h"

class Array;
class FBMapView;

// What an accessory panel of a map window (and any other caller) may ask of the map controller
// inside that window. Objects shown answer SRMapPresentableObjectProtocol. Main thread only.
class MapViewControllerProtocol {
public:
    virtual ~MapViewControllerProtocol() = default;

    // The request, emptied of its objects and its rectangle determined anew, shows these.
    virtual void displayMapForPresentableObjects(const Array* objects) = 0;
    virtual Ref<Array> presentableObjects() = 0;
    // The request draws only these of its objects.
    virtual void setDisplayedPresentableObjects(Array* objects) = 0;
    virtual void setDrawLegend(bool drawLegend) = 0;
    virtual void run() = 0;
    virtual FBMapView* mapView() = 0;
    // The position on earth (longitude, latitude) of a point of the view by the current request.
    virtual Point gpsFromPixel(Point pixel) = 0;
    // A new, empty request of the current kind.
    virtual void clear() = 0;
    virtual void removeAllHintPaths() = 0;
    // The arrival ("Anfahrt", blue) and departure ("Abfahrt", green) paths, each replacing the one
    // before.
    virtual void addArrivalPathForNodeArray(const Array* nodes) = 0;
    virtual void addDeparturePathForNodeArray(const Array* nodes) = 0;
    // Added with marks, not run; an empty list changes nothing.
    virtual void addAdditionalLocations(const Array* objects) = 0;
    // Each route's path added, not run.
    virtual void addRouteResponses(const Array* responses) = 0;
};
