#pragma once

#include "Platform/Core/Runtime/Class.h"

// The common type of map tiles and route tiles: the objects read from tile files are handed the
// tile they are read into as a VIZTile. It has no state of its own.
class VIZTile : public Object {
    OBJECT_CLASS(VIZTile)
};
