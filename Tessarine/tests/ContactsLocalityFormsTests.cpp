// The contacts forms of places in the program, opened from Forms → Contacts: the companies and
// the localities shown on the shared map viewer (the map server inside the process over the map
// data of two towns) with what is picked there selected in the list, the locality import, and the
// locality lookup asking the locate server program.

#include "Baserik/Locating/SRLocateRequest.h"
#include "Baserik/Maps/SRMapRequest.h"
#include "Baserik/tests/FakeMapAndGuideServer.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Baserik/tests/ServiceProcess.h"
#include "Mapestra/tests/MapAndRouteDataSupport.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Geometry/RectFunctions.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Containers/TabView.h"
#include "Quarivo/MapViewer/FBMapView.h"
#include "Quarivo/MapViewer/MapViewController.h"
#include "Quarivo/MapViewer/SRMapViewController.h"
#include "Quarivo/MapViewer/StandardMapViewController.h"
#include "Tessarine/tests/ContactsFormTestSupport.h"
#include "Tessarine/tests/ContactsLocalityMapWindow.h"
#include "Tessarine/tests/ContactsLocateServed.h"
#include "Tessarine/tests/TwoTownsServed.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

// Drives the contacts forms through their buttons and checks the display groups, the map request
// behind the map and the rows in the database file. The first fixture points the map defaults at a
// server shared by the suite; viewerShows waits for a map, after which pickOnMap can post a
// selection, since it needs a map request to convert places to pixels. Clicks go to the window
// held in the member window, so tests that open another window set it first. The second fixture
// starts a locate server before it opens the lookup form and finds that form's lists.
class ContactsPlacesForms : public ContactsFormTest {
protected:
    // Made once for the suite and deleted after its last test, so a test that changed the served
    // maps would change them for the tests after it.
    static void SetUpTestSuite() { towns = new TwoTownsServed(MAP_SERVER_PROGRAM); }
    static void TearDownTestSuite() { delete towns; }

    // The order matters: the base fixture first, then the root prefix of the towns' folder, then
    // the defaults, and the viewer's reset last.
    void SetUp() override
    {
        ContactsFormTest::SetUp();
        root_.emplace(*towns->folder.path);
        // A port of 0 ends SetUp here, before it could be written as the server's port; gtest then
        // skips the test body but still runs TearDown.
        ASSERT_NE(towns->server->port(), 0);
        // Raster maps from the map server program, once the log-on has made its choices, which
        // the next launch makes afresh.
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        // Host and switch are stored as strings, the port as a number object. The values stay in
        // the process's standard defaults until TearDown removes them.
        defaults.setObjectForKey("NO"_s.get(), *"OSM_USEVECTOR"_s);
        defaults.setObjectForKey("127.0.0.1"_s.get(), *"OSM_SERVER"_s);
        defaults.setObjectForKey(Number::numberWithInt(towns->server->port()).get(), *"OSM_PORT"_s);
        // The shared controller outlives a single test. It is reset after the defaults are
        // written, so that a test begins without the map of the one before.
        SRMapViewController::sharedController().reset();
    }
    // Undoes SetUp in reverse: the prefix scope ends while the base fixture still stands. The keys
    // are removed, not set back to earlier values, so a value present before SetUp is not
    // restored.
    void TearDown() override
    {
        root_.reset();
        for (const char* key : {"OSM_USEVECTOR", "OSM_SERVER", "OSM_PORT"})
            UserDefaults::standardUserDefaults().removeObjectForKey(*String::withUTF8(key));
        ContactsFormTest::TearDown();
    }

    // Waits until the shared viewer shows a map of that many objects.
    bool viewerShows(size_t objects)
    {
        SRMapViewController& viewer = SRMapViewController::sharedController();
        FBMapView* view = viewer.mapView();
        // The request is tested for null before its objects are counted, as there is none until a
        // map was asked for. The count alone is not enough: the map has arrived when the view
        // holds an image or shape data, whichever kind the server sent.
        const bool shown = runUntil([&] {
            return viewer.mapRequest() && viewer.mapRequest()->presentableObjects()->count() == objects && (view->image() || view->shapeData());
        }, 20);
        // Takes the arrived picture away again, also after a timeout, so that the next call waits
        // for a new map instead of accepting this one. The map request stays, which pickOnMap
        // relies on.
        view->setImage(nullptr);
        view->setShapeData(nullptr);
        return shown;
    }

    // A Shift-drag over the place on the shared viewer's map.
    void pickOnMap(Point place)
    {
        SRMapViewController& viewer = SRMapViewController::sharedController();
        // The pixel depends on the view's size as well as on the request's map section, so both
        // are read at the moment of the pick.
        const Point pixel = viewer.mapRequest()->pixelFromGPS(place, viewer.mapView()->bounds().size);
        // Posts what the view reports after a drag, with the view itself as the sender. The
        // rectangle is 12 pixels square around the place: a place at pixel (100, 80) gives the
        // origin (94, 74). The margin of 6 absorbs rounding of the position.
        NotificationCenter::defaultCenter().postNotificationName(MapViewSelectedObjectsNotificationName, viewer.mapView(),
            Dictionary::withEntries({{"rect"_s, textFromRect(makeRect(pixel.x - 6, pixel.y - 6, 12, 12))}}).get());
        endOfEvent();
    }

    // Without a place the company still gets a location with a city, but x and y stay unset; that
    // is the case the beeping tests need. The objects are inserted only, and the caller saves the
    // context.
    Ref<OVObject> locatedCompany(OVEditingContext& context, const char* name, std::optional<Point> place)
    {
        auto location = insertObject(context, "Contacts_Location", {{"city", text("Stadt")}});
        if (place) {
            location->takeValueForKey(Number::numberWithDouble(place->x).get(), *text("x"));
            location->takeValueForKey(Number::numberWithDouble(place->y).get(), *text("y"));
        }
        return insertObject(context, "Contacts_Company", {{"name", text(name)}, {"location", location}});
    }

    // Alpha in the west and Beta in the east, stored and listed.
    std::pair<Ref<OVObject>, Ref<OVObject>> listTwoLocatedCompanies(OVDisplayGroup& companies, Point west, Point east)
    {
        // The companies go into the list's own editing context, and the save precedes the fetch so
        // that the fetch finds them in the database.
        OVEditingContext* context = companies.dataSource()->editingContext();
        auto alpha = locatedCompany(*context, "Alpha", west);
        auto beta = locatedCompany(*context, "Beta", east);
        context->saveChanges();
        companies.fetch();
        return {alpha, beta};
    }

    // Tables are named by class number, so the number is looked up first: a TXCLASSID of 12 gives
    // the table C12. The count comes from the database file, so localities still pending in an
    // editing context are not in it. If the class has no row, at(0) throws and the test fails.
    long long storedLocalities() const
    {
        auto table = rowsInFile(*databaseFile(), "SELECT 'C' || TXCLASSID FROM TXCLASS WHERE NAME = 'Locality'");
        return countInFile(("SELECT COUNT(*) FROM " + table.at(0).at(0)).c_str());
    }

    // Static because SetUpTestSuite runs before a fixture object exists; inline so that it can be
    // defined within the class.
    static inline TwoTownsServed* towns = nullptr;
    // Optional so that the scope can begin after the base SetUp and end before the base TearDown,
    // instead of lasting as long as the fixture object.
    std::optional<RootPrefixScope> root_;
};

// Selects three companies of which one has no position, so the map must hold two objects, and then
// goes the other way, from a pick on the map back to the list.
TEST_F(ContactsPlacesForms, TheCompaniesListShowsTheSelectedCompaniesOnTheMapAndSelectsThosePickedThere)
{
    FBMarkupController* form = openContactsForm("Companies", "CONTACTS-COMPANIES");
    ASSERT_TRUE(form);
    OVDisplayGroup* companies = listOf("Contacts_Company");
    ASSERT_TRUE(companies);
    const Point west = towns->near(0, 1, 0), east = towns->near(1, 2, 3);
    auto [alpha, beta] = listTwoLocatedCompanies(*companies, west, east);
    auto nowhere = locatedCompany(*companies->dataSource()->editingContext(), "Nowhere", std::nullopt);
    companies->dataSource()->editingContext()->saveChanges();
    companies->fetch();
    ASSERT_EQ(companies->displayedObjects().count(), 3u);

    companies->selectObjects(*Array::withObjects({alpha, beta, nowhere}));
    click("Map");
    ASSERT_TRUE(viewerShows(2)) << "the two companies with a position";
    SRMapViewController& viewer = SRMapViewController::sharedController();
    EXPECT_TRUE(viewer.mainWin()->isVisible());
    // The client is the object that the viewer's picks are handed to; here it must be the files'
    // owner of the form whose Map button was clicked.
    EXPECT_EQ(viewer.genericMapViewClient(), form->filesOwner());
    for (Point place : {west, east})
        EXPECT_TRUE(pointInRect(place, viewer.mapRequest()->visibleMapSection())) << "the map shows both";

    // In this form a pick narrows the list to what was picked as well as selecting it, so Alpha
    // and Nowhere disappear from the displayed objects.
    pickOnMap(east);
    EXPECT_EQ(namesOf(companies->displayedObjects()), (std::vector<std::string> {"Beta"}));
    EXPECT_EQ(companies->selectedObject(), beta.get());

    // A company without a position: Map beeps and the viewer keeps its map.
    companies->setQualifier(nullptr);
    // Brings back the companies hidden by the pick; until the list is rebuilt without the
    // qualifier, Nowhere is not displayed and could not be selected.
    companies->updateDisplayedObjects();
    companies->selectObjects(*Array::withObjects({nowhere}));
    // Kept to compare identity: a new map would come with another request object, even if it
    // showed the same section.
    SRMapRequest* shown = viewer.mapRequest();
    const unsigned long beeps = Application::beepCount();
    click("Map");
    EXPECT_GT(Application::beepCount(), beeps);
    EXPECT_EQ(viewer.mapRequest(), shown);
}

// A contact's Info page with two or more contacts selected shows them on the shared map, whose
// picks select them in the list; a pick of no contact of the list leaves the selection. (The
// contact viewers hold one contact: the page is given the companies list here.)
TEST_F(ContactsPlacesForms, TheInfoPageShowsTwoContactsOnTheSharedMapAndSelectsThosePickedThere)
{
    ASSERT_TRUE(openContactsForm("Companies", "CONTACTS-COMPANIES"));
    OVDisplayGroup* companies = listOf("Contacts_Company");
    ASSERT_TRUE(companies);
    OVEditingContext* context = companies->dataSource()->editingContext();
    auto [alpha, beta] = listTwoLocatedCompanies(*companies, towns->near(0, 1, 0), towns->near(1, 2, 3));
    const Point east = towns->near(1, 2, 3);
    // The page's class is found by name at run time, as the test has no declaration of it, and the
    // page is then worked through keys and selectors alone.
    const Class* pageClass = Class::named("Contacts_ContactInfoController");
    ASSERT_TRUE(pageClass) << "the module's plug-in is loaded";
    Ref<Object> page = pageClass->createInstance();
    // Both keys get the same display group, so the objects shown on the map and the list in which
    // picks are selected are one.
    page->takeValueForKey(companies, *text("contactDisplayGroup"));
    page->takeValueForKey(companies, *text("objectWithLocationDisplayGroup"));

    companies->selectObjects(*Array::withObjects({alpha, beta}));
    page->perform(Selector("showMap:"), std::vector<Ref<Object>> {nullptr});
    ASSERT_TRUE(viewerShows(2));
    SRMapViewController& viewer = SRMapViewController::sharedController();
    EXPECT_EQ(viewer.genericMapViewClient(), page.get());
    pickOnMap(east);
    EXPECT_EQ(companies->selectedObjects()->count(), 1u);
    EXPECT_EQ(companies->selectedObject(), beta.get());
    // Unlike the Map button of the companies form, the page changes the selection and leaves the
    // list unfiltered.
    EXPECT_EQ(companies->displayedObjects().count(), 2u) << "the list still shows both";

    auto person = insertObject(*context, "Contacts_Person", {{"name", text("Fremd, Fritz")}});
    context->saveChanges();
    // Calls the page's selection method directly with the object ID of a saved person. The ID is
    // real but matches no company in the list, so Beta, selected by the pick before, must stay
    // selected.
    page->perform(Selector("selectObjectsWithObjectIDs:"), std::vector<Ref<Object>> {Array::withObjects({Ref<Object>(person->objectID())})});
    EXPECT_EQ(companies->selectedObject(), beta.get()) << "a person is no company of the list";
}

// Follows localities from a text file into the list, from there into the database by Save, and
// then onto the map and back by a pick.
TEST_F(ContactsPlacesForms, ImportedLocalitiesAreSavedByTheFormAndShownOnTheMap)
{
    FBMarkupController* form = openContactsForm("Localities", "CONTACTS-LOCALITIES");
    ASSERT_TRUE(form);
    OVDisplayGroup* localities = listOf("Contacts_Locality");
    ASSERT_TRUE(localities);
    const Point west = towns->near(0, 1, 0), east = towns->near(1, 2, 3);
    const std::string path = scratch("places.csv");
    {
        // The inner block closes the file, and so writes it out, before Import reads it. Binary
        // mode keeps the line ends as single newlines on all platforms.
        std::ofstream file(path, std::ios::binary);
        // The columns are name, x and y, separated by tabs. The third row has a y of 85 and is
        // expected to be left out: the list afterwards holds the first two names.
        file << fmt::format("Westrampe\t{:.6f}\t{:.6f}\nOstplatz\t{:.6f}\t{:.6f}\nJenseits\t13.4\t85\n", west.x, west.y, east.x, east.y);
    }
    // The answer for the file panel has to be ready before the click, because the panel opens
    // while the click is being handled.
    answerPanel(&path);
    click("Import");
    ASSERT_EQ(namesOf(localities->displayedObjects()), (std::vector<std::string> {"Westrampe", "Ostplatz"}));
    EXPECT_EQ(storedLocalities(), 0) << "nothing saved before Save";
    click("Save");
    EXPECT_EQ(storedLocalities(), 2);

    // The array is a temporary that lives until the end of the statement, long enough for
    // selectObjects to take it by reference.
    localities->selectObjects(Array::withObjects({Ref<Object>(localities->displayedObjects().objectAtIndex(0)),
        Ref<Object>(localities->displayedObjects().objectAtIndex(1))}).operator*());
    click("Map");
    ASSERT_TRUE(viewerShows(2));
    EXPECT_EQ(SRMapViewController::sharedController().genericMapViewClient(), form->filesOwner());
    pickOnMap(west);
    ASSERT_EQ(localities->selectedObjects()->count(), 1u);
    EXPECT_EQ(namesOf(*localities->selectedObjects()), (std::vector<std::string> {"Westrampe"}));
}

// A map window of one locality with its accessory: a double click moves the locality only while
// the relocate switch is on, which is off again after every double click; the move is a pending
// change until the form saves.
TEST_F(ContactsPlacesForms, TheLocalityAccessoryMovesTheLocalityWhileItsSwitchIsOn)
{
    FBMarkupController* form = openContactsForm("Localities", "CONTACTS-LOCALITIES");
    ASSERT_TRUE(form);
    OVDisplayGroup* localities = listOf("Contacts_Locality");
    ASSERT_TRUE(localities);
    OVEditingContext* context = localities->dataSource()->editingContext();
    const Point west = towns->near(0, 1, 0);
    auto locality = insertObject(*context, "Contacts_Locality", {{"name", text("Rampe")}});
    // Inserting a locality already gives it a location, so the test fills in that one instead of
    // making its own.
    auto location = as<OVObject>(locality->valueForKey(*text("location")));
    ASSERT_TRUE(location);
    location->takeValueForKey(Number::numberWithDouble(west.x).get(), *text("x"));
    location->takeValueForKey(Number::numberWithDouble(west.y).get(), *text("y"));
    context->saveChanges();

    ContactsLocalityMapWindow mapWindow(*locality);
    StandardMapViewController* map = mapWindow.map;
    ASSERT_TRUE(map && map->accessoryController()) << "the accessory panel by its class name";
    Button* relocate = mapWindow.relocate;
    ASSERT_TRUE(relocate);
    mapWindow.controller->displayMapForPresentableObjects(Array::withObjects({Ref<Object>(locality)}).get());
    ASSERT_EQ(map->mapRequest()->presentableObjects()->count(), 1u) << "the accessory shows the locality";

    // The pixels below are fractions of this size, so they lie inside the view whatever its size.
    const Size size = map->mapView()->bounds().size;
    // Reads x and y anew at each call, as text, so that the comparison covers exactly what the
    // object holds at that moment.
    const auto placed = [&] { return std::pair {valueText(location.get(), "x"), valueText(location.get(), "y")}; };
    const auto before = placed();
    struct Case {
        const char* what;
        bool switchedOn;
        Point pixel;
        bool moves;
    };
    // In a view of 600 by 300 the clicks fall on (200, 100), (150, 200) and (300, 150). The third
    // case follows the move and shows that a click with the switch off leaves the locality at its
    // new place, since expected carries over from the second.
    const Case cases[] = {
        {"switch off", false, makePoint(size.width / 3, size.height / 3), false},
        {"switch on", true, makePoint(size.width / 4, size.height * 2 / 3), true},
        {"again without switching on", false, makePoint(size.width / 2, size.height / 2), false},
    };
    auto expected = before;
    Point movedTo {};
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        relocate->setState(each.switchedOn ? OnState : OffState);
        // Converted before the double click: the move shows the map again, and the same pixel
        // could then stand for another place.
        const Point place = map->gpsFromPixel(each.pixel);
        mapWindow.doubleClickAt(each.pixel);
        if (each.moves) {
            // The move stores single precision, so the expected text goes through float too. A
            // value such as 13.4 becomes about 13.3999996, which need not give the same text as
            // the double.
            expected = {textOfValue(Number::numberWithFloat(static_cast<float>(place.x)).get()), textOfValue(Number::numberWithFloat(static_cast<float>(place.y)).get())};
            // Guards the case itself: if the clicked place were the old one, the check for a move
            // would pass without any move.
            ASSERT_NE(expected, before);
            movedTo = place;
            auto* shown = as<OVObject>(map->mapRequest()->presentableObjects()->lastObject());
            EXPECT_EQ(shown, locality.get()) << "the map shows the locality again";
        }
        EXPECT_EQ(placed(), expected);
        // Checked after each case; in the second it proves that the double click has switched the
        // button off, as the next round sets the state itself.
        EXPECT_EQ(relocate->state(), OffState);
    }
    EXPECT_TRUE(context->hasChanges()) << "nothing saved";
    click("Save");
    const auto table = rowsInFile(*databaseFile(), "SELECT 'C' || TXCLASSID FROM TXCLASS WHERE NAME = 'Location'");
    // Columns are named by property number, as tables are by class number: property 31 of class 7
    // is read as A31 from C7. The class is part of the condition because another class may also
    // have a property called x.
    const auto column = rowsInFile(*databaseFile(), "SELECT 'A' || TXPROPERTYID FROM TXPROPERTY WHERE NAME = 'x' AND "
                                                    "BACKTOTXCLASSPROPERTIESID = (SELECT TXCLASSID FROM TXCLASS WHERE NAME = 'Location')");
    const auto stored = rowsInFile(*databaseFile(), ("SELECT " + column.at(0).at(0) + " FROM " + table.at(0).at(0)).c_str());
    ASSERT_EQ(stored.size(), 1u);
    // The tolerance leaves room for single precision: for coordinates below 256 the rounding to
    // float is less than 0.00001.
    EXPECT_NEAR(std::stod(stored.at(0).at(0)), movedTo.x, 1e-4);
}

// Map of the locality viewer: a map window of the locality's own with the relocating accessory,
// made once and shown again on the second Map; a locality without coordinates beeps.
TEST_F(ContactsPlacesForms, TheLocalityViewerShowsItsLocalityInOneMapWindowOfItsOwn)
{
    FBMarkupController* form = openContactsForm("Localities", "CONTACTS-LOCALITIES");
    ASSERT_TRUE(form);
    OVDisplayGroup* localities = listOf("Contacts_Locality");
    ASSERT_TRUE(localities);
    OVEditingContext* context = localities->dataSource()->editingContext();
    const Point west = towns->near(0, 1, 0);
    auto placed = insertObject(*context, "Contacts_Locality", {{"name", text("Kaimauer")}});
    auto unplaced = insertObject(*context, "Contacts_Locality", {{"name", text("Irgendwo")}});
    auto location = as<OVObject>(placed->valueForKey(*text("location")));
    location->takeValueForKey(Number::numberWithDouble(west.x).get(), *text("x"));
    location->takeValueForKey(Number::numberWithDouble(west.y).get(), *text("y"));
    context->saveChanges();
    // Counts windows that are visible, bear the title and contain a map view. The last condition
    // keeps out a window of the same title without a map, such as the locality's own viewer might
    // be.
    auto mapWindowsTitled = [](const char* title) {
        size_t count = 0;
        for (const auto& each : Application::sharedApplication().windows())
            if (each->isVisible() && each->title() && each->title()->utf8() == title && !viewsIn<FBMapView>(*each).empty())
                ++count;
        return count;
    };

    auto* viewer = as<FBMarkupController>(form->openViewerForObject(placed.get(), nullptr, false));
    ASSERT_TRUE(viewer && viewer->mainWin());
    // From here on click looks for its button in the viewer, no longer in the list form.
    window = viewer->mainWin();
    // The first round makes the map window; the second must find it again, so the count stays at 1
    // where a second window would make it 2.
    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE(time);
        click("Map");
        EXPECT_EQ(mapWindowsTitled("Kaimauer"), 1u);
    }
    Window* mapWindow = nullptr;
    for (const auto& each : Application::sharedApplication().windows())
        if (each->isVisible() && each->title() && each->title()->utf8() == "Kaimauer" && !viewsIn<FBMapView>(*each).empty())
            mapWindow = each.get();
    ASSERT_TRUE(mapWindow);
    EXPECT_TRUE(buttonIn(*mapWindow, "Relocate")) << "the locality accessory beside the map";
    StandardMapViewController* map = nullptr;
    // The map view's drop handler is its controller, which gives the test a way from the window to
    // the map request; as yields null for a controller of another type.
    for (FBMapView* view : viewsIn<FBMapView>(*mapWindow))
        map = as<StandardMapViewController>(view->dropHandler());
    ASSERT_TRUE(map);
    auto shown = map->mapRequest()->presentableObjects();
    ASSERT_EQ(shown->count(), 1u);
    EXPECT_EQ(shown->objectAtIndex(0), placed.get());

    auto* other = as<FBMarkupController>(form->openViewerForObject(unplaced.get(), nullptr, false));
    ASSERT_TRUE(other && other->mainWin());
    window = other->mainWin();
    const unsigned long beeps = Application::beepCount();
    click("Map");
    EXPECT_GT(Application::beepCount(), beeps);
    EXPECT_EQ(mapWindowsTitled("Irgendwo"), 0u);

    // The map window goes with its form.
    WeakRef<Window> viewerWindow(viewer->mainWin());
    // Held weakly because closing may destroy the window; the check after it accepts both a window
    // that is gone and one that is merely hidden.
    viewerWindow->close();
    endOfEvent();
    ASSERT_FALSE(viewerWindow && viewerWindow->isVisible()) << "the viewer closed";
    EXPECT_EQ(mapWindowsTitled("Kaimauer"), 0u);
}

// The company's position window from its viewer's Localities page: one per company, reused; a
// double click on the map while Position is on puts the company there (single precision) and
// switches Position off, otherwise nothing moves; Save of the window stores the place. A company
// without coordinates beeps.
TEST_F(ContactsPlacesForms, TheCompanysPositionWindowPlacesItByADoubleClick)
{
    FBMarkupController* form = openContactsForm("Companies", "CONTACTS-COMPANIES");
    ASSERT_TRUE(form);
    OVDisplayGroup* companies = listOf("Contacts_Company");
    ASSERT_TRUE(companies);
    OVEditingContext* context = companies->dataSource()->editingContext();
    auto placed = locatedCompany(*context, "Holzhof", towns->near(0, 1, 0));
    auto unplaced = locatedCompany(*context, "Irgendwer", std::nullopt);
    context->saveChanges();
    auto positionWindows = [] {
        std::vector<Window*> found;
        for (const auto& each : Application::sharedApplication().windows())
            if (each->isVisible() && each->title() && each->title()->utf8() == "Holzhof" && !viewsIn<FBMapView>(*each).empty())
                found.push_back(each.get());
        return found;
    };
    // Opens the company's viewer, makes it the current window and clicks Position. A failed
    // assertion in here returns from the lambda alone, so the test goes on to its next line.
    auto showPosition = [&](OVObject& company) {
        auto* viewer = as<FBMarkupController>(form->openViewerForObject(&company, nullptr, false));
        ASSERT_TRUE(viewer && viewer->mainWin());
        window = viewer->mainWin();
        // The Position button is on the second page, which has to be selected before the click can
        // reach it.
        for (TabView* tabs : viewsIn<TabView>(*window))
            tabs->selectTabViewItemAtIndex(1);
        endOfEvent();
        click("Position");
    };

    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE(time);
        showPosition(*placed);
        EXPECT_EQ(positionWindows().size(), 1u);
    }
    Window* mapWindow = positionWindows().at(0);
    SRMapViewController* map = nullptr;
    for (FBMapView* view : viewsIn<FBMapView>(*mapWindow))
        map = as<SRMapViewController>(view->dropHandler());
    ASSERT_TRUE(map && map->mapRequest());
    ASSERT_EQ(map->mapRequest()->presentableObjects()->count(), 1u);
    EXPECT_EQ(map->mapRequest()->presentableObjects()->objectAtIndex(0), placed.get());
    Button* position = buttonIn(*mapWindow, "Position");
    ASSERT_TRUE(position);

    Ref<OVObject> location = as<OVObject>(placed->valueForKey(*text("location")));
    const auto where = [&] { return std::pair {valueText(location.get(), "x"), valueText(location.get(), "y")}; };
    const auto before = where();
    const Size size = map->mapView()->bounds().size;
    Point movedTo {};
    // Off comes first, while the company is still at its old place, so that both rounds can
    // compare with before.
    for (bool switchedOn : {false, true}) {
        SCOPED_TRACE(switchedOn ? "on" : "off");
        position->setState(switchedOn ? OnState : OffState);
        const Point pixel = makePoint(size.width / (switchedOn ? 4 : 3), size.height / 3);
        // Taken before the notification is posted, since moving the company may change the map
        // that the pixel refers to.
        const Point place = map->mapRequest()->gpsFromPixel(pixel);
        // Stands in for the view's own report of a double click, with the pixel passed as text
        // under mouseDownLoc.
        NotificationCenter::defaultCenter().postNotificationName(MapViewMouseDoubleClickedNotificationName, map->mapView(),
            Dictionary::withEntries({{text("mouseDownLoc"), textFromPoint(pixel)}}).get());
        endOfEvent();
        if (switchedOn) {
            movedTo = place;
            EXPECT_EQ(where(), std::pair(textOfValue(Number::numberWithFloat(static_cast<float>(place.x)).get()),
                                   textOfValue(Number::numberWithFloat(static_cast<float>(place.y)).get())));
            EXPECT_NE(where(), before);
        } else {
            EXPECT_EQ(where(), before);
        }
        EXPECT_EQ(position->state(), OffState);
    }
    // Remembers the viewer of the placed company: window is set to the map window for Save and
    // later to the other company's viewer, but it is this one that must be closed at the end.
    Window* viewerWindow = window;
    window = mapWindow;
    click("Save");
    const auto table = rowsInFile(*databaseFile(), "SELECT 'C' || TXCLASSID FROM TXCLASS WHERE NAME = 'Location'");
    const auto column = rowsInFile(*databaseFile(), "SELECT 'A' || TXPROPERTYID FROM TXPROPERTY WHERE NAME = 'y' AND "
                                                    "BACKTOTXCLASSPROPERTIESID = (SELECT TXCLASSID FROM TXCLASS WHERE NAME = 'Location')");
    // The table also holds the location of the company without coordinates, whose y is null.
    // Leaving such rows out makes the one remaining row that of the placed company.
    const auto stored = rowsInFile(*databaseFile(), ("SELECT " + column.at(0).at(0) + " FROM " + table.at(0).at(0) + " WHERE " + column.at(0).at(0) + " IS NOT NULL").c_str());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_NEAR(std::stod(stored.at(0).at(0)), movedTo.y, 1e-4);

    const unsigned long beeps = Application::beepCount();
    showPosition(*unplaced);
    EXPECT_GT(Application::beepCount(), beeps);

    // The position window goes with the viewer that made it.
    viewerWindow->close();
    endOfEvent();
    EXPECT_TRUE(positionWindows().empty());
}

// The locality lookup asks the locate server program, serving locate files written here.
class ContactsLocalityLookup : public ContactsFormTest {
protected:
    // The server must be running before the form opens. There is no TearDown here: the server goes
    // with the fixture object, after the base TearDown has run.
    void SetUp() override
    {
        ContactsFormTest::SetUp();
        served.emplace(scratch("base"));
        ASSERT_TRUE(served->running());
        form = openContactsForm("Locality Lookup", "CONTACTS-LOCALITY-LOOKUP");
        ASSERT_TRUE(form);
        addresses = nullptr;
        // The table of found addresses is recognised by its display group having no data source,
        // since its rows come from a lookup and not from the database.
        for (FormTableView* table : viewsIn<FormTableView>(*window))
            if (OVDisplayGroup* group = table->displayGroup(); group && !group->dataSource())
                addresses = group;
        ASSERT_TRUE(addresses) << "the table of the addresses found";
        localities = listOf("Contacts_Locality");
        countries = listOf("Contacts_Country");
        ASSERT_TRUE(localities && countries);
    }

    // The address typed into the fields of zip, city and street, and Return in the last.
    void lookUp(const char* zip, const char* city, const char* street)
    {
        auto fields = fieldsIn(*window);
        // Protects the access to fields[2] below. On failure it leaves this helper only, and the
        // calling test continues.
        ASSERT_GE(fields.size(), 3u);
        for (auto [field, typed] : {std::pair {fields[0], zip}, {fields[1], city}, {fields[2], street}})
            field->setStringValue(*text(typed));
        // Return has to come from the street field, so that field gets the focus before the key is
        // pressed.
        window->makeFirstResponder(fields[2]);
        pressKey(*window, Qt::Key_Return);
        endOfEvent();
    }

    std::vector<std::string> addressTexts() const { return foundAddressTexts(*addresses); }

    std::optional<ContactsLocateServed> served;
    FBMarkupController* form = nullptr;
    OVDisplayGroup* addresses = nullptr;
    OVDisplayGroup* localities = nullptr;
    OVDisplayGroup* countries = nullptr;
};

// Takes one found address through Add into the list of localities and through Save into the
// database, then tries a lookup that must not be sent.
TEST_F(ContactsLocalityLookup, AFoundAddressBecomesALocalityAtItsPlaceAndAStreetAloneAsksNothing)
{
    lookUp("10115", "Berlin", "");
    const auto found = addressTexts();
    ASSERT_EQ(found, (std::vector<std::string> {"10115 Berlin|(nil)"})) << "the town of the zip and city";
    addresses->selectObjects(*Array::withObjects({Ref<Object>(addresses->displayedObjects().objectAtIndex(0))}));
    const size_t shownBefore = localities->displayedObjects().count();
    click("Add");
    ASSERT_EQ(localities->displayedObjects().count(), shownBefore + 1);
    auto* made = as<OVObject>(localities->selectedObject());
    ASSERT_TRUE(made);
    EXPECT_EQ(valueText(made, "location.zipCity"), "10115 Berlin");
    // The same coordinate has two forms: xString has a decimal comma and five places, 13,38800,
    // while the description below has a point and no trailing zeros, 13.388.
    EXPECT_EQ(valueText(made, "location.xString"), "13,38800");
    EXPECT_EQ(valueText(made, "location.yString"), "52,53200");
    EXPECT_EQ(valueText(made, "location.country"), "(nil)") << "the locate server gives no country code";
    EXPECT_EQ(valueText(made, "shortDescription"), "Variable Transfer Location (13.388, 52.532)");
    click("Save");
    const auto table = rowsInFile(*databaseFile(), "SELECT 'C' || TXCLASSID FROM TXCLASS WHERE NAME = 'Location'");
    EXPECT_EQ(countInFile(("SELECT COUNT(*) FROM " + table.at(0).at(0)).c_str()), 1);

    // A street alone asks nothing: a beep, the list stays.
    const unsigned long beeps = Application::beepCount();
    lookUp("", "", "Invalidenstraße 1");
    EXPECT_GT(Application::beepCount(), beeps);
    EXPECT_EQ(addressTexts(), found);
}

// The switch lists also the localities that belong to someone; off, only those of nobody.
TEST_F(ContactsLocalityLookup, TheSwitchAddsTheLocalitiesOfContactsToThoseOfNobody)
{
    OVEditingContext* context = localities->dataSource()->editingContext();
    auto company = insertObject(*context, "Contacts_Company", {{"name", text("Hafen AG")}});
    // Setting both sides makes Kai a locality of the company, while Wiese is left without an
    // owner; these are the two kinds that the switch tells apart.
    company->addObjectToBothSidesOfRelationshipWithKey(insertObject(*context, "Contacts_Locality", {{"name", text("Kai")}}).get(), *text("localities"));
    insertObject(*context, "Contacts_Locality", {{"name", text("Wiese")}});
    context->saveChanges();
    auto switches = viewsIn<Button>(*window);
    Button* owned = nullptr;
    for (Button* each : switches)
        if (each->title() && each->title()->utf8() == "Also owned localities")
            owned = each;
    ASSERT_TRUE(owned);
    // Switched on, both are listed, the owned one with its owner in brackets; switched off, Wiese
    // alone remains, which also shows that the list shrinks again.
    for (auto [state, listed] : {std::pair {OnState, std::vector<std::string> {"Kai (Hafen AG)", "Wiese"}}, {OffState, {"Wiese"}}}) {
        owned->setState(state);
        // Setting the state does not send the button's action, so it is sent here as a click would
        // do it.
        owned->sendAction(owned->action(), owned->target());
        endOfEvent();
        std::vector<std::string> shown;
        for (const auto& each : localities->displayedObjects().elements())
            shown.push_back(valueText(static_cast<OVObject*>(each.get()), "shortDescription"));
        // Sorted because the order of the list is not what is tested; the expected names are given
        // in sorted order.
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, listed);
    }
}

// A lookup the locate service refuses shows the service's own words and lists nothing new; here
// the outside address service (a stand-in speaking its framing) is the process's choice.
TEST_F(ContactsLocalityLookup, AFailedLookupShowsTheServicesMessage)
{
    collectMessages();
    // A successful lookup first, so that the list has content and the last check can tell an
    // untouched list from an emptied one.
    lookUp("10115", "Berlin", "");
    const auto found = addressTexts();
    ASSERT_FALSE(found.empty());
    FakeMapAndGuideServer failing(FakeMapAndGuideServer::framed("<Response Status=\"3\" Descr=\"Keine Adresse gefunden\"/>"));
    ScopedUserDefault outsideHost("SRLocateRequest_IPADDRESS", "127.0.0.1"_s);
    ScopedUserDefault outsidePort("SRLocateRequest_PORT", Number::numberWithInt(failing.port()));
    // Set after the outside host and port are in place. With 0 the next lookup goes to that
    // outside address, as the one request counted at the fake server shows.
    SRLocateRequest::setLocateServer(0);
    // Drops whatever the first lookup may have reported, so that the comparison below sees the
    // messages of the failing one alone.
    messages.clear();
    lookUp("80331", "München", "");
    EXPECT_EQ(failing.requests().size(), 1u);
    EXPECT_EQ(messages, (std::vector<std::string> {"Keine Adresse gefunden"}));
    EXPECT_EQ(addressTexts(), found) << "no addresses from a failed lookup";
}
