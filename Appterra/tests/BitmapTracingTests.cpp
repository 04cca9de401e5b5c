/*
 * Draws small character pictures into bitmaps, traces them and compares the outlines with expected
 * ones. The helpers boil a polygon down to plain values (direction letters, run lengths, points
 * and area), so that a case can be written as a table row and a failure is readable. Further tests
 * cover what counts as a painted pixel, the edges that open outlines share, and the description
 * texts.
 */
#include "Appterra/Tracing/MagicWall.h"
#include "Appterra/Tracing/SRImageBitmapRepExtension.h"

#include "Baserik/tests/LogCapture.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// A bitmap drawn from a picture, top row first: "#" black, "a" white at half alpha, anything else
// opaque white. It has alpha when the picture holds an "a".
Ref<BitmapImageRep> bitmapOfPicture(const std::vector<std::string>& rows)
{
    // The first row sets the width, so the picture needs at least one row and no row may be
    // shorter than the first.
    const size_t width = rows.front().size();
    const size_t height = rows.size();
    bool alpha = false;
    for (const auto& row : rows)
        alpha = alpha || row.find('a') != std::string::npos;
    auto bitmap = BitmapImageRep::imageRepWithPixelsWide(width, height, alpha);
    auto context = GraphicsContext::graphicsContextWithBitmapImageRep(*bitmap);
    {
        CurrentGraphicsContext current(*context);
        // Copy replaces the pixel together with its alpha. Blending half-transparent white over
        // the opaque white below would give opaque white again, and the "a" pixels would be lost.
        context->setCompositingOperation(CompositingOperation::Copy);
        Color::whiteColor()->setFill();
        BezierPath::fillRect(makeRect(0, 0, static_cast<double>(width), static_cast<double>(height)));
        for (size_t row = 0; row < height; ++row) {
            for (size_t x = 0; x < width; ++x) {
                const char pixel = rows[row][x];
                if (pixel != '#' && pixel != 'a')
                    continue;
                (pixel == '#' ? Color::blackColor() : Color::colorWithDeviceWhite(1, 0.5))->setFill();
                // Drawing counts y from the bottom while the picture starts at the top: in a
                // picture of three rows, row 0 is drawn at y 2.
                BezierPath::fillRect(makeRect(static_cast<double>(x), static_cast<double>(height - 1 - row), 1, 1));
            }
        }
    }
    context->flushGraphics();
    return bitmap;
}

std::string directionsOf(const MagicWallPolygon& polygon)
{
    std::string letters;
    // The letters stand in the order of the enum's values, Up 0 to Right 3; both have to change
    // together.
    for (const auto& edge : polygon.edges())
        letters += "UDLR"[static_cast<int>(edge->direction())];
    return letters;
}

std::vector<size_t> runLengthsOf(const MagicWallPolygon& polygon)
{
    std::vector<size_t> lengths;
    for (const auto& run : polygon.collectors())
        lengths.push_back(run->edges().size());
    return lengths;
}

// Includes the last run's stop, so a closed outline with four runs lists five points, the first
// one again at the end.
std::vector<std::pair<double, double>> pointsOf(const MagicWallPolygon& polygon)
{
    std::vector<std::pair<double, double>> points;
    for (size_t index = 0; index < polygon.numberOfPoints(); ++index)
        points.emplace_back(polygon.pointAtIndex(index).x, polygon.pointAtIndex(index).y);
    return points;
}

// Keeps a missing area apart from an area of 0.
std::optional<double> areaOf(const MagicWallPolygon& polygon)
{
    auto area = polygon.areaInPixelsSquared();
    return area ? std::optional<double>(area->doubleValue()) : std::nullopt;
}

// What one outline should look like. The cases fill the fields by position, so their order
// matters.
struct ExpectedPolygon {
    std::string directions;
    std::vector<size_t> runLengths;
    std::vector<std::pair<double, double>> points;
    std::optional<double> area;
};

// One picture with the outlines expected from it, in the order in which tracing returns them.
struct TracingCase {
    const char* name;
    std::vector<std::string> picture;
    std::vector<ExpectedPolygon> polygons;
};

} // namespace

TEST(BitmapTracing, OutlinesRunsCornersAndAreasOfPaintedAreas)
{
    // Coordinates have pixel centres at whole numbers, so the pixel (1, 1) has its corners at 0.5
    // and 1.5. Areas come from the corners and not from counting pixels: the staircase triangle
    // has six painted pixels, but its slope is cut straight, which leaves 3 * 3 / 2 = 4.5. The
    // sign is negative because painted areas are run round clockwise.
    const std::vector<TracingCase> cases = {
        {"one pixel", {"...", ".#.", "..."},
            {{"URDL", {1, 1, 1, 1}, {{0.5, 0.5}, {0.5, 1.5}, {1.5, 1.5}, {1.5, 0.5}, {0.5, 0.5}}, -1}}},
        {"a 3 by 1 bar", {".....", ".###.", "....."},
            {{"URRRDLLL", {1, 3, 1, 3}, {{0.5, 0.5}, {0.5, 1.5}, {3.5, 1.5}, {3.5, 0.5}, {0.5, 0.5}}, -3}}},
        {"a staircase triangle", {".....", ".#...", ".##..", ".###.", "....."},
            {{"UUURDRDRDLLL", {3, 6, 3}, {{0.5, 0.5}, {0.5, 3.5}, {3.5, 0.5}, {0.5, 0.5}}, -4.5}}},
        {"a white bitmap", {"...", "...", "..."}, {}},
        // Only horizontal edges, each an open outline of its own.
        {"one pixel wide", {".", "#", "."},
            {{"L", {1}, {{0.5, 0.5}, {-0.5, 0.5}}, std::nullopt}, {"R", {1}, {{-0.5, 1.5}, {0.5, 1.5}}, std::nullopt}}},
        // The border makes no edges: the list meets the open outline in its middle, and the front
        // part later runs on through the tail taken already.
        {"an area at the left border", {"...", "#..", "..."},
            {{"DL", {1, 1}, {{0.5, 1.5}, {0.5, 0.5}, {-0.5, 0.5}}, -0.5},
                {"RDL", {1, 1, 1}, {{-0.5, 1.5}, {0.5, 1.5}, {0.5, 0.5}, {-0.5, 0.5}}, -1}}},
        // Two edges start at the shared corner; the first in the list continues both outlines.
        {"areas touching at a corner", {"....", "..#.", ".#..", "...."},
            {{"URDL", {1, 1, 1, 1}, {{0.5, 0.5}, {0.5, 1.5}, {1.5, 1.5}, {1.5, 0.5}, {0.5, 0.5}}, -1},
                {"URDLDLUR", {1, 1, 4, 1, 1}, {{1.5, 1.5}, {1.5, 2.5}, {2.5, 2.5}, {0.5, 0.5}, {0.5, 1.5}, {1.5, 1.5}}, -1}}},
        {"a white pixel below full alpha", {"...", ".a.", "..."},
            {{"URDL", {1, 1, 1, 1}, {{0.5, 0.5}, {0.5, 1.5}, {1.5, 1.5}, {1.5, 0.5}, {0.5, 0.5}}, -1}}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto bitmap = bitmapOfPicture(testCase.picture);
        const auto polygons = magicWallPolygons(*bitmap);
        // Stops the test on a mismatch, since the loop below indexes both lists with the same
        // number.
        ASSERT_EQ(polygons.size(), testCase.polygons.size());
        for (size_t index = 0; index < polygons.size(); ++index) {
            const auto& expected = testCase.polygons[index];
            EXPECT_EQ(directionsOf(*polygons[index]), expected.directions) << "polygon " << index;
            EXPECT_EQ(runLengthsOf(*polygons[index]), expected.runLengths) << "polygon " << index;
            // Comparing doubles exactly works here: the points are halves of whole numbers, which
            // a double holds without rounding.
            EXPECT_EQ(pointsOf(*polygons[index]), expected.points) << "polygon " << index;
            EXPECT_EQ(areaOf(*polygons[index]), expected.area) << "polygon " << index;
        }
    }
}

TEST(BitmapTracing, PaintedIsAnySampleBelowItsLargestValue)
{
    auto bitmap = bitmapOfPicture({"#.a"});
    unsigned samples[4] = {};
    bitmap->getPixel(samples, 2, 0);
    // These two checks make sure that alpha alone sets the pixel apart from white; otherwise the
    // last expectation below could pass because of its colour.
    ASSERT_EQ(samples[0], 255u) << "the half-transparent pixel stays white";
    ASSERT_LT(samples[3], 255u);
    EXPECT_TRUE(isPaintyAtX(*bitmap, 0, 0));
    EXPECT_FALSE(isPaintyAtX(*bitmap, 1, 0));
    EXPECT_TRUE(isPaintyAtX(*bitmap, 2, 0));

    // Has to exist before the call whose lines it collects.
    LogCapture log;
    // The lower picture row is logged first, as y 0, although it comes second in the picture.
    checkPaintyPixels(*bitmapOfPicture({"#..", "..#"}));
    EXPECT_EQ(log.lines, (std::vector<std::string> {"painty at 2/0", "painty at 0/1"}));
}

TEST(BitmapTracing, OpenOutlinesShareTheirTailAndDescribeTheirEnds)
{
    // The edges are found in the order Down, Left, Right. The first outline takes Down and Left;
    // Right is left over, starts the second one and leads on through the same two.
    const auto polygons = magicWallPolygons(*bitmapOfPicture({"...", "#..", "..."}));
    ASSERT_EQ(polygons.size(), 2u);
    ASSERT_EQ(polygons[1]->edges().size(), 3u);
    // Compares the references, so the two outlines must hold the very same edge objects and not
    // equal copies.
    EXPECT_EQ(polygons[0]->edges()[0], polygons[1]->edges()[1]);
    EXPECT_EQ(polygons[0]->edges()[1], polygons[1]->edges()[2]);

    const MagicWallEdge& right = *polygons[1]->edges()[0];
    EXPECT_EQ(right.next(), polygons[0]->edges()[0].get());
    // No edge stops at -0.5/1.5, on the bitmap's border, hence the P for the missing previous
    // edge; in the same way nothing starts where the Left edge stops, hence its N.
    EXPECT_EQ(descriptionOf(&right)->utf8(), "<Right (0, 1) start -0.5/1.5 stop 0.5/1.5 P>");
    EXPECT_EQ(descriptionOf(polygons[0]->edges()[1].get())->utf8(), "<Left (0, 0) start 0.5/0.5 stop -0.5/0.5 N>");
    EXPECT_EQ(descriptionOf(polygons[1]->collectors()[0].get())->utf8(), "<MagicWallEdgeCollector start {-0.5, 1.5} stop {0.5, 1.5}edges 1 >");
    EXPECT_EQ(descriptionOf(polygons[1].get())->utf8(), "<MagicWallPolygon with 3 edges 3 _collectors>");
}
