/*
 * Writes and reads the bytes of the flat shape stream and maps its degrees to pixels. Writers
 * append to a vector, body first, and appendChunk then puts type and length before the finished
 * body. Reading goes the other way: ChunkReader cuts the stream into bodies, and a body reader
 * checks the lengths against the bytes at hand and gives out the fields. Spans and texts that come
 * out are views into the input, so its bytes must outlive them. PixelMapping stands apart and is
 * asked once a point is known.
 */
#include "Mapestra/Stream/VIZFlatShapeFormat.h"

#include "Mapestra/Tiles/VIZRecordBytes.h"

#include <cmath>

namespace VIZFlatShapeFormat {

namespace {

// Sums of the fixed fields: 1 + 4 for a chunk, 1 + 4 + 1 + 1 for a polyline, 4 + 4 for a point, 1
// + 4 + 4 + 1 for a named node and for a location up to its mark length. They must change together
// with the writers.
constexpr size_t chunkHeaderLength = 5;
constexpr size_t polylineHeaderLength = 7;
constexpr size_t pointLength = 8;
constexpr size_t namedNodeHeaderLength = 10;
constexpr size_t locationHeaderLength = 10;

// Keeps the later casts to uint8_t exact: a text of 256 bytes would otherwise be announced with
// length 0.
std::string_view withinLengthByte(std::string_view text) { return text.substr(0, utf8PrefixLength(text, MaxTextLength)); }

void appendText(VIZRecordWriter& writer, std::string_view text)
{
    writer.u8(static_cast<uint8_t>(text.size()));
    writer.text(text);
}

FlatPoint readPoint(VIZRecordReader& reader)
{
    // The results of the reads are not looked at, so callers must make sure beforehand that 8
    // bytes are left.
    FlatPoint point {};
    reader.f32(point.x);
    reader.f32(point.y);
    return point;
}

} // namespace

void appendPolylineBody(std::vector<uint8_t>& body, uint8_t kind, std::span<const FlatPoint> points, std::string_view name,
    std::string_view ref)
{
    // Both texts are cut before anything is written, because their lengths stand ahead of the
    // points and the texts themselves come after them.
    name = withinLengthByte(name);
    ref = withinLengthByte(ref);
    VIZRecordWriter writer(body);
    writer.u8(kind);
    writer.u32(static_cast<uint32_t>(points.size()));
    writer.u8(static_cast<uint8_t>(name.size()));
    writer.u8(static_cast<uint8_t>(ref.size()));
    for (const FlatPoint& point : points) {
        writer.f32(point.x);
        writer.f32(point.y);
    }
    writer.text(name);
    writer.text(ref);
}

void appendNamedNodeBody(std::vector<uint8_t>& body, uint8_t kind, FlatPoint point, std::string_view name)
{
    VIZRecordWriter writer(body);
    writer.u8(kind);
    writer.f32(point.x);
    writer.f32(point.y);
    appendText(writer, withinLengthByte(name));
}

void appendLocationBody(std::vector<uint8_t>& body, FlatPoint point, std::string_view mark, std::string_view bitmap)
{
    VIZRecordWriter writer(body);
    writer.u8(0);
    writer.f32(point.x);
    writer.f32(point.y);
    appendText(writer, withinLengthByte(mark));
    // The length byte is written for an empty bitmap too, so readLocationBody reports such a
    // bitmap as present but empty.
    appendText(writer, withinLengthByte(bitmap));
}

void appendChunk(std::vector<uint8_t>& stream, uint8_t type, std::span<const uint8_t> body)
{
    VIZRecordWriter writer(stream);
    writer.u8(type);
    writer.u32(static_cast<uint32_t>(body.size()));
    stream.insert(stream.end(), body.begin(), body.end());
}

bool ChunkReader::next(Chunk& chunk)
{
    if (endedEarly_ || offset_ >= stream_.size())
        return false;
    VIZRecordReader reader(stream_.data() + offset_, stream_.size() - offset_);
    uint8_t type = 0;
    uint32_t length = 0;
    // On failure offset_ stays at the start of this chunk, which is what offset() reports, and the
    // flag makes later calls answer false at once.
    if (!reader.u8(type) || !reader.u32(length) || !reader.fits(length)) {
        endedEarly_ = true;
        return false;
    }
    chunk = {type, stream_.subspan(offset_ + chunkHeaderLength, length)};
    // Moves on by at least 5 bytes even for an empty body, so the walk comes to an end. A 20-byte
    // body at offset 0 puts the next chunk at 25.
    offset_ += chunkHeaderLength + length;
    return true;
}

FlatPoint PolylineBody::point(size_t index) const
{
    // The index is not checked and must be below count. Point 2 starts at byte 16 of the points.
    VIZRecordReader reader(points.data() + index * pointLength, pointLength);
    return readPoint(reader);
}

std::optional<PolylineBody> readPolylineBody(std::span<const uint8_t> body)
{
    VIZRecordReader reader(body.data(), body.size());
    PolylineBody polyline;
    uint8_t nameLength = 0;
    uint8_t refLength = 0;
    if (!reader.u8(polyline.kind) || !reader.u32(polyline.count) || !reader.u8(nameLength) || !reader.u8(refLength))
        return std::nullopt;
    // In 64 bits: a count near 2^32 must not wrap around to a small length.
    const uint64_t needed = polylineHeaderLength + uint64_t {polyline.count} * pointLength + nameLength + refLength;
    // With 2 points, a 3-byte name and no ref, 7 + 16 + 3 = 26 bytes are needed. A longer body is
    // accepted and its extra bytes are ignored. The reads below depend on this test and do not
    // check again.
    if (needed > body.size())
        return std::nullopt;
    polyline.points = body.subspan(polylineHeaderLength, size_t {polyline.count} * pointLength);
    reader.skip(polyline.points.size());
    reader.text(nameLength, polyline.name);
    reader.text(refLength, polyline.ref);
    return polyline;
}

std::optional<NamedNodeBody> readNamedNodeBody(std::span<const uint8_t> body)
{
    VIZRecordReader reader(body.data(), body.size());
    NamedNodeBody node;
    uint8_t nameLength = 0;
    // After the kind byte, 9 more must be there: two floats and the name length. The name itself
    // is checked when it is read.
    if (!reader.u8(node.kind) || !reader.fits(namedNodeHeaderLength - 1))
        return std::nullopt;
    node.point = readPoint(reader);
    reader.u8(nameLength);
    if (!reader.text(nameLength, node.name))
        return std::nullopt;
    return node;
}

std::optional<LocationBody> readLocationBody(std::span<const uint8_t> body)
{
    VIZRecordReader reader(body.data(), body.size());
    LocationBody location;
    uint8_t markLength = 0;
    if (!reader.skip(1) || !reader.fits(locationHeaderLength - 1))
        return std::nullopt;
    location.point = readPoint(reader);
    reader.u8(markLength);
    if (!reader.text(markLength, location.mark))
        return std::nullopt;
    // A body may end right after the mark. The bitmap then stays unset, which differs from a
    // bitmap of length 0.
    if (reader.atEnd())
        return location;
    uint8_t bitmapLength = 0;
    std::string_view bitmap;
    reader.u8(bitmapLength);
    if (!reader.text(bitmapLength, bitmap))
        return std::nullopt;
    location.bitmap = bitmap;
    return location;
}

PixelMapping::PixelMapping(Rect visibleMapSection, Size imageSize) : origin_(visibleMapSection.origin)
{
    // The comparisons are also false for sizes that are not numbers. The divisions below run in
    // any case, so pixel() is meaningful only after showsAnything() has said yes.
    const bool positive = visibleMapSection.size.width > 0 && visibleMapSection.size.height > 0 && imageSize.width > 0
        && imageSize.height > 0;
    factorX_ = static_cast<float>(imageSize.width / visibleMapSection.size.width);
    factorY_ = static_cast<float>(imageSize.height / visibleMapSection.size.height);
    showsAnything_ = positive && std::isfinite(origin_.x) && std::isfinite(origin_.y) && std::isfinite(factorX_) && std::isfinite(factorY_);
}

std::optional<Point> PixelMapping::pixel(FlatPoint point) const
{
    // With a section starting at x = 10 and 2 degrees wide on an image 400 wide, the factor is 200
    // and x = 10.5 lands on pixel 100.
    const Point pixel {(point.x - origin_.x) * factorX_, (point.y - origin_.y) * factorY_};
    if (!std::isfinite(pixel.x) || !std::isfinite(pixel.y))
        return std::nullopt;
    return pixel;
}

} // namespace VIZFlatShapeFormat
