#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Class.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Array;
class MutableArray;
class String;
namespace VIZShapeFileFormat {
class ByteSource;
struct Header;
struct Shape;
} // namespace VIZShapeFileFormat

// A point shape of a shapefile: east is x, north is y.
class VIZShapePoint : public Object {
    OBJECT_CLASS(VIZShapePoint)
public:
    VIZShapePoint(double east, double north) : east_(east), north_(north) {}
    double east() const noexcept { return east_; }
    double north() const noexcept { return north_; }

private:
    double east_;
    double north_;
};

// A polyline or polygon shape: its box, its part starts and one point list per part (a polygon's
// rings are its parts).
class VIZShapePolyline : public Object {
    OBJECT_CLASS(VIZShapePolyline)
public:
    VIZShapePolyline();
    ~VIZShapePolyline() override;

    int64_t numberOfParts() const noexcept { return numberOfParts_; }
    int64_t numberOfPoints() const noexcept { return numberOfPoints_; }
    // The box as left = Xmin, bottom = Ymin, width and height.
    Rect rect() const noexcept;
    // The last point read.
    double east() const noexcept { return east_; }
    double north() const noexcept { return north_; }
    const std::vector<int32_t>& partStarts() const noexcept { return partStarts_; }
    const std::vector<std::vector<Point>>& pointArrays() const noexcept { return pointArrays_; }
    // Logs the part starts and the point lists.
    void printPoints() const;

private:
    friend class VIZShapeFile;

    double box_[4] = {};
    int64_t numberOfParts_ = 0;
    int64_t numberOfPoints_ = 0;
    double east_ = 0;
    double north_ = 0;
    std::vector<int32_t> partStarts_;
    std::vector<std::vector<Point>> pointArrays_;
};

// The shapes of a shapefile's main file (extension shp) in memory, turned into paths in pixels or
// into land outlines of the flat shape stream for the shapes that meet a visible map section. The
// map server loads the world's land outlines this way (worldLandOutlines). Not thread-safe: the
// drawing operations keep the section and image size of the drawing under way.
class VIZShapeFile : public Object {
    OBJECT_CLASS(VIZShapeFile)
public:
    // initWithPath:
    explicit VIZShapeFile(Ref<String> path);
    ~VIZShapeFile() override;

    static constexpr size_t streamedBlockLength = size_t {128} << 20;

    // Reads the whole file. NO (logged) for a missing or empty file, while the user default
    // "SuppressShapefileLoading" holds any value, for a wrong file code or shape type, a header
    // length the file does not have, or a record that breaks the format (logged with its offset;
    // the shapes before it stay). Another version than 1000 is logged and read.
    bool loadShapeFile();
    // Reads the file block by block, keeping the section as the clipping rectangle. A record that
    // runs past its block starts the next block; one longer than a block is read in a block of its
    // own length. Fails like loadShapeFile, and also for a version other than 1000. The block
    // length is a parameter for tests.
    bool loadShapeFileWithVisibleMapSection(Rect visibleMapSection, size_t blockLength = streamedBlockLength);

    const Ref<String>& path() const noexcept { return path_; }
    int32_t version() const noexcept { return version_; }
    int32_t lastRecordNumber() const noexcept { return lastRecordNumber_; }
    uint64_t fileLength() const noexcept { return fileLength_; }
    // The visible map section (after loading, the file's box).
    Rect boundingBox() const noexcept { return visibleMapSection_; }
    Rect clippingRect() const noexcept { return clippingRect_; }
    // VIZShapePoint and VIZShapePolyline objects in file order.
    const Array& objectList() const;
    // The cache of generateBezierPathsForImageSize; nil before.
    Array* bezierPaths() const;
    void clearBezierPathCache();

    // The pixel of a point in degrees in the current image: ((x − x0) × W / w, (y − y0) × H / h),
    // the y axis not turned.
    Point pixelFromGPS(Point point) const;
    // Fills the cache with one path per part of every polyline, for the whole file's box.
    void generateBezierPathsForImageSize(Size imageSize);
    // A closed path per part of every polyline whose box meets the section (touching counts).
    Ref<Array> bezierPathsForVisibleMapSection(Rect visibleMapSection, Size imageSize);
    // A land outline (VIZFlatPolyline of kind 71) per part of every polyline whose box meets the
    // section.
    Ref<Array> flatPolylinesForVisibleMapSection(Rect visibleMapSection);

    // The land outlines "worldland-low" (wide sections) or "worldland-high" (narrow ones), loaded
    // once for the process from the resources or the map data folder (VIZMapTile::VIZDataPath);
    // nil (logged) when no such shapefile can be loaded.
    static VIZShapeFile* worldLandOutlines(bool highResolution);
    // The shapefile of the name with type "shp": the resource of that name, else the file in the
    // data folder; loaded, or nil (logged) when it is in neither or does not load.
    static Ref<VIZShapeFile> loadedShapeFileNamed(const String& name, const String* dataFolder);

private:
    // NO (logged) for a file that holds nothing or while loading is suppressed.
    bool mayLoad(uint64_t fileSize) const;
    void takeHeader(const VIZShapeFileFormat::Header& header);
    // The records after the header into the object list; NO (logged) at one that cannot be read.
    bool readShapes(VIZShapeFileFormat::ByteSource& bytes, const VIZShapeFileFormat::Header& header, size_t blockLength);
    void takeShape(int32_t recordNumber, VIZShapeFileFormat::Shape& shape);
    // The polylines whose box meets the section, touching counts.
    std::vector<VIZShapePolyline*> polylinesMeeting(Rect section) const;

    Ref<String> path_;
    Ref<MutableArray> objectList_;
    Ref<MutableArray> bezierPathCache_;
    Rect visibleMapSection_;
    Rect clippingRect_;
    Size imageSize_;
    uint64_t fileLength_ = 0;
    int32_t extent_[4] = {};
    int32_t version_ = 0;
    int32_t lastRecordNumber_ = 0;
};
