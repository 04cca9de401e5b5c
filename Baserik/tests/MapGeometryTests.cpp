// The geometry of map requests: Mercator conversion, pixels and degrees, scaling and the fitting
// of the visible rectangle around locations and hint paths.

#include "Baserik/Maps/SRHintPath.h"
#include "Baserik/Maps/SRMapLocation.h"
#include "Baserik/Maps/SRMapPresentableObject.h"
#include "Baserik/Maps/SRMapRequest.h"
#include "LogCapture.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Geometry/GeometryText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double MetresPerDegree = 111194.92665907778;

// The fitting works in single precision, so its results are near, not at, the decimal values.
::testing::AssertionResult nearRect(const Rect& actual, const Rect& expected)
{
    // In degrees. It is half of the smallest extent expected below, 0.00002, so a result with an
    // extent of zero still fails.
    const double tolerance = 1e-5;
    auto near = [&](double left, double right) { return std::fabs(left - right) <= tolerance; };
    // Origin and size are compared separately. A NaN in one of them makes its comparison false and
    // so counts as a difference.
    if (near(actual.origin.x, expected.origin.x) && near(actual.origin.y, expected.origin.y)
        && near(actual.size.width, expected.size.width) && near(actual.size.height, expected.size.height))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << textFromRect(actual)->utf8() << ", expected " << textFromRect(expected)->utf8();
}

// Adds the points in the given order and does not fit anything; the visible rectangle is left to
// the caller.
Ref<SRMapRequest> requestWithLocations(const std::vector<Point>& points)
{
    auto request = make<SRMapRequest>();
    for (Point point : points)
        request->addLocationAtLocation(point);
    return request;
}

} // namespace

TEST(MapGeometry, MercatorConversionGoesBothWays)
{
    Point origin = SRMapRequest::mercatorFromGPS(makePoint(0, 0));
    EXPECT_NEAR(origin.x, 0, 1e-9);
    EXPECT_NEAR(origin.y, 0, 0.01) << "up to the rounding of the constants";
    Point metres = SRMapRequest::mercatorFromGPS(makePoint(10, 50));
    // Longitude converts linearly, so 10 degrees are exactly ten times the constant. Latitude does
    // not: 50 degrees would give about 5559746 that way, but the projection stretches it to
    // 6439062.6.
    EXPECT_DOUBLE_EQ(metres.x, 10 * MetresPerDegree);
    EXPECT_NEAR(metres.y, 6439062.6, 0.1);
    Point back = SRMapRequest::gpsFromMercator(metres);
    EXPECT_NEAR(back.x, 10, 1e-6);
    EXPECT_NEAR(back.y, 50, 1e-6);

    Rect degrees = makeRect(8, 50, 1, 0.5);
    // A height in degrees has no fixed height in metres, as it depends on the latitude. The way
    // back therefore has to take the origin into account to arrive at 0.5 again.
    Rect roundTrip = SRMapRequest::gpsRectFromMercator(SRMapRequest::mercatorRectFromGPS(degrees));
    EXPECT_NEAR(roundTrip.origin.x, 8, 1e-6);
    EXPECT_NEAR(roundTrip.size.height, 0.5, 1e-6);
}

TEST(MapGeometry, FittingTheVisibleRectangle)
{
    struct Case {
        const char* name;
        std::vector<Point> locations;
        // Nodes of one hint path, which widen the box like locations do. With 8.5 and 9.1 the
        // width is 0.6, a third of it is added on each side, and the result runs from 8.3 to 9.3.
        // The node at -74 is left out.
        std::vector<Point> pathNodes;
        // Zero asks for no particular scale. Otherwise the value is the extent in degrees around
        // the centre: 1.5 around 8.5 runs from 7.75 to 9.25.
        float requestedScale;
        // With margins, a side grows by a third of the extent at each end, or by 0.02 when the
        // points coincide. Without them, only an extent of zero is widened, by 0.00001 at each
        // end, so that the rectangle does not collapse.
        bool margins;
        // Joined with the fitted box unless it is empty. A start from 8 to 8.25 and a box from
        // 8.48 to 8.52 give a width of 0.52.
        Rect start;
        Rect expected;
    };
    // Two locations show the margins on both axes: 8 to 9.5 is 1.5 wide and grows by 0.5 at each
    // end to 7.5 and 2.5, while 50 to 50.6 grows by 0.2 to 49.8 and 1. When the only location lies
    // outside Europe, the fit still succeeds, but with the smallest box around the zero point.
    const Case cases[] = {
        {"one location, smallest extent", {makePoint(8.5, 50)}, {}, 0, true, {}, makeRect(8.48, 49.98, 0.04, 0.04)},
        {"requested scale within the band", {makePoint(8.5, 50)}, {}, 1.5f, true, {}, makeRect(7.75, 49.25, 1.5, 1.5)},
        {"requested scale beyond the band", {makePoint(8.5, 50)}, {}, 12, true, {}, makeRect(2.5, 44, 12, 12)},
        {"two locations", {makePoint(8, 50), makePoint(9.5, 50.6)}, {}, 0, true, {}, makeRect(7.5, 49.8, 2.5, 1)},
        {"outside Europe only", {makePoint(-74, 40.7)}, {}, 0, true, {}, makeRect(-0.02, -0.02, 0.04, 0.04)},
        {"path nodes count too", {makePoint(8.5, 50)}, {makePoint(9.1, 50), makePoint(-74, 40.7)}, 0, true, {},
            makeRect(8.3, 49.98, 1, 0.04)},
        {"without margins around a point", {makePoint(8.5, 50)}, {}, 0, false, {}, makeRect(8.49999, 49.99999, 0.00002, 0.00002)},
        {"without margins, points 2.5 degrees apart", {makePoint(8, 50), makePoint(10.5, 50)}, {}, 0, false, {},
            makeRect(8, 49.99999, 2.5, 0.00002)},
        {"a start rectangle of zero width is ignored", {makePoint(8.5, 50)}, {}, 0, true, makeRect(0, 0, 0, 10),
            makeRect(8.48, 49.98, 0.04, 0.04)},
        {"a start rectangle is contained", {makePoint(8.5, 50)}, {}, 0, true, makeRect(8, 49.5, 0.25, 2), makeRect(8, 49.5, 0.52, 2)},
    };
    for (const Case& testCase : cases) {
        LogCapture log;
        Ref<SRMapRequest> request = requestWithLocations(testCase.locations);
        if (!testCase.pathNodes.empty()) {
            auto nodes = MutableArray::array();
            // The nodes are made without the validity check, so leaving out the far one is up to
            // the fitting itself.
            for (Point point : testCase.pathNodes)
                nodes->addObject(SRMapNode::initWithPoint(point, false).get());
            request->addHintPathForNodes(nodes.get());
        }
        // Has to come before the fitting, which takes the requested scale into account.
        request->setScale(testCase.requestedScale);
        EXPECT_TRUE(request->determineVisibleRectStartingWithRect(testCase.start, testCase.margins)) << testCase.name;
        EXPECT_TRUE(nearRect(request->visibleRect(), testCase.expected)) << testCase.name;
        // A fitted rectangle must not count as set by hand, because such a rectangle is kept as it
        // is by later fittings.
        EXPECT_FALSE(request->visibleRectManuallySet()) << testCase.name;
    }
}

TEST(MapGeometry, FittingNeedsContentUnlessTheRectangleWasSetByHand)
{
    LogCapture log;
    auto empty = make<SRMapRequest>();
    EXPECT_FALSE(empty->determineVisibleRect());
    EXPECT_TRUE(log.contains("No valid locations and no visible rect given. Visible rect could not be determined automatically..."));
    empty->setVisibleRect(makeRect(1, 2, 3, 4));
    // There is still no content, but the rectangle set by hand is enough for success and is left
    // unchanged.
    EXPECT_TRUE(empty->determineVisibleRect());
    EXPECT_EQ(empty->visibleRect(), makeRect(1, 2, 3, 4));

    Ref<SRMapRequest> withPath = requestWithLocations({makePoint(8.5, 50)});
    // The path has only a node outside the box. The fit succeeds because of the location.
    withPath->addHintPathForNodes(Array::withObjects({SRMapNode::initWithPoint(makePoint(-74, 40.7), false)}).get());
    EXPECT_TRUE(withPath->determineVisibleRectWithoutMargin());
    EXPECT_TRUE(log.containsText("contains {-74, 40.7} at index 0")) << "the path node outside the box is reported";
}

TEST(MapGeometry, PixelsAndDegrees)
{
    auto request = make<SRMapRequest>();
    request->setImageSize(makeSize(800, 400));
    // Two degrees over 800 pixels and one degree over 400 both make 400 pixels per degree. So (9,
    // 50.25) lies at (1 * 400, 0.25 * 400), which is (400, 100). Pixel rows grow with the
    // latitude, as pixel (0, 0) is the corner (8, 50).
    request->setVisibleMapSection(makeRect(8, 50, 2, 1));
    EXPECT_EQ(request->gpsFromPixel(makePoint(0, 0)), makePoint(8, 50));
    EXPECT_EQ(request->gpsFromPixel(makePoint(800, 400)), makePoint(10, 51));
    EXPECT_EQ(request->pixelFromGPS(makePoint(9, 50.25)), makePoint(400, 100));
    // An explicit size replaces the image size of the request: 80 pixels for two degrees make 40
    // per degree.
    EXPECT_EQ(request->pixelFromGPS(makePoint(9, 50.25), makeSize(80, 40)), makePoint(40, 10));
    EXPECT_EQ(request->pixelWidthFromGPSWidth(0.5f), 200.0f);
    EXPECT_EQ(request->gpsRectForPixelRect(makeRect(400, 0, 200, 400)), makeRect(9, 50, 0.5, 1));

    auto depot = SRMapPresentableObject::initWithPoint(makePoint(9, 50.5));
    depot->setObjectStringIdentifier("depot"_s.get());
    auto store = SRMapPresentableObject::initWithPoint(makePoint(9.5, 50.5));
    store->setObjectStringIdentifier("store"_s.get());
    // In pixels the depot lies at x 400, on the west edge of the rectangle asked for, and the
    // store at 600, on its east edge. The third object lies inside but has no identifier.
    request->addPresentableObjects(Array::withObjects({depot, store, SRMapPresentableObject::initWithPoint(makePoint(9.1, 50.5))}).get());
    auto identifiers = request->objectStringIdentifiersForObjectsInPixelRect(makeRect(400, 0, 200, 400));
    ASSERT_EQ(identifiers->count(), 1u) << "the east edge does not belong to the rectangle; objects without identifier add none";
    EXPECT_TRUE(identifiers->objectAtIndex(0)->isEqual("depot"_s.get()));
}

TEST(MapGeometry, ScalingKeepsTheCentre)
{
    auto request = make<SRMapRequest>();
    request->setVisibleRect(makeRect(8, 50, 2, 1));
    // The rectangle is invalidated after being set, yet scaling still starts from its values and
    // leaves it marked as set by hand.
    request->invalidateVisibleRect();
    request->applyScaleFactor(0.5f);
    // The centre stays at (9, 50.5). Half of 2 by 1 is 1 by 0.5, so the origin moves to 9 - 0.5
    // and 50.5 - 0.25.
    EXPECT_EQ(request->visibleRect(), makeRect(8.5, 50.25, 1, 0.5));
    EXPECT_EQ(request->requestedScale(), 0.5f);
    EXPECT_EQ(request->scale(), 0.5f);
    EXPECT_TRUE(request->visibleRectManuallySet());
}

TEST(MapGeometry, UnionRectangleOfPresentableObjects)
{
    // Values no union would give, to show that the rectangle is left untouched when there are no
    // objects.
    Rect unionRect = makeRect(-1, -1, -1, -1);
    EXPECT_FALSE(SRMapRequest::calculateUnionRectForObjects(*Array::array(), &unionRect));
    EXPECT_EQ(unionRect, makeRect(-1, -1, -1, -1));

    // Two usable points, one too far east and one object without a position. The first two span
    // 0.9 by 0.03, so the width grows by 0.3 at each end from 7.7 to 9.2, and the height by 0.02
    // at each end to 0.07.
    auto objects = Array::withObjects({SRMapPresentableObject::initWithPoint(makePoint(8, 50)),
        SRMapPresentableObject::initWithPoint(makePoint(8.9, 50.03)), SRMapPresentableObject::initWithPoint(makePoint(30, 50)),
        make<SRMapPresentableObject>()});
    EXPECT_TRUE(SRMapRequest::calculateUnionRectForObjects(*objects, &unionRect));
    EXPECT_TRUE(nearRect(unionRect, makeRect(7.7, 49.98, 1.5, 0.07)))
        << "a third of the width on each side, 0.02 for the height below 0.06";
    // The rectangle is optional. With null, the call only answers whether there is a usable
    // object.
    EXPECT_TRUE(SRMapRequest::calculateUnionRectForObjects(*objects, nullptr));
}
