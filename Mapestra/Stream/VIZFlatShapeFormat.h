#pragma once

// The bytes of the flat shape stream, the map server's vector answer: chunks of a type byte, a
// 32-bit body length and the body, with no header or trailer. Numbers are little-endian, floats
// single precision, texts UTF-8 without terminator behind one-byte lengths, coordinates degrees.
//
// Plain C++ without objects: the stream reader's fuzz target compiles it on its own. The stream
// comes from another process, so every length is checked against the bytes there are before
// anything is read.

#include "Platform/Core/Geometry/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace VIZFlatShapeFormat {

constexpr uint8_t PolylineChunk = 0;
constexpr uint8_t NamedNodeChunk = 1;
constexpr uint8_t NamedLocationChunk = 2;

// Polyline kinds besides the way kinds.
constexpr uint8_t HintPathKind = 23;
constexpr uint8_t LandOutlineKind = 71;
constexpr uint8_t ArrowedHintPathKind = 72;

// Texts stand behind a one-byte length.
constexpr size_t MaxTextLength = 255;

struct FlatPoint {
    float x;
    float y;
};

// Writers. Texts longer than a length byte holds are cut at the last character boundary before
// 256 bytes.

// u8 kind, u32 count, u8 name length, u8 ref length, the points, name, ref.
void appendPolylineBody(std::vector<uint8_t>& body, uint8_t kind, std::span<const FlatPoint> points, std::string_view name,
    std::string_view ref);
// u8 node kind, f32 x, f32 y, u8 name length, name.
void appendNamedNodeBody(std::vector<uint8_t>& body, uint8_t kind, FlatPoint point, std::string_view name);
// u8 0, f32 x, f32 y, u8 mark length, mark, u8 bitmap length, bitmap.
void appendLocationBody(std::vector<uint8_t>& body, FlatPoint point, std::string_view mark, std::string_view bitmap);
// The type byte, the body's length and the body.
void appendChunk(std::vector<uint8_t>& stream, uint8_t type, std::span<const uint8_t> body);

// Reading.

struct Chunk {
    uint8_t type;
    std::span<const uint8_t> body;
};

// Walks a stream chunk by chunk. A chunk whose header or body runs past the end of the bytes ends
// the walk; the chunks before it stay read.
class ChunkReader {
public:
    explicit ChunkReader(std::span<const uint8_t> stream) : stream_(stream) {}

    // The next whole chunk; false at the end or at a chunk cut off (endedEarly then tells).
    bool next(Chunk& chunk);
    bool endedEarly() const noexcept { return endedEarly_; }
    // Where the chunk that was cut off starts.
    size_t offset() const noexcept { return offset_; }

private:
    std::span<const uint8_t> stream_;
    size_t offset_ = 0;
    bool endedEarly_ = false;
};

struct PolylineBody {
    uint8_t kind = 0;
    uint32_t count = 0;
    std::span<const uint8_t> points;
    std::string_view name;
    std::string_view ref;

    FlatPoint point(size_t index) const;
};
// Nothing when the count and text lengths need more than the body holds (7 + 8c + n + r > b).
std::optional<PolylineBody> readPolylineBody(std::span<const uint8_t> body);

struct NamedNodeBody {
    uint8_t kind = 0;
    FlatPoint point {};
    std::string_view name;
};
// Nothing when the name needs more than the body holds.
std::optional<NamedNodeBody> readNamedNodeBody(std::span<const uint8_t> body);

struct LocationBody {
    FlatPoint point {};
    std::string_view mark;
    // Only in a body longer than 10 + m bytes.
    std::optional<std::string_view> bitmap;
};
// Nothing when the mark or the bitmap name needs more than the body holds.
std::optional<LocationBody> readLocationBody(std::span<const uint8_t> body);

// Degrees to pixels of an image showing the visible section: (x − section x) × fx and
// (y − section y) × fy, the factors image size / section size worked out in double precision and
// rounded to single precision. The y axis is not turned.
class PixelMapping {
public:
    PixelMapping(Rect visibleMapSection, Size imageSize);

    // Only a section and an image of positive, finite width and height show anything.
    bool showsAnything() const noexcept { return showsAnything_; }
    // The pixel of a point; nothing for a point whose pixel is not a finite number.
    std::optional<Point> pixel(FlatPoint point) const;

private:
    Point origin_;
    float factorX_ = 0;
    float factorY_ = 0;
    bool showsAnything_ = false;
};

} // namespace VIZFlatShapeFormat
