#pragma once

class Object;
class String;
class VIZTile;

// What the readers of tile files fill their objects through: map objects, and the nodes and edges
// of the route graph.
class VIZExportedObjectProtocol {
public:
    // Stores a value read for the key into the object, without change tracking; the tile is the
    // one being read. Unknown keys are ignored.
    virtual void takeValue(Object* value, const String& key, VIZTile* tile) = 0;

protected:
    ~VIZExportedObjectProtocol() = default;
};
