// The website form of the program as a person reaches it: Forms → Website → Website, a website
// made with "New Website", its fields and templates typed, a page and a menu entry made, saved and
// generated into its root folder; every written file read by python3's html.parser.

#include "Platform/Gui/Lists/Browser.h"
#include "Platform/Gui/Text/TextView.h"
#include "Quarivo/Panels/GetObjectNameController.h"
#include "Quarivo/tests/PanelsTestSupport.h"
#include "Tessarine/tests/ContactsFormTestSupport.h"
#include "Webbara/tests/WebbaraTestSupport.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace {

class WebsiteFormTest : public ContactsFormTest {
protected:
    void typeInto(View& view, const std::string& typed)
    {
        window->makeFirstResponder(&view);
        postText(*window, QString::fromUtf8(typed.c_str()));
        deliverPostedInput();
        window->makeFirstResponder(nullptr);
        endOfEvent();
    }
    void typeInto(const char* label, const std::string& typed)
    {
        TextField* field = fieldLabelled(label);
        ASSERT_TRUE(field) << label;
        typeInto(*field, typed);
    }
    // The form's text views left to right, top to bottom: the two templates, the page's HTML.
    std::vector<TextView*> textViews() const
    {
        auto views = viewsIn<TextView>(*window);
        const auto at = [](TextView* view) { return view->convertPointToView(view->bounds().origin, nullptr); };
        std::sort(views.begin(), views.end(), [&](TextView* one, TextView* other) {
            return at(one).y != at(other).y ? at(one).y > at(other).y : at(one).x < at(other).x;
        });
        return views;
    }
    static std::string fileText(const std::filesystem::path& path)
    {
        std::ifstream in(path);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
};

} // namespace

TEST_F(WebsiteFormTest, AWebsiteMadeInTheFormIsWrittenIntoItsRootFolder)
{
    collectMessages();
    ASSERT_TRUE(openContactsForm("Website", "WEBSITE-WEBSITE", "Website"));
    const std::filesystem::path site = std::filesystem::path(folder.path->utf8()) / "site";
    std::filesystem::create_directory(site);

    click("New Website");
    typeInto("Name:", "Acme");
    typeInto("Company:", "Acme Ltd");
    typeInto("Root Path:", site.string());
    auto texts = textViews();
    ASSERT_EQ(texts.size(), 3u);
    typeInto(*texts[0], "<html><head><title><KEY:titlePrefix>Acme</title></head><body><ul><KEY:menuHTML></ul><content/></body></html>");
    typeInto(*texts[1], "<html><body><content/></body></html>");
    click("New Page");
    typeInto("Page:", "About us");
    typeInto(*texts[2], "<p>Who we are</p>");
    windowAnswers.push_back([](Window&) {
        GetObjectNameController& panel = GetObjectNameController::controller();
        panel.nameField()->setStringValue(*String::string());
        typeIntoNameField(panel, "Home");
        pressKey(*panel.mainWin(), Qt::Key_Return);
    });
    click("Add");
    EXPECT_TRUE(windowAnswers.empty()) << "Add asked for the entry's title";
    auto browsers = viewsIn<Browser>(*window);
    ASSERT_EQ(browsers.size(), 1u);
    ASSERT_TRUE(browsers.front()->loadedCellAtRowColumn(0, 0));
    EXPECT_EQ(browsers.front()->loadedCellAtRowColumn(0, 0)->stringValue()->utf8(), "Home");
    click("Save");
    OVDisplayGroup* websites = listOf("Website_Website");
    ASSERT_TRUE(websites);
    websites->clearSelection();
    websites->setSelectedIndex(0);
    EXPECT_EQ(window->title()->utf8(), "Acme") << "the window is titled with the selected website";
    click("Generate");
    EXPECT_TRUE(messages.empty()) << testing::PrintToString(messages);

    std::set<std::string> files;
    std::string joined;
    for (const auto& entry : std::filesystem::directory_iterator(site)) {
        files.insert(entry.path().filename().string());
        joined += (joined.empty() ? "" : "\x1e") + fileText(entry.path());
    }
    EXPECT_EQ(files, (std::set<std::string> {"Aboutus.html", "template.html", "template_static.html", "template_dynamic.html"}));
    EXPECT_EQ(htmlFaults(joined), "") << joined;
    const std::string about = fileText(site / "Aboutus.html");
    EXPECT_NE(about.find("<title>Acme Ltd - Acme</title>"), std::string::npos) << about;
    EXPECT_NE(about.find("<ul><li><a href=\"\" >Home</a>\n</li></ul><p>Who we are</p>"), std::string::npos) << about;
}
