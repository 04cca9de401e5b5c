#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Array;
class BezierPath;
class OVObject;

// The drawable paths of shape and connector records, in grid units, kept on the record as its
// transient "cachedBezierPath" until something drops it (a property change of the record, an
// arrow-key move, a moved handle, a zoom change of the design view). They work on any record that
// has the keys, whatever its class.
//
// A record's geometry is outside input: data that does not read, an object of another class than
// the kind expects (a rectangle, ovals and torroids count it as the empty rectangle), or
// coordinates, parameters or a rotation that are not finite give no path. Once building gave no
// path, the record keeps that answer as well until it is dropped, so a damaged record is not read
// again at every drawing and a coil whose torroid is missing is not looked up again (the views
// drop the answers when the primitive's shapes change, dropUnbuiltBezierPaths).

// The path of a shape record: a rectangle (kind 0), the ellipse in it (1), a polyline through the
// points (2), a curve (3: one cubic segment through four points, else a polyline), the glyph
// outlines of a text in the system font of "param1" grid units (4; also keeps the text as transient
// "text"), none for kind 5, a ring (6) and a coil over a torroid of the same entity (7); turned by
// "rotationAngle" degrees about the centre of its bounds. built (may be null) is set when the path
// was built in this call, also when that gave no path; a kept answer leaves it unset.
Ref<BezierPath> secureExistenceOfCachedBezierPathForBezierPath(OVObject* record, bool* built);
// The circle of diameter 2 around a connector record's "x" and "y".
Ref<BezierPath> secureExistenceOfCachedBezierPathForConnector(OVObject* record, bool* built);
// Writes a text shape's transient "text" into its data (same position); other records stay.
void saveTextIVarObjectForBezierPath(OVObject& record);
// Forgets the kept "no path" answers of the records, so that their paths are built again.
void dropUnbuiltBezierPaths(const Array& records);
