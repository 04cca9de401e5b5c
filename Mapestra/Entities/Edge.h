#pragma once

#include "Mapestra/Entities/VIZEntityObject.h"

// A route edge of the map database: from one junction node along one highway to the next, in one
// direction, with the highway nodes it passes as EdgeIntermediate rows and its length in km.
class Edge : public VIZEntityObject {
    OBJECT_CLASS(Edge)
public:
    // Whether its way kind joins hyper route tiles.
    bool isHyperEdge();
};
