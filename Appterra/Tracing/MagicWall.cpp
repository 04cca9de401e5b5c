/*
 * Turns one-pixel borders into outlines with corners. An edge works out its two ends from its
 * pixel and direction, and a polygon keeps its edges in outline order until createCollectors cuts
 * them into runs. The corners and the area are read from those runs, not from the edges, so
 * createCollectors has to be called after the last addEdge. Positions stay whole doubled numbers
 * inside the edges and are halved only when points or descriptions are given out.
 */
#include "Appterra/Tracing/MagicWall.h"

#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

DEFINE_CLASS(MagicWallEdge, Object, );
DEFINE_CLASS(MagicWallEdgeCollector, Object, );
DEFINE_CLASS(MagicWallPolygon, Object, );

namespace {

const char* nameOfMagicWallDirection(MagicWallDirection direction)
{
    switch (direction) {
    case MagicWallDirection::Up:
        return "Up";
    case MagicWallDirection::Down:
        return "Down";
    case MagicWallDirection::Left:
        return "Left";
    case MagicWallDirection::Right:
        return "Right";
    }
    return "?";
}

// Converts before dividing, because edge ends are odd numbers: a doubled 3 is 1.5, which
// whole-number division would cut to 1.
Point halvedPoint(DoubledPoint point) { return makePoint(static_cast<double>(point.x) / 2, static_cast<double>(point.y) / 2); }

} // namespace

MagicWallEdge::MagicWallEdge(int64_t x, int64_t y, MagicWallDirection direction)
    : x_(2 * x)
    , y_(2 * y)
    , direction_(direction)
{
}

// All four directions touch the pixel's upper right corner, (2x + 1, 2y + 1): Down and Left start
// there, Up and Right stop there. For pixel (1, 1) an Up edge goes from (3, 1) to (3, 3).
DoubledPoint MagicWallEdge::startPoint() const noexcept
{
    switch (direction_) {
    case MagicWallDirection::Up:
        return {x_ + 1, y_ - 1};
    case MagicWallDirection::Right:
        return {x_ - 1, y_ + 1};
    case MagicWallDirection::Down:
    case MagicWallDirection::Left:
        break;
    }
    return {x_ + 1, y_ + 1};
}

DoubledPoint MagicWallEdge::stopPoint() const noexcept
{
    switch (direction_) {
    case MagicWallDirection::Down:
        return {x_ + 1, y_ - 1};
    case MagicWallDirection::Left:
        return {x_ - 1, y_ + 1};
    case MagicWallDirection::Up:
    case MagicWallDirection::Right:
        break;
    }
    return {x_ + 1, y_ + 1};
}

Ref<String> MagicWallEdge::description() const
{
    const Point start = halvedPoint(startPoint());
    const Point stop = halvedPoint(stopPoint());
    std::string missing;
    if (!next())
        missing += " N";
    if (!previous())
        missing += " P";
    return String::format("<%s (%ld, %ld) start %.1f/%.1f stop %.1f/%.1f%s>", nameOfMagicWallDirection(direction_), static_cast<long>(x_ / 2),
        static_cast<long>(y_ / 2), start.x, start.y, stop.x, stop.y, missing);
}

Point MagicWallEdgeCollector::startPoint() const { return edges_.empty() ? Point {} : halvedPoint(edges_.front()->startPoint()); }

Point MagicWallEdgeCollector::stopPoint() const { return edges_.empty() ? Point {} : halvedPoint(edges_.back()->stopPoint()); }

Ref<String> MagicWallEdgeCollector::description() const
{
    return String::format("<%@ start %@ stop %@edges %ld >", String::withUTF8(className()), textFromPoint(startPoint()),
        textFromPoint(stopPoint()), static_cast<long>(edges_.size()));
}

// Greedy from the first edge on. The last run is not joined with the first, even if both go the
// same way. UUURDRDRDLLL gives runs of 3, 6 and 3 edges.
void MagicWallPolygon::createCollectors()
{
    collectors_.clear();
    const size_t count = edges_.size();
    auto directionAt = [&](size_t index) { return edges_[index]->direction(); };
    size_t first = 0;
    while (first < count) {
        auto run = make<MagicWallEdgeCollector>();
        run->addEdge(*edges_[first]);
        const MagicWallDirection along = directionAt(first);
        size_t end = first + 1;
        if (end < count && directionAt(end) == along) {
            while (end < count && directionAt(end) == along)
                run->addEdge(*edges_[end++]);
        } else if (first + 3 < count && directionAt(first + 2) == along && directionAt(first + 3) == directionAt(first + 1)) {
            // A staircase needs two full pairs of steps, so four edges are looked at before one
            // starts; a plain corner such as URDL stays four single runs.
            const MagicWallDirection across = directionAt(first + 1);
            for (; end <= first + 3; ++end)
                run->addEdge(*edges_[end]);
            // Only whole pairs are added: in RDRDR the last R starts the next run.
            while (end + 1 < count && directionAt(end) == along && directionAt(end + 1) == across) {
                run->addEdge(*edges_[end++]);
                run->addEdge(*edges_[end++]);
            }
        }
        collectors_.push_back(std::move(run));
        first = end;
    }
}

Point MagicWallPolygon::pointAtIndex(size_t index) const
{
    if (collectors_.empty())
        return {};
    if (index < collectors_.size())
        return collectors_[index]->startPoint();
    return collectors_.back()->stopPoint();
}

Ref<Number> MagicWallPolygon::areaInPixelsSquared() const
{
    const size_t count = numberOfPoints();
    if (count < 3)
        return nullptr;
    double twiceArea = 0;
    for (size_t index = 0; index < count; ++index) {
        const Point point = pointAtIndex(index);
        // The shoelace sum closes the ring by wrapping to point 0. A closed outline's last point
        // equals its first and adds nothing; an open one is closed by a straight line.
        const Point following = pointAtIndex((index + 1) % count);
        twiceArea += point.x * following.y - point.y * following.x;
    }
    return Number::numberWithDouble(twiceArea / 2);
}

Ref<String> MagicWallPolygon::description() const
{
    return String::format("<%@ with %ld edges %ld _collectors>", String::withUTF8(className()), static_cast<long>(edges_.size()),
        static_cast<long>(collectors_.size()));
}
