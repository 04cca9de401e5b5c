// The demo form "Persons" with the shared map viewer, after a first start: longitude and latitude
// typed into the form are the persons' position, "Map" shows the selected persons that have one,
// persons picked on the map become the table's selection, and "Route" asks the route server
// program for the route through them and shows it with them. The map server runs inside the
// process over map data of two towns under the root prefix, the route server program beside it
// over their route tiles.

#include "Baserik/Maps/SRHintPath.h"
#include "Baserik/Maps/SRMapNode.h"
#include "Baserik/Maps/SRMapRequest.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Baserik/tests/ServiceProcess.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Objects/OVObject.h"
#include "Mapestra/tests/MapAndRouteDataSupport.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Geometry/RectFunctions.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Quarivo/FormViews/FormTableView.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/MapViewer/SRMapViewController.h"
#include "Tessarine/Demo/DemoPersonsController.h"
#include "Tessarine/tests/ControllerTestSupport.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The data of the two towns and the route server program serving it, for every test of the suite.
struct TwoTownsServed {
    TwoTownsServed() : network(TwoTownsWithRoutes::network())
    {
        writeMapAndRouteDataRoot(network, TwoTownsWithRoutes::columns * TwoTownsWithRoutes::rows, TwoTownsWithRoutes::grid, folder.path->utf8());
        const std::string configuration = folder.path->utf8() + "/etc/VIZMapServer.conf";
        routeServer = std::make_unique<ServiceProcess>(ROUTE_SERVER_PROGRAM, [configuration](int port, const std::string& portFile, const std::string&) {
            return std::vector<std::string> {"--port-file", portFile, std::to_string(port), "serve", configuration};
        });
    }
    // A place a little off a street node of a town.
    Point near(int town, int row, int column) const
    {
        const SyntheticNode& node = network.node(syntheticTownNode(town, row, column));
        return makePoint(node.x + 0.0002, node.y + 0.0001);
    }

    ScratchFolder folder;
    SyntheticMap network;
    std::unique_ptr<ServiceProcess> routeServer;
};

class DemoPersonsMap : public ControllerTest {
protected:
    static void SetUpTestSuite() { towns = new TwoTownsServed(); }
    static void TearDownTestSuite() { delete towns; }

    void SetUp() override
    {
        ControllerTest::SetUp();
        ASSERT_NE(towns->routeServer->port(), 0);
        launch();
        ASSERT_TRUE(controller->databaseConnection());
        // The own engine, as the launch chose it, with the map server inside the process.
        root_.emplace(*towns->folder.path);
        UserDefaults::standardUserDefaults().setObjectForKey("NO"_s.get(), *"OSM_USEVECTOR"_s);
        MenuItem* group = formMenu->itemWithTitle(*"Demo"_s);
        MenuItem* item = group && group->submenu() ? group->submenu()->itemWithTitle(*"Persons"_s) : nullptr;
        ASSERT_TRUE(item);
        controller->openForm(item);
        endOfEvent();
        form = as<FBMarkupController>(controller->formManager().controllerForFormWithIdentifier(text("DEMO-PERSONS").get(), nullptr, false));
        ASSERT_TRUE(form);
        window = form->mainWin();
        persons = as<Demo_PersonsController>(form->filesOwner());
        ASSERT_TRUE(persons) << "the form's controller";
        auto tables = viewsIn<FormTableView>(*window);
        ASSERT_EQ(tables.size(), 1u);
        group_ = tables[0]->displayGroup();
        ASSERT_TRUE(group_);
        // A request of no persons: only the one a test makes shows its persons.
        SRMapViewController::sharedController().reset();
    }
    void TearDown() override
    {
        root_.reset();
        UserDefaults::standardUserDefaults().removeObjectForKey(*"OSM_USEVECTOR"_s);
        ControllerTest::TearDown();
    }

    // A person inserted with the Insert button, its name typed, and its position typed as a
    // person types it (none: the fields stay empty).
    OVObject& insertPerson(const char* name, std::optional<Point> position)
    {
        press("Insert");
        auto fields = fieldsIn(*window);
        EXPECT_EQ(fields.size(), 4u) << "name, city, longitude and latitude";
        if (fields.size() < 4)
            return *as<OVObject>(group_->selectedObject());
        type(fields[0], name);
        if (position) {
            type(fields[2], std::to_string(position->x).c_str());
            type(fields[3], std::to_string(position->y).c_str());
        }
        return *as<OVObject>(group_->selectedObject());
    }
    void type(TextField* field, const char* text)
    {
        window->makeFirstResponder(field);
        postText(*window, QString::fromUtf8(text));
        pressKey(*window, Qt::Key_Tab);
        endOfEvent();
    }
    void press(const char* title)
    {
        Button* button = buttonIn(*window, title);
        ASSERT_TRUE(button) << title;
        button->performClick(nullptr);
        endOfEvent();
    }
    void selectRows(std::initializer_list<size_t> rows)
    {
        Array::Elements selected;
        for (size_t row : rows)
            selected.push_back(Ref<Object>(group_->displayedObjects().objectAtIndex(row)));
        group_->selectObjects(*Array::withElements(std::move(selected)));
    }
    // Waits until the viewer shows a map from a request with that many persons.
    bool viewerShows(size_t persons)
    {
        SRMapViewController& viewer = SRMapViewController::sharedController();
        FBMapView* view = viewer.mapView();
        const bool shown = runUntil([&] {
            return viewer.mapRequest() && viewer.mapRequest()->presentableObjects()->count() == persons && (view->image() || view->shapeData());
        }, 20);
        view->setImage(nullptr);
        view->setShapeData(nullptr);
        return shown;
    }

    static inline TwoTownsServed* towns = nullptr;
    std::optional<RootPrefixScope> root_;
    FBMarkupController* form = nullptr;
    Window* window = nullptr;
    Demo_PersonsController* persons = nullptr;
    OVDisplayGroup* group_ = nullptr;
    ScopedUserDefault routeHost_ {"OSM_SERVER", "127.0.0.1"_s};
    ScopedUserDefault routePort_ {"OSM_ROUTE_PORT", Number::numberWithInt(towns ? towns->routeServer->port() : 0)};
};

} // namespace

TEST_F(DemoPersonsMap, MapShowsTheLocatedPersonsOfTheSelectionAndPersonsPickedOnTheMapBecomeTheSelection)
{
    const Point west = towns->near(0, 1, 0), east = towns->near(1, 2, 3);
    OVObject& ada = insertPerson("Ada", west);
    insertPerson("Nobody", std::nullopt);
    OVObject& grace = insertPerson("Grace", east);
    auto* longitude = as<Number>(ada.valueForKey("x"_key).get());
    auto* latitude = as<Number>(grace.valueForKey("y"_key).get());
    ASSERT_TRUE(longitude && latitude) << textOfValue(ada.valueForKey("x"_key).get()) << " " << textOfValue(grace.valueForKey("y"_key).get());
    EXPECT_NEAR(longitude->doubleValue(), west.x, 1e-6) << "the longitude typed is the person's x";
    EXPECT_NEAR(latitude->doubleValue(), east.y, 1e-6) << "the latitude typed is the person's y";
    press("Save");

    group_->selectAll();
    press("Map");
    ASSERT_TRUE(viewerShows(2)) << "the two persons with a position";
    SRMapViewController& viewer = SRMapViewController::sharedController();
    EXPECT_TRUE(viewer.mainWin()->isVisible());
    EXPECT_EQ(viewer.genericMapViewClient(), persons);
    const Rect section = viewer.mapRequest()->visibleMapSection();
    for (Point place : {west, east})
        EXPECT_TRUE(pointInRect(place, section)) << "the map shows both";

    // A Shift-drag on the map over Ada alone: the table selects her.
    const Point pixel = viewer.mapRequest()->pixelFromGPS(west, viewer.mapView()->bounds().size);
    NotificationCenter::defaultCenter().postNotificationName(MapViewSelectedObjectsNotificationName, viewer.mapView(),
        Dictionary::withEntries({{"rect"_s, textFromRect(makeRect(pixel.x - 6, pixel.y - 6, 12, 12))}}).get());
    ASSERT_EQ(group_->numberOfSelectedObjects(), 1u);
    EXPECT_EQ(as<OVObject>(group_->selectedObject())->objectID(), ada.objectID());

    // Nobody has no position: Map beeps and the viewer keeps its map.
    SRMapRequest* shown = viewer.mapRequest();
    selectRows({1});
    const unsigned long beeps = Application::beepCount();
    press("Map");
    EXPECT_GT(Application::beepCount(), beeps);
    EXPECT_EQ(viewer.mapRequest(), shown);
}

TEST_F(DemoPersonsMap, RouteAsksTheRouteServerAndShowsTheRouteThroughThePersons)
{
    const Point west = towns->near(0, 1, 0), east = towns->near(1, 2, 3);
    insertPerson("Ada", west);
    insertPerson("Grace", east);
    press("Save");

    // One person makes no route.
    selectRows({0});
    const unsigned long beeps = Application::beepCount();
    press("Route");
    EXPECT_GT(Application::beepCount(), beeps);

    selectRows({1, 0});
    press("Route");
    ASSERT_TRUE(viewerShows(2));
    SRMapRequest& request = *SRMapViewController::sharedController().mapRequest();
    ASSERT_EQ(request.hintPaths()->count(), 1u) << "the route";
    auto* route = as<SRHintPath>(request.hintPaths()->objectAtIndex(0));
    ASSERT_TRUE(route && route->nodes() && route->nodes()->count() > 4);
    const auto distance = [](Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); };
    const Point first = as<SRMapNode>(route->nodes()->objectAtIndex(0))->point();
    const Point last = as<SRMapNode>(route->nodes()->lastObject())->point();
    EXPECT_LT(distance(first, west), 0.001) << "from the first person in the table's order";
    EXPECT_LT(distance(last, east), 0.001) << "to the second";
}

TEST_F(DemoPersonsMap, ARouteServerThatDoesNotAnswerIsReported)
{
    insertPerson("Ada", towns->near(0, 1, 0));
    insertPerson("Grace", towns->near(1, 2, 3));
    collectMessages();
    ScopedUserDefault silent("OSM_ROUTE_PORT", Number::numberWithInt(unusedTCPPort()));
    group_->selectAll();
    press("Route");
    ASSERT_TRUE(runUntil([this] { return !messages.empty(); }, 10));
    EXPECT_EQ(messages[0], "No route: the route server did not answer.");
}
