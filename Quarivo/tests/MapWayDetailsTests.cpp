// The map viewer's way details and area refresh against the map server program started with
// --allow-editing over a map database in an SQLite file: the way editor shows and saves what the
// server keeps for a way, and an area is refreshed from an OSM API server of the test's own only
// when the person answers Yes.

#include "Mapestra/tests/MapServerProgramFixture.h"
#include "Quarivo/tests/CarrierFormWindowsTestSupport.h"
#include "Quarivo/tests/FormViewsTestSupport.h"
#include "Quarivo/tests/FormWindowsTestSupport.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Maps/SRHintPath.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Mapestra/MapClient/VIZMapRequest.h"
#include "Mapestra/tests/OSMMapDocumentSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/tests/FakeHTTPServer.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/MapViewer/SRMapViewController.h"
#include "Quarivo/MapViewer/SRMapViewTrackEditorController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Runs the map viewer against a real map server program and checks its way editor and area refresh
// by reading the database the server writes. A test first starts the server, then calls showRoad,
// which points the user defaults at the server's port and leaves one road selected in the viewer.
// From there the test drives the viewer or the shared editor and looks up the stored row with
// highwayValue. The viewer, the saved server type and the scoped defaults belong to the fixture
// and are shared by these steps.
class MapWayDetails : public MapServerProgramUpkeep {
protected:
    void SetUp() override
    {
        // The resources come from the build's root, not from the scratch root the map data use.
        ensureQuarivo();
        MapServerProgramUpkeep::SetUp();
        savedType = SRMapRequest::serverType();
        SRMapRequest::setServerType(3);
    }
    void TearDown() override
    {
        // A test that stopped before showRoad has no viewer. An existing one is shut down before
        // the base class takes its own setup down.
        if (viewer)
            viewer->shutdown();
        SRMapRequest::setServerType(savedType);
        MapServerProgramUpkeep::TearDown();
    }

    // The editing viewer on the server, showing the section around a road of the network's first
    // tile with that road's hint path selected; answers the road's public ID.
    long long showRoad()
    {
        // The defaults are set before the viewer is created, and the port is read from the running
        // server, so startServer has to come before this.
        edit.emplace("OSM_EDIT", "YES"_s);
        host.emplace("OSM_SERVER", "127.0.0.1"_s);
        port.emplace("OSM_PORT", Number::numberWithInt(server->port()));
        vector.emplace("OSM_USEVECTOR", "NO"_s);
        viewer = make<SRMapViewController>();
        EXPECT_TRUE(viewer->createOSMWayButton()) << "the editing form";
        const std::string tile = SyntheticRouteGraph(map).tileKeys().front();
        // Picks the first highway whose first node lies in that tile. The network must contain
        // one, because the result is dereferenced directly.
        const SyntheticWay& road = *std::find_if(map.ways.begin(), map.ways.end(), [&](const SyntheticWay& way) {
            return way.highway && VIZMapTile::mapTileKeyForPoint(makePoint(map.node(way.nodes.front()).x, map.node(way.nodes.front()).y), 2)->utf8() == tile;
        });
        const SyntheticNode& first = map.node(road.nodes.front());
        // A square of 0.02 with the road's first node in its middle, so the road begins inside the
        // section shown.
        viewer->mapRequestForRect(makeRect(first.x - 0.01, first.y - 0.01, 0.02, 0.02));
        Array::Elements nodes;
        for (int64_t node : road.nodes)
            nodes.push_back(Dictionary::withEntries(
                {{"x"_s, Number::numberWithFloat(static_cast<float>(map.node(node).x))}, {"y"_s, Number::numberWithFloat(static_cast<float>(map.node(node).y))}}));
        // The hint path carries the road's public ID, which ties the selected row to the way the
        // server keeps.
        as<VIZMapRequest>(viewer->mapRequest())->addOSMHintPathForNodeArray(Array::withElements(std::move(nodes)).get(), Number::numberWithLongLong(road.id).get());
        viewer->mapRequestChanged();
        // Row 0 is selected only after the viewer has been told of the change, because the path
        // was added to the request behind its back.
        viewer->presentableObjectsTableView()->selectRowIndexes({0}, false);
        return road.id;
    }
    std::string highwayValue(long long id, const char* key)
    {
        // The server is a program of its own and writes the database from outside, so objects
        // already fetched here could still hold old values.
        context->refetch();
        Ref<Array> rows = fetch("Highway", keyEquals("publicID", Number::numberWithLongLong(id)));
        // Anything but exactly one match gives an empty string, so a missing way and a duplicated
        // one both fail a comparison with a real value.
        return rows->count() == 1 ? textOfValue(nilForNull(static_cast<OVObject*>(rows->objectAtIndex(0))->valueForKey(*String::withUTF8(key))).get()) : "";
    }

    int32_t savedType = 0;
    // These last until the fixture is destroyed, which is after TearDown, so the viewer shuts down
    // with its settings still in place.
    std::optional<ScopedUserDefault> edit;
    std::optional<ScopedUserDefault> host;
    std::optional<ScopedUserDefault> port;
    std::optional<ScopedUserDefault> vector;
    Ref<SRMapViewController> viewer;
};

} // namespace

TEST_F(MapWayDetails, TheEditorShowsAndSavesTheServersValuesOfAWay)
{
    // This test refreshes no area, so no OSM API server has to answer at this address.
    startServer("http://127.0.0.1:1");
    const long long id = showRoad();
    const std::string name = highwayValue(id, "name");

    // Opening the details of such a way also reports message 49. It is captured here so that it
    // can be compared.
    const std::string reported = textOfValue(SRErrorManager::messagesReportedDuring([this] { viewer->showDetails(); }).get());
    EXPECT_EQ(reported, textOfValue(SRErrorManager::messageForErrorCode(49, *"Quarivo"_s).get())) << "a way of the map data";
    SRMapViewTrackEditorController& editor = SRMapViewTrackEditorController::sharedController();
    ASSERT_TRUE(editor.mainWin() && editor.nameField() && editor.maxHeightField() && editor.streetCategoryField());
    EXPECT_EQ(editor.mainWin()->title()->utf8(), "Weg " + std::to_string(id));
    EXPECT_EQ(editor.nameField()->stringValue()->utf8(), name);

    editor.nameField()->setStringValue(*"Neue Straße"_s);
    editor.maxHeightField()->setStringValue(*"3.5"_s);
    editor.save();
    // Checks the stored row itself, apart from the form, which would show the typed text even if
    // nothing had been saved.
    EXPECT_EQ(highwayValue(id, "name"), "Neue Straße");
    EXPECT_EQ(highwayValue(id, "maxheight"), "3.5");
    editor.load();
    EXPECT_EQ(editor.nameField()->stringValue()->utf8(), "Neue Straße") << "read back from the server";

    // Nothing selected: a beep.
    viewer->presentableObjectsTableView()->deselectAll(nullptr);
    // The count runs on for the whole process, so only the difference matters.
    const unsigned long beeps = Application::beepCount();
    viewer->showDetails();
    EXPECT_EQ(Application::beepCount(), beeps + 1);
}

TEST_F(MapWayDetails, AnAreaIsRefreshedFromTheOSMServerOnlyWithYes)
{
    OSMMapDocumentOptions options;
    options.blocks = 2;
    FakeHTTPServer api({FakeHTTPServer::okReply(generatedOSMMapDocument(options))});
    startServer("http://127.0.0.1:" + std::to_string(api.port()));
    showRoad();
    viewer->mapRequestForRect(makeRect(8.5, 50.1, 0.01, 0.01));
    // The answers are used in this order, one for each updateMapRect call below.
    AlertDriver alerts({"Escape", "No", "Yes"});
    viewer->updateMapRect();
    ASSERT_EQ(alerts.alerts.size(), 1U);
    const std::string question = textOfValue(SRErrorManager::messageForErrorCode(48, *"Quarivo"_s).get());
    EXPECT_TRUE(std::any_of(alerts.alerts[0].begin(), alerts.alerts[0].end(), [&](const std::string& line) { return line.find(question) != std::string::npos; }));
    viewer->updateMapRect();
    ASSERT_EQ(alerts.alerts.size(), 2U);
    viewer->updateMapRect();
    ASSERT_EQ(alerts.alerts.size(), 3U);
    // The refresh goes on after updateMapRect returns, so the main loop has to run until the tiles
    // exist. The corner 8.5, 50.1 falls on the 0.1 grid itself, but on the 0.2 grid it lies in the
    // tile that starts at 8.4, 50.0.
    EXPECT_TRUE(runMainLoopUntil([&] { return existsInData("S_0.1/8.5_50.1.ntf") && existsInData("S_0.2/8.4_50.0.ntf"); }, 120));
    ASSERT_EQ(api.requests().size(), 1U) << "Escape and No asked nothing, Yes once";
    // The 34 characters end right after "50.", so the latitude's decimals and the rest of the box
    // are left open.
    EXPECT_EQ(api.requests()[0].requestLine().substr(0, 34), "GET /api/0.6/map?bbox=8.500000,50.");
    // A way from the served document can be found in the database, so the reply was imported and
    // not only fetched.
    EXPECT_NE(highwayValue(1000010, "publicID"), "");
    EXPECT_EQ(alerts.unexpected, 0);
}
