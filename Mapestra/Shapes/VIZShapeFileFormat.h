#pragma once

// The main file of a shapefile (extension shp) as far as the map reads it: the 100-byte header and
// records of null shapes, points, polylines and polygons (polygons read as polylines, each ring a
// part). Integers of the header's file code and length and of the record headers are big-endian,
// everything else little-endian; lengths count 16-bit words.
//
// Shapefiles come from outside, so nothing is trusted: the header's length must fit the file, each
// record must fit the bytes left, its parts and points must fit its content length and its part
// indexes must rise and stay below its point count. Plain C++ without objects: the reader's fuzz
// target compiles it on its own.

#include "Platform/Core/Geometry/Geometry.h"

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace VIZShapeFileFormat {

constexpr size_t HeaderLength = 100;
constexpr size_t RecordHeaderLength = 8;
constexpr int32_t FileCode = 9994;
constexpr int32_t Version = 1000;

constexpr int32_t NullShape = 0;
constexpr int32_t PointShape = 1;
constexpr int32_t PolylineShape = 3;
constexpr int32_t PolygonShape = 5;

struct Header {
    // In bytes (the field holds 16-bit words).
    uint64_t fileLength = 0;
    int32_t version = 0;
    int32_t shapeType = 0;
    double xMin = 0;
    double yMin = 0;
    double xMax = 0;
    double yMax = 0;
};

// Reads the header from the file's first bytes and checks its file code, its shape type (point,
// polyline or polygon) and its length against the file's size. On failure `problem` tells why,
// in the system's words for a wrong code ("Incorrect File Code") or type ("Shapetype %d not yet
// supported!"). The version is not checked here.
bool readHeader(std::span<const uint8_t> bytes, uint64_t fileSize, Header& header, std::string& problem);

struct Polyline {
    // Xmin, Ymin, Xmax, Ymax.
    double box[4] = {};
    int64_t numberOfParts = 0;
    int64_t numberOfPoints = 0;
    std::vector<int32_t> partStarts;
    // One list per part; the first part starts at point 0.
    std::vector<std::vector<Point>> parts;
};

struct Shape {
    int32_t type = NullShape;
    Point point {};
    Polyline polyline;
};

enum class RecordStatus {
    // A point or polyline in `shape`.
    Read,
    // A null shape or a shape of another type, passed over.
    Passed,
    // The record is whole in the file but not in the bytes given: read it from more bytes.
    NeedsMoreBytes,
    // The record breaks a rule; `problem` tells which.
    Bad,
};

struct Record {
    RecordStatus status = RecordStatus::Bad;
    int32_t number = 0;
    // Header and content.
    uint64_t length = 0;
    std::string problem;
};

// Reads the record at the start of `bytes`. `fileBytesLeft` is how many bytes of the file's
// length are left from there (at least the size of `bytes` when the record is read from a part of
// the file).
Record readRecord(std::span<const uint8_t> bytes, uint64_t fileBytesLeft, Shape& shape);

// Where records come from: the file's bytes at an offset.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // The bytes at the offset, fewer where the file cannot be read; valid until the next call.
    virtual std::span<const uint8_t> bytesAt(uint64_t offset, size_t length) = 0;
};

// The bytes of a file held in memory.
class MemoryBytes : public ByteSource {
public:
    explicit MemoryBytes(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    std::span<const uint8_t> bytesAt(uint64_t offset, size_t length) override;

private:
    std::span<const uint8_t> bytes_;
};

// Takes the records read.
class RecordVisitor {
public:
    virtual ~RecordVisitor() = default;
    virtual void shapeRead(int32_t recordNumber, Shape& shape) = 0;
    // A record ran past the end of its block; the next block starts with it.
    virtual void recordCutByBlock(uint64_t offset) {}
};

struct Outcome {
    bool complete = false;
    // Where the record that could not be read starts, and why.
    uint64_t offset = 0;
    std::string problem;
};

// Reads the records after the header in blocks of the length: a record that runs past its block
// starts the next one, and one longer than a block is read in a block of its own length (never
// more than the file holds). Reading ends at the header's file length or at the first record that
// breaks a rule or cannot be read.
Outcome readRecords(ByteSource& source, const Header& header, size_t blockLength, RecordVisitor& visitor);

} // namespace VIZShapeFileFormat
