// Map requests and responses as objects: the server choice, presentable objects, locations, text
// marks and hint paths, what the request template reads and the archive form.

#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/MapServices/SRUMNMapRequest.h"
#include "Baserik/Maps/SRHintPath.h"
#include "Baserik/Maps/SRMapLocation.h"
#include "Baserik/Maps/SRMapPresentableObject.h"
#include "Baserik/Maps/SRMapRequest.h"
#include "Baserik/Maps/SRMapResponse.h"
#include "Baserik/Routing/SRRouteResponse.h"
#include "LogCapture.h"
#include "MapTestSupport.h"
#include "ObjectAssertions.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/Value.h"
#include "Platform/Core/Colors/Color.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Puts the class-wide map server type back after a test.
class MapRequestTest : public ::testing::Test {
protected:
    // The server type and the standard user defaults belong to the whole process, so whatever a
    // test leaves there would reach the requests made by later tests.
    void TearDown() override
    {
        SRMapRequest::setServerType(savedType_);
        // RasterLayerAndLayerLines stores the first key and ServerAddressFromTheSettings the other
        // three. A test that stores a further key has to add it here.
        for (const char* key : {"SRMapRequest_RASTER", "SRMapRequest_MAPNAME", "SRMapRequest_PORT", "SRMapRequest_IPADDRESS"})
            UserDefaults::standardUserDefaults().removeObjectForKey(*String::withUTF8(key));
    }

private:
    // The initializer runs when the fixture is constructed, before the test body, and so catches
    // the type in force before the test changes it.
    int32_t savedType_ = SRMapRequest::serverType();
};

} // namespace

TEST_F(MapRequestTest, ServerTypesAndTheirKinds)
{
    // Two numberings meet here: the type is what setServerType() stores, the kind is what
    // mapserver() derives from it and classForMapServer() turns into a class.
    struct Case {
        int32_t type;
        int32_t kind;
        const Class* requestClass;
    };
    // Types 0 and 1 share kind 0. Type 3 has kind 2, for which there is no request class, and 9, a
    // number outside the known types, falls back to kind 0.
    const Case cases[] = {
        {0, 0, &SRMapRequest::staticClass()},
        {1, 0, &SRMapRequest::staticClass()},
        {2, 1, &SRUMNMapRequest::staticClass()},
        {3, 2, nullptr},
        {9, 0, &SRMapRequest::staticClass()},
    };
    for (const Case& testCase : cases) {
        SRMapRequest::setServerType(testCase.type);
        EXPECT_EQ(SRMapRequest::mapserver(), testCase.kind) << testCase.type;
        EXPECT_EQ(SRMapRequest::classForMapServer(testCase.kind), testCase.requestClass) << testCase.type;
        Ref<SRMapRequest> request = SRMapRequest::createMapRequest();
        // For type 3 createMapRequest() answers null, so callers must check the result. The
        // conditional turns that null into the null class the table expects.
        EXPECT_EQ(request ? &request->objectClass() : nullptr, testCase.requestClass) << testCase.type;
    }
    // This setter takes a kind and stores the matching type: kind 1 becomes type 2. The loop has
    // left type 9 behind, so the 2 can only come from this call.
    SRMapRequest::setMapserver(1);
    EXPECT_EQ(SRMapRequest::serverType(), 2);
    // No type belongs to kind 5, so the call is ignored and type 2 stays.
    SRMapRequest::setMapserver(5);
    EXPECT_EQ(SRMapRequest::serverType(), 2);
}

// Forcing cannot be undone in a process, so it is tried in a process of its own.
TEST_F(MapRequestTest, AForcedServerTypeOverridesLaterSettings)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The block runs in the child process, and only its exit code comes back. It exits with 0 if
    // type 3 still holds after setServerType(0), gives kind 2 and yields no request.
    EXPECT_EXIT(
        {
            SRMapRequest::forceMapserver(3);
            SRMapRequest::setServerType(0);
            bool forced = SRMapRequest::hasForcedMapServer() && SRMapRequest::serverType() == 3 && SRMapRequest::mapserver() == 2
                && !SRMapRequest::createMapRequest();
            std::exit(forced ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(MapRequestTest, APlainRequestCutsItsPictureTo1024)
{
    auto plain = make<SRMapRequest>();
    EXPECT_EQ(plain->imageSize(), makeSize(800, 600));
    // Each side is limited by itself, without keeping the proportions: 2000 x 500 becomes 1024 x
    // 500.
    plain->setImageSize(makeSize(2000, 500));
    EXPECT_EQ(plain->imageSize(), makeSize(1024, 500));
    // The subclass does not apply the limit, so the same size passes unchanged.
    auto remote = make<SRUMNMapRequest>();
    remote->setImageSize(makeSize(2000, 500));
    EXPECT_EQ(remote->imageSize(), makeSize(2000, 500));
    // The limit holds for the height too, and also when the size is given at creation: 4000
    // becomes 1024.
    EXPECT_EQ(SRMapRequest::initWithImageSize(makeSize(300, 4000))->imageSize(), makeSize(300, 1024));
}

TEST_F(MapRequestTest, PresentableObjectsBecomeLocationsOnce)
{
    LogCapture log;
    auto request = make<SRMapRequest>();
    Ref<SRMapPresentableObject> depot = presentableAt(8.5, 50, "Depot");
    Ref<SRMapLocation> location = request->addPresentableObject(depot.get());
    ASSERT_NE(location, nullptr);
    // 8.75 is exact as a float, so the comparison with the double 8.75 below holds without a
    // tolerance.
    depot->setX(Number::numberWithFloat(8.75f).get());
    // Null here does not mean failure: the object already has a location, which takes over the new
    // x while the count stays at 1.
    EXPECT_EQ(request->addPresentableObject(depot.get()), nullptr) << "the second call refreshes the location";
    EXPECT_EQ(request->locations()->count(), 1u);
    EXPECT_EQ(location->point(), makePoint(8.75, 50));
    EXPECT_EQ(request->textMarks()->count(), 1u);

    // Of the three elements only the last can be placed. The first has an x but no y, the second
    // is a plain string; each is logged and skipped, and the rest of the array is still processed.
    auto withoutY = make<SRMapPresentableObject>();
    withoutY->setX(Number::numberWithInt(8).get());
    auto others = Array::withObjects({withoutY, "not presentable"_s, presentableAt(9, 51, "Store")});
    // The false turns the text mark off, and "flag" becomes the bitmap of the new location.
    request->addPresentableObjects(others.get(), false, "flag"_s.get());
    EXPECT_TRUE(log.contains("Ignoring " + withoutY->description()->utf8()));
    EXPECT_TRUE(log.contains("Warning: not presentable does not conform to SRMapPresentableObjectProtocol"));
    ASSERT_EQ(request->locations()->count(), 2u);
    EXPECT_EQ(as<SRMapLocation>(request->locations()->objectAtIndex(1))->bitmap()->utf8(), "flag");
    EXPECT_EQ(request->textMarks()->count(), 1u) << "without drawMark no text mark is added";
    // The two are the depot and the store; the skipped elements are not kept either.
    EXPECT_EQ(request->presentableObjects()->count(), 2u);

    // Removal takes the location away but not the text mark made along with it, so clear() is
    // needed to get rid of both.
    request->removePresentableObject(depot.get());
    EXPECT_EQ(request->locations()->count(), 1u);
    EXPECT_EQ(request->textMarks()->count(), 1u) << "its text mark stays";
    request->clear();
    EXPECT_EQ(request->locations()->count() + request->textMarks()->count() + request->hintPaths()->count(), 0u);
}

TEST_F(MapRequestTest, TextMarksAndLocationsAtPoints)
{
    auto request = make<SRMapRequest>();
    request->addTextMark("Here"_s.get(), makePoint(8.5, 50));
    // Only the y differs from the accepted mark above. 95 lies beyond the 90 degrees a latitude
    // can reach, so no mark is added, and none is added for a null text either.
    request->addTextMark("Nowhere"_s.get(), makePoint(8.5, 95));
    request->addTextMark(nullptr, makePoint(8.5, 50));
    ASSERT_EQ(request->textMarks()->count(), 1u);
    EXPECT_EQ(as<SRMapLocation>(request->textMarks()->objectAtIndex(0))->mark()->utf8(), "Here");
    EXPECT_NE(request->addLocationAtLocation(makePoint(8, 50)), nullptr);
    // The refusal shows as a null result, and the list keeps its single location. With the same x,
    // a y of 50 is accepted and one of 80 is not.
    EXPECT_EQ(request->addLocationAtLocation(makePoint(8, 80)), nullptr);
    EXPECT_EQ(request->locations()->count(), 1u);
}

TEST_F(MapRequestTest, HintPathsFromNodesObjectsPixelsAndRoutes)
{
    auto request = make<SRMapRequest>();
    // A node and a dictionary with both coordinates give a node each. The dictionary without y and
    // the one with an x of 300 give none, which leaves two of four.
    auto elements = Array::withObjects({SRMapNode::nodeWithPoint(makePoint(8, 50)),
        Dictionary::withEntries({{"x"_s, Number::numberWithDouble(9)}, {"y"_s, Number::numberWithDouble(51)}}),
        Dictionary::withEntries({{"x"_s, Number::numberWithDouble(9)}}), Dictionary::withEntries({{"x"_s, "300"_s}, {"y"_s, "0"_s}})});
    Ref<SRHintPath> path = request->addHintPathForNodeArray(elements.get());
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->numberOfNodes(), 2u) << "elements without a valid position are left out";
    // No colour was passed, so the path gets the default one.
    EXPECT_TRUE(path->color()->isEqual(Color::purpleColor().get()));
    // When not a single element is usable there is no path at all, rather than an empty one; the
    // count of 1 further down confirms that nothing was added.
    EXPECT_EQ(request->addHintPathForNodeArray(Array::withObjects({Dictionary::dictionary()}).get(), nullptr), nullptr);

    // Pixels can only be converted once section and image size are known. Here 1 degree covers 100
    // pixels, so pixel {50, 50} becomes 8 + 0.5 and 50 + 0.5.
    request->setVisibleMapSection(makeRect(8, 50, 1, 1));
    request->setImageSize(makeSize(100, 100));
    // Unlike the node array, which drops bad elements singly, a pixel array is taken whole or not
    // at all. An x of 100000 pixels would lie 1000 degrees east of the section's edge.
    request->addHintPathForPixelArray(Array::withObjects({"{0, 0}"_s, "{50, 50}"_s, "{100000, 0}"_s}).get());
    EXPECT_EQ(request->hintPaths()->count(), 1u) << "one invalid point adds no path at all";
    request->addHintPathForPixelArray(Array::withObjects({"{0, 0}"_s, "{50, 50}"_s}).get());
    ASSERT_EQ(request->hintPaths()->count(), 2u);
    EXPECT_EQ(as<SRHintPath>(request->hintPaths()->lastObject())->nodeAtIndex(1)->point(), makePoint(8.5, 50.5));

    auto route = make<SRRouteResponse>();
    request->addRouteResponse(route.get());
    EXPECT_EQ(request->hintPaths()->count(), 2u) << "a route without nodes adds nothing";
    // One node is enough for the route to give a path, which then carries the nodes of the route.
    route->addNode(SRMapNode::nodeWithPoint(makePoint(8, 50)).get());
    request->addRouteResponse(route.get());
    auto* routePath = as<SRHintPath>(request->hintPaths()->lastObject());
    EXPECT_EQ(routePath->colorString()->utf8(), "127_0_127_102");
    EXPECT_EQ(routePath->nodes(), route->nodes());

    // Arrival and departure point to different paths, so removing one shows that only the
    // reference to the removed path is cleared. Removing all paths clears the other as well.
    request->setArrivalPath(routePath);
    request->setDeparturePath(path.get());
    request->removeHintPath(routePath);
    EXPECT_EQ(request->arrivalPath(), nullptr);
    EXPECT_EQ(request->departurePath(), path.get());
    request->removeAllHintPaths();
    EXPECT_EQ(request->departurePath(), nullptr);
    EXPECT_EQ(request->hintPaths()->count(), 0u);
}

TEST_F(MapRequestTest, RasterLayerAndLayerLines)
{
    auto withoutRaster = make<SRMapRequest>();
    // Without the raster setting the switch has no effect, and the lines below name no raster
    // layer.
    withoutRaster->setRasterVisible(false);
    EXPECT_TRUE(withoutRaster->rasterVisible()) << "an unavailable raster layer counts as shown";
    withoutRaster->setLayerVisible(MapLayer::Street, false);
    withoutRaster->setLayerVisible(MapLayer::Woodland, false);
    // Each hidden layer gives one line ending in a newline. The names are the server's spelling,
    // such as "WoodLand" for MapLayer::Woodland.
    EXPECT_EQ(mapTextOf(withoutRaster->valueForKey(*"suppressLayersLine"_s)),
        "<Layer Name=\"Street\" Visible=\"false\"/>\n<Layer Name=\"WoodLand\" Visible=\"false\"/>\n");

    // The setting is stored before the request is made. Such a request has a raster layer, which
    // starts hidden and gets a line of its own after the other layers.
    UserDefaults::standardUserDefaults().setObjectForKey("YES"_s.get(), *"SRMapRequest_RASTER"_s);
    auto withRaster = make<SRMapRequest>();
    EXPECT_FALSE(withRaster->rasterVisible());
    withRaster->setLayerVisible(MapLayer::Tunnel, false);
    EXPECT_EQ(mapTextOf(withRaster->valueForKey(*"suppressLayersLine"_s)),
        "<Layer Name=\"Tunnel\" Visible=\"false\"/>\n<Layer Name=\"Rasterlayer\" Visible=\"false\"/>\n");
    // Once the raster layer is shown, the lines no longer follow the single switches: Town is
    // listed although it was just switched on, and Tunnel is missing although it is still off.
    withRaster->setRasterVisible(true);
    withRaster->setLayerVisible(MapLayer::Town, true);
    EXPECT_EQ(mapTextOf(withRaster->valueForKey(*"suppressLayersLine"_s)),
        "<Layer Name=\"Town\" Visible=\"false\"/>\n<Layer Name=\"Street\" Visible=\"false\"/>\n"
        "<Layer Name=\"Rail\" Visible=\"false\"/>\n<Layer Name=\"Water\" Visible=\"false\"/>\n");
    // The switches can also be reached by selector name, with the flag boxed as a Number in both
    // directions.
    EXPECT_TRUE(equalObjects(withRaster->perform(Selector("tunnelVisible")), Number::numberWithBool(false)));
    withRaster->perform(Selector("setTunnelVisible:"), {Number::numberWithBool(true)});
    EXPECT_TRUE(withRaster->layerVisible(MapLayer::Tunnel));
}

TEST_F(MapRequestTest, TemplateAnswers)
{
    auto request = make<SRMapRequest>();
    // Degrees are sent as whole numbers, multiplied by 100000: 8.48 gives 848000. The origin is
    // the lower left corner, so the top is 49.98 + 0.04 = 50.02, or 5002000, and the right edge
    // 8.52, or 852000.
    request->setVisibleRect(makeRect(8.48, 49.98, 0.04, 0.04));
    // The image size is cut, not rounded: 640.7 becomes 640.
    request->setImageSize(makeSize(640.7, 480.2));
    request->addTextMark("Here"_s.get(), makePoint(8.5, 50));
    EXPECT_EQ(mapTextOf(request->valueForKey(*"coordinateFormat"_s)), "GeoDecimal");
    EXPECT_EQ(mapTextOf(request->valueForKey(*"visibleRectLeft"_s)), "848000");
    EXPECT_EQ(mapTextOf(request->valueForKey(*"visibleRectTop"_s)), "5002000");
    EXPECT_EQ(mapTextOf(request->valueForKey(*"visibleRectRight"_s)), "852000");
    EXPECT_EQ(mapTextOf(request->valueForKey(*"imageSizeX"_s)), "640");
    EXPECT_EQ(mapTextOf(request->valueForKey(*"centerImage"_s)), "false");
    EXPECT_TRUE(equalObjects(request->valueForKey(*"numberOfMarks"_s), Number::numberWithInt(1)));
    // Switching the marks off affects both answers, so the count never disagrees with the list the
    // template walks through.
    request->setDrawTextMarks(false);
    EXPECT_TRUE(equalObjects(request->valueForKey(*"numberOfMarks"_s), Number::numberWithInt(0)));
    EXPECT_TRUE(equalObjects(request->valueForKey(*"textMarks"_s), Array::array()));
    // Without a valid rectangle the template is told to centre the image instead.
    request->invalidateVisibleRect();
    EXPECT_EQ(mapTextOf(request->valueForKey(*"centerImage"_s)), "true");
    EXPECT_EQ(request->valueForKey(*"ipaddress"_s), nullptr);

    request->setCoordinateFormat(1);
    // Mercator values are not multiplied but rounded, and only after the sum: 6446000.9 + 2000 =
    // 6448000.9 gives 6448001, while 944000.4 gives 944000.
    request->setVisibleRect(makeRect(944000.4, 6446000.9, 1000, 2000));
    EXPECT_EQ(mapTextOf(request->valueForKey(*"coordinateFormat"_s)), "Mercator");
    EXPECT_EQ(mapTextOf(request->valueForKey(*"visibleRectLeft"_s)), "944000");
    EXPECT_EQ(mapTextOf(request->valueForKey(*"visibleRectTop"_s)), "6448001");
}

TEST_F(MapRequestTest, SettingTheVisibleRectangleIsAnnounced)
{
    auto request = make<SRMapRequest>();
    Ref<Dictionary> received;
    // The block writes to a local variable by reference, so the observer has to be removed before
    // the test returns. Naming the request as sender keeps out the notifications of other
    // requests.
    Ref<Object> token = NotificationCenter::defaultCenter().addObserverForName(&SRMapRequestVisibleRectSetNotificationName,
        request.get(), [&](Notification& notification) { received = notification.userInfo(); });
    request->setVisibleRect(makeRect(1, 2, 3, 4));
    NotificationCenter::defaultCenter().removeObserver(token.get());
    ASSERT_NE(received, nullptr);
    EXPECT_TRUE(equalObjects(received->objectForKey("visibleRect"), Value::valueWithRect(makeRect(1, 2, 3, 4)).get()));
    EXPECT_TRUE(request->visibleRectManuallySet());
    EXPECT_TRUE(request->visibleRectContainsPoint(makePoint(1, 2)));
    // The left and lower edges belong to the rectangle, the right one does not: x = 1 + 3 = 4 is
    // outside, although y = 3 lies between 2 and 6.
    EXPECT_FALSE(request->visibleRectContainsPoint(makePoint(4, 3)));
}

TEST_F(MapRequestTest, ServerAddressFromTheSettings)
{
    auto& defaults = UserDefaults::standardUserDefaults();
    defaults.setObjectForKey("maps.example"_s.get(), *"SRMapRequest_IPADDRESS"_s);
    // The port is stored as text and comes back from port() as a number.
    defaults.setObjectForKey("2301"_s.get(), *"SRMapRequest_PORT"_s);
    defaults.setObjectForKey("Europe"_s.get(), *"SRMapRequest_MAPNAME"_s);
    auto plain = make<SRMapRequest>();
    plain->updateRequestVectorForLocation(makePoint(8, 50));
    EXPECT_EQ(plain->ipaddress()->utf8(), "maps.example");
    EXPECT_EQ(plain->port(), 2301);
    EXPECT_EQ(plain->mapName()->utf8(), "Europe");
}

TEST_F(MapRequestTest, ACopyKeepsContentSwitchesAndSection)
{
    auto request = make<SRMapRequest>();
    request->addPresentableObject(presentableAt(8.5, 50, "Depot").get());
    request->addHintPathForNodes(Array::withObjects({SRMapNode::nodeWithPoint(makePoint(8, 50))}).get());
    request->setImageSize(makeSize(640, 480));
    request->setLayerVisible(MapLayer::Rail, false);
    request->setDrawTextMarks(false);
    request->setVisibleMapSection(makeRect(8, 50, 1, 0.5));
    request->setMapName("Europe"_s.get());
    request->setIPAddress("maps.example"_s.get());
    request->setCoordinateFormat(1);
    // This clears the mark of a manually set rectangle but leaves the section. Reading the copy
    // sets the section first, which sets the mark again, and the archived false must follow to
    // win.
    request->invalidateVisibleRect();

    auto copied = as<SRMapRequest>(request->copy());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->locations()->count(), 1u);
    // The mark is copied although drawing is switched off: the switch does not touch the stored
    // marks.
    EXPECT_EQ(copied->textMarks()->count(), 1u);
    EXPECT_EQ(copied->hintPaths()->count(), 1u);
    EXPECT_EQ(copied->imageSize(), makeSize(640, 480));
    EXPECT_FALSE(copied->layerVisible(MapLayer::Rail));
    EXPECT_TRUE(copied->layerVisible(MapLayer::Water));
    EXPECT_FALSE(copied->drawTextMarks());
    EXPECT_EQ(copied->visibleMapSection(), makeRect(8, 50, 1, 0.5));
    EXPECT_EQ(copied->visibleRect(), makeRect(8, 50, 1, 0.5)) << "the rectangle is rebuilt from the section";
    EXPECT_FALSE(copied->visibleRectManuallySet()) << "the archived mark overrides the one the section set";
    // Map name, address and coordinate format were all set above but are not archived, so the copy
    // starts with the defaults.
    EXPECT_EQ(copied->mapName(), nullptr);
    EXPECT_EQ(copied->ipaddress(), nullptr);
    EXPECT_EQ(copied->coordinateFormat(), 0);
}

TEST_F(MapRequestTest, ANewRequestFromAnOldOne)
{
    auto old = make<SRMapRequest>();
    old->addPresentableObject(presentableAt(8.5, 50, "Depot").get());
    old->setVisibleRect(makeRect(8, 50, 1, 0.5));
    old->setVisibleMapSection(makeRect(8, 50, 1, 0.5));
    old->setImageSize(makeSize(640, 480));
    // Type 0 makes sure that a request is created at all, whatever type was in force before; type
    // 3 would give null.
    SRMapRequest::setServerType(0);
    Ref<SRMapRequest> request = SRMapRequest::createMapRequestWithMapRequest(old.get());
    // Both requests share the location objects, so a change to one of them shows in both. A copy
    // goes through the archive instead.
    EXPECT_EQ(request->locations()->objectAtIndex(0), old->locations()->objectAtIndex(0)) << "the very locations";
    // Text marks are not taken over, although adding the depot gave the old request one.
    EXPECT_EQ(request->textMarks()->count(), 0u);
    EXPECT_EQ(request->requestedScale(), 0.5f);
    EXPECT_TRUE(request->visibleRectManuallySet());
    EXPECT_EQ(request->imageSize(), makeSize(640, 480));
}

TEST(MapResponse, AFailedResponseShowsNothing)
{
    LogCapture log;
    auto response = make<SRMapResponse>();
    response->setNorthWest(makePoint(8, 51));
    response->setSouthEast(makePoint(9, 50));
    // The origin is the north-west corner and the size is the difference to the south-east one: 9
    // - 8 = 1 and 50 - 51 = -1. Code using this section must expect a negative height.
    EXPECT_EQ(response->visibleMapSection(), makeRect(8, 51, 1, -1)) << "a south-east corner below the origin";
    response->setErrorMessage("no map"_s.get());
    // The corners are still set, but an error message outweighs them and the section is empty.
    EXPECT_EQ(response->visibleMapSection(), Rect {});
    EXPECT_TRUE(log.contains("SRMapResponse: no map"));
}
