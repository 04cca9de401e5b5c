// The location viewer in the program, opened from Forms → Contacts → Localities with Location: the
// address and the reverse lookups against the locate server program (or a stand-in of the outside
// address service), applying a found address or its coordinates, the locate server chosen for the
// whole process, the coordinates panel and the map with the location marked.

#include "Baserik/Locating/SRLocateRequest.h"
#include "Baserik/Maps/SRMapRequest.h"
#include "Baserik/tests/FakeMapAndGuideServer.h"
#include "Baserik/tests/MapTestSupport.h"
#include "Mapestra/tests/MapServerTestSupport.h"
#include "Platform/Core/Geometry/RectFunctions.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/tests/ViewPictureSupport.h"
#include "Quarivo/MapViewer/FBMapView.h"
#include "Quarivo/MapViewer/SRMapViewController.h"
#include "Tessarine/tests/ContactsFormTestSupport.h"
#include "Tessarine/tests/ContactsLocateServed.h"
#include "Tessarine/tests/TwoTownsServed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Kilometres per degree of latitude as the locate service measures distances.
constexpr double kilometresPerDegree = 6367.45 * std::numbers::pi / 180;

} // namespace

class ContactsLocationForm : public ContactsFormTest {
protected:
    void SetUp() override
    {
        ContactsFormTest::SetUp();
        collectMessages();
        served.emplace(scratch("base"));
        ASSERT_TRUE(served->running());
        localitiesForm = openContactsForm("Localities", "CONTACTS-LOCALITIES");
        ASSERT_TRUE(localitiesForm);
        localitiesWindow = window;
        localities = listOf("Contacts_Locality");
        ASSERT_TRUE(localities);
        context = localities->dataSource()->editingContext();
    }
    void TearDown() override
    {
        SRAlertPanel::setAskStep(nullptr);
        served.reset();
        ContactsFormTest::TearDown();
    }

    // A saved locality of that name with a location of these values.
    Ref<OVObject> savedLocality(const char* name, std::initializer_list<std::pair<const char*, Ref<Object>>> values)
    {
        auto locality = insertObject(*context, "Contacts_Locality", {{"name", text(name)}});
        auto location = as<OVObject>(locality->valueForKey(*text("location")));
        EXPECT_TRUE(location) << "a new locality has its location at once";
        for (const auto& [key, value] : values)
            location->takeValueForKey(value.get(), *text(key));
        context->saveChanges();
        return locality;
    }

    // Location in the Localities form with the locality selected: its location's viewer becomes
    // the window looked into.
    FBMarkupController* openLocationOf(OVObject& locality)
    {
        window = localitiesWindow;
        localities->fetch();
        localities->selectObjects(*Array::withObjects({Ref<Object>(&locality)}));
        click("Location");
        auto location = as<OVObject>(locality.valueForKey(*text("location")));
        // The viewer open for the object is brought forward again.
        auto* viewer = as<FBMarkupController>(localitiesForm->openViewerForObject(location.get(), nullptr, false));
        if (!viewer || !viewer->mainWin() || !viewer->mainWin()->isVisible()) {
            ADD_FAILURE() << "no location viewer";
            return nullptr;
        }
        window = viewer->mainWin();
        for (FormTableView* table : viewsIn<FormTableView>(*window))
            if (OVDisplayGroup* group = table->displayGroup(); group && !group->dataSource())
                addresses = group;
        return viewer;
    }

    OVObject* shownLocation(FBMarkupController& viewer) const { return as<OVObject>(viewer.anchorDisplayGroup()->selectedObject()); }

    std::vector<std::string> addressTexts() const { return foundAddressTexts(*addresses); }

    void selectFirstAddress()
    {
        ASSERT_GT(addresses->displayedObjects().count(), 0u);
        addresses->selectObjects(*Array::withObjects({Ref<Object>(addresses->displayedObjects().objectAtIndex(0))}));
    }

    PopUpButton* serverPopUp() const
    {
        auto popUps = viewsIn<PopUpButton>(*window);
        return popUps.size() == 1 ? popUps.front() : nullptr;
    }

    static Ref<Number> number(double value) { return Number::numberWithDouble(value); }

    std::optional<ContactsLocateServed> served;
    FBMarkupController* localitiesForm = nullptr;
    Window* localitiesWindow = nullptr;
    OVDisplayGroup* localities = nullptr;
    OVDisplayGroup* addresses = nullptr;
    OVEditingContext* context = nullptr;
};

// Return in the city field looks the address up; without zip and city, or without coordinates,
// the lookups beep, say what is missing and keep the list.
TEST_F(ContactsLocationForm, TheLookupsListTheAddressesFoundAndSayWhatIsMissing)
{
    auto berlin = savedLocality("Hof", {{"zip", text("10115")}, {"city", text("Berlin")}, {"street", text("Invalidenstraße 3")}});
    FBMarkupController* viewer = openLocationOf(*berlin);
    ASSERT_TRUE(viewer && addresses);
    TextField* city = fieldLabelled("City:");
    ASSERT_TRUE(city);
    window->makeFirstResponder(city);
    pressKey(*window, Qt::Key_Return);
    endOfEvent();
    const auto found = addressTexts();
    EXPECT_EQ(found, (std::vector<std::string> {"10115 Berlin|Invalidenstraße"}));

    // Near the coordinates: the town centre the point lies in.
    auto placed = savedLocality("Platz", {{"x", number(13.3881)}, {"y", number(52.5322)}});
    ASSERT_TRUE(openLocationOf(*placed));
    click("Find Nearby");
    EXPECT_EQ(addressTexts(), (std::vector<std::string> {"10115 Berlin|(nil)"}));

    auto nowhere = savedLocality("Nirgends", {{"street", text("Invalidenstraße 1")}});
    struct Case {
        const char* button;
        const char* message;
    };
    for (const Case& each : {Case {"Find Address", "Contacts_1"}, {"Find Nearby", "Contacts_2"}}) {
        SCOPED_TRACE(each.button);
        ASSERT_TRUE(openLocationOf(*nowhere));
        const auto shown = addressTexts();
        const unsigned long beeps = Application::beepCount();
        messages.clear();
        click(each.button);
        EXPECT_GT(Application::beepCount(), beeps);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages.front(), SRErrorManager::messageForErrorIdent(*text(each.message), *text("TessarineBundle"))->utf8());
        EXPECT_EQ(addressTexts(), shown);
    }
}

// An address is applied without asking while the location has no coordinates or lies within the
// accepted distance; beyond it the question's default "No" keeps the location. Its coordinates
// always stay; Apply Coordinates takes the address's.
TEST_F(ContactsLocationForm, AnAddressFarFromTheCoordinatesIsAppliedOnlyWhenTheQuestionIsAnsweredYes)
{
    // The address found for the street lies here.
    const double foundX = 13.386, foundY = 52.530;
    struct Case {
        const char* name;
        std::optional<double> kilometresNorth;
        std::optional<SRAlertPanel::Answer> answer;
        bool applied;
    };
    const Case cases[] = {
        {"without coordinates", std::nullopt, std::nullopt, true},
        {"10.85 km away", 10.85, std::nullopt, true},
        {"11 km away, No", 11.0, SRAlertPanel::Answer::DefaultButton, false},
        {"11 km away, Yes", 11.0, SRAlertPanel::Answer::AlternateButton, true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        auto locality = savedLocality(each.name, {{"zip", text("10115")}, {"street", text("Invalidenstraße 1")}});
        auto location = as<OVObject>(locality->valueForKey(*text("location")));
        if (each.kilometresNorth) {
            location->takeValueForKey(number(foundX).get(), *text("x"));
            location->takeValueForKey(number(foundY + *each.kilometresNorth / kilometresPerDegree).get(), *text("y"));
            context->saveChanges();
        }
        const auto xBefore = valueText(location.get(), "x"), yBefore = valueText(location.get(), "y");
        FBMarkupController* viewer = openLocationOf(*locality);
        ASSERT_TRUE(viewer);
        click("Find Address");
        selectFirstAddress();
        std::vector<std::string> questions;
        SRAlertPanel::setAskStep([&](const String&, const String& message, const String& defaultButton, const String& otherButton) {
            questions.push_back(message.utf8());
            EXPECT_EQ(defaultButton.utf8(), "No");
            EXPECT_EQ(otherButton.utf8(), "Yes");
            return each.answer.value_or(SRAlertPanel::Answer::DefaultButton);
        });
        click("Apply Address");
        SRAlertPanel::setAskStep(nullptr);
        EXPECT_EQ(questions.size(), each.answer ? 1u : 0u);
        if (!questions.empty())
            EXPECT_EQ(questions.front(), SRErrorManager::messageForErrorIdent(*text("Contacts_33"), *text("TessarineBundle"))->utf8());
        OVObject* shown = shownLocation(*viewer);
        ASSERT_EQ(shown, location.get());
        EXPECT_EQ(valueText(shown, "zipCity"), each.applied ? "10115 Berlin" : "10115");
        EXPECT_EQ(valueText(shown, "street"), each.applied ? "Invalidenstraße" : "Invalidenstraße 1");
        EXPECT_EQ(valueText(shown, "x"), xBefore) << "the coordinates stay";
        EXPECT_EQ(valueText(shown, "y"), yBefore);
    }

    // Apply Coordinates: the selected address's position, kept when the location is saved.
    auto locality = savedLocality("Neu", {{"city", text("Berlin")}});
    FBMarkupController* viewer = openLocationOf(*locality);
    ASSERT_TRUE(viewer);
    click("Find Address");
    selectFirstAddress();
    click("Apply Coordinates");
    click("Save");
    EXPECT_EQ(valueText(shownLocation(*viewer), "xString"), "13,38800");
    EXPECT_EQ(valueText(shownLocation(*viewer), "yString"), "52,53200");
    const auto table = rowsInFile(*databaseFile(), "SELECT 'C' || TXCLASSID FROM TXCLASS WHERE NAME = 'Location'");
    const auto column = rowsInFile(*databaseFile(), "SELECT 'A' || TXPROPERTYID FROM TXPROPERTY WHERE NAME = 'y' AND "
                                                    "BACKTOTXCLASSPROPERTIESID = (SELECT TXCLASSID FROM TXCLASS WHERE NAME = 'Location')");
    const std::string key = textOfValue(shownLocation(*viewer)->primaryKey().get());
    const auto stored = rowsInFile(*databaseFile(), ("SELECT " + column.at(0).at(0) + " FROM " + table.at(0).at(0) + " WHERE TXOBJECTID = " + key).c_str());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_NEAR(std::stod(stored.at(0).at(0)), 52.532, 1e-4);
}

// The address of a qualified contact is never replaced.
TEST_F(ContactsLocationForm, TheAddressOfAQualifiedContactStays)
{
    auto location = insertObject(*context, "Contacts_Location", {{"zip", text("10115")}, {"street", text("Invalidenstraße 1")}});
    auto company = insertObject(*context, "Contacts_Company", {{"name", text("Geprüft AG")}, {"location", location}});
    company->takeValueForKey(Number::numberWithInt(1).get(), *text("isQualifiedContact"));
    context->saveChanges();
    auto* viewer = as<FBMarkupController>(localitiesForm->openViewerForObject(location.get(), nullptr, false));
    ASSERT_TRUE(viewer && viewer->mainWin());
    window = viewer->mainWin();
    for (FormTableView* table : viewsIn<FormTableView>(*window))
        if (OVDisplayGroup* group = table->displayGroup(); group && !group->dataSource())
            addresses = group;
    ASSERT_TRUE(addresses);
    click("Find Address");
    selectFirstAddress();
    messages.clear();
    click("Apply Address");
    EXPECT_EQ(messages, (std::vector<std::string> {SRErrorManager::messageForErrorIdent(*text("Contacts_38"), *text("TessarineBundle"))->utf8()}));
    EXPECT_EQ(valueText(shownLocation(*viewer), "street"), "Invalidenstraße 1");
}

// The pop-up chooses the locate server of the process: another open location form shows the
// choice when its window becomes key, and its lookups go to that server. The outside address
// service (here a stand-in speaking its framing) answers an address at no valid position too,
// which is not listed; its failure is reported with its own words and empties the list.
TEST_F(ContactsLocationForm, TheChosenLocateServerAnswersEveryFormOfTheProcess)
{
    const std::string answer = "<Response Status=\"0\"><ResultAddress " + mercatorAttributes(makePoint(13.40, 52.52))
        + " PostCode=\"10117\" City=\"Berlin\" Street=\"Unter den Linden\" Country=\"D\"/>"
          "<ResultAddress X=\"nan\" Y=\"5000000.0\" PostCode=\"10117\" City=\"Nirgendwo\"/></Response>";
    FakeMapAndGuideServer outside(FakeMapAndGuideServer::framed(answer));
    FakeMapAndGuideServer failing(FakeMapAndGuideServer::framed("<Response Status=\"3\" Descr=\"Adresse unbekannt\"/>"));
    ScopedUserDefault outsideHost("SRLocateRequest_IPADDRESS", "127.0.0.1"_s);
    std::optional<ScopedUserDefault> outsidePort;
    outsidePort.emplace("SRLocateRequest_PORT", Number::numberWithInt(outside.port()));

    auto first = savedLocality("Eins", {{"zip", text("10117")}, {"city", text("Berlin")}});
    auto second = savedLocality("Zwei", {{"zip", text("10115")}, {"city", text("Berlin")}});
    ASSERT_TRUE(openLocationOf(*first));
    Window* firstWindow = window;
    PopUpButton* firstPopUp = serverPopUp();
    ASSERT_TRUE(firstPopUp);
    EXPECT_EQ(firstPopUp->indexOfSelectedItem(), 1u) << "the own locate server at first";
    ASSERT_TRUE(openLocationOf(*second));
    Window* secondWindow = window;
    PopUpButton* secondPopUp = serverPopUp();
    ASSERT_TRUE(secondPopUp && secondPopUp != firstPopUp);

    firstPopUp->selectItemAtIndex(0);
    firstPopUp->sendAction(firstPopUp->action(), firstPopUp->target());
    EXPECT_EQ(SRLocateRequest::locateServer(), 0);
    EXPECT_EQ(secondPopUp->indexOfSelectedItem(), 1u) << "until its window becomes key";
    NotificationCenter::defaultCenter().postNotificationName(WindowDidBecomeKeyNotification, secondWindow);
    EXPECT_EQ(secondPopUp->indexOfSelectedItem(), 0u);

    window = secondWindow;
    click("Find Address");
    ASSERT_EQ(outside.requests().size(), 1u);
    EXPECT_NE(outside.requests().front().find("10115"), std::string::npos) << outside.requests().front();
    EXPECT_EQ(addressTexts(), (std::vector<std::string> {"10117 Berlin|Unter den Linden"})) << "the address at no valid position left out";

    outsidePort.reset();
    ScopedUserDefault failingPort("SRLocateRequest_PORT", Number::numberWithInt(failing.port()));
    messages.clear();
    const unsigned long beeps = Application::beepCount();
    click("Find Address");
    EXPECT_GT(Application::beepCount(), beeps);
    EXPECT_EQ(messages, (std::vector<std::string> {"Adresse unbekannt"}));
    EXPECT_TRUE(addressTexts().empty());

    // Back to the own server from the second form; the first follows when it becomes key.
    secondPopUp->selectItemAtIndex(1);
    secondPopUp->sendAction(secondPopUp->action(), secondPopUp->target());
    NotificationCenter::defaultCenter().postNotificationName(WindowDidBecomeKeyNotification, firstWindow);
    EXPECT_EQ(firstPopUp->indexOfSelectedItem(), 1u);
    window = firstWindow;
    click("Find Address");
    EXPECT_EQ(failing.requests().size(), 1u) << "the outside service asked no more";
}

// The coordinates panel asks longitude and latitude; Cancel, or a position off the map, keeps the
// location.
TEST_F(ContactsLocationForm, TheCoordinatesPanelPlacesTheLocation)
{
    auto locality = savedLocality("Feld", {{"x", number(10.0)}, {"y", number(50.0)}});
    FBMarkupController* viewer = openLocationOf(*locality);
    ASSERT_TRUE(viewer);
    auto typeInPanel = [this](const char* typed) {
        windowAnswers.push_back([typed = std::string(typed)](Window& panel) {
            if (typed.empty()) {
                pressKey(panel, Qt::Key_Escape);
                return;
            }
            auto fields = fieldsIn(panel);
            ASSERT_FALSE(fields.empty());
            fields.front()->setStringValue(*String::withUTF8(typed));
            panel.makeFirstResponder(fields.front());
            pressKey(panel, Qt::Key_Return);
        });
    };
    struct Case {
        const char* longitude;
        const char* latitude;
        const char* x;
        const char* y;
    };
    for (const Case& each : {Case {"13.5", "52.25", "13,50000", "52,25000"}, {"", nullptr, "13,50000", "52,25000"},
             {"14", "85", "13,50000", "52,25000"}}) {
        SCOPED_TRACE(each.longitude);
        typeInPanel(each.longitude);
        if (each.latitude)
            typeInPanel(each.latitude);
        click("Coordinates");
        EXPECT_TRUE(windowAnswers.empty()) << "as many questions as answers";
        windowAnswers.clear();
        EXPECT_EQ(valueText(shownLocation(*viewer), "xString"), each.x);
        EXPECT_EQ(valueText(shownLocation(*viewer), "yString"), each.y);
    }
}

// Map shows the location, marked "P", with the selected addresses on the shared map viewer.
TEST_F(ContactsLocationForm, TheMapShowsTheLocationMarkedWithTheSelectedAddresses)
{
    auto locality = savedLocality("Markt", {{"zip", text("10115")}, {"x", number(13.39)}, {"y", number(52.53)}});
    FBMarkupController* viewer = openLocationOf(*locality);
    ASSERT_TRUE(viewer);
    click("Find Address");
    selectFirstAddress();
    SRMapViewController& map = SRMapViewController::sharedController();
    map.reset();
    click("Map");
    ASSERT_TRUE(map.mapRequest());
    EXPECT_EQ(map.genericMapViewClient(), viewer->filesOwner());
    std::vector<std::string> marks;
    auto shown = map.mapRequest()->presentableObjects();
    ASSERT_TRUE(shown);
    for (const auto& each : shown->elements()) {
        auto* presentable = as<SRMapPresentableObject>(each.get());
        if (presentable && presentable->mark() && presentable->mark()->utf8() == "P") {
            EXPECT_NEAR(presentable->point().x, 13.39, 1e-5);
            EXPECT_NEAR(presentable->point().y, 52.53, 1e-5);
        }
        auto* protocol = dynamic_cast<SRMapPresentableObjectProtocol*>(each.get());
        auto mark = protocol ? protocol->mark() : nullptr;
        marks.push_back(mark ? mark->utf8() : "(none)");
    }
    std::sort(marks.begin(), marks.end());
    EXPECT_EQ(marks, (std::vector<std::string> {"10115 Berlin", "P"}));
}

// The map server program draws the location's mark, a pure red ring, at the location's place in
// the picture the shared viewer shows (a place in the map data of a town), and nowhere else.
TEST_F(ContactsLocationForm, TheLocationsMarkIsDrawnAtItsPlace)
{
    TwoTownsServed towns(MAP_SERVER_PROGRAM);
    ASSERT_NE(towns.server->port(), 0);
    RootPrefixScope root(*towns.folder.path);
    ScopedUserDefault raster("OSM_USEVECTOR", text("NO")), host("OSM_SERVER", text("127.0.0.1")), port("OSM_PORT", Number::numberWithInt(towns.server->port()));
    const Point place = towns.near(0, 1, 0);
    auto locality = savedLocality("Markt", {{"x", number(place.x)}, {"y", number(place.y)}});
    ASSERT_TRUE(openLocationOf(*locality));
    SRMapViewController& map = SRMapViewController::sharedController();
    map.reset();
    map.mapView()->setImage(nullptr);
    click("Map");
    ASSERT_TRUE(map.mapRequest());
    ASSERT_TRUE(runUntil([&] { return map.mapView()->image() != nullptr; }, 20)) << "the map server's picture";
    const Picture picture(Ref<BitmapImageRep>(&map.mapView()->image()->bitmap()));
    const Point pixel = map.mapRequest()->pixelFromGPS(place, picture.bounds().size);
    const auto pureRed = [](Pixel colour) { return colour[0] > 240 && colour[1] < 30 && colour[2] < 30; };
    const Rect around = makeRect(pixel.x - 16, pixel.y - 16, 32, 32);
    EXPECT_GE(picture.count(pureRed, around), 20u) << "the ring around the location's place";
    EXPECT_EQ(picture.count(pureRed), picture.count(pureRed, around)) << "and no red elsewhere";
}
