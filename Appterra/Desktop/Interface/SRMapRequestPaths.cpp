/*
 * Keeps one arrival and one departure path in a map request. Adding either takes the previous one
 * out, builds an arrowed and named hint path through a shared helper, and records the result in
 * the request, which is where the remove functions find it.
 */
#include "Appterra/Desktop/Interface/SRMapRequestPaths.h"

#include "Baserik/Maps/SRHintPath.h"
#include "Baserik/Maps/SRMapRequest.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Values/String.h"

namespace {

Ref<SRHintPath> addArrowedHintPath(SRMapRequest& request, const Array* nodes, Color* color, const char* name)
{
    Ref<SRHintPath> path = request.addHintPathForNodeArray(nodes, color);
    // The request may answer nil for the nodes, so arrows and name are set just on a path that
    // exists.
    if (path) {
        path->setDrawArrows(true);
        path->setName(String::withUTF8(name).get());
    }
    return path;
}

} // namespace

Ref<SRHintPath> addArrivalPathForNodeArray(SRMapRequest& request, const Array* nodes)
{
    // The old path is reachable through the request's arrival slot, so it must be removed before
    // the slot is overwritten below.
    removeArrivalPath(request);
    Ref<SRHintPath> path = addArrowedHintPath(request, nodes, Color::blueColor().get(), "Anfahrt");
    request.setArrivalPath(path.get());
    return path;
}

Ref<SRHintPath> addDeparturePathForNodeArray(SRMapRequest& request, const Array* nodes)
{
    removeDeparturePath(request);
    Ref<SRHintPath> path = addArrowedHintPath(request, nodes, Color::greenColor().get(), "Abfahrt");
    // A nil path is stored as well, so the slot does not keep pointing to the departure path
    // removed above.
    request.setDeparturePath(path.get());
    return path;
}

void removeArrivalPath(SRMapRequest& request)
{
    if (SRHintPath* path = request.arrivalPath())
        request.removeHintPath(path);
}

void removeDeparturePath(SRMapRequest& request)
{
    if (SRHintPath* path = request.departurePath())
        request.removeHintPath(path);
}
