#pragma once

// The arrival and departure paths of a map request: one hint path each, drawn with arrows.

#include "Platform/Core/Runtime/Ref.h"

class Array;
class SRHintPath;
class SRMapRequest;

// Replaces the request's arrival path by a blue hint path through the nodes named "Anfahrt"; nil
// (and no arrival path) when no node has a valid position.
Ref<SRHintPath> addArrivalPathForNodeArray(SRMapRequest& request, const Array* nodes);
// The same in green, named "Abfahrt", as the departure path.
Ref<SRHintPath> addDeparturePathForNodeArray(SRMapRequest& request, const Array* nodes);
// Takes the path out of the request's hint paths and clears it.
void removeArrivalPath(SRMapRequest& request);
void removeDeparturePath(SRMapRequest& request);
