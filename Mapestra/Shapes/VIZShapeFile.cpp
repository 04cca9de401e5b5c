/*
 * Turns a shapefile into point and polyline objects, and the polylines into bezier paths or flat
 * polylines. Both loaders check the size and the header, then call readShapes, which keeps the
 * header's values and has readRecords pass the shapes through ShapeTaker to takeShape, which
 * appends them to the object list. The drawing methods walk that list. They store the section or
 * image size in members first, because pixelFromGPS projects with those members.
 */
#include "Mapestra/Shapes/VIZShapeFile.h"

#include "Baserik/Defaults/SRUserDefaults.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Mapestra/Shapes/VIZShapeFileFormat.h"
#include "Mapestra/Stream/VIZFlatPolyline.h"
#include "Mapestra/Stream/VIZFlatShapeFormat.h"
#include "Mapestra/Tiles/VIZMapTile.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>

DEFINE_CLASS(VIZShapePoint, Object);
DEFINE_CLASS(VIZShapePolyline, Object);
DEFINE_CLASS(VIZShapeFile, Object);

using namespace VIZShapeFileFormat;

namespace {

// The bytes of a file read as they are asked for, one block at a time.
class FileBytes : public ByteSource {
public:
    explicit FileBytes(const std::string& path) : file_(path, std::ios::binary) {}
    std::span<const uint8_t> bytesAt(uint64_t offset, size_t length) override
    {
        block_.resize(length);
        // A read that hit the end of the file leaves its fail bit set, and without this the next
        // seek and read would do nothing.
        file_.clear();
        file_.seekg(static_cast<std::streamoff>(offset));
        file_.read(reinterpret_cast<char*>(block_.data()), static_cast<std::streamsize>(length));
        // A short read shrinks the block to what arrived, and an unopened file gives an empty one;
        // readRecords compares the size with what it asked for to notice a failure.
        block_.resize(file_.gcount() > 0 ? static_cast<size_t>(file_.gcount()) : 0);
        return block_;
    }

private:
    std::ifstream file_;
    std::vector<uint8_t> block_;
};

// Hands the shapes read to the file's object list.
class ShapeTaker : public RecordVisitor {
public:
    explicit ShapeTaker(std::function<void(int32_t, Shape&)> take) : take_(std::move(take)) {}
    void shapeRead(int32_t recordNumber, Shape& shape) override { take_(recordNumber, shape); }
    void recordCutByBlock(uint64_t) override { SRLog("record cannot be fully read ..."); }

private:
    std::function<void(int32_t, Shape&)> take_;
};

// Drops the fraction toward zero and keeps the result in range: 12.9 gives 12, -12.9 gives -12,
// 3e9 gives 2147483647.
int32_t truncatedCoordinate(double value)
{
    // NaN would pass through the clamp unchanged, and converting it to an integer is undefined.
    // Infinities also give 0 here, not the nearest limit.
    if (!std::isfinite(value))
        return 0;
    return static_cast<int32_t>(std::clamp(value, double {std::numeric_limits<int32_t>::min()}, double {std::numeric_limits<int32_t>::max()}));
}

} // namespace

VIZShapePolyline::VIZShapePolyline() = default;

VIZShapePolyline::~VIZShapePolyline() = default;

Rect VIZShapePolyline::rect() const noexcept { return makeRect(box_[0], box_[1], box_[2] - box_[0], box_[3] - box_[1]); }

void VIZShapePolyline::printPoints() const
{
    std::string starts;
    for (int32_t start : partStarts_)
        starts += (starts.empty() ? "" : ", ") + std::to_string(start);
    SRLog("part starts (%s)", starts.c_str());
    for (const auto& part : pointArrays_) {
        std::string points;
        for (const Point& point : part)
            points += (points.empty() ? "" : ", ") + std::to_string(point.x) + " " + std::to_string(point.y);
        SRLog("points (%s)", points.c_str());
    }
}

VIZShapeFile::VIZShapeFile(Ref<String> path) : path_(std::move(path)), objectList_(MutableArray::array()) {}

VIZShapeFile::~VIZShapeFile() = default;

const Array& VIZShapeFile::objectList() const { return *objectList_; }

Array* VIZShapeFile::bezierPaths() const { return bezierPathCache_.get(); }

void VIZShapeFile::clearBezierPathCache()
{
    SRLog("clearBezierPathCache");
    bezierPathCache_ = nullptr;
}

bool VIZShapeFile::mayLoad(uint64_t fileSize) const
{
    // Size 0 stands for a missing path, a failed read and an empty file alike. The default is
    // tested for presence, so a stored false suppresses loading too.
    if (fileSize > 0 && !SRUserDefaults::userDefaults().objectForKey(*"SuppressShapefileLoading"_s))
        return true;
    SRLog("%@ could not ne loaded", path_);
    return false;
}

void VIZShapeFile::takeHeader(const Header& header)
{
    fileLength_ = header.fileLength;
    version_ = header.version;
    extent_[0] = truncatedCoordinate(header.xMin);
    extent_[1] = truncatedCoordinate(header.yMax);
    extent_[2] = truncatedCoordinate(header.xMax);
    extent_[3] = truncatedCoordinate(header.yMin);
    // The file's whole box serves as section and as clipping rectangle until a caller gives
    // another.
    visibleMapSection_ = makeRect(header.xMin, header.yMin, header.xMax - header.xMin, header.yMax - header.yMin);
    clippingRect_ = visibleMapSection_;
}

void VIZShapeFile::takeShape(int32_t recordNumber, Shape& shape)
{
    lastRecordNumber_ = recordNumber;
    if (shape.type == PointShape) {
        objectList_->addObject(make<VIZShapePoint>(shape.point.x, shape.point.y).get());
        return;
    }
    auto polyline = make<VIZShapePolyline>();
    std::copy(std::begin(shape.polyline.box), std::end(shape.polyline.box), polyline->box_);
    polyline->numberOfParts_ = shape.polyline.numberOfParts;
    polyline->numberOfPoints_ = shape.polyline.numberOfPoints;
    // The lists are moved out of the shape, which is allowed because readRecords makes a new Shape
    // for the next record.
    polyline->partStarts_ = std::move(shape.polyline.partStarts);
    polyline->pointArrays_ = std::move(shape.polyline.parts);
    // A polyline of 0 points has no parts at all, and back() on an empty list is undefined. East
    // and north then stay 0.
    if (!polyline->pointArrays_.empty() && !polyline->pointArrays_.back().empty()) {
        polyline->east_ = polyline->pointArrays_.back().back().x;
        polyline->north_ = polyline->pointArrays_.back().back().y;
    }
    objectList_->addObject(polyline.get());
}

bool VIZShapeFile::loadShapeFile()
{
    // The data must outlive the reader below, whose span points into it. If it is null, mayLoad
    // returns false for the length 0 before it is dereferenced.
    Ref<Data> data = path_ ? Data::withContentsOfFile(*path_) : nullptr;
    if (!mayLoad(data ? data->length() : 0))
        return false;
    MemoryBytes bytes({data->bytes(), data->length()});
    Header header;
    std::string problem;
    if (!readHeader(bytes.bytesAt(0, HeaderLength), data->length(), header, problem)) {
        SRLog("%@: %s", path_, problem.c_str());
        return false;
    }
    if (header.version != Version)
        SRLog("Version Number does not match! (%d)", header.version);
    // The block length covers everything after the header, so readRecords gets the records in one
    // block and none is cut.
    return readShapes(bytes, header, static_cast<size_t>(header.fileLength));
}

bool VIZShapeFile::loadShapeFileWithVisibleMapSection(Rect visibleMapSection, size_t blockLength)
{
    std::error_code error;
    const uint64_t fileSize = path_ ? std::filesystem::file_size(path_->utf8(), error) : 0;
    // file_size returns the largest value on failure, not 0, so the error code decides. A null
    // path also ends here, before it is dereferenced below.
    if (!mayLoad(error ? 0 : fileSize))
        return false;
    FileBytes bytes(path_->utf8());
    Header header;
    std::string problem;
    if (!readHeader(bytes.bytesAt(0, HeaderLength), fileSize, header, problem)) {
        SRLog("%@: %s", path_, problem.c_str());
        return false;
    }
    if (header.version != Version) {
        SRLog("Version Number does not match!");
        return false;
    }
    const bool read = readShapes(bytes, header, blockLength);
    // Set after the records because takeHeader has put the file's box there. It is set after a
    // failed read too, and it does not limit which shapes are loaded.
    clippingRect_ = visibleMapSection;
    return read;
}

bool VIZShapeFile::readShapes(ByteSource& bytes, const Header& header, size_t blockLength)
{
    takeHeader(header);
    ShapeTaker taker([this](int32_t recordNumber, Shape& shape) { takeShape(recordNumber, shape); });
    const Outcome outcome = readRecords(bytes, header, blockLength, taker);
    if (!outcome.complete)
        SRLog("%@: the record at byte %llu cannot be read: %s", path_, static_cast<unsigned long long>(outcome.offset), outcome.problem.c_str());
    return outcome.complete;
}

Point VIZShapeFile::pixelFromGPS(Point point) const
{
    // With a section at (10, 50) of 2 by 4 degrees and an image of 200 by 400, point (11, 51)
    // gives pixel (100, 100). The section's width and height must not be 0, as both are divisors.
    return {(point.x - visibleMapSection_.origin.x) * imageSize_.width / visibleMapSection_.size.width,
        (point.y - visibleMapSection_.origin.y) * imageSize_.height / visibleMapSection_.size.height};
}

std::vector<VIZShapePolyline*> VIZShapeFile::polylinesMeeting(Rect section) const
{
    std::vector<VIZShapePolyline*> meeting;
    for (const auto& object : objectList_->elements()) {
        auto* polyline = as<VIZShapePolyline>(object.get());
        if (!polyline)
            continue;
        const Rect box = polyline->rect();
        // Boxes meet when they overlap on both axes: x from 10 to 12 touches a section from 12 to
        // 15. A polyline whose box meets the section may still have no point in it.
        if (box.minX() <= section.maxX() && box.maxX() >= section.minX() && box.minY() <= section.maxY() && box.maxY() >= section.minY())
            meeting.push_back(polyline);
    }
    return meeting;
}

// Projects with the section in force: the file's box right after loading, or the last section
// given to one of the two methods below.
void VIZShapeFile::generateBezierPathsForImageSize(Size imageSize)
{
    bezierPathCache_ = MutableArray::array();
    imageSize_ = imageSize;
    for (const auto& object : objectList_->elements()) {
        auto* polyline = as<VIZShapePolyline>(object.get());
        if (!polyline)
            continue;
        for (const auto& part : polyline->pointArrays()) {
            Ref<BezierPath> path = BezierPath::bezierPath();
            for (size_t index = 0; index < part.size(); ++index) {
                if (index == 0)
                    path->moveToPoint(pixelFromGPS(part[index]));
                else
                    path->lineToPoint(pixelFromGPS(part[index]));
            }
            bezierPathCache_->addObject(path.get());
        }
    }
    SRLog("_bezierPaths %d", static_cast<int>(bezierPathCache_->count()));
}

Ref<Array> VIZShapeFile::bezierPathsForVisibleMapSection(Rect visibleMapSection, Size imageSize)
{
    visibleMapSection_ = visibleMapSection;
    imageSize_ = imageSize;
    auto paths = MutableArray::array();
    for (const VIZShapePolyline* polyline : polylinesMeeting(visibleMapSection)) {
        for (const auto& part : polyline->pointArrays()) {
            if (part.empty())
                continue;
            Ref<BezierPath> path = BezierPath::bezierPath();
            path->moveToPoint(pixelFromGPS(part.front()));
            // Stops before the last point: a polygon's ring ends on the point it began with, and
            // closePath draws that edge. A ring A, B, C, A moves to A, draws to B and C, then
            // closes.
            for (size_t index = 1; index + 1 < part.size(); ++index)
                path->lineToPoint(pixelFromGPS(part[index]));
            path->closePath();
            paths->addObject(path.get());
        }
    }
    return paths;
}

Ref<Array> VIZShapeFile::flatPolylinesForVisibleMapSection(Rect visibleMapSection)
{
    // The points go out in degrees, unprojected and not cut at the section's edge, so no image
    // size is needed. boundingBox reports this section afterwards.
    visibleMapSection_ = visibleMapSection;
    const std::vector<VIZShapePolyline*> meeting = polylinesMeeting(visibleMapSection);
    SRLog("flatPolylinesForVisibleMapSection count %d", static_cast<int>(meeting.size()));
    auto polylines = MutableArray::array();
    for (const VIZShapePolyline* polyline : meeting) {
        for (const auto& part : polyline->pointArrays())
            polylines->addObject(make<VIZFlatPolyline>(part, VIZFlatShapeFormat::LandOutlineKind).get());
    }
    SRLog("returning %d flatPolylines", static_cast<int>(polylines->count()));
    return polylines;
}

Ref<VIZShapeFile> VIZShapeFile::loadedShapeFileNamed(const String& name, const String* dataFolder)
{
    Ref<String> path = pathForResource(name, &*"shp"_s, *"Mapestra"_s);
    if (!path && dataFolder) {
        Ref<String> candidate = dataFolder->stringByAppendingPathComponent(*String::format("%@.shp", &name));
        if (FileManager::defaultManager().fileExistsAtPath(*candidate))
            path = candidate;
    }
    if (!path) {
        SRLog("No shapefile %@.shp among the resources or in the map data folder %@", &name, dataFolder);
        return nullptr;
    }
    auto shapeFile = make<VIZShapeFile>(path);
    // A file that fails part way is dropped along with the shapes it did read.
    return shapeFile->loadShapeFile() ? shapeFile : nullptr;
}

// A failed load is kept as null as well, so it is not tried again in this process. Callers share
// the returned object and its drawing state.
VIZShapeFile* VIZShapeFile::worldLandOutlines(bool highResolution)
{
    // Loaded once each, on first use, and kept for the life of the process.
    if (highResolution) {
        static const Ref<VIZShapeFile> high = loadedShapeFileNamed(*"worldland-high"_s, VIZMapTile::VIZDataPath().get());
        return high.get();
    }
    static const Ref<VIZShapeFile> low = loadedShapeFileNamed(*"worldland-low"_s, VIZMapTile::VIZDataPath().get());
    return low.get();
}
