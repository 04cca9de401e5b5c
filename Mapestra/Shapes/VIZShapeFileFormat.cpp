/*
 * Reads a shapefile's header and records from raw bytes into plain structs. readRecords drives the
 * record reading: it asks the ByteSource for a block, calls readRecord on what is left of the
 * block and hands points and polylines to the visitor. The record's status decides whether to step
 * on by its length, fetch other bytes or stop. Lengths and counts are checked before the bytes
 * they cover are read, and a failure comes back as text in problem.
 */
#include "Mapestra/Shapes/VIZShapeFileFormat.h"

#include "Mapestra/Tiles/VIZRecordBytes.h"

namespace VIZShapeFileFormat {

namespace {

constexpr size_t fileLengthOffset = 24;
constexpr size_t versionOffset = 28;
constexpr size_t shapeTypeOffset = 32;
constexpr size_t boxOffset = 36;
// Shape type, box, number of parts and of points.
constexpr uint64_t polylineFixedLength = 4 + 32 + 4 + 4;
constexpr uint64_t pointContentLength = 4 + 16;

// Bytes are widened to unsigned before the shift, since shifting a byte of 128 or more by 24 would
// overflow an int. 00 00 27 0A gives 9994, the file code.
int32_t bigEndian32(const uint8_t* bytes)
{
    return static_cast<int32_t>(uint32_t {bytes[0]} << 24 | uint32_t {bytes[1]} << 16 | uint32_t {bytes[2]} << 8 | uint32_t {bytes[3]});
}

int32_t littleEndian32(const uint8_t* bytes)
{
    uint32_t value = 0;
    VIZRecordReader(bytes, 4).u32(value);
    return static_cast<int32_t>(value);
}

// The null type is refused for a whole file here, while readRecord passes over single null
// records.
bool isSupportedShapeType(int32_t type) { return type == PointShape || type == PolylineShape || type == PolygonShape; }

std::string text(std::string_view first, uint64_t number, std::string_view rest = {})
{
    return std::string(first) + std::to_string(number) + std::string(rest);
}

// Parts and points of a polyline's content, checked against the content's length.
bool readPolyline(VIZRecordReader& reader, uint64_t contentLength, Polyline& polyline, std::string& problem)
{
    if (contentLength < polylineFixedLength) {
        problem = text("a polyline needs ", polylineFixedLength, " bytes of content, it has " + std::to_string(contentLength));
        return false;
    }
    for (double& value : polyline.box)
        reader.f64(value);
    uint32_t parts = 0;
    uint32_t points = 0;
    reader.u32(parts);
    reader.u32(points);
    const auto numberOfParts = static_cast<int32_t>(parts);
    const auto numberOfPoints = static_cast<int32_t>(points);
    if (numberOfParts < 0 || numberOfPoints < 0) {
        problem = "negative number of parts (" + std::to_string(numberOfParts) + ") or points (" + std::to_string(numberOfPoints) + ")";
        return false;
    }
    // Computed in 64 bits, as the largest counts would overflow 32, and checked before the resize
    // so a false count cannot ask for a huge allocation. 2 parts and 8 points need 44 + 8 + 128 =
    // 180 bytes; longer content is accepted.
    const uint64_t needed = polylineFixedLength + 4 * uint64_t {parts} + 16 * uint64_t {points};
    if (needed > contentLength) {
        problem = text(std::to_string(parts) + " parts and " + std::to_string(points) + " points need ", needed,
            " bytes of content, it has " + std::to_string(contentLength));
        return false;
    }
    polyline.numberOfParts = numberOfParts;
    polyline.numberOfPoints = numberOfPoints;
    polyline.partStarts.resize(parts);
    for (size_t index = 0; index < parts; ++index) {
        uint32_t start = 0;
        reader.u32(start);
        polyline.partStarts[index] = static_cast<int32_t>(start);
        // Strictly rising starts below the point count give each part at least one point. The
        // first start may be above 0.
        const bool rises = index == 0 ? polyline.partStarts[index] >= 0 : polyline.partStarts[index] > polyline.partStarts[index - 1];
        if (!rises || polyline.partStarts[index] >= numberOfPoints) {
            problem = "part " + std::to_string(index) + " starts at point " + std::to_string(polyline.partStarts[index])
                + ": part starts must rise and stay below the " + std::to_string(numberOfPoints) + " points";
            return false;
        }
    }
    // The first list opens at point 0 whatever the first start says, and the search for later
    // starts begins at part 1. Starts 0 and 3 with 5 points give points 0 to 2 and 3 to 4. Points
    // without any part starts form one list.
    size_t nextPart = 1;
    if (points > 0)
        polyline.parts.emplace_back();
    for (int32_t index = 0; index < numberOfPoints; ++index) {
        if (nextPart < parts && index == polyline.partStarts[nextPart]) {
            polyline.parts.emplace_back();
            ++nextPart;
        }
        Point point {};
        reader.f64(point.x);
        reader.f64(point.y);
        polyline.parts.back().push_back(point);
    }
    return true;
}

} // namespace

bool readHeader(std::span<const uint8_t> bytes, uint64_t fileSize, Header& header, std::string& problem)
{
    if (bytes.size() < HeaderLength || fileSize < HeaderLength) {
        problem = text("a shapefile starts with a header of 100 bytes, the file holds ", fileSize);
        return false;
    }
    if (bigEndian32(bytes.data()) != FileCode) {
        problem = "Incorrect File Code";
        return false;
    }
    const int32_t words = bigEndian32(bytes.data() + fileLengthOffset);
    // A negative count becomes 0 and fails the length check below, whose message still shows the
    // signed value.
    header.fileLength = words < 0 ? 0 : uint64_t(words) * 2;
    header.version = littleEndian32(bytes.data() + versionOffset);
    header.shapeType = littleEndian32(bytes.data() + shapeTypeOffset);
    if (!isSupportedShapeType(header.shapeType)) {
        problem = "Shapetype " + std::to_string(header.shapeType) + " not yet supported!";
        return false;
    }
    // A length below the file's size is accepted; readRecords stops at it and leaves the rest
    // unread.
    if (header.fileLength < HeaderLength || header.fileLength > fileSize) {
        problem = "the header gives the file a length of " + std::to_string(int64_t {words} * 2) + " bytes, the file holds "
            + std::to_string(fileSize);
        return false;
    }
    VIZRecordReader reader(bytes.data() + boxOffset, 32);
    reader.f64(header.xMin);
    reader.f64(header.yMin);
    reader.f64(header.xMax);
    reader.f64(header.yMax);
    return true;
}

Record readRecord(std::span<const uint8_t> bytes, uint64_t fileBytesLeft, Shape& shape)
{
    Record record;
    // Running out of file is final, so it is tested before running out of the bytes given, which a
    // larger block can mend. The status stays Bad unless a branch sets another.
    if (fileBytesLeft < RecordHeaderLength) {
        record.problem = text("a record header needs 8 bytes, the file has ", fileBytesLeft, " left");
        return record;
    }
    if (bytes.size() < RecordHeaderLength) {
        record.status = RecordStatus::NeedsMoreBytes;
        record.length = RecordHeaderLength;
        return record;
    }
    record.number = bigEndian32(bytes.data());
    const int32_t words = bigEndian32(bytes.data() + 4);
    if (words < 0) {
        record.problem = "record " + std::to_string(record.number) + " gives a negative content length (" + std::to_string(words) + " words)";
        return record;
    }
    const uint64_t contentLength = uint64_t(words) * 2;
    record.length = RecordHeaderLength + contentLength;
    // Tested before asking for more bytes: a false length of up to 4 GB would otherwise be
    // requested from the source. 10 words of content make a record of 8 + 20 = 28 bytes.
    if (record.length > fileBytesLeft) {
        record.problem = "record " + std::to_string(record.number) + " of " + std::to_string(record.length) + " bytes runs past the "
            + std::to_string(fileBytesLeft) + " bytes the file has left";
        return record;
    }
    if (record.length > bytes.size()) {
        record.status = RecordStatus::NeedsMoreBytes;
        return record;
    }
    if (contentLength < 4) {
        record.problem = "record " + std::to_string(record.number) + " has no room for its shape type";
        return record;
    }
    VIZRecordReader reader(bytes.data() + RecordHeaderLength, static_cast<size_t>(contentLength));
    uint32_t type = 0;
    reader.u32(type);
    shape = Shape {};
    shape.type = static_cast<int32_t>(type);
    if (shape.type == PointShape) {
        if (contentLength < pointContentLength) {
            record.problem = "point record " + std::to_string(record.number) + " has " + std::to_string(contentLength) + " bytes, a point needs 20";
            return record;
        }
        reader.f64(shape.point.x);
        reader.f64(shape.point.y);
        record.status = RecordStatus::Read;
        return record;
    }
    if (shape.type == PolylineShape || shape.type == PolygonShape) {
        if (!readPolyline(reader, contentLength, shape.polyline, record.problem)) {
            record.problem = "record " + std::to_string(record.number) + ": " + record.problem;
            return record;
        }
        record.status = RecordStatus::Read;
        return record;
    }
    // The content stays unchecked; its length is enough to step over it.
    record.status = RecordStatus::Passed;
    return record;
}

std::span<const uint8_t> MemoryBytes::bytesAt(uint64_t offset, size_t length)
{
    // Past the end, the subtraction below would wrap around. With 250 bytes held, offset 200 and
    // length 100 give the last 50.
    if (offset >= bytes_.size())
        return {};
    return bytes_.subspan(static_cast<size_t>(offset), std::min<size_t>(length, bytes_.size() - static_cast<size_t>(offset)));
}

Outcome readRecords(ByteSource& source, const Header& header, size_t blockLength, RecordVisitor& visitor)
{
    Outcome outcome;
    blockLength = std::max(blockLength, RecordHeaderLength);
    uint64_t offset = HeaderLength;
    while (offset < header.fileLength) {
        size_t length = static_cast<size_t>(std::min<uint64_t>(blockLength, header.fileLength - offset));
        std::span<const uint8_t> block = source.bytesAt(offset, length);
        uint64_t position = 0;
        while (offset + position < header.fileLength) {
            Shape shape;
            const Record record = readRecord(block.subspan(static_cast<size_t>(std::min<uint64_t>(position, block.size()))),
                header.fileLength - offset - position, shape);
            // A block shorter than asked means the source has no more to give. Without this test a
            // record longer than a block would be requested over and over.
            if (record.status == RecordStatus::Bad || (record.status == RecordStatus::NeedsMoreBytes && block.size() < length)) {
                outcome.offset = offset + position;
                outcome.problem = record.status == RecordStatus::Bad ? record.problem : "the file could not be read there";
                return outcome;
            }
            if (record.status == RecordStatus::NeedsMoreBytes) {
                // Breaking makes the next block start with this record. With blocks of 200 and
                // records of 120, the first block starts at 100, the second record at 220 does not
                // fit in it, and the next block starts at 220. A block ending exactly between two
                // records goes this way too.
                if (position > 0) {
                    visitor.recordCutByBlock(offset + position);
                    break;
                }
                // Longer than a block: a block of its own length, which the file holds.
                length = static_cast<size_t>(record.length);
                // length is raised first, so the shortness test above compares the new block with
                // what was asked for.
                block = source.bytesAt(offset, length);
                continue;
            }
            if (record.status == RecordStatus::Read)
                visitor.shapeRead(record.number, shape);
            position += record.length;
        }
        // position is above 0 here, because the break needs it and the loop otherwise ends after a
        // step, so the outer loop moves on.
        offset += position;
    }
    outcome.complete = true;
    return outcome;
}

} // namespace VIZShapeFileFormat
