#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Class.h"

#include <cstdint>
#include <memory>

class Array;
class Data;
class MutableData;
class VIZShieldPlacement;

// Reads a flat shape stream (VIZFlatShapeFormat.h) into what a map view draws, in pixels of an
// image that shows the visible section: land outlines, way paths with their name labels and road
// shields, labels of named places, location marks and hint lines. One reader serves one decoding.
//
// Bad input from the other end ends reading or is left out, never read past: a chunk longer than
// the bytes left ends the stream (what came before stays), a body whose lengths do not fit is
// skipped, chunks of an unknown type are skipped by their length, points whose pixels are not
// finite are left out, and a section without positive width and height yields nothing.
class VIZFlatShapeStream : public Object {
    OBJECT_CLASS(VIZFlatShapeStream)
public:
    // initWithData:visibleMapSection:imageSize: — nil without data.
    static Ref<VIZFlatShapeStream> streamWithData(Ref<Data> data, Rect visibleMapSection, Size imageSize);
    VIZFlatShapeStream(Ref<Data> data, Rect visibleMapSection, Size imageSize);
    ~VIZFlatShapeStream() override;

    // scanDataWithBezierPathsForLand:mapPaths:mapLabels:mapShields:mapLocs:mapLines: — each list
    // given receives its objects in stream order: bezier paths of the land, VIZMapPath, VIZMapLabel,
    // VIZMapShield, VIZMapLoc, VIZMapLine.
    void scanData(Ref<Array>* bezierPathsForLand, Ref<Array>* mapPaths, Ref<Array>* mapLabels, Ref<Array>* mapShields,
        Ref<Array>* mapLocs, Ref<Array>* mapLines);

    // Appends a chunk of the type with the body to a stream.
    static void appendChunk(MutableData& stream, uint8_t type, const Data& body);

private:
    Ref<Data> data_;
    Rect visibleMapSection_;
    Size imageSize_;
    std::unique_ptr<VIZShieldPlacement> shields_;
};
