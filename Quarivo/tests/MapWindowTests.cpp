// The map windows of the business modules: MapViewController with its form "MapView" and the
// StandardMapViewController the form makes, the own engine's map requests answered by the map
// server inside the process over the generator's towns; accessory panels made by class name (the
// panel's form from a fixture bundle); the request core's lean runs.

#include "Quarivo/tests/FormViewsTestSupport.h"
#include "Quarivo/tests/MapViewerTestSupport.h"
#include "Quarivo/tests/PanelsTestSupport.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Maps/SRHintPath.h"
#include "Baserik/Maps/SRMapNode.h"
#include "Baserik/Maps/SRMapPresentableDictionary.h"
#include "Baserik/Maps/SRMapPresentableObject.h"
#include "Baserik/Maps/SRMapResponse.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/tests/LogCapture.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Baserik/tests/ServiceProcess.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"
#include "Mapestra/MapClient/VIZMapRequest.h"
#include "Platform/Core/Bundles/Bundle.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/Value.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Containers/TabView.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/ImageView.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Quarivo/MapViewer/MapViewAccessoryController.h"
#include "Quarivo/MapViewer/MapViewController.h"
#include "Quarivo/MapViewer/StandardMapViewController.h"

#include <gtest/gtest.h>

#include <QTabBar>

#include <fstream>
#include <string>
#include <vector>

// The accessory panel of the tests: it records what the map controller tells it and shows what it
// is asked to show only when told to.
class MapAccessoryTestPanel : public MapViewAccessoryController {
    // The panel is never constructed directly by a test: the map controller makes it from its
    // class name, so the name given here and in DEFINE_CLASS must match the text handed to
    // setAccessoryControllerClass.
    OBJECT_CLASS(MapAccessoryTestPanel)
public:
    // The form of this name comes from the fixture bundle that SetUp registers; it has to be
    // registered before a panel is made.
    Ref<String> smibName() override { return "MapAccessoryTest"_s; }
    void awakeFromSleep() override { calls().push_back("awake"); }
    void setUserInfo(Dictionary* userInfo) override
    {
        // A null dictionary is a case of its own: {"locality": "Ada"} is recorded as "userInfo
        // Ada", no dictionary as "userInfo none".
        Object* locality = userInfo ? userInfo->objectForKey("locality") : nullptr;
        calls().push_back(userInfo ? "userInfo " + textOfValue(locality) : "userInfo none");
    }
    void mapViewControllerIsGoingToDisplayMapForPresentableObjects(Array* objects) override
    {
        // A null array is recorded like an empty one, as "asked 0".
        calls().push_back("asked " + std::to_string(objects ? objects->count() : 0));
        asked = objects;
    }
    // Reached through the key setter registered below while the form is connected; the field is
    // held weakly, so the panel does not keep it alive.
    void setPlaceField(TextField* field) { placeField = field; }

    static std::vector<std::string>& calls()
    {
        // One list shared by all panels, because "awake" is recorded before a test can get hold of
        // the panel. It outlives a test, so SetUp has to empty it.
        static std::vector<std::string> recorded;
        return recorded;
    }
    Ref<Array> asked;
    WeakRef<TextField> placeField;
};

// The setter is registered under its selector name so that the form, which knows the outlet by
// name only, can hand over its text field.
DEFINE_CLASS(MapAccessoryTestPanel, MapViewAccessoryController, c.keySetter("setPlaceField:", &MapAccessoryTestPanel::setPlaceField););

// A request that answers every run at once with a response without picture or shape data, or with
// none.
class EmptyAnsweringMapRequest : public SRMapRequest {
    OBJECT_CLASS(EmptyAnsweringMapRequest)
public:
    bool sendRequest() override
    {
        // The response is set before the notification is posted, so that whoever handles the
        // notification already finds it on the request.
        setMapResponse(answers ? make<SRMapResponse>() : nullptr);
        NotificationCenter::defaultCenter().postNotificationName(SRMapRequestResponseAvailableNotificationName, this, nullptr);
        return true;
    }
    // True gives a response object with nothing in it, false gives a null response; the
    // notification is posted in both cases.
    bool answers = true;
};

DEFINE_CLASS(EmptyAnsweringMapRequest, SRMapRequest, );

// A client of the map window that records what is picked on the map.
class MapWindowTestClient : public Object, public SRMapViewGenericClientProtocol {
    OBJECT_CLASS(MapWindowTestClient)
public:
    // Keeps one count for each call, so {0} means "called once with no identities" while an empty
    // list means "not called"; a null array counts as 0.
    void selectObjectsWithObjectIDs(Array* objectIDs) override { picked.push_back(objectIDs ? objectIDs->count() : 0); }
    std::vector<size_t> picked;
};

// Registering the class also makes its name known, which the accessory test uses for a class that
// exists but is no panel.
DEFINE_CLASS(MapWindowTestClient, Object, c.adopts<SRMapViewGenericClientProtocol>(););

namespace {

// Longitude is x and latitude is y, throughout these tests.
Ref<Object> placeAt(double longitude, double latitude) { return SRMapPresentableObject::initWithPoint(makePoint(longitude, latitude)); }

// A presentable object that has a longitude only.
Ref<Object> placeWithoutLatitude(double longitude)
{
    // The values and keys are parallel arrays; with "x" as the single key there is no "y" to read
    // a latitude from.
    return SRMapPresentableDictionary::initWithObjects(*Array::withObjects({Number::numberWithDouble(longitude)}), *Array::withObjects({"x"_s}));
}

// The map controller the form made: the map view's drop handler.
StandardMapViewController* mapControllerOf(MapViewController& window)
{
    // Searches the view tree with a stack of its own, starting at the content view, and stops at
    // the first map view. The result is null when there is no map view or its drop handler is of
    // another class, so callers must check it.
    std::vector<View*> pending {window.mainWin()->contentView()};
    while (!pending.empty()) {
        View* view = pending.back();
        pending.pop_back();
        if (auto* map = as<FBMapView>(view))
            return as<StandardMapViewController>(map->dropHandler());
        for (const auto& subview : view->subviews())
            pending.push_back(subview.get());
    }
    return nullptr;
}

// The views of that class in the view's tree (the view included), depth first.
template <class ViewClass>
std::vector<ViewClass*> viewsOf(View& view)
{
    // A parent comes before its children and siblings keep their subview order. The tab page test
    // relies on this when it takes the first field as longitude and the second as latitude.
    std::vector<ViewClass*> found;
    if (auto* match = as<ViewClass>(&view))
        found.push_back(match);
    for (const auto& subview : view.subviews())
        for (ViewClass* inner : viewsOf<ViewClass>(*subview))
            found.push_back(inner);
    return found;
}

// A click at the point of the widget (its own coordinates) inside the window, as a person's.
void clickInWindow(Window& window, QWidget& widget, QPoint at)
{
    // Both positions are in the top-level widget's coordinates; taking away the place of the
    // window's point (0, 0) leaves the offset from that point, which is what the mouse events are
    // given.
    const QPointF point = widget.mapTo(topLevelWidgetOfWindow(window), at) - topLevelPosition(window, 0, 0);
    postMousePress(window, point.x(), point.y());
    postMouseRelease(window, point.x(), point.y());
    // The events are only queued until here; delivering them lets the caller check the effect as
    // soon as the click returns.
    deliverPostedInput();
}

// Compares by identity and counts the view itself as contained; a null wanted view is never found.
bool viewContains(View& view, View* wanted)
{
    if (&view == wanted)
        return true;
    for (const auto& subview : view.subviews())
        if (viewContains(*subview, wanted))
            return true;
    return false;
}

// Each test gets a fresh window whose form has made its own map controller. The window is declared
// after the settings and the collected errors, so it is destroyed before them.
class MapWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureQuarivo();
        // SetUp runs before each test but the fixture bundle is registered just once in the
        // process, hence the static flag.
        static bool registered = false;
        if (!registered)
            registerResourceBundle(Bundle::bundleWithPath(*String::withUTF8(TEST_FIXTURES_DIR "/MapAccessory.bundle")).get(), "QuarivoMapTests"_s.get());
        registered = true;
        MapAccessoryTestPanel::calls().clear();
        window = make<MapViewController>();
        // Must hold before the next step, which goes through the main window to find the map view.
        ASSERT_TRUE(window->mainWin());
        map = mapControllerOf(*window);
        ASSERT_TRUE(map) << "the form makes the map controller";
        ASSERT_TRUE(map->accessoryBox());
        // Replaces the file opener with one that does nothing, so that running a map request in a
        // test opens no file.
        map->core().setFileOpener([](const String&) {});
    }
    // Also runs after a test that has shut the window down itself, so shutdown has to bear a
    // second call.
    void TearDown() override { window->shutdown(); }

    // Waits until the map controller shows a map, then clears the view for the next wait.
    static bool mapShown(StandardMapViewController& controller, double seconds = 5)
    {
        // Either a picture or shape data counts as a shown map, since a request may answer with
        // one or the other. Tests also use a short wait that is expected to fail, such as 0.3
        // seconds, to show that nothing was run.
        FBMapView* view = controller.mapView();
        const bool shown = runUntil([view] { return view->image() != nullptr || view->shapeData() != nullptr; }, seconds);
        // Without clearing, the next wait would succeed at once on the map left from the last one.
        view->setImage(nullptr);
        view->setShapeData(nullptr);
        return shown;
    }

    MapViewerSettings settings;
    CollectedErrors errors;
    Ref<MapViewController> window;
    // Not owned here: the controller belongs to the window's form and is gone after shutdown.
    StandardMapViewController* map = nullptr;
};

} // namespace

TEST_F(MapWindow, ShowsTheObjectsAtValidPlacesAndBeepsWithMessage62WhenNoneIsLeft)
{
    // One entry for each notification, holding the number of objects that passed the check of
    // their places.
    std::vector<size_t> posted;
    ObserverToken token = NotificationCenter::defaultCenter().observe(&MapViewControllerDisplayObjectsNotificationName, window->mainWin(),
        [&posted](Notification& note) { posted.push_back(as<Array>(note.userInfo()->objectForKey("objects"))->count()); });
    const Ref<Object> town = placeAt(8.52, 50.11);
    struct Case {
        const char* what;
        Ref<Array> objects;
        size_t shown;
    };
    // The limits themselves are outside: 180, -180, 80 and -80 are dropped while 179.9 and 79.9
    // pass. In the second case three places go in and only the town is left, so one is shown.
    const Case cases[] = {
        {"latitude 80 exactly", Array::withObjects({town, placeAt(8.5, 80)}), 1},
        {"longitude 180 exactly, and -180", Array::withObjects({placeAt(180, 50), town, placeAt(-180, 50)}), 1},
        {"latitude 79.9 and longitude 179.9", Array::withObjects({placeAt(179.9, 79.9), town}), 2},
        {"an object without latitude and one that is no map object", Array::withObjects({placeWithoutLatitude(8.5), "Berlin"_s, town}), 1},
        {"none at a valid place", Array::withObjects({placeAt(8.5, -80), placeWithoutLatitude(8.5)}), 0},
        {"nothing", Array::array(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        posted.clear();
        SRMapRequest* before = map->mapRequest();
        // The request keeps its objects from case to case. The fourth case leaves one object, so
        // the last two, which show nothing, must still find one afterwards.
        const size_t objectsBefore = before->presentableObjects()->count();
        const unsigned long beeps = Application::beepCount();
        window->displayMapForPresentableObjects(c.objects.get());
        // With no valid place left the window stops before posting, so the map controller hears
        // nothing and its request stays as it was.
        if (c.shown == 0) {
            EXPECT_TRUE(posted.empty());
            EXPECT_GT(Application::beepCount(), beeps);
            // Reading the collected text also uses it up: both failing cases expect message 62
            // exactly once.
            EXPECT_EQ(errors.text(), SRErrorManager::messageForErrorCode(62, *"Quarivo"_s)->utf8());
            EXPECT_EQ(map->mapRequest(), before) << "the map unchanged";
            EXPECT_EQ(map->mapRequest()->presentableObjects()->count(), objectsBefore);
            continue;
        }
        EXPECT_EQ(posted, std::vector<size_t> {c.shown});
        EXPECT_EQ(Application::beepCount(), beeps);
        // The request stays; its objects are replaced.
        EXPECT_EQ(map->mapRequest(), before);
        EXPECT_EQ(map->mapRequest()->presentableObjects()->count(), c.shown);
        // Waits for this case's map and clears the view, so that its answer cannot be taken for
        // that of the next case.
        ASSERT_TRUE(mapShown(*map));
    }
    EXPECT_TRUE(as<VIZMapRequest>(map->mapRequest())) << "the own engine's request";
    // A valid origin shows that the request has worked out a visible section from its objects.
    EXPECT_TRUE(SRMapNode::isValidLocation(map->mapRequest()->visibleMapSection().origin));
}

TEST_F(MapWindow, TheWindowsNotificationsReachOnlyItsOwnMapController)
{
    // Both windows' controllers listen to the same notification names, so only the object of a
    // notification, the main window, can keep them apart.
    auto second = make<MapViewController>();
    StandardMapViewController* secondMap = mapControllerOf(*second);
    ASSERT_TRUE(secondMap);
    ASSERT_NE(secondMap, map);
    // Holding the request keeps its address from being reused, so the later comparison with the
    // request after the reset is reliable.
    const Ref<SRMapRequest> secondRequest(secondMap->mapRequest());

    window->setLegendDics(Array::withObjects({Dictionary::withEntries({{"name"_s, "Towns"_s}})}).get());
    window->displayMapForPresentableObjects(Array::withObjects({placeAt(8.52, 50.11)}).get());
    ASSERT_TRUE(mapShown(*map));
    EXPECT_EQ(map->core().legendDics()->count(), 1u);
    EXPECT_EQ(secondMap->mapRequest(), secondRequest.get());
    EXPECT_EQ(secondMap->mapRequest()->presentableObjects()->count(), 0u);
    // The second controller was never given a legend, so it has none at all rather than an empty
    // one.
    EXPECT_EQ(secondMap->core().legendDics(), nullptr);
    EXPECT_EQ(secondMap->mapView()->image(), nullptr);

    // The second window's reset empties its own request only.
    Ref<SRMapRequest> first(map->mapRequest());
    second->reset();
    // A reset puts a new request in place of the old one instead of emptying it, so identity alone
    // tells which controller was reset.
    EXPECT_EQ(map->mapRequest(), first.get());
    EXPECT_NE(secondMap->mapRequest(), secondRequest.get());
    // TearDown knows only the fixture's window, so this one is shut down here.
    second->shutdown();
}

TEST_F(MapWindow, AnAccessoryPanelByNameFillsTheBoxAndDecidesWhatTheMapShows)
{
    Box& box = *map->accessoryBox();
    // The box's own content, remembered to check that it leaves for the panel and comes back after
    // the reset.
    View* plain = box.contentView();
    // Converting to no view gives window coordinates, the common ground for comparing the map's
    // frame with that of a field in another part of the tree.
    const Rect mapFrame = map->mapView()->convertRectToView(map->mapView()->bounds(), nullptr);

    window->setAccessoryControllerClass(*"MapAccessoryTestPanel"_s, Dictionary::withEntries({{"locality"_s, "Ada"_s}}).get());
    auto* panel = as<MapAccessoryTestPanel>(map->accessoryController());
    ASSERT_TRUE(panel);
    // The order matters: the panel awakes with its form before it receives the user info, so it
    // can fill its fields from it.
    EXPECT_EQ(MapAccessoryTestPanel::calls(), (std::vector<std::string> {"awake", "userInfo Ada"}));
    ASSERT_TRUE(panel->placeField.get()) << "the panel's form is loaded with the panel as owner";
    EXPECT_TRUE(viewContains(box, panel->placeField.get())) << "the panel's view fills the box";
    EXPECT_FALSE(viewContains(box, plain));
    EXPECT_EQ(panel->placeField->window(), window->mainWin());
    const Rect fieldFrame = panel->placeField->convertRectToView(panel->placeField->bounds(), nullptr);
    // The field's left edge is at or past the map's right edge, so the panel does not cover the
    // map.
    EXPECT_GE(fieldFrame.origin.x, mapFrame.origin.x + mapFrame.size.width) << "beside the map";
    EXPECT_GT(fieldFrame.size.width, 100);

    // With a panel the map shows nothing until the panel asks.
    const Ref<Object> town = placeAt(8.52, 50.11);
    window->displayMapForPresentableObjects(Array::withObjects({town}).get());
    EXPECT_EQ(MapAccessoryTestPanel::calls().back(), "asked 1");
    // The controller passed the objects to the panel instead of its own request, which therefore
    // stays empty.
    EXPECT_EQ(map->mapRequest()->presentableObjects()->count(), 0u);
    EXPECT_FALSE(mapShown(*map, 0.5));
    // Asking for the map without objects also goes to the panel, which is told of none.
    window->displayMap();
    EXPECT_EQ(MapAccessoryTestPanel::calls().back(), "asked 0");
    ASSERT_TRUE(panel->mapViewController());
    // The panel's own call goes straight to the map controller and is not sent back to the panel,
    // so the objects reach the request this time.
    panel->mapViewController()->displayMapForPresentableObjects(Array::withObjects({town}).get());
    ASSERT_TRUE(mapShown(*map));
    EXPECT_EQ(panel->mapViewController()->presentableObjects()->count(), 1u);

    // A name that names no panel class changes nothing.
    for (const char* name : {"NoSuchPanelClass", "MapWindowTestClient", "StandardMapViewController"}) {
        // The names stand for three kinds of mistake: an unknown class, a known class that is no
        // controller, and a controller that is no accessory. Each leaves the present panel in
        // place.
        SCOPED_TRACE(name);
        window->setAccessoryControllerClass(*String::withUTF8(name), nullptr);
        EXPECT_EQ(map->accessoryController(), panel);
    }

    // Without a dictionary the new panel's user info is none.
    window->setAccessoryControllerClass(*"MapAccessoryTestPanel"_s, nullptr);
    auto* again = as<MapAccessoryTestPanel>(map->accessoryController());
    ASSERT_TRUE(again);
    // Giving the same class name again makes a new panel rather than keeping the old one.
    EXPECT_NE(again, panel);
    EXPECT_EQ(MapAccessoryTestPanel::calls().back(), "userInfo none");

    // A client set resets: the panel goes, the box shows its own content, the request is empty.
    auto client = make<MapWindowTestClient>();
    window->setGenericMapViewClient(client.get());
    EXPECT_EQ(map->accessoryController(), nullptr);
    EXPECT_EQ(box.contentView(), plain);
    EXPECT_EQ(map->mapRequest()->presentableObjects()->count(), 0u);
    window->displayMapForPresentableObjects(Array::withObjects({town}).get());
    ASSERT_TRUE(mapShown(*map)) << "without a panel the map shows the objects at once";

    // Objects picked on the map with Shift go to the window's client.
    const Point pixel = map->mapRequest()->pixelFromGPS(makePoint(8.52, 50.11), map->mapView()->bounds().size);
    // The selection is a rectangle in pixels, sent as text: 40 by 40 around the town's pixel,
    // which is 20 to each side, so the town lies inside it.
    NotificationCenter::defaultCenter().postNotificationName(MapViewSelectedObjectsNotificationName, map->mapView(),
        Dictionary::withEntries({{"rect"_s, textFromRect(makeRect(pixel.x - 20, pixel.y - 20, 40, 40))}}).get());
    EXPECT_EQ(client->picked, std::vector<size_t> {0}) << "a place is no record: no identity to pick";
    window->deregisterGenericMapViewClient(client.get());
    EXPECT_EQ(window->genericMapViewClient(), nullptr);
}

TEST_F(MapWindow, TheTabPagesHoldTheMapControllersControlsAndRestartUMNAsksTheRescueService)
{
    Window& shown = *window->mainWin();
    // The window is brought to the screen first because the clicks below go through its native
    // widgets.
    shown.makeKeyAndOrderFront(nullptr);
    deliverPostedInput();
    TabView* tabs = window->tabView();
    ASSERT_TRUE(tabs) << "the form's tab view is the window controller's outlet";
    ASSERT_EQ(tabs->numberOfTabViewItems(), 2);
    EXPECT_EQ(tabs->tabViewItemAtIndex(0)->label()->utf8(), "Position");
    EXPECT_EQ(tabs->tabViewItemAtIndex(1)->label()->utf8(), "Server");
    View& position = *tabs->tabViewItemAtIndex(0)->view();
    View& server = *tabs->tabViewItemAtIndex(1)->view();

    // The first page's switch and fields are the map controller's: it turned the marks on, and a
    // press on the map shows the place pressed in the fields.
    Button* marks = buttonTitled(position, "Marks");
    ASSERT_TRUE(marks);
    EXPECT_EQ(marks->state(), OnState);
    window->displayMapForPresentableObjects(Array::withObjects({placeAt(8.52, 50.11)}).get());
    ASSERT_TRUE(mapShown(*map));
    QWidget* mapWidget = nativeWidgetOfView(*map->mapView());
    ASSERT_TRUE(mapWidget);
    clickInWindow(shown, *mapWidget, mapWidget->rect().center());
    std::vector<TextField*> fields;
    // Labels are text fields too; they are told apart by the colon that ends their text.
    for (TextField* field : viewsOf<TextField>(position))
        if (!field->stringValue()->hasSuffix(*":"_s))
            fields.push_back(field);
    ASSERT_EQ(fields.size(), 2u) << "longitude and latitude, beside their labels";
    // The expected place comes from the same middle of the widget that was clicked. The two can
    // differ by a pixel: a widget 400 wide has its rect's centre at 199 but half its width at 200.
    // The tolerance of 0.01 degrees allows for that.
    const Point pressed = map->gpsFromPixel(makePoint(mapWidget->width() / 2.0, mapWidget->height() / 2.0));
    EXPECT_NEAR(fields[0]->doubleValue(), pressed.x, 0.01);
    EXPECT_NEAR(fields[1]->doubleValue(), pressed.y, 0.01);
    EXPECT_NEAR(fields[0]->doubleValue(), 8.52, 0.2) << "the map shows the place around its middle";

    // The second page: the server pop-up shows the server the map controller chose, and "Restart
    // UMN", reached by its tab as a person does, asks the rescue service on the map server's host.
    QTabBar* bar = nativeWidgetOfView(*tabs)->findChild<QTabBar*>();
    ASSERT_TRUE(bar);
    // Clicking the native tab instead of selecting the item by a call also checks that the choice
    // reaches the tab view.
    clickInWindow(shown, *bar, bar->tabRect(1).center());
    EXPECT_EQ(tabs->selectedTabViewItem(), tabs->tabViewItemAtIndex(1));
    std::vector<PopUpButton*> popUps = viewsOf<PopUpButton>(server);
    ASSERT_EQ(popUps.size(), 1u);
    PopUpButton* popUp = popUps[0];
    EXPECT_EQ(popUp->titleOfSelectedItem()->utf8(), "Own engine");
    Button* restart = buttonTitled(server, "Restart UMN");
    ASSERT_TRUE(restart);
    // The rescue service runs as a process of its own and gets two paths, one for the file that
    // tells its port and one for the file that records the operations asked of it.
    ServiceProcess rescue(MAP_SERVICE_RESCUE_PROGRAM,
        [](int, const std::string& portFile, const std::string& folder) { return std::vector<std::string> {portFile, folder + "/operations"}; });
    ASSERT_NE(rescue.port(), 0);
    // Host and port are set after the window was made and still count, so they are read when the
    // button is pressed.
    ScopedUserDefault host("Durozuzo_IPADDRESS", "127.0.0.1"_s);
    ScopedUserDefault port("RescueService_PORT", Number::numberWithInt(rescue.port()));
    const unsigned long beeps = Application::beepCount();
    QWidget* restartWidget = nativeWidgetOfView(*restart);
    clickInWindow(shown, *restartWidget, restartWidget->rect().center());
    const std::string operations = (rescue.folder() / "operations").string();
    // Reads the whole file anew at each call because another process writes it; a file that does
    // not exist yet reads as empty text.
    auto sent = [&operations] {
        std::ifstream file(operations);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    ASSERT_TRUE(runUntil([&sent] { return !sent().empty(); }));
    // A single line means that one press sent one operation.
    EXPECT_EQ(sent(), "killUMNService\n");
    EXPECT_EQ(errors.text(), SRErrorManager::messageForErrorCode(32, *"Quarivo"_s)->utf8());
    EXPECT_EQ(Application::beepCount(), beeps);

    // Without the rescue service the press beeps and tells nothing more.
    rescue.stop();
    clickInWindow(shown, *restartWidget, restartWidget->rect().center());
    // The count was taken before the first press, which did not beep, so exactly one beep belongs
    // to the press without a service.
    EXPECT_EQ(Application::beepCount(), beeps + 1);
    EXPECT_EQ(errors.text(), "");
}

TEST_F(MapWindow, AnAccessoryHoldsItsMapControllerWeakly)
{
    window->setAccessoryControllerClass(*"MapAccessoryTestPanel"_s, nullptr);
    // The reference keeps the panel alive past the window, so what is checked is the panel's link
    // to its map controller and not the panel's own end.
    Ref<MapViewAccessoryController> panel(map->accessoryController());
    ASSERT_TRUE(panel && panel->mapViewController());
    window->shutdown();
    EXPECT_EQ(panel->mapViewController(), nullptr) << "the map controller went with the window's form";
}

TEST_F(MapWindow, SaveReportsTheReasonOfAFailedSaveAndKeepsTheWindow)
{
    // The observer stands for a module that fails to store its records; what it throws travels
    // back through the posting of the notification into save, which turns it into the reported
    // text.
    ObserverToken failing = NotificationCenter::defaultCenter().observe(&MapViewControllerSaveChangesNotificationName, window->mainWin(),
        [](Notification&) { throw InternalInconsistencyException("The map's records cannot be saved now"); });
    window->save(nullptr);
    EXPECT_EQ(errors.text(), "The map's records cannot be saved now");
    // The same controller is still in the window's view tree, so the failed save did not close or
    // rebuild the form.
    EXPECT_EQ(mapControllerOf(*window), map);
}

TEST_F(MapWindow, TheLeanCoreSkipsUndeterminedRunsAndKeepsPathsAndLocationsUntilItRuns)
{
    // Nothing to show: the rectangle stays undetermined and nothing is sent.
    LogCapture log;
    // Asking for the request creates it, and run then finds one without objects, from which no
    // rectangle can be worked out.
    ASSERT_TRUE(map->mapRequest()) << "made when asked for";
    map->run();
    EXPECT_TRUE(log.containsText("Still not determined. Skipping ..."));
    EXPECT_FALSE(mapShown(*map, 0.3));

    // The request's own rectangle notification comes back with the window as object.
    std::vector<Rect> posted;
    ObserverToken token = NotificationCenter::defaultCenter().observe(&StandardMapVisibleRectSetNotificationName, window->mainWin(),
        [&posted](Notification& note) { posted.push_back(as<Value>(note.userInfo()->objectForKey("visibleRect"))->rectValue()); });
    const Rect section = makeRect(8.5, 50.1, 0.04, 0.03);
    NotificationCenter::defaultCenter().postNotificationName(MapViewControllerVisibleRectChangedNotificationName, window->mainWin(),
        Dictionary::withEntries({{"gpsRect"_s, Value::valueWithRect(section)}}).get());
    // The rectangle goes from the window's notification to the request, and the request's own
    // notification is passed on under the window. One entry shows that the two do not set each
    // other off again.
    EXPECT_EQ(posted, std::vector<Rect> {section});
    ASSERT_TRUE(mapShown(*map)) << "an outside rectangle runs the request";

    SRMapRequest& request = *map->mapRequest();
    // An empty array is allowed and leaves the request's objects alone.
    map->addAdditionalLocations(Array::array().get());
    EXPECT_EQ(request.presentableObjects()->count(), 0u);
    map->addAdditionalLocations(Array::withObjects({placeAt(8.51, 50.11), placeAt(8.52, 50.12)}).get());
    EXPECT_EQ(request.presentableObjects()->count(), 2u);
    EXPECT_FALSE(mapShown(*map, 0.3)) << "added, not run";

    // Each path runs along one latitude from 8.50 to 8.53, so the latitude tells later which of
    // the paths was kept.
    const auto nodes = [](double latitude) {
        return Array::withObjects({SRMapNode::nodeWithPoint(makePoint(8.50, latitude)), SRMapNode::nodeWithPoint(makePoint(8.53, latitude))});
    };
    map->addArrivalPathForNodeArray(nodes(50.11).get());
    map->addArrivalPathForNodeArray(nodes(50.12).get());
    map->addDeparturePathForNodeArray(nodes(50.13).get());
    std::vector<std::string> names;
    for (const Ref<Object>& each : *request.hintPaths())
        names.push_back(as<SRHintPath>(each.get())->name()->utf8());
    // Three paths were added but two names remain, because there is one arrival path and one
    // departure path at a time.
    EXPECT_EQ(names, (std::vector<std::string> {"Anfahrt", "Abfahrt"}));
    EXPECT_NEAR(as<SRMapNode>(as<SRHintPath>(request.hintPaths()->objectAtIndex(0))->nodeAtIndex(0))->point().y, 50.12, 1e-5)
        << "the second arrival path replaced the first";
    map->removeAllHintPaths();
    EXPECT_EQ(request.hintPaths()->count(), 0u);

    map->clear();
    // Like a reset of the window, clear puts a new, empty request in place of the old one.
    EXPECT_NE(map->mapRequest(), &request);
    EXPECT_EQ(map->mapRequest()->presentableObjects()->count(), 0u);

    // An answer without picture or shape data is only logged; no answer at all changes nothing.
    for (bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "an empty answer" : "no answer");
        // A capture for each round, so that the line logged for the empty answer cannot be found
        // in the round without one.
        LogCapture answerLog;
        auto empty = make<EmptyAnsweringMapRequest>();
        empty->answers = answers;
        map->setMapRequest(empty.get());
        map->runWithImageSize(makeSize(200, 100));
        // The condition never holds, so this simply runs the event loop for 0.1 seconds to let
        // anything queued by the answer take place before the checks.
        runUntil([] { return false; }, 0.1);
        EXPECT_EQ(errors.text(), "");
        // The flag is the expected result as well: the line is logged for the empty response and
        // not for the missing one.
        EXPECT_EQ(answerLog.containsText("handleResponse: an answer without picture or shape data"), answers);
    }
}
