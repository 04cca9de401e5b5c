// The map page's route between its two locations, asked of the route server program and drawn by
// the own map engine into the picture the page registers, posted to as the web host posts: the
// route shows as soon as the switch is on, goes again with the switch off, and is drawn once
// however often the map is drawn anew.

#include "Baserik/Maps/SRHintPath.h"
#include "Baserik/Maps/SRMapLocation.h"
#include "Baserik/Maps/SRMapRequest.h"
#include "Baserik/Routing/SRRouteResponse.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Mapestra/MapClient/VIZMapRequest.h"
#include "Mapestra/tests/MapServerTestSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Tessarine/tests/TwoTownsServed.h"
#include "Webbara/Pages/WOMapPage.h"
#include "Webbara/tests/WebbaraTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

using Pixels = std::vector<std::array<unsigned, 4>>;

Ref<String> utf8(const std::string& text) { return String::withUTF8(text.c_str()); }

class MapPageRoute : public testing::Test {
protected:
    static void SetUpTestSuite() { towns = new TwoTownsServed(ROUTE_SERVER_PROGRAM); }
    static void TearDownTestSuite()
    {
        delete towns;
        towns = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(towns->server->port(), 0);
        // The map engine draws in this process from the towns' map data.
        root.emplace(*towns->folder.path);
    }
    void TearDown() override
    {
        pages.clear();
        root.reset();
    }

    // A map page of a picture of the own engine around a place in each town; the section the
    // engine chooses for them, or the one given.
    WOMapPage* mapPage(std::optional<Rect> section = std::nullopt)
    {
        auto page = as<WOMapPage>(WOPage::pageOfClass(WOMapPage::staticClass(), nullptr, utf8("<html><body <bodyTags>><content/></body></html>").get(),
            utf8("sss1/WOMapPage").get()));
        EXPECT_TRUE(page);
        if (!page)
            return nullptr;
        auto request = make<VIZMapRequest>();
        request->setImageSize(makeSize(600, 400));
        request->addLocationAtLocation(towns->near(0, 1, 0));
        request->addLocationAtLocation(towns->near(1, 2, 3));
        if (section) {
            request->setVisibleMapSection(*section);
            request->setVisibleRect(*section);
        } else {
            request->determineVisibleRect();
        }
        page->setMapRequest(request.get());
        pages.push_back(page);
        return page.get();
    }
    // The picture of the page's section drawn for a page that never had a route.
    Pixels withoutRoute(WOMapPage& page)
    {
        WOMapPage* plain = mapPage(page.mapRequest()->visibleRect());
        if (!plain)
            return {};
        respond(*plain, nullptr);
        return picture(*plain);
    }
    std::string respond(WOMapPage& page, const Dictionary* request) { return bodyOf(page.processSessionInfo(request, nullptr).get()); }
    // The map form posted with the button of the title pressed and the route switch on or off.
    std::string press(WOMapPage& page, const std::string& shown, const std::string& title, bool route)
    {
        std::smatch match;
        const std::regex button("name=\"([^\"]+)\" value=\"" + std::regex_replace(title, std::regex(R"([+\-])"), R"(\$&)") + "\"");
        EXPECT_TRUE(std::regex_search(shown, match, button)) << title << " in " << shown;
        auto request = MutableDictionary::dictionary();
        request->setObjectForKey(utf8("POST").get(), "method");
        request->setObjectForKey(&page, "sendingPage");
        request->setObjectForKey(utf8("Map").get(), "sendingFormName");
        request->setObjectForKey(utf8(title).get(), *utf8(match[1].str()));
        if (route)
            request->setObjectForKey(utf8("on").get(), *page.identForOutlet(*utf8("routeSwitch")));
        return respond(page, request.get());
    }
    // The pixels of the picture the page registered for its image element.
    static Pixels picture(WOMapPage& page)
    {
        auto* content = page.contentDicForKey(*page.uniqueIdent());
        auto* png = content ? as<Data>(content->objectForKey("value")) : nullptr;
        auto bitmap = png ? BitmapImageRep::imageRepWithData(*png) : nullptr;
        Pixels pixels;
        if (!bitmap)
            return pixels;
        for (size_t y = 0; y < bitmap->pixelsHigh(); ++y)
            for (size_t x = 0; x < bitmap->pixelsWide(); ++x)
                bitmap->getPixel(pixels.emplace_back(), x, y);
        return pixels;
    }
    // The pixels that turned purple from one picture to the next (the route's colour over the map):
    // less green than before, and more red and blue than green.
    static size_t purpledPixels(const Pixels& before, const Pixels& after)
    {
        size_t count = 0;
        for (size_t index = 0; index < before.size() && index < after.size(); ++index) {
            const auto& [r, g, b, a] = after[index];
            if (g + 20 < before[index][1] && r > g + 20 && b > g + 20)
                ++count;
        }
        return count;
    }

    static TwoTownsServed* towns;
    std::optional<RootPrefixScope> root;
    std::vector<Ref<WOMapPage>> pages;
    ScopedUserDefault routeHost {"OSM_SERVER", utf8("127.0.0.1")};
    ScopedUserDefault routePort {"OSM_ROUTE_PORT", Number::numberWithInt(towns ? towns->server->port() : 0)};
    ScopedUserDefault pictures {"OSM_USEVECTOR", utf8("NO")};
};

TwoTownsServed* MapPageRoute::towns = nullptr;

} // namespace

TEST_F(MapPageRoute, TheRouteIsDrawnAtOnceOnceOnlyAndGoesWithItsSwitch)
{
    WOMapPage* page = mapPage();
    ASSERT_TRUE(page);
    const std::string shown = respond(*page, nullptr);
    ASSERT_EQ(picture(*page).size(), 600u * 400u) << shown;

    // Switched on and shown: the route server's route is in the very next picture.
    press(*page, shown, "Show", true);
    ASSERT_TRUE(page->routeResponse()) << "the route server answered";
    EXPECT_GT(page->routeResponse()->nodes()->count(), 4u);
    ASSERT_EQ(page->mapRequest()->hintPaths()->count(), 1u);
    EXPECT_EQ(page->routePath(), page->mapRequest()->hintPaths()->objectAtIndex(0));
    EXPECT_GT(purpledPixels(withoutRoute(*page), picture(*page)), 200u) << "the route's line in the picture";

    // Drawn anew for a zoom, the route is still one line.
    press(*page, shown, "+", true);
    EXPECT_EQ(page->mapRequest()->hintPaths()->count(), 1u);
    press(*page, shown, "+", true);
    EXPECT_EQ(page->mapRequest()->hintPaths()->count(), 1u) << "one line however often the map is drawn";
    const Pixels routed = picture(*page);

    // Switched off: the next picture is the map without it, and stays so after a zoom.
    press(*page, shown, "Show", false);
    EXPECT_FALSE(page->routeResponse());
    EXPECT_FALSE(page->routePath());
    EXPECT_EQ(page->mapRequest()->hintPaths()->count(), 0u);
    const Pixels cleared = picture(*page);
    EXPECT_GT(purpledPixels(cleared, routed), 200u) << "the zoomed picture had the route";
    EXPECT_TRUE(cleared == withoutRoute(*page)) << "the route has gone from the picture";
    press(*page, shown, "-", false);
    EXPECT_TRUE(picture(*page) == withoutRoute(*page)) << "no route after a zoom either";
}
