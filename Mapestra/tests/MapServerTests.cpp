/*
 * Drives a map server controller in process and checks its answers against figures worked out by
 * hand or against a second route to the same result. A request dictionary first has its section
 * corrected to the picture's proportions; the resulting height decides which tiles, land outlines
 * and marks are drawn, and the drawing is answered as a PNG or as a shape stream. The fixture
 * writes one folder of synthetic towns for the whole suite, and the tests make their own
 * controllers over it. The helpers at the top reduce drawings to sorted keys, so two drawings can
 * be compared whatever the order of their items.
 */
#include "Mapestra/tests/MapServerTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Mapestra/Drawing/VIZMapLabel.h"
#include "Mapestra/Drawing/VIZMapLine.h"
#include "Mapestra/Drawing/VIZMapLoc.h"
#include "Mapestra/Drawing/VIZMapPath.h"
#include "Mapestra/Drawing/VIZMapShield.h"
#include "Mapestra/Drawing/VIZVectorMapDrawing.h"
#include "Mapestra/MapServer/VIZMapServerController.h"
#include "Mapestra/MapServer/VIZMapServerMaster.h"
#include "Mapestra/MapServer/VIZPictureCache.h"
#include "Mapestra/Presentation/VIZMapPresentation.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The points of a path's elements, rounded to tenths of a pixel.
std::vector<std::pair<long, long>> roundedPointsOf(const BezierPath& path)
{
    std::vector<std::pair<long, long>> points;
    for (size_t index = 0; index < path.elementCount(); ++index) {
        std::span<const Point> associated;
        // Closing elements add no point, so two paths that differ only in being closed compare as
        // equal.
        if (path.elementAtIndex(index, associated) == BezierPathElement::ClosePath)
            continue;
        // Tenths absorb small rounding differences between two drawings: x = 12.34 becomes 123,
        // and so does 12.3.
        for (const Point& point : associated)
            points.emplace_back(std::lround(point.x * 10), std::lround(point.y * 10));
    }
    return points;
}

// Per way kind, the points of all its paths, in no order.
std::map<int32_t, std::multiset<std::pair<long, long>>> pointsByKind(const Array& paths)
{
    // A multiset keeps repeated points, so a point drawn twice must also occur twice in the other
    // drawing. A kind gets its entry only when a point is inserted, so a path without points
    // leaves no trace.
    std::map<int32_t, std::multiset<std::pair<long, long>>> byKind;
    for (const auto& element : paths.elements()) {
        // The cast is unchecked; the array must hold VIZMapPath objects.
        auto* path = static_cast<VIZMapPath*>(element.get());
        for (const auto& point : roundedPointsOf(path->bezierPath()))
            byKind[path->kind()].insert(point);
    }
    return byKind;
}

// Item has to be named by the caller, while Key is deduced from the function pointer; a lambda
// would not match that parameter without a conversion. As with the paths, the cast relies on the
// caller naming the right class.
template <class Item, class Key>
std::multiset<Key> keysOf(const Array& items, Key (*key)(Item&))
{
    std::multiset<Key> keys;
    for (const auto& element : items.elements())
        keys.insert(key(*static_cast<Item*>(element.get())));
    return keys;
}

// Labels compare by kind and name only, not by position. A label without a name gives its kind and
// a trailing space, such as "3 ".
std::string labelKey(VIZMapLabel& label) { return std::to_string(label.kind()) + " " + (label.name() ? label.name()->utf8() : ""); }
// The position is part of the key, rounded to whole pixels: a shield "A5" at (100.4, 20.6) gives
// "A5 100 21".
std::string shieldKey(VIZMapShield& shield)
{
    return shield.ref()->utf8() + " " + std::to_string(std::lround(shield.point().x)) + " " + std::to_string(std::lround(shield.point().y));
}
std::string locKey(VIZMapLoc& loc)
{
    return loc.mark()->utf8() + " " + std::to_string(std::lround(loc.point().x)) + " " + std::to_string(std::lround(loc.point().y));
}

} // namespace

// The map server over a data folder of two of the generator's towns at 8.5°, 50.1°.
class MapServerOnTowns : public ::testing::Test {
protected:
    // Generating the towns and writing their tiles is done once for the suite: seed 17, two towns
    // of 12 × 12 streets. Tests may add files beside the data but must leave the tiles and
    // outlines as they are, since later tests read them.
    static void SetUpTestSuite() { data = new MapServerDataFolder(17, 2, 12); }
    static void TearDownTestSuite() { delete data; }

    // Each call makes a new controller with a master of its own, reading the configuration file
    // that names the shared data folder.
    static Ref<VIZMapServerController> serving()
    {
        return VIZMapServerController::initWithOption(*"serve"_s, data->configPath().get(), *make<VIZMapServerMaster>());
    }
    // A section centred on the first town and 1.6 times as wide as high: a height of 0.05 gives a
    // width of 0.08 that starts 0.04 left of the town's middle.
    static Rect townSection(double height)
    {
        // The 12 has to agree with the grid given in SetUpTestSuite, or the bounds would not be
        // those of the town written to the tiles.
        const Rect town = syntheticTownBounds(data->map, 0, 12);
        return makeRect(town.midX() - height * 0.8, town.midY() - height / 2, height * 1.6, height);
    }

    static inline MapServerDataFolder* data = nullptr;
};

TEST(MapServerSections, AreCorrectedToThePictureOnTheGround)
{
    struct Case {
        Rect asked;
        Size pixels;
        Rect expected;
    };
    // The 3.14 matters: with it the first case comes to a width of 2.0732, with a full pi to
    // 2.0743, which is outside the tolerance of 1e-4 below.
    const double cosine50 = std::cos(50 / 180.0 * 3.14);
    const double wide = 400 / (300 * cosine50);
    // One degree of longitude at 50° is about 0.643 of a degree of latitude on the ground, and a
    // 100 × 400 picture is four times as high as wide, so the height becomes 4 × 0.643 = 2.5725
    // and the section starts at about 48.714.
    const double high = 400 * cosine50 / 100;
    const Case cases[] = {
        // Wider on the ground than asked: the width grows about the middle.
        {makeRect(8, 49.5, 1, 1), makeSize(400, 300), makeRect(8.5 - wide / 2, 49.5, wide, 1)},
        // Narrow pictures: the height grows about the middle.
        {makeRect(8, 49.5, 1, 1), makeSize(100, 400), makeRect(8, 50 - high / 2, 1, high)},
        // Higher than 200.5 degrees: cut to that about its middle, then corrected at the equator.
        {makeRect(0, -150, 10, 300), makeSize(100, 100), makeRect(5 - 100.25, -100.25, 200.5, 200.5)},
    };
    for (const Case& each : cases) {
        auto corrected = VIZMapServerController::correctedSection(*mapRequestDictionary(each.asked, each.pixels));
        ASSERT_TRUE(corrected);
        const Rect& section = corrected->visibleMapSection;
        // The request carries its numbers in single precision, whose steps near 50 are about 4e-6,
        // so exact equality cannot be asked for.
        EXPECT_NEAR(section.origin.x, each.expected.origin.x, 1e-4);
        EXPECT_NEAR(section.origin.y, each.expected.origin.y, 1e-4);
        EXPECT_NEAR(section.size.width, each.expected.size.width, 1e-4);
        EXPECT_NEAR(section.size.height, each.expected.size.height, 1e-4);
        EXPECT_EQ(corrected->imageSize, each.pixels);
    }
    // The figures a person can check by hand: 400 / (300 × 0.643) and half the growth.
    auto corrected = VIZMapServerController::correctedSection(*mapRequestDictionary(makeRect(8, 49.5, 1, 1), makeSize(400, 300)));
    EXPECT_NEAR(corrected->visibleMapSection.size.width, 2.0732, 1e-4);
    EXPECT_NEAR(corrected->visibleMapSection.origin.x - 8, -0.5366, 1e-4);
    EXPECT_FLOAT_EQ(static_cast<float>(corrected->visibleMapSection.size.height), 1);
}

TEST_F(MapServerOnTowns, ChoosesThePresentationsByTheSectionsHeight)
{
    auto controller = serving();
    ASSERT_EQ(controller->mappingPresentations().count(), 3U);
    // Two markers that no tile edge can equal: none stands for an empty array, nothing for a null
    // answer after the search gave up.
    constexpr double none = -1;
    constexpr double nothing = -2;
    struct Case {
        double height;
        double edge;
    };
    // Edges between 0.875 and 1.925 times the height, widened by 1.1 and 0.96 each round.
    const Case cases[] = {{0.01, 0.1}, {0.05, 0.1}, {0.1, 0.1}, {0.12, 0.2}, {0.15, 0.2}, {0.3, 0.2}, {0.5, 2.0}, {1, 2.0}, {19.9, 2.0},
        {20, none}, {45, none}, {1e-6, nothing}};
    // Height 0.1 accepts edges from 0.0875 to 0.1925 and takes 0.1 at once. Height 0.3 starts at
    // 0.2625 to 0.5775, which holds no edge; the lower end falls to 0.2 after 7 rounds, before the
    // upper end reaches 2.0 after 14. For 1e-6 the upper end would need about 114 rounds to reach
    // 0.1, more than the 101 attempts allowed.
    for (const Case& each : cases) {
        SCOPED_TRACE(each.height);
        LogCapture log;
        Ref<Array> chosen = controller->suitablePresentationsForRect(makeRect(8, 50, 1, each.height));
        if (each.edge == nothing) {
            EXPECT_FALSE(chosen);
            EXPECT_TRUE(log.contains("Failing after 101 attempts!!"));
            continue;
        }
        // From 20 degrees on the answer is an empty array, not null: land alone is drawn, which
        // differs from a failed search.
        ASSERT_TRUE(chosen);
        if (each.edge == none) {
            EXPECT_EQ(chosen->count(), 0U) << "land only";
            continue;
        }
        ASSERT_EQ(chosen->count(), 1U);
        EXPECT_FLOAT_EQ(static_cast<float>(static_cast<VIZMapPresentation*>(chosen->objectAtIndex(0))->size()), static_cast<float>(each.edge));
    }
    // Without tile folders nothing suits any height.
    auto bare = VIZMapServerController::initWithOption(*"other"_s, VIZMapServerConfiguration::withPath(data->path()), *make<VIZMapServerMaster>());
    // A controller without presentations answers null even for a height of 1 degree, which finds
    // the 2.0 tiles above.
    EXPECT_EQ(bare->mappingPresentations().count(), 0U);
    EXPECT_FALSE(bare->suitablePresentationsForRect(makeRect(8, 50, 1, 1)));
}

TEST_F(MapServerOnTowns, APictureOfOneDegreeAtFiftyNorth)
{
    auto controller = serving();
    // The section's middle lies at 8.6°, 50°, so the width grows by the same amount as in the
    // section test and the origin moves to about 7.5634.
    Ref<Dictionary> answer = controller->PNGForMapRequestDic(mapRequestDictionary(makeRect(8.1, 49.5, 1, 1), makeSize(400, 300)));
    ASSERT_TRUE(answer);
    const Rect section = answeredSection(*answer);
    EXPECT_NEAR(section.size.width, 2.0732, 1e-4);
    EXPECT_NEAR(section.origin.x - 8.1, -0.5366, 1e-4);
    EXPECT_FLOAT_EQ(static_cast<float>(section.size.height), 1);
    auto* picture = as<Data>(answer->objectForKey("imageData"));
    ASSERT_TRUE(picture);
    // An independent reader of the PNG: ImageMagick.
    const Ref<String> file = data->folder / "picture.png";
    ASSERT_TRUE(picture->writeToFile(*file, true));
    Ref<Data> output;
    // The program is called by its full path, and the test fails rather than skips where it is not
    // installed.
    const int status = Task::run(*"/usr/bin/identify"_s, Array::withObjects({"-format"_s, "%m %w %h"_s, file}).get(), nullptr, &output, nullptr);
    ASSERT_EQ(status, 0) << "ImageMagick's identify (Debian package imagemagick) is needed";
    EXPECT_EQ(std::string(output->view()), "PNG 400 300");
    // The motorway ring around the towns shows at this height, in its frame colour.
    auto bitmap = BitmapImageRep::imageRepWithData(*picture);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->pixelsWide(), 400U);
    // The PNG cannot tell which ways were drawn, so the same request is answered again as a
    // drawing whose paths can be counted.
    auto drawing = controller->mapDrawingForMapRequestDic(*mapRequestDictionary(makeRect(8.1, 49.5, 1, 1), makeSize(400, 300)));
    ASSERT_TRUE(drawing);
    // Counting a map key gives 0 or 1: this asks for at least one point of kind 0, not for a
    // single path.
    EXPECT_EQ(pointsByKind(drawing->mapPaths()).count(0), 1U) << "the motorway ring";
}

TEST_F(MapServerOnTowns, SectionsOfTwentyDegreesShowLandOnly)
{
    if (!data->landOutlines)
        GTEST_SKIP() << pyshpMissing();
    auto controller = serving();
    // The mark and the hint path lie inside both sections, so their absence at 25 degrees comes
    // from the height and not from their position. The asked rectangle ends at x = 8.53, but the
    // 800 × 100 picture widens it to more than twelve times its height about its middle.
    const Point middle {8.53, 50.11};
    const std::vector<Dictionary::Entry> extra {{"locations"_s, Array::withObjects({requestLocation(middle, "Kunde", "1#0#0#1")})},
        {"hintPaths"_s, Array::withObjects({requestHintPath({{8.52, 50.10}, {8.54, 50.12}}, "0_0_255_255", false)})}};
    struct Case {
        double height;
        bool showsMore;
    };
    for (const Case& each : {Case {19, true}, Case {25, false}}) {
        SCOPED_TRACE(each.height);
        // A wide picture keeps the height asked for.
        auto drawing = controller->mapDrawingForMapRequestDic(
            *mapRequestDictionary(makeRect(middle.x - each.height, middle.y - each.height / 2, each.height, each.height), makeSize(800, 100), extra));
        ASSERT_TRUE(drawing);
        EXPECT_FLOAT_EQ(static_cast<float>(drawing->visibleMapSection().size.height), static_cast<float>(each.height));
        ASSERT_TRUE(drawing->bezierPathsForLand());
        // Both heights are above 8 degrees, so the land comes from the rough file, which holds a
        // single polygon.
        EXPECT_EQ(drawing->bezierPathsForLand()->count(), 1U) << "the rough outline around all towns";
        EXPECT_EQ(drawing->mapLocs().count(), each.showsMore ? 1U : 0U);
        EXPECT_EQ(drawing->mapLines().count(), each.showsMore ? 1U : 0U);
        EXPECT_EQ(drawing->mapPaths().count() > 0, each.showsMore);
    }
}

TEST_F(MapServerOnTowns, SectionsUpToEightDegreesTakeTheFineLandOutlines)
{
    if (!data->landOutlines)
        GTEST_SKIP() << pyshpMissing();
    struct Case {
        double height;
        const char* logged;
        size_t outlines;
    };
    // The limit itself still belongs to the fine outlines: 8 takes them, 8.5 does not.
    for (const Case& each : {Case {8, "_fineShapeFile path ", 2}, Case {8.5, "_roughShapeFile path ", 1}}) {
        SCOPED_TRACE(each.height);
        auto controller = serving();
        // The capture starts after the controller is made, so the path of the shape file has to be
        // logged while drawing.
        LogCapture log;
        // The section is centred on 8.55°, 50.1° and the very wide picture only widens it, so the
        // height under test stays as asked and both towns are covered.
        auto drawing = controller->mapDrawingForMapRequestDic(*mapRequestDictionary(makeRect(8.55 - each.height, 50.1 - each.height / 2,
            each.height * 2, each.height), makeSize(2000, 100)));
        ASSERT_TRUE(drawing);
        EXPECT_FLOAT_EQ(static_cast<float>(drawing->visibleMapSection().size.height), static_cast<float>(each.height));
        EXPECT_TRUE(log.containsText(std::string(each.logged) + data->path()->utf8() + (each.height <= 8 ? "/worldland-high.shp" : "/worldland-low.shp")));
        EXPECT_EQ(drawing->bezierPathsForLand()->count(), each.outlines) << "one outline per town, or one around both";
    }
}

TEST_F(MapServerOnTowns, HintPathsGetAnArrowAfterEveryStepOfTheirNodes)
{
    auto controller = serving();
    struct Case {
        size_t nodes;
        bool arrows;
        std::vector<size_t> arrowAfterNodes;
    };
    // With 25 nodes an arrow follows every third node, with 9 every second; without arrows the
    // list stays empty.
    const Case cases[] = {{25, true, {3, 6, 9, 12, 15, 18, 21, 24}}, {9, true, {2, 4, 6, 8}}, {25, false, {}}};
    for (const Case& each : cases) {
        SCOPED_TRACE(each.nodes);
        std::vector<Point> points;
        // The nodes climb east in a zigzag of three latitudes, so neighbouring nodes never
        // coincide, and the last of 25, at x = 8.534, still lies in the section.
        for (size_t index = 0; index < each.nodes; ++index)
            points.push_back({8.51 + 0.001 * static_cast<double>(index), 50.11 + 0.0005 * static_cast<double>(index % 3)});
        auto drawing = controller->mapDrawingForMapRequestDic(*mapRequestDictionary(makeRect(8.5, 50.1, 0.04, 0.03), makeSize(800, 600),
            {{"hintPaths"_s, Array::withObjects({requestHintPath(points, "0_0_255_255", each.arrows)})}}));
        ASSERT_TRUE(drawing);
        ASSERT_EQ(drawing->mapLines().count(), 1U);
        const BezierPath& path = static_cast<VIZMapLine*>(drawing->mapLines().objectAtIndex(0))->bezierPath();
        // A line through the nodes, and per arrow two strokes (move, line to the tip) after its node.
        std::vector<size_t> arrowsAfter;
        // Counts the nodes met so far while walking the elements. The first MoveTo is the first
        // node; each later one opens an arrow. For 25 nodes, elements 0 to 2 are nodes, 3 to 6 the
        // first arrow, and element 7 is node 4.
        size_t nodesSoFar = 0;
        for (size_t index = 0; index < path.elementCount(); ++index) {
            std::span<const Point> associated;
            const BezierPathElement element = path.elementAtIndex(index, associated);
            if (element == BezierPathElement::MoveTo && index > 0) {
                arrowsAfter.push_back(nodesSoFar);
                // Nodes are read in single precision.
                const Point node = points[nodesSoFar - 1];
                // The conversion takes no section, so it relies on the request just drawn by this
                // controller. Here one degree of latitude is about 20000 pixels, so skipping the
                // cast to single precision could shift the tip by some hundredths of a pixel, far
                // more than the 1e-6 allowed.
                const Point tip = controller->pixelFromGPS({static_cast<float>(node.x), static_cast<float>(node.y)});
                std::span<const Point> strokeEnd;
                path.elementAtIndex(index + 1, strokeEnd);
                EXPECT_NEAR(strokeEnd[0].x, tip.x, 1e-6);
                EXPECT_NEAR(strokeEnd[0].y, tip.y, 1e-6);
                // Steps over the rest of the arrow's four elements together with the loop's own
                // increment. Both strokes end at the tip, which is the node, so the line goes on
                // from there without another move.
                index += 3;
                continue;
            }
            ++nodesSoFar;
        }
        EXPECT_EQ(nodesSoFar, each.nodes);
        EXPECT_EQ(arrowsAfter, each.arrowAfterNodes);
    }
}

// Each request is tried both as a PNG and as a shape stream, because the two refuse different
// things: a width of 9000 pixels stops only the picture, a section 0.00001 degrees wide only the
// stream.
TEST_F(MapServerOnTowns, RequestsWithoutAPictureToMakeAnswerNil)
{
    auto controller = serving();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        Ref<MutableDictionary> request;
        bool pictured;
        bool streamed;
    };
    // Starts from a complete request and takes out one entry, so the refusal can only come from
    // that entry.
    auto without = [](const char* key) {
        auto request = mapRequestDictionary(makeRect(8.5, 50.1, 0.05, 0.05), makeSize(400, 300));
        request->removeObjectForKey(*String::withUTF8(key));
        return request;
    };
    const Case cases[] = {
        {"no x", without("x"), false, false},
        {"no height", without("height"), false, false},
        {"no pixelWidth", without("pixelWidth"), false, false},
        {"0 x 300 pixels", mapRequestDictionary(makeRect(8.5, 50.1, 0.05, 0.05), makeSize(0, 300)), false, false},
        {"9000 pixels wide", mapRequestDictionary(makeRect(8.5, 50.1, 0.05, 0.05), makeSize(9000, 300)), false, true},
        {"a NaN height", mapRequestDictionary(makeRect(8.5, 50.1, 0.05, nan), makeSize(400, 300)), false, false},
        {"an infinite x", mapRequestDictionary(makeRect(std::numeric_limits<double>::infinity(), 50.1, 0.05, 0.05), makeSize(400, 300)), false, false},
        {"a width of 0", mapRequestDictionary(makeRect(8.5, 50.1, 0, 0.05), makeSize(400, 300)), false, false},
        {"a section 0.00001 degrees wide", mapRequestDictionary(makeRect(8.5, 50.1, 0.00001, 0.05), makeSize(400, 300)), true, false},
        {"a middle beyond the pole", mapRequestDictionary(makeRect(0, 80, 10, 30), makeSize(400, 300)), false, false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        // One capture spans both calls of a case, so the check below asks for a line from either
        // of them.
        LogCapture log;
        EXPECT_EQ(controller->PNGForMapRequestDic(each.request) != nullptr, each.pictured);
        EXPECT_EQ(controller->serializedDataForMapRequestDic(each.request) != nullptr, each.streamed);
        if (!each.pictured || !each.streamed)
            EXPECT_FALSE(log.lines.empty()) << "the refusal is logged";
    }
    // The largest side is a setting. A picture that cannot be drawn (wider than bitmaps are made)
    // answers the section without a picture.
    ScopedUserDefault largest("VIZMapPictureMaximumSide", Number::numberWithInt(40000));
    // The same width was refused above by the same controller, so the limit is read per request
    // and not when the controller is made.
    EXPECT_TRUE(as<Data>(controller->PNGForMapRequestDic(mapRequestDictionary(makeRect(8.5, 50.1, 0.05, 0.05), makeSize(9000, 30)))->objectForKey("imageData")));
    LogCapture log;
    // 33000 pixels stay under the raised limit of 40000, so the request is accepted and only
    // making the bitmap fails.
    Ref<Dictionary> undrawable = controller->PNGForMapRequestDic(mapRequestDictionary(makeRect(8.5, 50.1, 0.05, 0.05), makeSize(33000, 10)));
    ASSERT_TRUE(undrawable);
    EXPECT_FALSE(undrawable->objectForKey("imageData"));
    // answeredSection gives NaN for an entry that is not there, so a finite width shows that the
    // section was answered.
    EXPECT_TRUE(std::isfinite(answeredSection(*undrawable).size.width));
    EXPECT_TRUE(log.containsText("Something went terribly wrong"));
}

TEST_F(MapServerOnTowns, TheShapeStreamDecodesIntoWhatThePictureDrew)
{
    auto controller = serving();
    const Rect town = syntheticTownBounds(data->map, 0, 12);
    // Holds one mark, one hint path with arrows and the text marks, so that the stream has to
    // carry each sort of item compared below.
    auto request = mapRequestDictionary(townSection(0.03), makeSize(1024, 768),
        {{"locations"_s, Array::withObjects({requestLocation({town.midX(), town.midY()}, "Kunde", "1#0#0#1")})},
            {"hintPaths"_s, Array::withObjects({requestHintPath({{town.minX(), town.minY()}, {town.maxX(), town.maxY()}}, "0_0_255_255", true)})},
            {"drawTextMarks"_s, Number::numberWithInt(1)}});
    auto picture = controller->mapDrawingForMapRequestDic(*request);
    ASSERT_TRUE(picture);
    Ref<Dictionary> answer = controller->serializedDataForMapRequestDic(request);
    ASSERT_TRUE(answer);
    auto* shapeData = as<Data>(answer->objectForKey("shapeData"));
    ASSERT_TRUE(shapeData);
    // Equality is exact here: the decoder gets its section from the answer, and any difference
    // would shift the decoded points against the picture's.
    EXPECT_EQ(answeredSection(*answer), picture->visibleMapSection());

    auto decoded = make<VIZVectorMapDrawing>();
    decoded->setVisibleMapSection(answeredSection(*answer));
    decoded->setShapeData(Ref<Data>(shapeData));
    // Only the pixel size is passed in, so the section and the data must be set before; the size
    // has to be the one of the request for the pixels to agree.
    decoded->decodeShapeData(makeSize(1024, 768));

    // The minimum counts keep the comparisons from passing on two empty drawings.
    EXPECT_GT(picture->mapPaths().count(), 5U);
    EXPECT_EQ(pointsByKind(decoded->mapPaths()), pointsByKind(picture->mapPaths()));
    EXPECT_GT(picture->mapLabels().count(), 10U);
    EXPECT_EQ(keysOf<VIZMapLabel>(decoded->mapLabels(), labelKey), keysOf<VIZMapLabel>(picture->mapLabels(), labelKey));
    EXPECT_GT(picture->mapShields().count(), 1U);
    EXPECT_EQ(keysOf<VIZMapShield>(decoded->mapShields(), shieldKey), keysOf<VIZMapShield>(picture->mapShields(), shieldKey));
    ASSERT_EQ(picture->mapLocs().count(), 1U);
    EXPECT_EQ(keysOf<VIZMapLoc>(decoded->mapLocs(), locKey), keysOf<VIZMapLoc>(picture->mapLocs(), locKey));
    // For hint paths only the number of lines is compared, not their points.
    EXPECT_EQ(decoded->mapLines().count(), 1U);
    // Without pyshp there are no outlines to compare, and the land paths are not touched.
    if (data->landOutlines)
        EXPECT_EQ(decoded->bezierPathsForLand()->count(), picture->bezierPathsForLand()->count());
}

TEST_F(MapServerOnTowns, DescribesItselfWithoutItsConfiguration)
{
    const Ref<String> config = data->folder / "WithPassword.conf";
    Data::withString(String::format("{ path = \"%@\"; database = VIZ; host = localhost; user = MAPS; password = Geheim42; }", data->path().get())->utf8())
        ->writeToFile(*config, true);
    // The capture begins before the controller is made, so reading the configuration is covered as
    // well as the drawing.
    LogCapture log;
    auto controller = VIZMapServerController::initWithOption(*"serve"_s, config.get(), *make<VIZMapServerMaster>());
    ASSERT_TRUE(controller);
    // The description is compared whole, so an added configuration entry would show up here.
    EXPECT_EQ(controller->description()->utf8(), "<VIZMapServerController option serve, 3 presentations>");
    // The answer is not used; the request is there to produce whatever the server logs while
    // drawing.
    controller->PNGForMapRequestDic(mapRequestDictionary(townSection(0.05), makeSize(200, 100)));
    EXPECT_FALSE(log.containsText("Geheim42"));
}

TEST_F(MapServerOnTowns, CachesTilePicturesOnlyWhereEditingIsAllowed)
{
    // Declared before the user default, so it is destroyed after it and the setting never outlives
    // the folder it names.
    ScratchFolder pictures;
    ScopedUserDefault folder("VIZPictureFolder", pictures.path);
    auto controller = serving();
    ASSERT_TRUE(controller);
    // The bytes begin with the PNG signature but hold no image, which is enough as only the file's
    // existence is checked.
    auto picture = Data::withString(std::string("\x89PNG\r\n\x1a\n", 8) + "tile");
    // The key passed to the server has no extension, so ".png" has to be added by it; the test
    // does not make the S_0.1 folder either.
    const std::string written = (pictures / "S_0.1/8.5_50.1.png")->utf8();
    LogCapture log;
    controller->setTileDataForPath(picture, "S_0.1/8.5_50.1"_s);
    EXPECT_FALSE(std::filesystem::exists(written));
    EXPECT_TRUE(log.contains("setTileData:forPath: refused: this server was not started with --allow-editing"));
    // The same controller and the same call are used again, so the gate alone makes the difference
    // and takes effect without a restart.
    controller->editingGate().setEditingAllowed(true);
    controller->setTileDataForPath(picture, "S_0.1/8.5_50.1"_s);
    EXPECT_TRUE(std::filesystem::exists(written));
}
