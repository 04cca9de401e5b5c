#pragma once

// The outlines that tracing a bitmap makes (SRImageBitmapRepExtension.h): pixel-border edges, the
// straight and staircase runs they fall into, and the polygons whose corners are the runs' ends.
//
// Pixel (x, y) counts x from the left and y from the bottom row. Edge positions are kept doubled,
// so that the borders between pixels (at half-pixel positions) are whole numbers: 2x + 1 is the
// border between pixel x and x + 1.

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"

#include <cstdint>
#include <vector>

class Number;
class String;

enum class MagicWallDirection : int32_t { Up = 0, Down = 1, Left = 2, Right = 3 };

// A point in doubled pixel coordinates.
struct DoubledPoint {
    int64_t x = 0;
    int64_t y = 0;
    bool operator==(const DoubledPoint&) const = default;
};

// One pixel-long border between a painted and an unpainted pixel. Up and Down edges lie on the
// border right of their pixel, Left and Right edges on the border above it; painted pixels lie to
// the right of an edge's way, so outlines of painted areas run clockwise.
//
// The links to the neighbouring edges of an outline are weak: polygons own their edges, and a
// polygon kept alone may lead into edges of polygons that are gone.
class MagicWallEdge : public Object {
    OBJECT_CLASS(MagicWallEdge)
public:
    MagicWallEdge() = default;
    // The edge of the pixel (x, y) in that direction.
    MagicWallEdge(int64_t x, int64_t y, MagicWallDirection direction);

    MagicWallDirection direction() const noexcept { return direction_; }
    DoubledPoint startPoint() const noexcept;
    DoubledPoint stopPoint() const noexcept;

    MagicWallEdge* next() const { return next_.get(); }
    void setNext(MagicWallEdge* edge) { next_ = edge; }
    MagicWallEdge* previous() const { return previous_.get(); }
    void setPrevious(MagicWallEdge* edge) { previous_ = edge; }

    // "<Up (1, 1) start 1.5/0.5 stop 1.5/1.5>", with " N" and " P" for a missing next and previous edge.
    Ref<String> description() const override;

private:
    int64_t x_ = 0;
    int64_t y_ = 0;
    MagicWallDirection direction_ = MagicWallDirection::Up;
    WeakRef<MagicWallEdge> next_;
    WeakRef<MagicWallEdge> previous_;
};

// One run of an outline: edges of one direction in a row (straight), or one-pixel steps of two
// directions taking turns (a staircase, a diagonal line). Owns its edges.
class MagicWallEdgeCollector : public Object {
    OBJECT_CLASS(MagicWallEdgeCollector)
public:
    void addEdge(MagicWallEdge& edge) { edges_.emplace_back(&edge); }
    const std::vector<Ref<MagicWallEdge>>& edges() const noexcept { return edges_; }
    // The first edge's start and the last edge's stop, in pixel units; the zero point without edges.
    Point startPoint() const;
    Point stopPoint() const;

    Ref<String> description() const override;

private:
    std::vector<Ref<MagicWallEdge>> edges_;
};

// An outline: its edges in order (an open outline, of an area touching the bitmap's border, may
// share its tail with another) and the runs they make, whose ends are the polygon's corners.
class MagicWallPolygon : public Object {
    OBJECT_CLASS(MagicWallPolygon)
public:
    void addEdge(MagicWallEdge& edge) { edges_.emplace_back(&edge); }
    const std::vector<Ref<MagicWallEdge>>& edges() const noexcept { return edges_; }
    const std::vector<Ref<MagicWallEdgeCollector>>& collectors() const noexcept { return collectors_; }
    // Divides the edges into runs, replacing those made before.
    void createCollectors();

    // The runs' start points and the last run's stop: one more than there are runs (a closed
    // outline ends where it began).
    size_t numberOfPoints() const noexcept { return collectors_.size() + 1; }
    // The start of run `index`; the stop of the last run for any index beyond the runs.
    Point pointAtIndex(size_t index) const;
    // The signed area enclosed by the points (negative for painted areas, positive for holes);
    // nil with fewer than three points.
    Ref<Number> areaInPixelsSquared() const;

    Ref<String> description() const override;

private:
    std::vector<Ref<MagicWallEdge>> edges_;
    std::vector<Ref<MagicWallEdgeCollector>> collectors_;
};
