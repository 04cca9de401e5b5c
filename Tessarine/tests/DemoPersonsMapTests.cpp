// The demo form "Persons" with the shared map viewer, after a first start: longitude and latitude
// typed into the form are the persons' position, "Map" shows the selected persons that have one,
// persons picked on the map become the table's selection, and "Route" asks the route server
// program for the route through them and shows it with them. The map server runs inside the
// process over map data of two towns under the root prefix, the route server program beside it
// over their route tiles.

#include "Baserik/Maps/SRHintPath.h"
#include "Baserik/Maps/SRMapNode.h"
#include "Baserik/Maps/SRMapRequest.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Baserik/tests/ServiceProcess.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Objects/OVObject.h"
#include "Mapestra/tests/MapAndRouteDataSupport.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Geometry/RectFunctions.h"
#include "Platform/Core/Bundles/Bundle.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Gui/Controls/FieldEditor.h"
#include "Platform/Gui/Controls/ImageView.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Quarivo/FormViews/FormTableView.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/MapViewer/MapViewAccessoryController.h"
#include "Quarivo/MapViewer/MapViewController.h"
#include "Quarivo/MapViewer/SRMapViewController.h"
#include "Quarivo/MapViewer/StandardMapViewController.h"
#include "Tessarine/Demo/DemoPersonsController.h"
#include "Tessarine/tests/ControllerTestSupport.h"
#include "Tessarine/tests/TwoTownsServed.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A relocation panel as a business module would put beside a person's map: it shows what the
// map window is asked to show. Its form comes from the form engine's test fixtures.
class DemoRelocationTestPanel : public MapViewAccessoryController {
    // Takes part in the last test only: the map window makes it by its class name, and its form
    // hands it the text field.
    OBJECT_CLASS(DemoRelocationTestPanel)
public:
    Ref<String> smibName() override { return "MapAccessoryTest"_s; }
    void setPlaceField(TextField* field) { placeField = field; }
    void mapViewControllerIsGoingToDisplayMapForPresentableObjects(Array* objects) override
    {
        // Hands the objects straight on to the map. Without this the map beside the panel would
        // get nothing to show, which is what the last test waits for.
        if (MapViewControllerProtocol* map = mapViewController())
            map->displayMapForPresentableObjects(objects);
    }
    // Weak, as the field belongs to the form's views and not to the panel.
    WeakRef<TextField> placeField;
};

// Makes the class known by name and gives it the setter through which the form connects the field.
DEFINE_CLASS(DemoRelocationTestPanel, MapViewAccessoryController, c.keySetter("setPlaceField:", &DemoRelocationTestPanel::setPlaceField););

namespace {

// The map controller a map window's form made: its map view's drop handler.
StandardMapViewController* mapControllerOfWindow(MapViewController& window)
{
    // Null unless the window holds exactly one map view whose drop handler is a standard map
    // controller; callers assert on the result.
    auto maps = viewsIn<FBMapView>(*window.mainWin());
    return maps.size() == 1 ? as<StandardMapViewController>(maps[0]->dropHandler()) : nullptr;
}

// Waits until the map controller shows a map, then clears the view for the next wait.
bool locationMapShown(StandardMapViewController& map)
{
    FBMapView* view = map.mapView();
    // A map arrives as an image or, drawn from vectors, as shape data, so either one counts. Both
    // are cleared below, or the next wait would be satisfied by the old map.
    const bool shown = runUntil([view] { return view->image() != nullptr || view->shapeData() != nullptr; }, 20);
    view->setImage(nullptr);
    view->setShapeData(nullptr);
    return shown;
}

// Degrees in the "." notation of every locale, with six fraction digits, the point made a comma.
std::string withDecimalComma(double value)
{
    char buffer[32];
    // to_chars follows no locale and writes no terminating null, so the text is cut at the end it
    // returns: 12.3456789 becomes "12.345679" and then "12,345679".
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    std::string text(buffer, end);
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

// Opens the form "Persons" in a launched program for each test and works it through its buttons,
// fields and table. The servers are shared by the suite, while the controller, the form and the
// persons are new for each test.
class DemoPersonsMap : public ControllerTest {
protected:
    // Made before the first fixture is constructed, since routePort_ below reads the server's port
    // in its initializer.
    static void SetUpTestSuite() { towns = new TwoTownsServed(ROUTE_SERVER_PROGRAM); }
    static void TearDownTestSuite() { delete towns; }

    void SetUp() override
    {
        // The steps build on each other: the base prepares home and menu, the launch needs both,
        // and the form needs the launched controller. A fatal failure here skips the test's body,
        // but TearDown still runs.
        ControllerTest::SetUp();
        ASSERT_NE(towns->server->port(), 0);
        launch();
        ASSERT_TRUE(controller->databaseConnection());
        // The own engine, as the launch chose it, with the map server inside the process.
        root_.emplace(*towns->folder.path);
        // Maps come as images unless a test says otherwise. The key is not among those the base
        // class removes, so TearDown here takes it away itself.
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
        // The display group of the form's only table: tests select rows through it and read the
        // inserted person from it.
        group_ = tables[0]->displayGroup();
        ASSERT_TRUE(group_);
        // A request of no persons: only the one a test makes shows its persons.
        SRMapViewController::sharedController().reset();
    }
    void TearDown() override
    {
        // Harmless when SetUp stopped before the prefix was set, as the optional is then empty.
        root_.reset();
        UserDefaults::standardUserDefaults().removeObjectForKey(*"OSM_USEVECTOR"_s);
        ControllerTest::TearDown();
    }

    // A person inserted with the Insert button, its name typed, and its position typed as a
    // person types it (none: the fields stay empty).
    OVObject& insertPerson(const char* name, std::optional<Point> position)
    {
        // Relies on Insert leaving the new person selected: both the typing and the returned
        // object go by that selection. The reference is to an object the form's data holds, so it
        // stays usable while later persons are inserted.
        press("Insert");
        auto fields = fieldsIn(*window);
        EXPECT_EQ(fields.size(), 4u) << "name, city, longitude and latitude";
        // EXPECT does not stop the helper, so this return keeps the indexes below within the list.
        if (fields.size() < 4)
            return *as<OVObject>(group_->selectedObject());
        type(fields[0], name);
        if (position) {
            // Field 1, the city, stays empty. to_string writes six decimals, so 7.1234567 is typed
            // as 7.123457: at most 0.0000005 off, within the 1e-6 the first test allows.
            type(fields[2], std::to_string(position->x).c_str());
            type(fields[3], std::to_string(position->y).c_str());
        }
        return *as<OVObject>(group_->selectedObject());
    }
    void type(TextField* field, const char* text)
    {
        window->makeFirstResponder(field);
        postText(*window, QString::fromUtf8(text));
        // Tab ends the editing, so that the value reaches the person before the next field or
        // button is used.
        pressKey(*window, Qt::Key_Tab);
        endOfEvent();
    }
    void press(const char* title)
    {
        Button* button = buttonIn(*window, title);
        // A fatal assertion leaves only this helper. The calling test goes on and fails again at
        // its next check.
        ASSERT_TRUE(button) << title;
        button->performClick(nullptr);
        endOfEvent();
    }
    void selectRows(std::initializer_list<size_t> rows)
    {
        Array::Elements selected;
        // Rows are indexes into the table's displayed order at this moment, from 0, and the
        // objects are handed over in the order the caller lists them.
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
            // The request alone is not enough, since its drawing may still be on the way. The
            // number of persons tells a new request from an earlier one only when it differs; for
            // equal numbers the clearing below does it, as the view then stays empty until another
            // map is drawn.
            return viewer.mapRequest() && viewer.mapRequest()->presentableObjects()->count() == persons && (view->image() || view->shapeData());
        }, 20);
        view->setImage(nullptr);
        view->setShapeData(nullptr);
        return shown;
    }

    // Static because the suite shares it; the two server processes are not started anew for each
    // test.
    static inline TwoTownsServed* towns = nullptr;
    std::optional<RootPrefixScope> root_;
    // This pointer and the three after it are borrowed from the open form. They are set in SetUp
    // and must not be used once the controller has quit.
    FBMarkupController* form = nullptr;
    Window* window = nullptr;
    Demo_PersonsController* persons = nullptr;
    OVDisplayGroup* group_ = nullptr;
    ScopedUserDefault routeHost_ {"OSM_SERVER", "127.0.0.1"_s};
    // Initialized when the fixture is constructed, so the port is in the defaults before SetUp
    // launches the program.
    ScopedUserDefault routePort_ {"OSM_ROUTE_PORT", Number::numberWithInt(towns ? towns->server->port() : 0)};
};

} // namespace

// Follows one selection both ways: from the table to the map, then from a pick on the map back to
// the table. The persons are inserted as Ada, Nobody and Grace, and the rows used below follow
// that order.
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

    // Three persons are selected, but Nobody has no position, so the request must hold two.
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
    // Posts what the map view would report after the drag, with a 12 by 12 square centred on Ada:
    // for a pixel at (100, 80) it starts at (94, 74). Grace lies outside it, so exactly one person
    // may be selected.
    NotificationCenter::defaultCenter().postNotificationName(MapViewSelectedObjectsNotificationName, viewer.mapView(),
        Dictionary::withEntries({{"rect"_s, textFromRect(makeRect(pixel.x - 6, pixel.y - 6, 12, 12))}}).get());
    ASSERT_EQ(group_->numberOfSelectedObjects(), 1u);
    EXPECT_EQ(as<OVObject>(group_->selectedObject())->objectID(), ada.objectID());

    // Nobody has no position: Map beeps and the viewer keeps its map.
    SRMapRequest* shown = viewer.mapRequest();
    // Row 1 is Nobody. The request is compared by its address below, so even an equal request made
    // anew would fail the test.
    selectRows({1});
    const unsigned long beeps = Application::beepCount();
    press("Map");
    EXPECT_GT(Application::beepCount(), beeps);
    EXPECT_EQ(viewer.mapRequest(), shown);
}

// Checks the route's ends as well as its presence, so a route drawn the wrong way round fails too.
TEST_F(DemoPersonsMap, RouteAsksTheRouteServerAndShowsTheRouteThroughThePersons)
{
    const Point west = towns->near(0, 1, 0), east = towns->near(1, 2, 3);
    insertPerson("Ada", west);
    insertPerson("Grace", east);
    press("Save");

    // One person makes no route.
    selectRows({0});
    // The count runs on through the process, so only its growth is compared.
    const unsigned long beeps = Application::beepCount();
    press("Route");
    EXPECT_GT(Application::beepCount(), beeps);

    // Grace is listed first on purpose: the route must still begin at Ada in row 0, as the table's
    // order decides and not the order of selecting.
    selectRows({1, 0});
    press("Route");
    ASSERT_TRUE(viewerShows(2));
    SRMapRequest& request = *SRMapViewController::sharedController().mapRequest();
    ASSERT_EQ(request.hintPaths()->count(), 1u) << "the route";
    auto* route = as<SRHintPath>(request.hintPaths()->objectAtIndex(0));
    // A straight line between the two persons would need only two nodes; more than four show that
    // a path was found.
    ASSERT_TRUE(route && route->nodes() && route->nodes()->count() > 4);
    // Measured in degrees. The limit of 0.001 is about 111 metres of latitude, room for a route
    // that starts on the road near a person and not at the exact spot.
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
    // Replaces the port set by the fixture with one where nothing listens. As a local it is
    // destroyed before routePort_, so the two scopes nest properly.
    ScopedUserDefault silent("OSM_ROUTE_PORT", Number::numberWithInt(unusedTCPPort()));
    group_->selectAll();
    press("Route");
    // The report may come after the button's event has ended, hence the wait before messages[0] is
    // read.
    ASSERT_TRUE(runUntil([this] { return !messages.empty(); }, 10));
    EXPECT_EQ(messages[0], "No route: the route server did not answer.");
}

// Tells the windows apart by their controllers, which the form's controller finds by person, and
// checks that none of them is the shared viewer.
TEST_F(DemoPersonsMap, LocationOpensAMapWindowOfItsOwnForEachSelectedPersonTitledWithTheName)
{
    OVObject& ada = insertPerson("Ada", towns->near(0, 1, 0));
    OVObject& grace = insertPerson("Grace", towns->near(1, 2, 3));
    press("Save");
    group_->selectAll();
    press("Location");
    MapViewController* adasWindow = persons->locationWindowOfPerson(&ada);
    MapViewController* gracesWindow = persons->locationWindowOfPerson(&grace);
    ASSERT_TRUE(adasWindow && gracesWindow);
    ASSERT_NE(adasWindow, gracesWindow);
    // The name window hides the fixture's here: it is the person's map window, not the form's.
    for (auto [window, name] : {std::pair {adasWindow, "Ada"}, std::pair {gracesWindow, "Grace"}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(window->mainWin()->title()->utf8(), name);
        // Every window has a map controller of its own, so each is waited for separately.
        StandardMapViewController* map = mapControllerOfWindow(*window);
        ASSERT_TRUE(map);
        ASSERT_TRUE(locationMapShown(*map));
        EXPECT_TRUE(window->mainWin()->isVisible());
        EXPECT_EQ(map->mapRequest()->presentableObjects()->count(), 1u) << "the person alone";
    }
    EXPECT_NE(adasWindow->mainWin(), SRMapViewController::sharedController().mainWin()) << "not the shared viewer";

    // Again: the same windows come forward.
    selectRows({0});
    press("Location");
    // The same controller as before proves that the window was used again and no second one made
    // for Ada.
    EXPECT_EQ(persons->locationWindowOfPerson(&ada), adasWindow);
}

// Shows Ada at her first place, moves her in the coordinate editor and shows her again, so that
// the second map can be told from the first by the section it covers.
TEST_F(DemoPersonsMap, CoordinatesMovesThePersonAndMapShowsItWhereItWasMoved)
{
    const Point west = towns->near(0, 1, 0), east = towns->near(1, 2, 3);
    OVObject& ada = insertPerson("Ada", west);
    press("Save");
    selectRows({0});
    press("Map");
    ASSERT_TRUE(viewerShows(1));
    SRMapViewController& viewer = SRMapViewController::sharedController();
    EXPECT_TRUE(pointInRect(west, viewer.mapRequest()->visibleMapSection()));

    // Degrees and decimal minutes typed for both axes; the seconds fields go empty and disabled.
    windowAnswers.push_back([&](Window& panel) {
        // Taken in the order of the view tree, not sorted from top to bottom as fieldsIn does: 0
        // to 2 are the longitude's degrees, minutes and seconds, 3 to 5 the latitude's.
        std::vector<TextField*> fields;
        for (TextField* field : viewsIn<TextField>(panel))
            if (field->isEditable())
                fields.push_back(field);
        ASSERT_EQ(fields.size(), 6u) << "degrees, minutes and seconds of each axis";
        // Splits a coordinate into whole degrees and decimal minutes: 7.25 is typed as "7" and
        // "15,000000", since 0.25 * 60 = 15.
        const double longitudeDegrees = std::floor(east.x), latitudeDegrees = std::floor(east.y);
        const std::pair<TextField*, std::string> typed[] = {
            {fields[0], std::to_string(static_cast<int>(longitudeDegrees))},
            {fields[1], withDecimalComma((east.x - longitudeDegrees) * 60)},
            {fields[3], std::to_string(static_cast<int>(latitudeDegrees))},
            {fields[4], withDecimalComma((east.y - latitudeDegrees) * 60)},
        };
        for (const auto& [field, text] : typed) {
            panel.makeFirstResponder(field);
            // Selects what the field already holds, so that the typed text replaces it and is not
            // added to it.
            if (FieldEditor* editor = field->currentEditor())
                editor->selectAll(nullptr);
            postText(panel, QString::fromStdString(text));
            // The text has to arrive before the loop makes the next field first responder, or it
            // would go to the wrong one.
            deliverPostedInput();
        }
        EXPECT_FALSE(fields[2]->isEnabled());
        EXPECT_FALSE(fields[5]->isEnabled());
        pressKey(panel, Qt::Key_Return);
    });
    press("Coordinates");
    // The checks inside the answer run only if the panel came up. An empty queue proves that it
    // did.
    EXPECT_TRUE(windowAnswers.empty()) << "the coordinate editor ran";
    auto* longitude = as<Number>(ada.valueForKey("x"_key).get());
    auto* latitude = as<Number>(ada.valueForKey("y"_key).get());
    ASSERT_TRUE(longitude && latitude);
    // Six decimals of a minute are at most 0.0000005 minutes off, less than 0.00000001 degrees, so
    // the narrower limit of 1e-7 holds here.
    EXPECT_NEAR(longitude->doubleValue(), east.x, 1e-7);
    EXPECT_NEAR(latitude->doubleValue(), east.y, 1e-7);
    press("Save");

    press("Map");
    // Both requests hold one person; the first wait cleared the view, so this one ends only with a
    // newly drawn map.
    ASSERT_TRUE(viewerShows(1));
    const Rect moved = viewer.mapRequest()->visibleMapSection();
    EXPECT_TRUE(pointInRect(east, moved)) << "the map shows the person where it was moved";
    // Together with the line before, this shows that the map moved and did not merely grow to
    // cover both places.
    EXPECT_FALSE(pointInRect(west, moved));
}

// Puts the test panel into a person's map window, then judges the result by the pixels of the
// drawn window: the map fills its view, the mark is on it, and the panel stands beside it.
TEST_F(DemoPersonsMap, APersonsMapWindowWithARelocationPanelBesideTheMap)
{
    // The static runs the registration once per process, also when the test is repeated; the comma
    // drops the call's result and yields true.
    static const bool registered = (registerResourceBundle(Bundle::bundleWithPath(
                                         *String::withUTF8(TEST_FIXTURES_DIR "/../../../Quarivo/tests/fixtures/MapAccessory.bundle")).get(),
                                         "TessarineMapTests"_s.get()),
        true);
    ASSERT_TRUE(registered);
    // Vector maps, as the program draws them by default.
    UserDefaults::standardUserDefaults().setObjectForKey("YES"_s.get(), *"OSM_USEVECTOR"_s);
    OVObject& ada = insertPerson("Ada", towns->near(0, 1, 1));
    press("Save");
    selectRows({0});
    press("Location");
    MapViewController* window = persons->locationWindowOfPerson(&ada);
    ASSERT_TRUE(window);
    StandardMapViewController* map = mapControllerOfWindow(*window);
    ASSERT_TRUE(map);
    ASSERT_TRUE(locationMapShown(*map));
    // Set after the first map was shown, so that the second press of Location is the one that goes
    // through the panel.
    window->setAccessoryControllerClass(*"DemoRelocationTestPanel"_s, nullptr);
    auto* panel = as<DemoRelocationTestPanel>(map->accessoryController());
    // The field is there only if the panel's form was loaded and connected through the setter
    // registered above.
    ASSERT_TRUE(panel && panel->placeField.get());
    press("Location");
    FBMapView& view = *map->mapView();
    // locationMapShown emptied the view, so shape data can only come from the second press.
    ASSERT_TRUE(runUntil([&view] { return view.shapeData() != nullptr; }, 20)) << "the panel passed the person on to the map";

    View& content = *window->mainWin()->contentView();
    Ref<BitmapImageRep> picture = content.bitmapImageRepForCachingDisplayInRect(content.bounds());
    content.cacheDisplayInRect(content.bounds(), *picture);
    const std::string folder = std::string(TEST_BINARY_DIR) + "/pictures";
    ASSERT_TRUE(FileManager::defaultManager().createDirectoryAtPath(*String::withUTF8(folder), true));
    // Written before the pixels are counted, so the picture is there to look at when one of the
    // counts fails.
    ASSERT_TRUE(picture->representationUsingType(BitmapImageFileType::PNG, nullptr)->writeToFile(*String::withUTF8(folder + "/PersonMapWindow.png"), true));

    // The pixels of a view's area in the picture, counted by a test.
    const auto count = [&](View& part, const std::function<bool(unsigned, unsigned, unsigned)>& test) {
        Rect area = part.convertRectToView(part.bounds(), &content);
        // Picture rows count from the top, while an unflipped view counts from the bottom. In a
        // content 400 high, an area at y 50 with height 100 starts at row 400 - 50 - 100 = 250.
        if (!content.isFlipped())
            area.origin.y = content.bounds().size.height - area.origin.y - area.size.height;
        size_t found = 0;
        unsigned samples[4] = {};
        // Cut to the picture's bounds, so getPixel is never asked for a pixel outside. A point of
        // the view is taken for one pixel, as in mapArea below.
        for (double y = std::max(0.0, area.origin.y); y < std::min<double>(picture->pixelsHigh(), area.origin.y + area.size.height); ++y)
            for (double x = std::max(0.0, area.origin.x); x < std::min<double>(picture->pixelsWide(), area.origin.x + area.size.width); ++x) {
                picture->getPixel(samples, static_cast<size_t>(x), static_cast<size_t>(y));
                found += test(samples[0], samples[1], samples[2]) ? 1 : 0;
            }
        return found;
    };
    // The map server inside the process keeps the data of the first test that made it: what the
    // area shows is the map's land or water, coloured, not the window's grey.
    const size_t mapArea = static_cast<size_t>(view.bounds().size.width * view.bounds().size.height);
    // Grey has nearly equal channels, a colour does not: (200, 200, 200) has a spread of 0, (170,
    // 210, 230) one of 60.
    const auto coloured = [](unsigned r, unsigned g, unsigned b) { return std::max({r, g, b}) - std::min({r, g, b}) > 30; };
    // A tenth of the area is left for what is not coloured, such as texts and grey lines: of 60000
    // pixels more than 54000 must count.
    EXPECT_GT(count(view, coloured), mapArea * 9 / 10) << "the map drawn over the whole view";
    EXPECT_GT(count(view, [](unsigned r, unsigned g, unsigned b) { return r > 240 && g < 30 && b < 30; }), 20u) << "the person's red mark";
    Box& box = *map->accessoryBox();
    // A few coloured pixels are allowed in the box, but a map reaching under or over the panel
    // would give far more than 50.
    EXPECT_LT(count(box, coloured), 50u) << "the panel lies beside the map, not over it";
    EXPECT_GT(count(box, [](unsigned r, unsigned g, unsigned b) { return r < 80 && g < 80 && b < 80; }), 40u) << "the panel's texts";
    // Nearly white pixels are counted within the field's own area, so white elsewhere in the
    // window does not help.
    EXPECT_GT(count(*panel->placeField.get(), [](unsigned r, unsigned g, unsigned b) { return r > 240 && g > 240 && b > 240; }), 400u)
        << "the panel's white field";
}
