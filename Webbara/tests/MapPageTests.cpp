/*
 * Drives map pages the way a browser does: a page gets a test map request, is rendered once, and
 * is then sent a form post whose button names are read from the rendered HTML. The fixture builds
 * the page, finds the button and makes the post; the tests then look at the page's request, its
 * response and the picture kept under the page's identifier. Rendering comes before posting,
 * because the button names are taken from it and a page's first request just shows the page.
 * Drawings, the kind of answer, the class registrations and the time limit are static state shared
 * between tests, so the fixture sets them up and resets them around each test.
 */
#include "Webbara/tests/MapPageTestSupport.h"
#include "Webbara/tests/WebbaraTestSupport.h"

#include "Baserik/Maps/SRMapLocation.h"
#include "Baserik/Routing/SRRouteRequest.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Baserik/tests/ServiceProcess.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Webbara/Pages/WOMapGooglePage.h"
#include "Webbara/Pages/WOMapPage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>

DEFINE_CLASS(MapPageTestRequest, SRMapRequest, c.archivable(););

// The same test request as a second map server.
class MapPageOtherServerRequest : public MapPageTestRequest {
    OBJECT_CLASS(MapPageOtherServerRequest)
public:
    // Classes are registered by server kind, so this number has to differ from
    // MapPageTestRequest::serverKind; with equal kinds the second registration would take the
    // place of the first and no change of server could be seen.
    static constexpr int32_t otherServerKind = 8;
};

DEFINE_CLASS(MapPageOtherServerRequest, MapPageTestRequest, c.archivable(););

namespace {

// A value that is not a String becomes "(none)", so a wrong header shows up as a readable mismatch
// instead of a null dereference.
std::string textOf(Object* value)
{
    auto* string = as<String>(value);
    return string ? string->utf8() : std::string("(none)");
}

// The bytes of a response's value.
std::string bytesOf(const Dictionary* response)
{
    // A null response and a value that is not Data both give an empty string. The length is passed
    // along because pictures and PDFs may contain zero bytes, at which a plain C string would end.
    auto* data = response ? as<Data>(response->objectForKey("value")) : nullptr;
    return data ? std::string(reinterpret_cast<const char*>(data->bytes()), data->length()) : std::string();
}

class MapPageTest : public WebPageTest {
protected:
    void SetUp() override
    {
        WebPageTest::SetUp();
        // Tests compare the execution count with absolute numbers such as 0 and 1 and pick
        // pictures by index, so the static state of the request class has to start afresh for each
        // test.
        MapPageTestRequest::prepare();
    }
    void TearDown() override
    {
        // The registrations are static and would outlast the fixture. Both kinds are cleared after
        // each test, although the second is registered by a single test.
        SRMapRequest::registerClassForMapServer(MapPageTestRequest::serverKind, nullptr);
        SRMapRequest::registerClassForMapServer(MapPageOtherServerRequest::otherServerKind, nullptr);
        // One test lowers the limit to 0.2 to make a request late; left like that, slower drawings
        // in later tests could count as failed.
        WOMapPage::setRequestTimeLimit(20);
        WebPageTest::TearDown();
    }

    // A map page of the class showing a test request for the section.
    template <class Page = WOMapPage>
    Page* mapPage(Rect section = makeRect(0, 0, 100, 80))
    {
        auto page = as<Page>(WOPage::pageOfClass(Page::staticClass(), context.get(), text("<html><body <bodyTags>><content/></body></html>").get(),
            text("sss1/WOMapPage").get()));
        // The ASSERT macros return without a value and so cannot stand in a function that returns
        // a pointer. The failure is recorded here and null goes back, which callers check with
        // ASSERT_TRUE.
        EXPECT_TRUE(page);
        if (!page)
            return nullptr;
        auto request = make<MapPageTestRequest>();
        request->setImageSize(makeSize(600, 400));
        // The whole section and the visible part start out equal, so what a button does to the
        // visible rect can be worked out from the section alone.
        request->setVisibleMapSection(section);
        request->setVisibleRect(section);
        page->setMapRequest(request.get());
        // The raw pointer handed back stays valid through the reference held in this list.
        pages.push_back(page);
        return page.get();
    }
    // The name of the page's button with the title.
    static std::string buttonNamed(const std::string& page, const std::string& title)
    {
        std::smatch match;
        // Escapes plus and minus, which are operators in a regular expression: the title "+" is
        // searched as value="\+". Other special characters in a title would still act as pattern.
        // The name is the first group, which cannot run past its closing quote. A missing button
        // comes back as a text naming it, so the cause can be seen in the posted field name.
        std::regex pattern("name=\"([^\"]+)\" value=\"" + std::regex_replace(title, std::regex(R"([+\-])"), R"(\$&)") + "\"");
        return std::regex_search(page, match, pattern) ? match[1].str() : std::string("(no button " + title + ")");
    }
    // A post of the map form with the pressed button and further values.
    Ref<MutableDictionary> mapPost(WOPage& page, const std::string& button, std::initializer_list<std::pair<std::string, std::string>> values = {})
    {
        auto request = MutableDictionary::dictionary();
        request->setObjectForKey(text("POST").get(), "method");
        request->setObjectForKey(&page, "sendingPage");
        request->setObjectForKey(text("Map").get(), "sendingFormName");
        // A button counts as pressed because its name is among the posted keys; the value "x" is
        // arbitrary and not the title. An empty name posts the form without any button.
        if (!button.empty())
            request->setObjectForKey(text("x").get(), *utf8Text(button));
        // An unticked checkbox is left out of a form post by browsers, so tests switch something
        // off by posting without its key.
        for (const auto& [key, value] : values)
            request->setObjectForKey(utf8Text(value).get(), *utf8Text(key));
        return request;
    }
    // The form field name of an outlet. The result is dereferenced at once, so the outlet has to
    // exist on the page.
    std::string ident(WOPage& page, const char* outlet) { return page.identForOutlet(*text(outlet))->utf8(); }
};

} // namespace

TEST_F(MapPageTest, ItsButtonsZoomAndPanTheSectionAndDropTheMap)
{
    struct Case {
        const char* button;
        Rect expected;
    };
    // Zooming keeps the centre: "+" takes 75 percent of 100 x 80, which is 75 x 60, and moves the
    // origin by half the difference, 12.5 and 10. "-" multiplies by 1.8 to 180 x 144 and moves the
    // origin to -40, -32, so the two do not undo each other. Panning shifts by an eighth of the
    // side, 12.5 across and 10 upwards, with y growing towards "Up".
    const Case cases[] = {{"+", makeRect(12.5, 10, 75, 60)}, {"-", makeRect(-40, -32, 180, 144)}, {"Right", makeRect(12.5, 0, 100, 80)},
        {"Left", makeRect(-12.5, 0, 100, 80)}, {"Up", makeRect(0, 10, 100, 80)}, {"Down", makeRect(0, -10, 100, 80)}};
    for (const Case& each : cases) {
        SCOPED_TRACE(each.button);
        // A new page for each case, so the moves do not add up from one button to the next.
        WOMapPage* page = mapPage();
        ASSERT_TRUE(page);
        const std::string shown = respond(*page, nullptr);
        ASSERT_TRUE(page->mapResponse());
        // The counter runs on through the loop, so the drawing is checked as a difference and not
        // as a total.
        const int before = MapPageTestRequest::executions;
        respond(*page, mapPost(*page, buttonNamed(shown, each.button)).get());
        const Rect visible = page->mapRequest()->visibleRect();
        EXPECT_EQ(visible.origin.x, each.expected.origin.x);
        EXPECT_EQ(visible.origin.y, each.expected.origin.y);
        EXPECT_EQ(visible.size.width, each.expected.size.width);
        EXPECT_EQ(visible.size.height, each.expected.size.height);
        EXPECT_EQ(MapPageTestRequest::executions, before + 1) << "the changed section is drawn anew";
    }
    // Without a request the buttons change nothing and nothing is drawn.
    auto bare = as<WOMapPage>(WOPage::pageOfClass(WOMapPage::staticClass(), context.get(), text("<content/>").get(), text("sss1/WOMapPage").get()));
    pages.push_back(bare);
    // Called directly, since no button name is at hand for this page; both methods have to cope
    // with a null map request.
    bare->zoomIn();
    bare->moveLeft();
    const int before = MapPageTestRequest::executions;
    respond(*bare, nullptr);
    EXPECT_EQ(MapPageTestRequest::executions, before);
    EXPECT_FALSE(bare->mapResponse());
}

TEST_F(MapPageTest, ThePictureIsRegisteredUnderThePagesIdentifierWhichTheImageNames)
{
    WOMapPage* page = mapPage();
    ASSERT_TRUE(page);
    const std::string shown = respond(*page, nullptr);
    auto* content = page->contentDicForKey(*page->uniqueIdent());
    ASSERT_TRUE(content);
    EXPECT_EQ(textOf(content->objectForKey("contentType")), "image/png");
    // The expected picture is wrapped in a dictionary of its own so that both sides are read by
    // the same helper.
    EXPECT_TRUE(bytesOf(content) == bytesOf(Dictionary::withEntries({{text("value"), MapPageTestRequest::pictures()[0]}}).get()));
    const std::string text = browserText(shown);
    // The line break at the end makes the whole attribute value match; without it an address that
    // merely begins with the identifier would pass.
    EXPECT_NE(text.find("@src=" + page->uniqueIdent()->utf8() + "\n"), std::string::npos) << text;
    EXPECT_NE(shown.find("onload=\"get_location()\""), std::string::npos) << "the body runs the position script";
    // Shown again, the kept picture serves; a zoom draws the next one under the same name.
    respond(*page, nullptr);
    // Two renderings have gone by and one drawing was made, so the second rendering used the kept
    // response.
    EXPECT_EQ(MapPageTestRequest::executions, 1);
    respond(*page, mapPost(*page, buttonNamed(shown, "+")).get());
    // Index 1 is the second picture, the one drawn after the zoom. The key is made with utf8Text
    // because the local string named text hides the helper function of that name from here on.
    EXPECT_TRUE(bytesOf(page->contentDicForKey(*page->uniqueIdent())) == bytesOf(Dictionary::withEntries({{utf8Text("value"), MapPageTestRequest::pictures()[1]}}).get()));
}

TEST_F(MapPageTest, TheMapServerChoiceKeepsTheSameServersMapAndCarriesTheRequestOver)
{
    WOMapPage* page = mapPage();
    ASSERT_TRUE(page);
    // One location and one text mark are put on the request so that the change of class further
    // down has something to carry over.
    page->mapRequest()->addLocationAtLocation(makePoint(8.5, 50.1));
    page->mapRequest()->addTextMark(text("Depot").get(), makePoint(8.6, 50.2));
    const std::string shown = respond(*page, nullptr);
    // Held by reference: if the page dropped this response, a new one could not be placed at the
    // same address and pass the identity check.
    Ref<SRMapResponse> computed(page->mapResponse());
    ASSERT_TRUE(computed);
    // The popup's value is the server kind.
    respond(*page, mapPost(*page, buttonNamed(shown, "Choose server"), {{ident(*page, "selPopUp"), std::to_string(MapPageTestRequest::serverKind)}}).get());
    EXPECT_EQ(page->mapResponse(), computed.get()) << "the same server keeps its map";
    EXPECT_EQ(MapPageTestRequest::executions, 1);
    // Called directly and not through a post, so no map is drawn in between and the dropped
    // response can be seen. Kind 0 leads to the plain SRMapRequest class, while section, image
    // size, locations and marks stay as they were.
    page->adjustMapRequestClassToMapServer(0);
    ASSERT_TRUE(page->mapRequest());
    EXPECT_EQ(&page->mapRequest()->objectClass(), &SRMapRequest::staticClass());
    EXPECT_FALSE(page->mapResponse());
    EXPECT_EQ(page->mapRequest()->locations()->count(), 1u);
    EXPECT_EQ(page->mapRequest()->textMarks()->count(), 1u);
    EXPECT_EQ(page->mapRequest()->visibleMapSection().size.width, 100);
    EXPECT_EQ(page->mapRequest()->imageSize().width, 600);
}

// With "My position" on, the visitor's position goes over to another server's request as the
// position: the next post moves it, and switched off it goes, however often the server changed.
TEST_F(MapPageTest, TheVisitorsPositionStaysOneLocationWhenTheMapServerChanges)
{
    SRMapRequest::registerClassForMapServer(MapPageOtherServerRequest::otherServerKind, &MapPageOtherServerRequest::staticClass());
    WOMapPage* page = mapPage();
    ASSERT_TRUE(page);
    // Kept to compare by identity at the end: after three changes of class the request must still
    // hold this very object and not a copy.
    Ref<SRMapLocation> depot = page->mapRequest()->addLocationAtLocation(makePoint(8.5, 50.1));
    const std::string shown = respond(*page, nullptr);
    // The button names come from the first rendering and serve for all steps, so a change of
    // server must not rename the buttons.
    auto positionPost = [&](const char* button, double longitude, int kind) {
        auto post = mapPost(*page, buttonNamed(shown, button), {{ident(*page, "showMeSwitch"), "on"}, {"longitude", std::to_string(longitude)}, {"latitude", "50.2"}});
        post->setObjectForKey(utf8Text(std::to_string(kind)).get(), *utf8Text(ident(*page, "selPopUp")));
        return post;
    };
    // Tells the visitor's position from the depot by its vehicle marker. Two locations with one
    // vehicle therefore mean that neither was lost or doubled.
    auto vehicles = [&] {
        int count = 0;
        for (const auto& location : page->mapRequest()->locations()->elements())
            count += static_cast<SRMapLocation*>(location.get())->isVehicleMarker() ? 1 : 0;
        return count;
    };
    struct Step {
        const char* button;
        int kind;
        const Class& requestClass;
    };
    // Covers a plain post, a change of server, a post on the changed server, and then the way back
    // and forth once more. Each "Show" posts the kind already in use, so these steps say nothing
    // about "Show" with another kind.
    const Step steps[] = {{"Show", MapPageTestRequest::serverKind, MapPageTestRequest::staticClass()},
        {"Choose server", MapPageOtherServerRequest::otherServerKind, MapPageOtherServerRequest::staticClass()},
        {"Show", MapPageOtherServerRequest::otherServerKind, MapPageOtherServerRequest::staticClass()},
        {"Choose server", MapPageTestRequest::serverKind, MapPageTestRequest::staticClass()},
        {"Choose server", MapPageOtherServerRequest::otherServerKind, MapPageOtherServerRequest::staticClass()},
        {"Show", MapPageOtherServerRequest::otherServerKind, MapPageOtherServerRequest::staticClass()}};
    double longitude = 8.6;
    for (const Step& step : steps) {
        // Moves the visitor in each step, so a position left over from the step before has the
        // wrong longitude.
        longitude += 0.01;
        SCOPED_TRACE(std::string(step.button) + " " + std::to_string(step.kind));
        respond(*page, positionPost(step.button, longitude, step.kind).get());
        ASSERT_EQ(&page->mapRequest()->objectClass(), &step.requestClass);
        EXPECT_EQ(page->mapRequest()->locations()->count(), 2u);
        EXPECT_EQ(vehicles(), 1);
        ASSERT_TRUE(page->currentLocation());
        // The page's own location must be the object in the current request's list. Were it one
        // left behind in the old request, the next post would move a point that is not on the map.
        EXPECT_NE(page->mapRequest()->locations()->indexOfObjectIdenticalTo(page->currentLocation()), NotFound);
        // The post carries the longitude as text with six decimals, for example "8.610000". The
        // expected value takes the same way through text, because the summed double may differ
        // from it in its last bits.
        EXPECT_EQ(page->currentLocation()->point().x, std::stod(std::to_string(longitude)));
    }
    // Switched off, only the request's own location stays.
    respond(*page, mapPost(*page, buttonNamed(shown, "Show")).get());
    EXPECT_FALSE(page->currentLocation());
    ASSERT_EQ(page->mapRequest()->locations()->count(), 1u);
    EXPECT_EQ(page->mapRequest()->locations()->objectAtIndex(0), depot.get());
}

TEST_F(MapPageTest, ThePDFIsOnePageOfThePictureAndAPDFMapGoesOutUnchanged)
{
    WOMapPage* page = mapPage();
    ASSERT_TRUE(page);
    const std::string shown = respond(*page, nullptr);
    // Asks the page directly because the headers are checked as well as the body.
    auto download = page->processSessionInfo(mapPost(*page, buttonNamed(shown, "PDF")).get(), nullptr);
    ASSERT_TRUE(download);
    EXPECT_EQ(textOf(download->objectForKey("contentType")), "application/pdf");
    EXPECT_EQ(textOf(download->objectForKey("contentDisposition")), "attachment; filename=Karte.pdf");
    ScratchFolder folder;
    auto path = folder / "Karte.pdf";
    ASSERT_TRUE(as<Data>(download->objectForKey("value"))->writeToFile(*path, true));
    // Error output is joined in, so a missing or failing pdfinfo shows its message in the failed
    // expectation.
    const std::string info = commandOutput("pdfinfo '" + path->utf8() + "' 2>&1");
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +1\n"))) << info;
    // One pixel of the 600 x 400 image becomes one point of the PDF page.
    EXPECT_TRUE(std::regex_search(info, std::regex("Page size: +600 x 400 pts"))) << info;
    // The page is shown again afterwards.
    EXPECT_NE(respond(*page, nullptr).find(page->uniqueIdent()->utf8()), std::string::npos);

    // The kind of answer is static and read when a map is drawn, so it has to be set before the
    // new page is rendered.
    MapPageTestRequest::answer = MapTestAnswer::pdf;
    WOMapPage* pdfPage = mapPage();
    const std::string pdfShown = respond(*pdfPage, nullptr);
    auto unchanged = pdfPage->processSessionInfo(mapPost(*pdfPage, buttonNamed(pdfShown, "PDF")).get(), nullptr);
    EXPECT_EQ(bytesOf(unchanged.get()), std::string(MapPageTestRequest::pdf()->view()));
    EXPECT_EQ(textOf(unchanged->objectForKey("contentDisposition")), "attachment; filename=Karte.pdf");
}

TEST_F(MapPageTest, AFailingMapLeavesThePageWithoutPictureAndThePDFSaysSo)
{
    MapPageTestRequest::answer = MapTestAnswer::failure;
    WOMapPage* page = mapPage();
    ASSERT_TRUE(page);
    const std::string shown = respond(*page, nullptr);
    EXPECT_FALSE(page->contentDicForKey(*page->uniqueIdent()));
    // The image element is written even when there is no picture, so the page keeps its shape and
    // the same name serves once a drawing succeeds.
    EXPECT_NE(browserText(shown).find("@src=" + page->uniqueIdent()->utf8()), std::string::npos);
    page->setMapRequest(page->mapRequest());
    // With no map to put into a PDF, the post is answered with the page and a message instead of a
    // download.
    const std::string failed = respond(*page, mapPost(*page, buttonNamed(shown, "PDF")).get());
    EXPECT_NE(browserText(failed).find("Map generation failed!"), std::string::npos) << failed;

    // A request beyond the time limit counts as failed; the page goes on with the same section.
    MapPageTestRequest::answer = MapTestAnswer::slow;
    WOMapPage::setRequestTimeLimit(0.2);
    WOMapPage* slow = mapPage(makeRect(1, 2, 3, 4));
    // Holding the first request keeps its address taken, so the check for a different request
    // cannot fail by chance through reuse of the memory.
    Ref<SRMapRequest> running(slow->mapRequest());
    respond(*slow, nullptr);
    EXPECT_FALSE(slow->mapResponse());
    EXPECT_FALSE(slow->contentDicForKey(*slow->uniqueIdent()));
    ASSERT_TRUE(slow->mapRequest());
    EXPECT_NE(slow->mapRequest(), running.get()) << "the page leaves the late request to its thread";
    EXPECT_EQ(slow->mapRequest()->visibleMapSection().origin.y, 2);
}

TEST_F(MapPageTest, TheVisitorsPositionCountsOnlyAsFiniteDegreesWithTheSwitchOn)
{
    struct Case {
        const char* switchValue;
        const char* longitude;
        const char* latitude;
        bool shown;
    };
    // The switch is read without regard to case. Refused are a number too large for a double
    // ("1e999" becomes infinite), "nan", a longitude beyond 180, a latitude beyond 90, a decimal
    // comma and an empty text. One bad coordinate is enough to refuse the pair.
    const Case cases[] = {{"on", "8.52", "50.11", true}, {"ON", "-179.9", "-79.9", true}, {"on", "1e999", "50", false}, {"on", "8.5", "nan", false},
        {"on", "180.5", "50", false}, {"on", "8.5", "-91", false}, {"on", "8,5", "50", false}, {"on", "", "50", false}, {"off", "8.5", "50", false},
        {nullptr, "8.5", "50", false}};
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.switchValue ? each.switchValue : "(none)") + " " + each.longitude + " " + each.latitude);
        WOMapPage* page = mapPage();
        ASSERT_TRUE(page);
        const std::string shown = respond(*page, nullptr);
        auto post = mapPost(*page, buttonNamed(shown, "Show"), {{"longitude", each.longitude}, {"latitude", each.latitude}});
        // A null switch value stands for a form that does not send the field at all, so the key is
        // added separately and not with the other values.
        if (each.switchValue)
            post->setObjectForKey(text(each.switchValue).get(), *utf8Text(ident(*page, "showMeSwitch")));
        const std::string answered = respond(*page, post.get());
        // The switch is remembered even when the coordinates are refused: "on" with "1e999" leaves
        // the page showing the position, but with no location.
        EXPECT_EQ(page->showsCurrentLocation(), each.switchValue && std::string(each.switchValue) != "off");
        EXPECT_EQ(page->currentLocation() != nullptr, each.shown);
        EXPECT_EQ(page->mapRequest()->locations()->count(), each.shown ? 1u : 0u);
        if (!each.shown)
            continue;
        EXPECT_TRUE(page->currentLocation()->isVehicleMarker());
        EXPECT_EQ(page->currentLocation()->mark()->utf8(), "Fahrzeug");
        EXPECT_EQ(page->currentLocation()->point().x, std::stod(each.longitude));
        // The fixture gave the request a visible rect; once a position has been shown, that rect
        // does not count as set by hand.
        EXPECT_FALSE(page->mapRequest()->visibleRectManuallySet());
        EXPECT_NE(answered.find("checked"), std::string::npos) << "the switch shows as on";
        // Switched off, the position goes again.
        respond(*page, mapPost(*page, buttonNamed(shown, "Show")).get());
        EXPECT_FALSE(page->currentLocation());
        EXPECT_EQ(page->mapRequest()->locations()->count(), 0u);
        // Switched on without a position (the browser told none), the one shown goes from the map.
        const std::string switchIdent = ident(*page, "showMeSwitch");
        // The post before this one took the position away, so it is set again first; otherwise
        // there would be nothing for the post without coordinates to remove.
        respond(*page, mapPost(*page, buttonNamed(shown, "Show"), {{switchIdent, "on"}, {"longitude", each.longitude}, {"latitude", each.latitude}}).get());
        ASSERT_TRUE(page->currentLocation());
        const int drawn = MapPageTestRequest::executions;
        respond(*page, mapPost(*page, buttonNamed(shown, "Show"), {{switchIdent, "on"}}).get());
        EXPECT_FALSE(page->currentLocation());
        EXPECT_EQ(page->mapRequest()->locations()->count(), 0u);
        EXPECT_EQ(MapPageTestRequest::executions, drawn + 1) << "the picture without the position";
    }
}

TEST_F(MapPageTest, ARouteIsAskedForOnlyBetweenExactlyTwoLocations)
{
    // The route server refuses at once: no route is drawn, but the request shows what was asked.
    ScopedUserDefault address("SRRouteRequest_IPADDRESS", text("127.0.0.1"));
    ScopedUserDefault port("SRRouteRequest_PORT", Number::numberWithInt(unusedTCPPort()));
    // One and three lie on either side of the accepted count of two.
    for (int count : {1, 2, 3}) {
        SCOPED_TRACE(count);
        WOMapPage* page = mapPage();
        ASSERT_TRUE(page);
        for (int index = 0; index < count; ++index)
            page->mapRequest()->addLocationAtLocation(makePoint(8.5 + 0.01 * index, 50.1));
        const std::string shown = respond(*page, nullptr);
        auto post = mapPost(*page, buttonNamed(shown, "Show"), {{ident(*page, "routeSwitch"), "On"}});
        respond(*page, post.get());
        // The switch stays on whatever the number of locations; what depends on the count is
        // whether a route request is made.
        EXPECT_TRUE(page->showsRoute());
        EXPECT_FALSE(page->routeResponse());
        if (count != 2) {
            EXPECT_FALSE(page->routeRequest());
            continue;
        }
        ASSERT_TRUE(page->routeRequest());
        EXPECT_TRUE(page->routeRequest()->generateNodes());
        EXPECT_EQ(page->routeRequest()->nodes()->count(), 2u);
        respond(*page, mapPost(*page, buttonNamed(shown, "Show")).get());
        EXPECT_FALSE(page->routeRequest()) << "switched off, the route goes";
    }
}

TEST_F(MapPageTest, TheBrowserDrawnPageCentresOnItsLocationsAndWritesThemSafelyForItsScript)
{
    auto* page = mapPage<WOMapGooglePage>();
    ASSERT_TRUE(page);
    auto* request = page->mapRequest();
    // An HTML parser ends a script element at the first closing tag, even inside a JSON string, so
    // this mark has to be written in another form within the data block.
    request->addLocationAtLocation(makePoint(8, 50))->setMark(text("</script><script>alert(1)</script>").get());
    request->addLocationAtLocation(makePoint(10, 52))->setMark(text("Quote \" and \\ back").get());
    // A location whose latitude is unknown.
    auto unknown = make<SRMapLocation>();
    // Left out of the centre: longitudes 8 and 10 give 9 and latitudes 50 and 52 give 51. Counted
    // in, 30 would move the longitude to 16 and the latitude would be no number. The location
    // still appears in the data, with an empty mark.
    unknown->setPoint(makePoint(30, NAN));
    request->addLocations(Array::withObjects({unknown}).get());
    const std::string shown = respond(*page, nullptr);
    EXPECT_EQ(MapPageTestRequest::executions, 0) << "the browser draws the map";
    EXPECT_NE(shown.find("data-center-longitude=\"9.000000\""), std::string::npos) << shown;
    EXPECT_NE(shown.find("data-center-latitude=\"51.000000\""), std::string::npos) << shown;
    EXPECT_EQ(shown.find("<script>alert"), std::string::npos) << "no text of a location leaves the data block";
    const size_t start = shown.find("id=\"mapData\">");
    ASSERT_NE(start, std::string::npos) << shown;
    // 13 is the length of the searched text id="mapData">, so the JSON begins right behind the
    // bracket.
    const size_t from = start + 13;
    // Cuts at the first closing tag, as a browser does. A mark written out as it is would shorten
    // the JSON here and make the parser below fail.
    const std::string json = shown.substr(from, shown.find("</script>", from) - from);
    ScratchFolder folder;
    auto path = folder / "data.json";
    ASSERT_TRUE(utf8Text(json)->writeToFile(*path, true, StringEncoding::UTF8));
    // A separate JSON parser reads the block back. The expected text is Python's way of printing a
    // list, which doubles the single backslash of the mark; the third entry is the location
    // without a mark.
    EXPECT_EQ(commandOutput("/usr/bin/python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print([l[\"mark\"] for l in d[\"locations\"]])' '" + path->utf8() + "'"),
        "['</script><script>alert(1)</script>', 'Quote \" and \\\\ back', '']\n");
    EXPECT_TRUE(page->boolForKey(*text("locations")));
    EXPECT_FALSE(page->boolForKey(*text("routeNodes")));
    EXPECT_FALSE(page->boolForKey(*text("other")));
    // A key the page does not know gives false and null and raises no exception.
    EXPECT_FALSE(page->valueForKey(*text("other")));

    // The smaller page is a map page of its own form.
    auto* mini = mapPage<WOMapMiniPage>();
    ASSERT_TRUE(mini);
    EXPECT_NE(browserText(respond(*mini, nullptr)).find("@width=300"), std::string::npos);
    // Unlike the browser-drawn page, this one has a picture registered, and its image is 300 wide
    // although the request was given 600.
    EXPECT_TRUE(mini->contentDicForKey(*mini->uniqueIdent()));
}
