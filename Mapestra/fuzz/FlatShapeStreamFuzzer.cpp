// Fuzz target of the flat shape stream reader: every input is read as a stream the way the map
// view reads the map server's answer, chunk by chunk and body by body, into pixels. Besides the
// sanitizers' checks: every pixel handed out is finite, and a body read, written again and read
// back comes out the same.

#include "Mapestra/Stream/VIZFlatShapeFormat.h"
#include "Mapestra/fuzz/FuzzRequire.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace VIZFlatShapeFormat;

namespace {

bool sameBits(FlatPoint a, FlatPoint b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void checkPixel(const PixelMapping& mapping, FlatPoint point)
{
    if (auto pixel = mapping.pixel(point))
        fuzzRequire(std::isfinite(pixel->x) && std::isfinite(pixel->y), "a pixel handed out is not finite");
}

void checkPolyline(const PixelMapping& mapping, std::span<const uint8_t> body)
{
    auto polyline = readPolylineBody(body);
    if (!polyline)
        return;
    std::vector<FlatPoint> points;
    for (uint32_t index = 0; index < polyline->count; ++index) {
        points.push_back(polyline->point(index));
        checkPixel(mapping, points.back());
    }
    std::vector<uint8_t> written;
    appendPolylineBody(written, polyline->kind, points, polyline->name, polyline->ref);
    auto again = readPolylineBody(written);
    fuzzRequire(again && again->kind == polyline->kind && again->count == polyline->count && again->name == polyline->name
            && again->ref == polyline->ref,
        "a polyline body written again reads differently");
    for (uint32_t index = 0; index < polyline->count; ++index)
        fuzzRequire(sameBits(again->point(index), points[index]), "a point written again reads differently");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const PixelMapping mapping(makeRect(8.5, 50.1, 0.01, 0.01), makeSize(1280, 800));
    ChunkReader reader({data, size});
    Chunk chunk {};
    while (reader.next(chunk)) {
        fuzzRequire(chunk.body.data() >= data && chunk.body.data() + chunk.body.size() <= data + size, "a chunk's body lies outside the stream");
        switch (chunk.type) {
        case PolylineChunk:
            checkPolyline(mapping, chunk.body);
            break;
        case NamedNodeChunk:
            if (auto node = readNamedNodeBody(chunk.body))
                checkPixel(mapping, node->point);
            break;
        case NamedLocationChunk:
            if (auto location = readLocationBody(chunk.body))
                checkPixel(mapping, location->point);
            break;
        default:
            break;
        }
    }
    return 0;
}
