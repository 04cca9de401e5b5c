// The map page through the web host program: the menu leads a visitor to "Map", whose picture the
// own map engine's server program draws for the configured start section; the buttons zoom and
// download the map as PDF. Once more in Chromium headless, checked by the pixels of the picture.

#include "Tessarine/tests/TwoTownsServed.h"
#include "Tessarine/tests/WebHostTestSupport.h"

#include "Mapestra/tests/MapServerTestSupport.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <set>

namespace {

// The first match's group of the pattern in the text, empty without.
std::string firstMatch(const std::string& text, const std::string& pattern)
{
    // The pattern needs a group of its own, since the answer is group 1 and not the whole match;
    // further groups are ignored.
    std::smatch match;
    return std::regex_search(text, match, std::regex(pattern)) ? match[1].str() : std::string();
}

// The number of distinct colours of the picture's pixels, every fourth pixel each way.
size_t coloursOf(const std::string& png)
{
    auto bitmap = BitmapImageRep::imageRepWithData(*Data::withBytes(png.data(), png.size()));
    // Bytes that are no picture count as 0 colours, so the callers' "more than 3" fails without a
    // null being used.
    if (!bitmap)
        return 0;
    std::set<std::array<unsigned, 4>> colours;
    // A picture of 600 x 400 gives 150 x 100 = 15000 samples.
    for (size_t y = 0; y < bitmap->pixelsHigh(); y += 4)
        for (size_t x = 0; x < bitmap->pixelsWide(); x += 4) {
            std::array<unsigned, 4> pixel {};
            bitmap->getPixel(pixel, x, y);
            colours.insert(pixel);
        }
    return colours.size();
}

class WebHostMapPageTest : public WebHostTest {
protected:
    // The map server is started once for the suite. This has to happen before the first SetUp,
    // because SetUp asks hostSettings() for the server's port.
    static void SetUpTestSuite() { towns = new TwoTownsServed(MAP_SERVER_PROGRAM); }
    static void TearDownTestSuite()
    {
        delete towns;
        // A repeated run of the suite in the same process sets the pointer anew.
        towns = nullptr;
    }
    std::string hostSettings() const override
    {
        // The host learns the map server's port through its user defaults, and its start section
        // is the extent computed from the served network.
        const Rect extent = syntheticMapExtent(towns->network);
        return "mapServer = 2; mapStartSection = \"" + textFromRect(extent)->utf8() + "\"; userDefaults = { OSM_SERVER = \"127.0.0.1\"; OSM_PORT = "
            + std::to_string(towns->server->port()) + "; OSM_USEVECTOR = NO; };";
    }

    // The map page's address and the page, reached from the welcome page's menu.
    std::pair<std::string, std::string> openMap(const std::string& cookie, const std::string& welcome)
    {
        const std::string link = firstMatch(welcome, "<a href=\"http://[^/]+(/[^\"]+)\">Map</a>");
        EXPECT_FALSE(link.empty()) << welcome;
        auto page = get(link, cookie);
        return {link, page ? page->body : std::string()};
    }
    // The picture the page's image element names.
    httplib::Result picture(const std::string& link, const std::string& page, const std::string& cookie)
    {
        // The source is relative to the page, so it replaces what follows the link's last slash:
        // "/x/WOMapPage" with "p.png" gives "/x/p.png".
        const std::string source = firstMatch(page, "<img name=\"[^\"]*\" src=\"([^\"]+)\"");
        EXPECT_FALSE(source.empty()) << page;
        return get(link.substr(0, link.rfind('/') + 1) + source, cookie);
    }
    // A post of the map form with the button of the title pressed.
    httplib::Result press(const std::string& link, const std::string& page, const std::string& title, const std::string& cookie)
    {
        // "+" and "-" are escaped for the pattern. A bare "+" would repeat the quote before it, so
        // the pattern would match a field with an empty value instead of the button.
        const std::string button = firstMatch(page, "name=\"([^\"]+)\" value=\"" + std::regex_replace(title, std::regex(R"([+\-])"), R"(\$&)") + "\"");
        EXPECT_FALSE(button.empty()) << title << " in " << page;
        // Like a browser, this sends the pressed button alone of all the buttons. Number and token
        // come from the page given, so callers pass the latest answer.
        return post(link, {{button, title}, {"sendingFormName", "Map"}, {"sendingPageNumber", hiddenField(page, "sendingPageNumber")},
                              {"csrfToken", hiddenField(page, "csrfToken")}}, cookie);
    }

    static TwoTownsServed* towns;
};

TwoTownsServed* WebHostMapPageTest::towns = nullptr;

} // namespace

TEST_F(WebHostMapPageTest, TheMenuLeadsToTheMapWhoseButtonsZoomAndDownloadAPDF)
{
    // Without a port there is no server to draw pictures, so the test stops here rather than
    // failing at each later step.
    ASSERT_NE(towns->server->port(), 0);
    auto [cookie, welcome] = logOnAs("ROOT", "");
    ASSERT_FALSE(cookie.empty()) << welcome;
    auto [link, page] = openMap(cookie, welcome);
    EXPECT_TRUE(link.ends_with("/WOMapPage")) << link;
    auto first = picture(link, page, cookie);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200);
    EXPECT_EQ(first->get_header_value("Content-Type"), "image/png");
    auto bitmap = BitmapImageRep::imageRepWithData(*Data::withBytes(first->body.data(), first->body.size()));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->pixelsWide(), 600u);
    EXPECT_EQ(bitmap->pixelsHigh(), 400u);
    EXPECT_GT(coloursOf(first->body), 3u) << "streets and places on the land";

    // The link stays the same after a zoom; the new section shows in the picture that the answered
    // page names.
    auto zoomed = press(link, page, "+", cookie);
    ASSERT_TRUE(zoomed);
    EXPECT_EQ(zoomed->status, 200);
    auto second = picture(link, zoomed->body, cookie);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->get_header_value("Content-Type"), "image/png");
    EXPECT_NE(second->body, first->body) << "the zoomed section is drawn anew";

    // Pressed on the zoomed page, whose number and token are the latest. The answer is no HTML, so
    // keep() leaves it out of the checker's bodies.
    auto download = press(link, zoomed->body, "PDF", cookie);
    ASSERT_TRUE(download);
    EXPECT_EQ(download->get_header_value("Content-Type"), "application/pdf");
    EXPECT_NE(download->get_header_value("Content-Disposition").find("Karte.pdf"), std::string::npos);
    const std::string pdf = folder.path->utf8() + "/Karte.pdf";
    // The unnamed stream closes at the end of this statement, so the whole PDF is on disk before
    // pdfinfo reads it.
    std::ofstream(pdf, std::ios::binary) << download->body;
    const std::string info = commandOutput("pdfinfo '" + pdf + "' 2>&1");
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +1\n"))) << info;
    // One point of the page stands for one pixel of the 600 x 400 picture.
    EXPECT_TRUE(std::regex_search(info, std::regex("Page size: +600 x 400 pts"))) << info;
}

TEST_F(WebHostMapPageTest, InABrowserTheMapShowsItsPictureAndZoomsIn)
{
    ASSERT_NE(towns->server->port(), 0);
    // The script gets this path as its further argument and leaves there the sources of the pages
    // it loaded, which are read back below.
    const std::string pages = folder.path->utf8() + "/pages.html";
    const std::string screenshot = std::string(TEST_BINARY_DIR) + "/web-map-check.png";
    int status = 0;
    const std::string output = runBrowserScript(std::filesystem::path(WEB_BROWSER_CHECK).parent_path() / "map-browser-check.py", screenshot, pages, status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("buttons: +|-|Up|Down|Left|Right|Choose server|Show|PDF\n"), std::string::npos) << output;
    EXPECT_NE(output.find("picture: 600x400\n"), std::string::npos) << output;
    const std::string before = firstMatch(output, "before: (\\d+) colours, mean ([0-9,]+)\n");
    const std::string after = firstMatch(output, "after: (\\d+) colours, mean ([0-9,]+)\n");
    // Without a match the count is taken as 0, because std::stoi throws on an empty string.
    EXPECT_GT(std::stoi(before.empty() ? "0" : before), 3) << "a map, not a plain area or a missing picture\n" << output;
    EXPECT_GT(std::stoi(after.empty() ? "0" : after), 3) << output;
    // The whole lines are compared, so two pictures with the same number of colours still differ
    // by their means. Two missing lines are both empty and fail here too.
    EXPECT_NE(firstMatch(output, "before: (.*)\n"), firstMatch(output, "after: (.*)\n")) << "the zoomed picture differs\n" << output;
    EXPECT_NE(output.find("dialogs: 0"), std::string::npos) << output;
    std::ifstream loaded(pages, std::ios::binary);
    const std::string sources(std::istreambuf_iterator<char>(loaded), {});
    size_t start = 0;
    // The pages are separated by the character TearDown joins bodies with: "A", separator, "B"
    // adds A in the loop and the rest, B, after it. From there the browser's pages go through the
    // HTML checker as well.
    for (size_t end; (end = sources.find('\x1e', start)) != std::string::npos; start = end + 1)
        bodies.push_back(sources.substr(start, end - start));
    bodies.push_back(sources.substr(start));
}
