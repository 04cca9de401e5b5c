/*
 * Checks the binary stream that carries map shapes, from writing a body to the objects read for
 * drawing. Bodies come from the format's append functions or from serializedData, are wrapped in
 * chunks of a type byte, a four-byte length and the body, and are read back singly by scanBytes or
 * as a whole stream by scan. Reading turns degrees into pixels of a section, so most expectations
 * are pixel positions worked out from the degrees written. Further tests cut the stream, spoil its
 * lengths or put in values that cannot be drawn, and the fixture's log shows what was reported.
 */
#include "Platform/Graphics/tests/CanvasTestSupport.h"

#include "Mapestra/tests/SyntheticMapSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Mapestra/Drawing/VIZMapLine.h"
#include "Mapestra/Drawing/VIZMapLoc.h"
#include "Mapestra/Drawing/VIZMapShield.h"
#include "Mapestra/Stream/VIZFlatBodies.h"
#include "Mapestra/Stream/VIZFlatPolyline.h"
#include "Mapestra/Stream/VIZFlatShapeFormat.h"
#include "Mapestra/Stream/VIZFlatShapeStream.h"
#include "Mapestra/Styles/VIZMapStyle.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace VIZFlatShapeFormat;

namespace {

// The section of these tests: 0.01 degrees square from (8.5, 50.1) in a 1000 × 1000 image, so
// that 0.00001 degrees are one pixel.
constexpr Rect testSection = makeRect(8.5, 50.1, 0.01, 0.01);
// A point's pixel is its distance from the section's origin times 100000: (8.504, 50.105) lands at
// (400, 500), with y growing with the latitude.
constexpr Size testImage = makeSize(1000, 1000);

// Gives the body without a chunk header, so it can go straight to scanBytes or be wrapped by
// appendChunk.
std::vector<uint8_t> polylineBody(uint8_t kind, const std::vector<FlatPoint>& points, std::string_view name = {}, std::string_view ref = {})
{
    std::vector<uint8_t> body;
    appendPolylineBody(body, kind, points, name, ref);
    return body;
}

// A line of points from the pixel (x, y) onwards, one every `step` pixels to the right.
std::vector<FlatPoint> horizontalLine(double x, double y, size_t count, double step)
{
    std::vector<FlatPoint> points;
    // The position is worked out in double and narrowed last: pixel 100 becomes 8.501 degrees.
    for (size_t index = 0; index < count; ++index)
        points.push_back({static_cast<float>(8.5 + (x + static_cast<double>(index) * step) / 100000), static_cast<float>(50.1 + y / 100000)});
    return points;
}

struct Scan {
    // Hint paths arrive in lines while roads and areas arrive in paths, although all of them
    // travel as polyline chunks.
    Ref<Array> land, paths, labels, shields, locs, lines;
};

// Reads a whole stream; section and image can be replaced to test other heights or sizes that show
// nothing.
Scan scan(const std::vector<uint8_t>& stream, Rect section = testSection, Size image = testImage)
{
    Scan result;
    VIZFlatShapeStream::streamWithData(Data::withBytes(stream.data(), stream.size()), section, image)
        ->scanData(&result.land, &result.paths, &result.labels, &result.shields, &result.locs, &result.lines);
    return result;
}

// Calls count on all six arrays, so scanData has to set each of them even when there is nothing to
// show.
size_t objectCount(const Scan& scan)
{
    return scan.land->count() + scan.paths->count() + scan.labels->count() + scan.shields->count() + scan.locs->count() + scan.lines->count();
}

// Collects where the path's elements of one kind end. The last associated point is the end, and
// elements without points are passed over.
std::vector<Point> endPointsOf(const BezierPath& path, BezierPathElement only)
{
    std::vector<Point> points;
    for (size_t index = 0; index < path.elementCount(); ++index) {
        std::span<const Point> associated;
        if (path.elementAtIndex(index, associated) == only && !associated.empty())
            points.push_back(associated.back());
    }
    return points;
}

// Tests the form of the text only: each lead byte must be followed by as many continuation bytes
// as it announces.
bool isValidUTF8(std::string_view text)
{
    for (size_t index = 0; index < text.size();) {
        const auto lead = static_cast<unsigned char>(text[index]);
        // The leading bits give the length: 0xC3 shifted right by 5 is 6, so two bytes. A
        // continuation byte or 0xFF in this place matches none and gives 0.
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        if (length == 0 || index + length > text.size())
            return false;
        for (size_t next = 1; next < length; ++next) {
            // Continuation bytes have 10 as their two highest bits.
            if ((static_cast<unsigned char>(text[index + next]) & 0xC0) != 0x80)
                return false;
        }
        index += length;
    }
    return true;
}

// Points travel as single-precision degrees: near 50° a float is exact to 0.4 pixels here.
constexpr double pixelTolerance = 0.5;

class FlatShapeStreamTest : public ::testing::Test {
protected:
    // The test framework builds a new fixture for every test, so each test has its own capture.
    LogCapture log;
};

} // namespace

TEST_F(FlatShapeStreamTest, EachBodyKindComesBack)
{
    // A polyline of the shapefile reader.
    const std::vector<Point> outline {{8.501, 50.101}, {8.502, 50.108}, {8.509, 50.101}};
    auto written = make<VIZFlatPolyline>(outline, LandOutlineKind);
    Ref<Data> body = written->serializedData();
    // Each point takes two floats, 8 bytes. The other 7 bytes hold, among other fields, the point
    // count from byte 1 and the name's length at byte 5, which BadInputIsReadCleanly overwrites.
    EXPECT_EQ(body->length(), 7U + 8 * 3);
    auto read = VIZFlatPolyline::polylineWithBytes({body->bytes(), body->length()});
    ASSERT_TRUE(read);
    EXPECT_EQ(read->kind(), LandOutlineKind);
    ASSERT_EQ(read->count(), 3U);
    for (size_t index = 0; index < 3; ++index) {
        // Exact equality holds because the coordinates are narrowed to float once, and floats are
        // what the body stores.
        EXPECT_EQ(read->content()[index].x, static_cast<float>(outline[index].x));
        EXPECT_EQ(read->content()[index].y, static_cast<float>(outline[index].y));
    }
    EXPECT_FALSE(VIZFlatPolyline::polylineWithBytes({body->bytes(), body->length() - 1})) << "a body cut short is no polyline";

    // A highway and a place of the map database.
    SyntheticMap map;
    map.addNode(1, 8.501, 50.102);
    map.addNode(2, 8.505, 50.102);
    map.addNode(3, 8.509, 50.106);
    map.ways.push_back(syntheticHighway("primary", {1, 2, 3}, "Hauptstraße", "B 3"));
    map.ways.back().id = 100;
    map.places.push_back({7, "place_town", "Neustadt", 8.504, 50.105});
    auto tile = syntheticMapTile(map);
    auto* highway = static_cast<Waybase*>(tile->highways().objectAtIndex(0));
    Ref<Data> road = highway->serializedData();
    // Starts at a value that is not expected, so a kind left unset would be noticed.
    int32_t kind = -1;
    Ref<String> name, ref;
    Ref<BezierPath> path = VIZFlatPolyline::scanBytes({road->bytes(), road->length()}, testSection, testImage, &kind, &name, &ref);
    ASSERT_TRUE(path);
    EXPECT_EQ(kind, 4);
    EXPECT_EQ(name->utf8(), "Hauptstraße");
    EXPECT_EQ(ref->utf8(), "B 3");
    // The path moves to the first node, so three nodes give only two line ends; the second is node
    // 3 at (8.509, 50.106), pixel (900, 600).
    const std::vector<Point> pixels = endPointsOf(*path, BezierPathElement::LineTo);
    ASSERT_EQ(pixels.size(), 2U);
    EXPECT_NEAR(pixels[1].x, 900, pixelTolerance);
    EXPECT_NEAR(pixels[1].y, 600, pixelTolerance);

    auto* place = static_cast<KindNode*>(tile->namedNodes().objectAtIndex(0));
    Ref<Data> placeBody = place->serializedData();
    auto label = VIZFlatNamedNode::scanBytes({placeBody->bytes(), placeBody->length()}, testSection, testImage);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->name()->utf8(), "Neustadt");
    EXPECT_EQ(label->kind(), 1);
    EXPECT_NEAR(label->point().x, 400, pixelTolerance);
    EXPECT_NEAR(label->point().y, 500, pixelTolerance);

    // A location with a mark and a colour, and one that lacks its colour.
    auto location = Dictionary::withEntries({{"x"_s, "8.503"_s}, {"y"_s, Number::numberWithDouble(50.107)}, {"bitmap"_s, "0#0#1#1"_s}, {"mark"_s, "Kunde"_s}});
    // x is given as text and y as a number, and both forms have to be accepted.
    Ref<Data> locationBody = VIZFlatNamedLoc::serializedDataForDictionary(*location);
    ASSERT_TRUE(locationBody);
    auto loc = VIZFlatNamedLoc::scanBytes({locationBody->bytes(), locationBody->length()}, testSection, testImage);
    ASSERT_TRUE(loc);
    EXPECT_EQ(loc->mark()->utf8(), "Kunde");
    EXPECT_NEAR(loc->point().x, 300, pixelTolerance);
    // The colour comes from the bitmap's name: in "0#0#1#1" the third part is blue.
    ASSERT_TRUE(loc->color());
    EXPECT_EQ(loc->color()->blueComponent(), 1);
    // Without a bitmap there is no colour, and no body is written.
    EXPECT_FALSE(VIZFlatNamedLoc::serializedDataForDictionary(*Dictionary::withEntries({{"x"_s, "8.503"_s}, {"y"_s, "50.1"_s}})));

    // Hint paths, with and without arrows; none without colour or nodes.
    auto nodes = Array::withObjects({Dictionary::withEntries({{"x"_s, "8.501"_s}, {"y"_s, "50.101"_s}}),
        Dictionary::withEntries({{"x"_s, "8.509"_s}, {"y"_s, "50.109"_s}})});
    std::vector<uint8_t> stream;
    // The two hints differ only in drawArrows, so any difference after reading comes from it.
    for (const char* arrows : {"YES", "NO"}) {
        auto hint = Dictionary::withEntries({{"colorString"_s, "0_0_255_255"_s}, {"nodes"_s, nodes}, {"drawArrows"_s, String::withUTF8(arrows)}});
        Ref<Data> hintBody = VIZFlatHintPath::serializedDataForDictionary(*hint);
        ASSERT_TRUE(hintBody);
        appendChunk(stream, PolylineChunk, {hintBody->bytes(), hintBody->length()});
    }
    EXPECT_FALSE(VIZFlatHintPath::serializedDataForDictionary(*Dictionary::withEntries({{"nodes"_s, nodes}})));
    // A colour alone is not enough: an empty list of nodes gives no body either.
    EXPECT_FALSE(VIZFlatHintPath::serializedDataForDictionary(*Dictionary::withEntries({{"colorString"_s, "red"_s}, {"nodes"_s, Array::array()}})));
    Scan hints = scan(stream);
    ASSERT_EQ(hints.lines->count(), 2U);
    auto* arrowed = static_cast<VIZMapLine*>(hints.lines->objectAtIndex(0));
    // The wish for arrows comes back as a thick line.
    EXPECT_TRUE(arrowed->drawThick());
    EXPECT_EQ(arrowed->colorName()->utf8(), "0_0_255_255");
    EXPECT_FALSE(static_cast<VIZMapLine*>(hints.lines->objectAtIndex(1))->drawThick());
}

TEST_F(FlatShapeStreamTest, ChunksOfOtherTypesAreSkippedByTheirLength)
{
    std::vector<uint8_t> stream;
    const std::vector<uint8_t> road = polylineBody(11, horizontalLine(100, 100, 3, 50), "Weg");
    const std::vector<uint8_t> unknown {1, 2, 3, 4, 5, 6, 7, 8, 9};
    appendChunk(stream, PolylineChunk, road);
    // Type 9 is none the reader handles. It has to step over the header and the nine bytes to meet
    // the second road; a wrong step would lose that road.
    appendChunk(stream, 9, unknown);
    appendChunk(stream, PolylineChunk, road);
    Scan result = scan(stream);
    EXPECT_EQ(result.paths->count(), 2U);
}

TEST_F(FlatShapeStreamTest, RoadNamesShowByKindAndHeight)
{
    struct Case {
        uint8_t kind;
        double height;
        bool labelled;
    };
    // The pairs close in on the limits: kind 4 loses its name between 0.055 and 0.057 degrees,
    // kind 11 between 0.059 and 0.061, while kind 0 still has one at 5 degrees.
    const Case cases[] = {
        {0, 0.01, true}, {0, 5.0, true}, {2, 3.0, true}, {4, 0.055, true}, {4, 0.057, false}, {6, 0.057, false},
        {11, 0.059, true}, {11, 0.061, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " at " + std::to_string(c.height) + " degrees");
        // A line across the middle of the image, long enough for the name at every height.
        const Rect section = makeRect(8.5, 50.1, c.height, c.height);
        // The line runs from the left edge to the right at half the height, so it is about 1000
        // pixels long in every case and only kind and height decide.
        std::vector<FlatPoint> points {{8.5f, static_cast<float>(50.1 + c.height / 2)}, {static_cast<float>(8.5 + c.height), static_cast<float>(50.1 + c.height / 2)}};
        std::vector<uint8_t> stream;
        appendChunk(stream, PolylineChunk, polylineBody(c.kind, points, "Lange Straße"));
        Scan result = scan(stream, section);
        // The road itself is drawn either way; only its name depends on the height.
        ASSERT_EQ(result.paths->count(), 1U);
        EXPECT_EQ(result.labels->count(), c.labelled ? 1U : 0U);
        if (c.labelled) {
            EXPECT_EQ(static_cast<VIZMapLabel*>(result.labels->objectAtIndex(0))->kind(), VIZMapLabel::RoadNameKind);
        }
    }
}

TEST_F(FlatShapeStreamTest, AreasAreNamedAtTheirMiddleAndClosedAtTheirLastPoint)
{
    // Residential land (47), a closed kind: four corners and the first again.
    std::vector<FlatPoint> corners {{8.502f, 50.102f}, {8.502f, 50.106f}, {8.506f, 50.106f}, {8.506f, 50.102f}, {8.502f, 50.102f}};
    std::vector<uint8_t> stream;
    appendChunk(stream, PolylineChunk, polylineBody(47, corners, "Wohngebiet"));
    Scan result = scan(stream);
    ASSERT_EQ(result.paths->count(), 1U);
    auto* area = static_cast<VIZMapPath*>(result.paths->objectAtIndex(0));
    EXPECT_FALSE(area->name()) << "areas keep no name of their own";
    BezierPath& path = area->bezierPath();
    // Five points give a move, three lines and a close. The repeated first corner becomes the
    // close instead of a fourth line.
    ASSERT_EQ(path.elementCount(), 5U);
    EXPECT_EQ(path.elementAtIndex(4), BezierPathElement::ClosePath);
    EXPECT_EQ(endPointsOf(path, BezierPathElement::LineTo).size(), 3U) << "no line to the last point";

    ASSERT_EQ(result.labels->count(), 1U);
    auto* label = static_cast<VIZMapLabel*>(result.labels->objectAtIndex(0));
    EXPECT_EQ(label->kind(), 2);
    // The label is prepared for the visible height first, because the width below is measured with
    // its attributes.
    label->prepareForMapWithKm(VIZMapStyle::kmForVisibleHeight(testSection.size.height));
    const double width = sizeWithAttributes(*"Wohngebiet"_s, label->attributes().get()).width;
    // The corners span pixels 200 to 600 both ways, so the middle is 400; the text starts a third
    // of its width to the left of it.
    EXPECT_NEAR(label->point().x, 400 - width / 3, pixelTolerance);
    EXPECT_NEAR(label->point().y, 400, pixelTolerance);
}

TEST_F(FlatShapeStreamTest, ShieldsOfParallelRoadsWithOneRefKeepTheirDistance)
{
    std::vector<uint8_t> stream;
    // Two motorways 20 pixels apart, nodes every 15 pixels, both "A 5".
    appendChunk(stream, PolylineChunk, polylineBody(0, horizontalLine(50, 300, 60, 15), {}, "A 5"));
    // Distances kept for each road alone would let this road's shields stand 20 pixels from those
    // of the first.
    appendChunk(stream, PolylineChunk, polylineBody(0, horizontalLine(50, 320, 60, 15), {}, "A 5"));
    Scan result = scan(stream);
    ASSERT_GE(result.shields->count(), 4U);
    for (size_t first = 0; first < result.shields->count(); ++first) {
        auto* shield = static_cast<VIZMapShield*>(result.shields->objectAtIndex(first));
        // The ref is shown without its blank.
        EXPECT_EQ(shield->ref()->utf8(), "A5");
        // Every pair is compared, so the distance is checked across the two roads as well as along
        // each.
        for (size_t second = first + 1; second < result.shields->count(); ++second) {
            const Point a = shield->point();
            const Point b = static_cast<VIZMapShield*>(result.shields->objectAtIndex(second))->point();
            EXPECT_GE(std::hypot(a.x - b.x, a.y - b.y), 60);
        }
    }
    // The first road's shields stand at its points 1, 6, 11, ... (75 pixels apart).
    EXPECT_NEAR(static_cast<VIZMapShield*>(result.shields->objectAtIndex(0))->point().x, 65, pixelTolerance);
    // Point 6 lies at 50 + 6 × 15 = 140. Five points make 75 pixels, which keeps the required 60.
    EXPECT_NEAR(static_cast<VIZMapShield*>(result.shields->objectAtIndex(1))->point().x, 140, pixelTolerance);
}

TEST_F(FlatShapeStreamTest, ArrowheadsOfHintPaths)
{
    struct Case {
        size_t points;
        std::vector<size_t> arrowsAt;
    };
    // The long path has a head at every third point starting with point 2, the short one at points
    // 1 and 3.
    const Case cases[] = {{25, {2, 5, 8, 11, 14, 17, 20, 23}}, {5, {1, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.points) + " points");
        // Point n lies at x = 100 + 30 × n, which is turned round below to find the point of a
        // tip: x = 160 is point 2.
        const std::vector<FlatPoint> points = horizontalLine(100, 500, c.points, 30);
        // In a hint path the name's place carries the colour.
        std::vector<uint8_t> body = polylineBody(ArrowedHintPathKind, points, "blue");
        Ref<BezierPath> path = VIZFlatPolyline::scanBytes(body, testSection, testImage, nullptr, nullptr, nullptr);
        ASSERT_TRUE(path);
        EXPECT_EQ(path->lineCapStyle(), LineCapStyle::Round) << "the path's own cap, not the process's default";
        // Each arrowhead: move to a wing's end, line to the tip, twice.
        std::vector<size_t> tips;
        // Starts at 1 because element 0 is the move that begins the line itself; each later move
        // begins a wing.
        for (size_t index = 1; index < path->elementCount(); ++index) {
            std::span<const Point> wing;
            if (path->elementAtIndex(index, wing) != BezierPathElement::MoveTo)
                continue;
            std::span<const Point> tip;
            ASSERT_EQ(path->elementAtIndex(index + 1, tip), BezierPathElement::LineTo);
            EXPECT_NEAR(std::hypot(wing[0].x - tip[0].x, wing[0].y - tip[0].y), 17, 0.01);
            // The cosine is the same for 0.7 and -0.7, so one expectation, about 13 pixels to the
            // left, fits both wings.
            EXPECT_NEAR(wing[0].x - tip[0].x, -17 * std::cos(0.7), 0.01) << "turned 0.7 radians either way from the way back";
            // Both wings end at the same tip, so it is noted once; rounding takes up the float
            // error in the position.
            if (tips.empty() || tips.back() != static_cast<size_t>(std::lround((tip[0].x - 100) / 30)))
                tips.push_back(static_cast<size_t>(std::lround((tip[0].x - 100) / 30)));
        }
        EXPECT_EQ(tips, c.arrowsAt);
    }
}

TEST_F(FlatShapeStreamTest, LocationBodyOfExactlyItsMarkHasNoBitmap)
{
    std::vector<uint8_t> body;
    appendLocationBody(body, {8.503f, 50.103f}, "Lager", "0#1#0#1");
    // Ten bytes stand before the mark and "Lager" has five, so the body ends right behind the mark
    // and nothing of the bitmap's name is left.
    body.resize(10 + 5);
    auto loc = VIZFlatNamedLoc::scanBytes(body, testSection, testImage);
    ASSERT_TRUE(loc);
    EXPECT_EQ(loc->mark()->utf8(), "Lager");
    EXPECT_FALSE(loc->color()) << "without its bitmap name the mark takes the default colour";
}

TEST_F(FlatShapeStreamTest, BadInputIsReadCleanly)
{
    // A stream of every body kind.
    std::vector<uint8_t> stream;
    appendChunk(stream, PolylineChunk, polylineBody(0, horizontalLine(10, 10, 12, 40), "Autobahn", "A 1"));
    appendChunk(stream, PolylineChunk, polylineBody(LandOutlineKind, horizontalLine(0, 0, 4, 100)));
    std::vector<uint8_t> node;
    appendNamedNodeBody(node, 0, {8.505f, 50.105f}, "Stadt");
    appendChunk(stream, NamedNodeChunk, node);
    std::vector<uint8_t> location;
    appendLocationBody(location, {8.506f, 50.106f}, "Ziel", "1#0#0#1");
    appendChunk(stream, NamedLocationChunk, location);
    appendChunk(stream, PolylineChunk, polylineBody(HintPathKind, horizontalLine(10, 900, 3, 100), "red"));
    // The count for the intact stream is what all the damaged ones are measured against. It can
    // exceed the five chunks because a road may bring a label and shields besides its path.
    const size_t whole = objectCount(scan(stream));
    ASSERT_GE(whole, 6U);

    // Every prefix: what came before the cut stays, nothing is read beyond it.
    for (size_t length = 0; length < stream.size(); ++length) {
        // The prefix gets a vector of its own, so reading past the cut would leave the buffer
        // instead of finding the rest of the stream.
        const std::vector<uint8_t> prefix(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_LE(objectCount(scan(prefix)), whole) << "prefix of " << length << " bytes";
    }
    EXPECT_TRUE(log.containsText("ends inside the chunk"));

    // Every 32-bit length field set to 0xFFFFFFFF: the chunk lengths and the point count.
    std::vector<size_t> lengthFields;
    // The reader walks the intact stream only to find where the length fields stand.
    ChunkReader reader(stream);
    Chunk chunk {};
    size_t offset = 0;
    while (reader.next(chunk)) {
        // The chunk's length follows its type byte.
        lengthFields.push_back(offset + 1);
        // In a polyline chunk the point count follows the 5 header bytes and the first byte of the
        // body.
        if (chunk.type == PolylineChunk)
            lengthFields.push_back(offset + 5 + 1);
        offset += 5 + chunk.body.size();
    }
    for (size_t field : lengthFields) {
        // Each field is spoiled in a fresh copy, so only one is wrong at a time.
        std::vector<uint8_t> spoiled = stream;
        // A point count of 0xFFFFFFFF times 8 bytes does not fit in 32 bits, so a size worked out
        // in 32 bits would wrap round.
        for (size_t index = 0; index < 4; ++index)
            spoiled[field + index] = 0xFF;
        // Strictly fewer objects, because at least the chunk with the spoiled length must be
        // missing.
        EXPECT_LT(objectCount(scan(spoiled)), whole) << "length field at byte " << field;
    }
    // One-byte lengths beyond the body.
    std::vector<uint8_t> longName = polylineBody(11, horizontalLine(10, 10, 3, 40), "abc");
    // Byte 5 holds the length of the name, 3 for "abc"; 200 reaches far beyond the body, and the
    // whole body is refused rather than the name shortened.
    longName[5] = 200;
    EXPECT_FALSE(VIZFlatPolyline::scanBytes(longName, testSection, testImage, nullptr, nullptr, nullptr));
    std::vector<uint8_t> shortNode = node;
    // The kind byte and two floats fill bytes 0 to 8, so the name's length is byte 9.
    shortNode[9] = 255;
    EXPECT_FALSE(VIZFlatNamedNode::scanBytes(shortNode, testSection, testImage));
}

TEST_F(FlatShapeStreamTest, PointsAndSectionsThatShowNothing)
{
    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    const float infinite = std::numeric_limits<float>::infinity();
    std::vector<FlatPoint> points = horizontalLine(10, 10, 5, 50);
    // Spoils one x and one y, since either coordinate alone must be enough to drop the point. Of
    // five points three remain: a move and two lines.
    points[1].x = notANumber;
    points[3].y = infinite;
    Ref<BezierPath> path = VIZFlatPolyline::scanBytes(polylineBody(11, points), testSection, testImage, nullptr, nullptr, nullptr);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->elementCount(), 3U) << "the two points without a finite pixel are left out";
    for (const Point& point : endPointsOf(*path, BezierPathElement::LineTo))
        EXPECT_TRUE(std::isfinite(point.x) && std::isfinite(point.y));
    EXPECT_FALSE(VIZFlatPolyline::scanBytes(polylineBody(11, {{notANumber, 50.1f}, {8.501f, 50.1f}}), testSection, testImage, nullptr, nullptr,
        nullptr)) << "one finite point makes no line";
    std::vector<uint8_t> node;
    // A place has only this one point, so without a finite position there is no label at all.
    appendNamedNodeBody(node, 0, {infinite, 50.105f}, "Nirgendwo");
    EXPECT_FALSE(VIZFlatNamedNode::scanBytes(node, testSection, testImage));

    std::vector<uint8_t> stream;
    appendChunk(stream, PolylineChunk, polylineBody(11, horizontalLine(10, 10, 5, 50), "Weg"));
    // The three cases are a section without width, one with negative height and an image without
    // width; each would leave no usable scale from degrees to pixels.
    for (const auto& [section, image] : {std::pair {makeRect(8.5, 50.1, 0, 0.01), testImage}, std::pair {makeRect(8.5, 50.1, 0.01, -1.0), testImage},
             std::pair {testSection, makeSize(0, 100)}}) {
        EXPECT_EQ(objectCount(scan(stream, section, image)), 0U);
    }
    EXPECT_TRUE(log.containsText("No shapes for a section or image without width and height"));
}

TEST_F(FlatShapeStreamTest, TextsAreCutAtACharacterAndReadAsValidUTF8)
{
    // 300 bytes: 150 two-byte characters, cut at 254 bytes rather than inside the 128th.
    std::string longName;
    for (int index = 0; index < 150; ++index)
        longName += "ä";
    SyntheticMap map;
    map.addNode(1, 8.501, 50.102);
    map.addNode(2, 8.509, 50.102);
    map.ways.push_back(syntheticHighway("residential", {1, 2}, longName));
    map.ways.back().id = 100;
    auto tile = syntheticMapTile(map);
    // The name is cut when the highway is written; the reading below only gets the shortened text.
    Ref<Data> body = static_cast<Waybase*>(tile->highways().objectAtIndex(0))->serializedData();
    Ref<String> name;
    VIZFlatPolyline::scanBytes({body->bytes(), body->length()}, testSection, testImage, nullptr, &name, nullptr);
    ASSERT_TRUE(name);
    const std::string utf8 = name->utf8();
    // A one-byte length reaches 255, but 127 characters of two bytes end at 254, and byte 255
    // would be half of the next one.
    EXPECT_EQ(utf8.size(), 254U);
    EXPECT_TRUE(isValidUTF8(utf8));
    EXPECT_TRUE(log.containsText("way name of 300 bytes cut to 254 bytes"));

    // Bytes that are no UTF-8 become replacement characters.
    Ref<String> broken;
    // 0xFF never occurs in UTF-8, and 0xC3 announces a second byte that does not come.
    VIZFlatPolyline::scanBytes(polylineBody(11, horizontalLine(10, 10, 2, 50), "A\xFF\xC3"), testSection, testImage, nullptr, &broken, nullptr);
    ASSERT_TRUE(broken);
    EXPECT_TRUE(isValidUTF8(broken->utf8()));
    // The valid letter before the broken bytes is kept.
    EXPECT_EQ(broken->characterAtIndex(0), u'A');
    EXPECT_EQ(broken->characterAtIndex(1), u'\uFFFD');
}
