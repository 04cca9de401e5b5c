#include "Appterra/Tracing/SRImageBitmapRepExtension.h"

#include "Appterra/Tracing/MagicWall.h"
#include "Baserik/Logging/SRLog.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <unordered_map>

namespace {

constexpr size_t tracedSamplesPerPixel = 4;

// The painted flags of all pixels, y counted from the bottom, each pixel read once.
class PaintedPixels {
public:
    explicit PaintedPixels(const BitmapImageRep& bitmap)
        : width_(bitmap.pixelsWide())
        , height_(bitmap.pixelsHigh())
        , painted_(width_ * height_)
    {
        for (size_t row = 0; row < height_; ++row) {
            const size_t y = height_ - 1 - row;
            for (size_t x = 0; x < width_; ++x)
                painted_[y * width_ + x] = isPaintyAtX(bitmap, x, row);
        }
    }

    size_t width() const { return width_; }
    size_t height() const { return height_; }
    bool at(size_t x, size_t y) const { return painted_[y * width_ + x] != 0; }

private:
    size_t width_;
    size_t height_;
    std::vector<uint8_t> painted_;
};

// Every border between a painted and an unpainted pixel, in the order the outlines start from:
// vertical borders row by row from the bottom, left to right; then horizontal ones column by
// column from the left, bottom to top.
std::vector<Ref<MagicWallEdge>> bordersOfPaintedPixels(const PaintedPixels& pixels)
{
    std::vector<Ref<MagicWallEdge>> edges;
    auto add = [&](size_t x, size_t y, MagicWallDirection direction) {
        edges.push_back(make<MagicWallEdge>(static_cast<int64_t>(x), static_cast<int64_t>(y), direction));
    };
    for (size_t y = 0; y < pixels.height(); ++y) {
        for (size_t x = 0; x + 1 < pixels.width(); ++x) {
            const bool left = pixels.at(x, y);
            if (left != pixels.at(x + 1, y))
                add(x, y, left ? MagicWallDirection::Down : MagicWallDirection::Up);
        }
    }
    for (size_t x = 0; x < pixels.width(); ++x) {
        for (size_t y = 0; y + 1 < pixels.height(); ++y) {
            const bool lower = pixels.at(x, y);
            if (lower != pixels.at(x, y + 1))
                add(x, y, lower ? MagicWallDirection::Right : MagicWallDirection::Left);
        }
    }
    return edges;
}

uint64_t keyOfDoubledPoint(DoubledPoint point)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(point.x)) << 32) | static_cast<uint32_t>(point.y);
}

constexpr size_t noEdge = std::numeric_limits<size_t>::max();

// Links each edge to the first edge in list order that starts where it stops, and answers the
// index of each edge's next one. The index by start point keeps the first edge per point, which
// is the one a scan of the list in order would find.
std::vector<size_t> chainEdges(const std::vector<Ref<MagicWallEdge>>& edges)
{
    std::unordered_map<uint64_t, size_t> firstStartingAt;
    firstStartingAt.reserve(edges.size());
    for (size_t index = 0; index < edges.size(); ++index)
        firstStartingAt.try_emplace(keyOfDoubledPoint(edges[index]->startPoint()), index);
    std::vector<size_t> nextOf(edges.size(), noEdge);
    for (size_t index = 0; index < edges.size(); ++index) {
        const auto found = firstStartingAt.find(keyOfDoubledPoint(edges[index]->stopPoint()));
        if (found == firstStartingAt.end())
            continue;
        nextOf[index] = found->second;
        edges[index]->setNext(edges[found->second].get());
        edges[found->second]->setPrevious(edges[index].get());
    }
    return nextOf;
}

} // namespace

bool isPaintyAtX(const BitmapImageRep& self, size_t x, size_t row)
{
    unsigned samples[tracedSamplesPerPixel] = {};
    const size_t count = std::min(self.samplesPerPixel(), tracedSamplesPerPixel);
    self.getPixel(samples, x, row);
    const unsigned largest = (1u << self.bitsPerSample()) - 1;
    return std::any_of(samples, samples + count, [&](unsigned sample) { return sample < largest; });
}

std::vector<Ref<MagicWallPolygon>> magicWallPolygons(const BitmapImageRep& self)
{
    const std::vector<Ref<MagicWallEdge>> edges = bordersOfPaintedPixels(PaintedPixels(self));
    const std::vector<size_t> nextOf = chainEdges(edges);
    std::vector<Ref<MagicWallPolygon>> polygons;
    std::vector<bool> taken(edges.size());
    std::vector<size_t> polygonOf(edges.size(), noEdge);
    for (size_t first = 0; first < edges.size(); ++first) {
        if (taken[first])
            continue;
        const size_t number = polygons.size();
        auto polygon = make<MagicWallPolygon>();
        for (size_t edge = first; edge != noEdge && polygonOf[edge] != number; edge = nextOf[edge]) {
            polygon->addEdge(*edges[edge]);
            polygonOf[edge] = number;
            taken[edge] = true;
        }
        polygon->createCollectors();
        polygons.push_back(std::move(polygon));
    }
    return polygons;
}

void checkPaintyPixels(const BitmapImageRep& self)
{
    const PaintedPixels pixels(self);
    for (size_t y = 0; y < pixels.height(); ++y) {
        for (size_t x = 0; x < pixels.width(); ++x) {
            if (pixels.at(x, y))
                SRLog("painty at %ld/%ld", static_cast<long>(x), static_cast<long>(y));
        }
    }
}
