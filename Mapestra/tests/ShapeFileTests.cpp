/*
 * Checks VIZShapeFile against shapefiles written by pyshp: reading them whole and in blocks,
 * turning polygons into paths and outlines, refusing damaged or unsupported files, and finding a
 * file by name. Most tests begin with writeSample, which puts four records into the test's scratch
 * folder; some then change single bytes of it and load the result. The fixture captures the log
 * for the whole test, as load methods return just true or false and the reason is in the log.
 * Expected counts follow from the sample: four records, three polygons, four rings.
 */
#include "Mapestra/tests/ShapefileTestSupport.h"

#include "Baserik/Defaults/SRUserDefaults.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/tests/LogCapture.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "Mapestra/Shapes/VIZShapeFile.h"
#include "Mapestra/Stream/VIZFlatPolyline.h"
#include "Platform/Core/Bundles/Bundle.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A square ring, clockwise, of the edge from the corner.
std::vector<Point> squareRing(double left, double bottom, double edge)
{
    // Five points, the last equal to the first. Index 2 is the corner opposite the start, which
    // the path and outline tests look at.
    return {{left, bottom}, {left, bottom + edge}, {left + edge, bottom + edge}, {left + edge, bottom}, {left, bottom}};
}

// An unreadable file gives an empty vector, not an error.
std::vector<uint8_t> fileBytesOf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Truncates, so a shorter file written under the same name leaves no tail of the one before it.
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// For the length in the file header and in the record headers, which shapefiles store with the
// highest byte first. The caller makes sure that four bytes from the offset exist.
void putBigEndian(std::vector<uint8_t>& bytes, size_t offset, int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    for (size_t index = 0; index < 4; ++index)
        bytes[offset + index] = static_cast<uint8_t>(bits >> (24 - 8 * index));
}

// For the version and the contents of records, which are stored the other way round from the
// lengths.
void putLittleEndian(std::vector<uint8_t>& bytes, size_t offset, int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    for (size_t index = 0; index < 4; ++index)
        bytes[offset + index] = static_cast<uint8_t>(bits >> (8 * index));
}

// Leaves out objects that aren't polylines. The pointers belong to the file's object list, so the
// file has to outlive the result.
std::vector<const VIZShapePolyline*> polylinesOf(const VIZShapeFile& file)
{
    std::vector<const VIZShapePolyline*> polylines;
    for (const auto& object : file.objectList().elements()) {
        if (auto* polyline = as<VIZShapePolyline>(object.get()))
            polylines.push_back(polyline);
    }
    return polylines;
}

// Gives each test its own folder and log. Without pyshp the tests are skipped rather than failed,
// since nothing could write their input.
class ShapeFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!pyshpAvailable())
            GTEST_SKIP() << pyshpMissing() << ": the shapefiles of these tests cannot be written";
    }

    // A polygon file: a square, a null shape, a square with a square hole (two rings), a polygon
    // whose box touches the square's right edge.
    std::string writeSample()
    {
        const std::string path = (folder / "sample.shp")->utf8();
        // Type 5 is a polygon file. The records take 136, 12, 220 and 136 bytes after the 100 of
        // the header, 604 in all; tests that change bytes count on this order. The last square
        // ends at 8.2, right where the third polygon begins.
        EXPECT_TRUE(writeShapefileWithPyshp(path, 5,
            {pyshpPolygon({squareRing(8.0, 50.0, 0.1)}), "w.null()", pyshpPolygon({squareRing(8.2, 50.0, 0.1), squareRing(8.22, 50.02, 0.02)}),
                pyshpPolygon({squareRing(8.15, 50.0, 0.05)})}));
        return path;
    }

    ScratchFolder folder;
    LogCapture log;
};

} // namespace

TEST_F(ShapeFileTest, PolygonsLoadAsPyshpReadsThemBackWholeAndStreamed)
{
    const std::string path = writeSample();
    auto expected = readShapefileWithPyshp(path);
    ASSERT_TRUE(expected);
    ASSERT_EQ(expected->size(), 4U);

    // Both ways of loading have to give the same objects. The section covers the whole sample, so
    // streaming leaves nothing out, and blocks of 64 bytes are shorter than a square's record of
    // 136, so records have to be put together from several blocks.
    for (bool streamed : {false, true}) {
        SCOPED_TRACE(streamed ? "streamed in blocks of 64 bytes" : "whole");
        auto file = make<VIZShapeFile>(String::withUTF8(path));
        ASSERT_TRUE(streamed ? file->loadShapeFileWithVisibleMapSection(makeRect(8, 50, 1, 1), 64) : file->loadShapeFile());
        EXPECT_EQ(file->version(), 1000);
        EXPECT_EQ(file->lastRecordNumber(), 4) << "the null shape's record is passed over, not the numbering";
        const auto polylines = polylinesOf(*file);
        ASSERT_EQ(polylines.size(), 3U) << "the null shape makes no object";
        // Moves on only for shapes that aren't null, so pyshp's four records line up with the
        // three polylines.
        size_t shape = 0;
        for (const auto& pyshp : *expected) {
            if (pyshp.type == 0)
                continue;
            const VIZShapePolyline& polyline = *polylines[shape++];
            ASSERT_EQ(polyline.pointArrays().size(), pyshp.parts.size());
            for (size_t part = 0; part < pyshp.parts.size(); ++part) {
                ASSERT_EQ(polyline.pointArrays()[part].size(), pyshp.parts[part].size());
                for (size_t index = 0; index < pyshp.parts[part].size(); ++index) {
                    // Compared exactly: both readers take the same doubles from the file, and no
                    // arithmetic comes between.
                    EXPECT_EQ(polyline.pointArrays()[part][index].x, pyshp.parts[part][index].x);
                    EXPECT_EQ(polyline.pointArrays()[part][index].y, pyshp.parts[part][index].y);
                }
            }
        }
        EXPECT_EQ(polylines[1]->numberOfParts(), 2);
        EXPECT_EQ(polylines[1]->pointArrays().size(), 2U) << "two rings give two point arrays";
        EXPECT_EQ(polylines[0]->rect().origin.x, 8.0);
        EXPECT_NEAR(polylines[0]->rect().size.width, 0.1, 1e-12);
        if (streamed) {
            // Only the streamed load is given a section, which it keeps as its clipping rect.
            EXPECT_EQ(file->clippingRect().origin.x, 8);
        }
    }
}

TEST_F(ShapeFileTest, VisiblePolygonsBecomeClosedPathsAndLandOutlines)
{
    auto file = make<VIZShapeFile>(String::withUTF8(writeSample()));
    ASSERT_TRUE(file->loadShapeFile());

    // The two-ring polygon alone: two closed paths, in pixels of a 100 × 100 image.
    Ref<Array> paths = file->bezierPathsForVisibleMapSection(makeRect(8.2, 50.0, 0.1, 0.1), makeSize(100, 100));
    // Two rings of the third polygon and one of the last, whose right edge lies on the section's
    // left edge; touching counts as visible.
    ASSERT_EQ(paths->count(), 3U) << "the polygon whose box touches 8.2 at its right edge is drawn too";
    for (const auto& element : paths->elements()) {
        auto* path = static_cast<BezierPath*>(element.get());
        EXPECT_EQ(path->elementAtIndex(path->elementCount() - 1), BezierPathElement::ClosePath);
    }
    auto* outer = static_cast<BezierPath*>(paths->objectAtIndex(0));
    std::span<const Point> points;
    outer->elementAtIndex(0, points);
    EXPECT_NEAR(points[0].x, 0, 1e-9);
    EXPECT_NEAR(points[0].y, 0, 1e-9);
    // The section is 0.1 degrees wide and the image 100 pixels, so a degree is 1000 pixels: the
    // corner at 8.3, 50.1 lands at 100, 100.
    outer->elementAtIndex(2, points);
    EXPECT_NEAR(points[0].x, 100, 1e-9) << "x grows east";
    EXPECT_NEAR(points[0].y, 100, 1e-9) << "y grows north, not turned";
    EXPECT_EQ(outer->elementCount(), 5U) << "move, three lines, close instead of the line to the last point";
    // pixelFromGPS gets only a point; section and image size are those of the last
    // bezierPathsForVisibleMapSection call, so this must come before the next one. 8.25 is 0.05
    // degrees from the left edge, which makes 50 pixels.
    const Point pixel = file->pixelFromGPS({8.25, 50.05});
    EXPECT_NEAR(pixel.x, 50, 1e-9);
    EXPECT_NEAR(pixel.y, 50, 1e-9);

    // Nothing meets a section apart from all.
    EXPECT_EQ(file->bezierPathsForVisibleMapSection(makeRect(9, 51, 0.1, 0.1), makeSize(100, 100))->count(), 0U);

    Ref<Array> outlines = file->flatPolylinesForVisibleMapSection(makeRect(8.0, 50.0, 0.05, 0.05));
    // The section covers part of the first square alone. Its outline comes whole, not clipped:
    // five points, the corner at 8.1 among them though the section ends at 8.05.
    ASSERT_EQ(outlines->count(), 1U);
    auto* outline = static_cast<VIZFlatPolyline*>(outlines->objectAtIndex(0));
    EXPECT_EQ(outline->kind(), 71);
    ASSERT_EQ(outline->count(), 5U);
    EXPECT_EQ(outline->content()[2].x, 8.1f);
    EXPECT_TRUE(log.contains("returning 1 flatPolylines"));

    file->generateBezierPathsForImageSize(makeSize(10, 10));
    ASSERT_TRUE(file->bezierPaths());
    // No section limits this call: 1 + 2 + 1 rings of the three polygons. The paths stay with the
    // file until the cache is cleared.
    EXPECT_EQ(file->bezierPaths()->count(), 4U) << "one path per part of every polyline";
    file->clearBezierPathCache();
    EXPECT_FALSE(file->bezierPaths());
}

TEST_F(ShapeFileTest, VersionMultipointAndSuppression)
{
    const std::string path = writeSample();
    std::vector<uint8_t> bytes = fileBytesOf(path);
    // The version is at byte 28 of the header. Loading the whole file just logs another version
    // and goes on, while the streamed load refuses the file.
    putLittleEndian(bytes, 28, 1001);
    const std::string versioned = (folder / "version.shp")->utf8();
    writeBytes(versioned, bytes);
    auto file = make<VIZShapeFile>(String::withUTF8(versioned));
    EXPECT_TRUE(file->loadShapeFile());
    EXPECT_TRUE(log.contains("Version Number does not match! (1001)"));
    EXPECT_EQ(polylinesOf(*file).size(), 3U);
    EXPECT_FALSE(make<VIZShapeFile>(String::withUTF8(versioned))->loadShapeFileWithVisibleMapSection(makeRect(8, 50, 1, 1)));
    EXPECT_TRUE(log.contains("Version Number does not match!"));

    const std::string multipoint = (folder / "multipoint.shp")->utf8();
    ASSERT_TRUE(writeShapefileWithPyshp(multipoint, 8, {"w.multipoint([[8.1, 50.1], [8.2, 50.2]])"}));
    auto refused = make<VIZShapeFile>(String::withUTF8(multipoint));
    EXPECT_FALSE(refused->loadShapeFile());
    EXPECT_TRUE(log.containsText("Shapetype 8 not yet supported!"));
    // Refused as a whole: no object is left behind for a type that can't be read.
    EXPECT_EQ(refused->objectList().count(), 0U);

    SRUserDefaults::userDefaults().setObjectForKey(String::withUTF8("1").get(), *"SuppressShapefileLoading"_s);
    auto suppressed = make<VIZShapeFile>(String::withUTF8(path));
    // Both results are taken first and looked at only after the default is removed again, because
    // the defaults are shared with the tests that follow.
    const bool loaded = suppressed->loadShapeFile();
    const bool streamed = suppressed->loadShapeFileWithVisibleMapSection(makeRect(8, 50, 1, 1));
    SRUserDefaults::userDefaults().removeObjectForKey(*"SuppressShapefileLoading"_s);
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(streamed);
    EXPECT_TRUE(log.containsText("could not ne loaded"));
    EXPECT_EQ(suppressed->objectList().count(), 0U);

    EXPECT_FALSE(make<VIZShapeFile>(folder / "missing.shp")->loadShapeFile());
}

TEST_F(ShapeFileTest, HostileFilesEndLoadingWithNo)
{
    const std::vector<uint8_t> good = fileBytesOf(writeSample());
    // The first record starts at 100: its content at 108 (type 108, box 112, parts 144, points 148,
    // part starts 152).
    struct Case {
        // The name for the trace, the change made to a copy of the good file, and a text the log
        // must then contain.
        const char* name;
        void (*spoil)(std::vector<uint8_t>&);
        const char* logged;
    };
    const Case cases[] = {
        {"parts beyond the content", [](std::vector<uint8_t>& bytes) { putLittleEndian(bytes, 144, 1000000); }, "byte 100"},
        {"negative number of points", [](std::vector<uint8_t>& bytes) { putLittleEndian(bytes, 148, -5); }, "negative number"},
        {"falling part indexes",
            [](std::vector<uint8_t>& bytes) {
                // The two-ring polygon (third record, its part starts at 44 of its content): its
                // second part starts before its first.
                const size_t partStarts = 100 + 136 + 12 + 8 + 44;
                putLittleEndian(bytes, partStarts, 3);
                putLittleEndian(bytes, partStarts + 4, 2);
            },
            "part starts must rise"},
        {"negative content length", [](std::vector<uint8_t>& bytes) { putBigEndian(bytes, 104, -8); }, "negative content length"},
        {"a 200 MiB record in a small file", [](std::vector<uint8_t>& bytes) { putBigEndian(bytes, 104, 100 << 20); }, "runs past"},
        {"a header longer than the file", [](std::vector<uint8_t>& bytes) { putBigEndian(bytes, 24, static_cast<int32_t>(bytes.size())); },
            "the file holds"},
        {"a file cut inside a record", [](std::vector<uint8_t>& bytes) {
             bytes.resize(bytes.size() - 20);
             // The header is made to fit the shorter file, 584 bytes or 292 words. Otherwise its
             // length would be refused first and the cut record never reached.
             putBigEndian(bytes, 24, static_cast<int32_t>(bytes.size() / 2));
         }, "runs past"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        c.spoil(bytes);
        const std::string path = (folder / "hostile.shp")->utf8();
        writeBytes(path, bytes);
        // Emptied for each case, so that a message from an earlier one can't satisfy the check.
        log.lines.clear();
        EXPECT_FALSE(make<VIZShapeFile>(String::withUTF8(path))->loadShapeFile());
        EXPECT_TRUE(log.containsText(c.logged)) << (log.lines.empty() ? "" : log.lines.back());
        // Streaming must refuse the same files, with blocks smaller than a record and with the
        // usual block length, as a record's end may lie in another block than its start.
        for (size_t block : {size_t {64}, VIZShapeFile::streamedBlockLength})
            EXPECT_FALSE(make<VIZShapeFile>(String::withUTF8(path))->loadShapeFileWithVisibleMapSection(makeRect(8, 50, 1, 1), block));
    }
}

TEST_F(ShapeFileTest, LandOutlinesAreFoundAmongTheResourcesThenInTheDataFolder)
{
    SyntheticMap map = generateSyntheticMap(3, 2, 4);
    const Ref<String> dataFolder = folder / "data";
    FileManager::defaultManager().createDirectoryAtPath(*dataFolder, true);

    // With neither a resource nor a file in the data folder there is no object, and the log names
    // the file that was looked for.
    EXPECT_FALSE(VIZShapeFile::loadedShapeFileNamed(*"worldland-test"_s, dataFolder.get()));
    EXPECT_TRUE(log.containsText("No shapefile worldland-test.shp"));

    ASSERT_TRUE(writeLandOutlinesAroundTowns((dataFolder->utf8() + "/worldland-test.shp"), map, 2, 4, 0.004));
    auto fromData = VIZShapeFile::loadedShapeFileNamed(*"worldland-test"_s, dataFolder.get());
    ASSERT_TRUE(fromData);
    // The number of outlines tells the sources apart: two in the data folder's file, one in the
    // resource's.
    EXPECT_EQ(polylinesOf(*fromData).size(), 2U);
    EXPECT_TRUE(fromData->path()->hasPrefix(*dataFolder));

    // A resource of that name comes first.
    const Ref<String> bundle = folder / "Outlines.bundle";
    FileManager::defaultManager().createDirectoryAtPath(*(bundle->stringByAppendingPathComponent(*"Resources"_s)), true);
    ASSERT_TRUE(writeLandOutlinesAroundTowns(bundle->utf8() + "/Resources/worldland-test.shp", map, 1, 4, 0.004));
    registerResourceBundle(Bundle::bundleWithPath(*bundle).get(), "ShapeFileTestOutlines"_s.get());
    auto fromResource = VIZShapeFile::loadedShapeFileNamed(*"worldland-test"_s, dataFolder.get());
    // The key's bundle from now on holds no outlines.
    FileManager::defaultManager().createDirectoryAtPath(*(folder / "Empty.bundle/Resources"), true);
    // The registration outlasts this test, so the key is pointed at an empty bundle. This is done
    // before the ASSERT below, which would leave the test early on failure.
    registerResourceBundle(Bundle::bundleWithPath(*(folder / "Empty.bundle")).get(), "ShapeFileTestOutlines"_s.get());
    ASSERT_TRUE(fromResource);
    EXPECT_EQ(polylinesOf(*fromResource).size(), 1U);
}
