// Fuzz target of the shapefile reader: every input is read as the main file of a shapefile, in one
// block as the whole load reads it and in blocks of 64 bytes as the streamed load does. Besides
// the sanitizers' checks: both readings agree, and every polyline's parts hold its points, each
// part at least one.

#include "Mapestra/Shapes/VIZShapeFileFormat.h"
#include "Mapestra/fuzz/FuzzRequire.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace VIZShapeFileFormat;

namespace {

struct Reading : RecordVisitor {
    std::vector<Shape> shapes;
    void shapeRead(int32_t, Shape& shape) override { shapes.push_back(std::move(shape)); }
};

void checkShape(const Shape& shape)
{
    if (shape.type == PointShape)
        return;
    size_t points = 0;
    for (const auto& part : shape.polyline.parts) {
        fuzzRequire(!part.empty(), "an empty part");
        points += part.size();
    }
    fuzzRequire(points == static_cast<size_t>(shape.polyline.numberOfPoints), "the parts do not hold the polyline's points");
    // Points before the first part start (or without any part) make a part of their own.
    fuzzRequire(shape.polyline.parts.size() <= std::max<size_t>(static_cast<size_t>(shape.polyline.numberOfParts), 1), "more parts than announced");
}

bool samePoint(Point a, Point b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> file(data, size);
    Header header;
    std::string problem;
    if (!readHeader(file, size, header, problem))
        return 0;
    fuzzRequire(header.fileLength <= size, "the header's length exceeds the file");
    MemoryBytes bytes(file);
    Reading whole;
    Reading blocks;
    const Outcome wholeOutcome = readRecords(bytes, header, size, whole);
    const Outcome blockOutcome = readRecords(bytes, header, 64, blocks);
    fuzzRequire(wholeOutcome.complete == blockOutcome.complete && wholeOutcome.offset == blockOutcome.offset,
        "whole and block reading disagree on success");
    fuzzRequire(whole.shapes.size() == blocks.shapes.size(), "whole and block reading disagree on the shapes");
    for (size_t index = 0; index < whole.shapes.size(); ++index) {
        checkShape(whole.shapes[index]);
        const Shape& a = whole.shapes[index];
        const Shape& b = blocks.shapes[index];
        fuzzRequire(a.type == b.type && samePoint(a.point, b.point) && a.polyline.parts.size() == b.polyline.parts.size(), "a shape read twice differs");
        for (size_t part = 0; part < a.polyline.parts.size(); ++part) {
            fuzzRequire(a.polyline.parts[part].size() == b.polyline.parts[part].size(), "a part read twice differs");
            for (size_t point = 0; point < a.polyline.parts[part].size(); ++point)
                fuzzRequire(samePoint(a.polyline.parts[part][point], b.polyline.parts[part][point]), "a point read twice differs");
        }
    }
    return 0;
}
