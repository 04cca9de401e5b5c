#pragma once

#include "Mapestra/Stream/VIZFlatShapeFormat.h"
#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Class.h"

#include <cstdint>
#include <span>
#include <vector>

class BezierPath;
class Data;
class String;

// A line of the flat shape stream: a kind and its points in degrees, single precision. The
// shapefile reader makes the land outlines of vector maps this way (kind 71); the class
// operation scanBytes turns a polyline body into a path in pixels.
class VIZFlatPolyline : public Object {
    OBJECT_CLASS(VIZFlatPolyline)
public:
    // initWithPointArray:kind:
    VIZFlatPolyline(std::span<const Point> points, uint8_t kind);
    // initWithBytes: — nil when the bytes are no whole polyline body.
    static Ref<VIZFlatPolyline> polylineWithBytes(std::span<const uint8_t> body);
    ~VIZFlatPolyline() override;

    uint8_t kind() const noexcept { return kind_; }
    uint32_t count() const noexcept { return static_cast<uint32_t>(content_.size()); }
    std::span<const VIZFlatShapeFormat::FlatPoint> content() const noexcept { return content_; }

    // A polyline body without name and ref.
    Ref<Data> serializedData() const;

    // The path in pixels of the image that shows the section, and through the pointers the kind,
    // name and ref (nil for length 0; invalid UTF-8 becomes replacement characters). No path for
    // a body that is not whole, for fewer than 2 points with finite pixels, or for a section that
    // shows nothing. Points whose pixels are not finite are left out; a closed kind closes the
    // path at its last point. Kind 72 gets arrowheads at the points a, 2a + 1, 3a + 2, ... (a = 1
    // below 10 points, else a tenth of them): two strokes 17 pixels long, turned 0.7 radians
    // either way from the way back, which the path draws with round caps.
    static Ref<BezierPath> scanBytes(std::span<const uint8_t> body, Rect visibleMapSection, Size imageSize, int32_t* kind,
        Ref<String>* name, Ref<String>* ref);

private:
    std::vector<VIZFlatShapeFormat::FlatPoint> content_;
    uint8_t kind_;
};
