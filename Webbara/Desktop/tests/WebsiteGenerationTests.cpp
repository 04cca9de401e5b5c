// The website written into its root folder: pages of document sections and of stored HTML inside
// the website's template with its menu, the template files, and where nothing is written.
#include "Webbara/Desktop/tests/WebsiteTestSupport.h"

#include "Docuvane/Documents/SDMHTMLExport.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Panels/SavePanel.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Webbara/Desktop/SRWebsiteController.h"
#include "Webbara/Desktop/SRWebsiteFiles.h"
#include "Webbara/HTML/WebbaraMenu.h"

namespace {

constexpr double Now = 1900000000;

// An enumerator without elements takes its line with it: the news stand on a line of their own.
const char* const SiteTemplate = "<html><head><title><KEY:titlePrefix>Site</title></head><body>"
                                 "<ul><KEY:menuHTML></ul>\n<ENUMERATOR:newsEntries><p><CITEM:title></p></ENUMERATOR>\n"
                                 "<div><content/></div><a href=\"<CGIPREFIX>/Shop\">Shop</a> <a href=\"<MAINURL>/x\">x</a> <a href=\"<BASEURL>/y\">y</a>"
                                 "<ENuMERATOR:cart>cart</ENuMERATOR></body></html>";

class WebsiteGenerationTest : public WebsiteTest {
protected:
    void SetUp() override
    {
        WebsiteTest::SetUp();
        setValue(*website, "template", SiteTemplate);
        setValue(*website, "templateForDynamicPages", "<html><head><title><KEY:titlePrefix>Live</title></head><body><ul><KEY:menuHTML></ul><content/></body></html>");
        setValue(*website, "company", "Acme");
        setValue(*website, "host", "web.example");
        setNumber(*website, "port", 8081);
        setValue(*website, "baseURL", "https://acme.example");
        setValue(*website, "subdir", "en");
        controller = make<SRWebsiteController>();
        controller->setWebsiteDisplayGroup(websites.get());
        allSwitch = make<Button>();
        controller->setAllSwitch(allSwitch.get());
        controller->setClock([] { return Now; });
    }
    // A document changed the seconds before now: documents keep their time of change, the
    // sections below them none.
    Ref<OVObject> documentChanged(double secondsAgo, const char* title, const char* body)
    {
        auto changed = newDocument();
        setValue(*changed, "title", title);
        setValue(*changed, "body", body);
        changed->takeValueForKey(Date::dateWithTimeIntervalSince1970(Now - secondsAgo).get(), *text("modified"));
        return changed;
    }
    void generate()
    {
        context->saveChanges();
        controller->generateHTML();
    }

    Ref<SRWebsiteController> controller;
    Ref<Button> allSwitch;
};

} // namespace

// The pages of a site: stored HTML under the company's prefix, a document changed 299 seconds ago
// as the HTML export writes it, one changed 300 seconds ago left alone, the menu two levels deep,
// news newest first, the request-time markers of a static page resolved and the three template
// files keeping theirs; every file read back by the HTML checker.
TEST_F(WebsiteGenerationTest, WritesThePagesInTheTemplateWithTheMenuAndTheTemplateFiles)
{
    auto about = newPage("About us", "<p>We make <b>things</b>.</p>");
    auto notes = newPage("Notes", nullptr, documentChanged(299, "Recent notes", "Fresh words").get());
    newPage("Old Notes", nullptr, documentChanged(300, "Old notes", "Stale words").get());
    auto prefixed = newPage("Contact", "<p>Write to us.</p>");
    setValue(*prefixed, "titlePrefix", "Acme Ltd");
    auto menu = newMenu(nullptr, nullptr);
    website->takeValueForKey(menu.get(), *text("menu"));
    auto home = newMenu(menu.get(), "Home", about.get(), 0);
    auto team = newMenu(home.get(), "Team & friends", nullptr, 0);
    setValue(*team, "href", "team.html?a=1&b=2");
    newMenu(menu.get(), "Notes", notes.get(), 1);
    for (const auto& [title, seconds] : {std::pair {"older", 500.0}, std::pair {"newer", 100.0}}) {
        auto entry = insertRecord("Website_Entry");
        setValue(*entry, "title", title);
        entry->takeValueForKey(Date::dateWithTimeIntervalSince1970(Now - seconds).get(), *text("creation"));
        add(*website, "newsEntries", *entry);
    }
    generate();

    EXPECT_EQ(writtenFiles(), (std::set<std::string> {"Aboutus.html", "Notes.html", "Contact.html", "template.html", "template_static.html", "template_dynamic.html"}));
    std::string joined;
    for (const std::string& name : writtenFiles())
        joined += (joined.empty() ? "" : "\x1e") + written(name);
    EXPECT_EQ(htmlFaults(joined), "") << joined;

    const std::string aboutPage = written("Aboutus.html");
    const std::string adaptor = "http://web.example/cgi-bin/WebAdaptor/web.example/8081/";
    EXPECT_NE(aboutPage.find("<title>Acme - Site</title>"), std::string::npos) << aboutPage;
    EXPECT_NE(aboutPage.find("<div><p>We make <b>things</b>.</p></div>"), std::string::npos) << aboutPage;
    EXPECT_NE(aboutPage.find("<ul><li><a href=\"" + adaptor + "<SESSIONIDENT>/Aboutus.html\" >Home</a>\n<ul>\n"
                             "<li><a href=\"team.html?a=1&amp;b=2\" >Team &amp; friends</a>\n</li>\n</ul>\n</li>\n"
                             "<li><a href=\"" + adaptor + "<SESSIONIDENT>/Notes.html\" >Notes</a>\n</li></ul>"),
        std::string::npos)
        << aboutPage;
    EXPECT_NE(aboutPage.find("<p>newer</p><p>older</p>"), std::string::npos) << aboutPage;
    EXPECT_NE(aboutPage.find("<a href=\"" + adaptor + "Shop\">Shop</a> <a href=\"https://acme.example/en/x\">x</a> <a href=\"y\">y</a></body>"),
        std::string::npos)
        << "no cart, the main URL from base URL and sub folder, the base URL removed\n" << aboutPage;
    EXPECT_NE(written("Contact.html").find("<title>Acme Ltd - Site</title>"), std::string::npos);

    SDMHTMLExport export_;
    export_.setDestinationPath(String::withUTF8(root.string()));
    OVObject* section = as<OVObject>(notes->valueForKey(*text("section")).get());
    const std::string sectionHTML = SDMSection::htmlRepresentationWithHTMLGenerator(export_, *section, SDMSection::buildIdentifierDicForSection(*section).get())->utf8();
    EXPECT_NE(written("Notes.html").find("<div>" + sectionHTML + "</div>"), std::string::npos) << written("Notes.html");
    EXPECT_NE(browserText(written("Notes.html")).find("Fresh words"), std::string::npos);

    for (const char* name : {"template.html", "template_static.html"}) {
        const std::string kept = written(name);
        EXPECT_NE(kept.find("<title>Site</title>"), std::string::npos) << name << ": no title prefix after the pages\n" << kept;
        for (const char* marker : {"<content/>", "<CGIPREFIX>/Shop", "<MAINURL>/x", "<BASEURL>/y", "<ENuMERATOR:cart>"})
            EXPECT_NE(kept.find(marker), std::string::npos) << name << " keeps " << marker;
    }
    EXPECT_NE(written("template_dynamic.html").find("<title>Live</title></head><body><ul><li><a href=\"<CGIPREFIX>/<SESSIONIDENT>/Aboutus.html\" >Home</a>"),
        std::string::npos)
        << written("template_dynamic.html");
}

// With the switch on every section page is written, whatever its age; then the switch is off. A
// section without a time of change is always written. A website without web adaptor address
// (host, port) is written all the same.
TEST_F(WebsiteGenerationTest, TheSwitchWritesOldSectionsAndTurnsOff)
{
    setValue(*website, "host", nullptr);
    website->takeValueForKey(nullptr, *text("port"));
    newPage("Old", nullptr, documentChanged(3600, "Old notes", "Stale words").get());
    newPage("Timeless", nullptr, newSection(document.get(), "Undated", "Words").get());
    allSwitch->setState(1);
    generate();
    EXPECT_TRUE(writtenFiles().count("Old.html"));
    EXPECT_TRUE(writtenFiles().count("Timeless.html"));
    EXPECT_EQ(allSwitch->state(), 0);
    std::filesystem::remove(root / "Old.html");
    std::filesystem::remove(root / "Timeless.html");
    controller->generateHTML();
    EXPECT_FALSE(writtenFiles().count("Old.html"));
    EXPECT_TRUE(writtenFiles().count("Timeless.html"));
}

// A root that is not an absolute existing folder beeps and writes nothing; the switch stays on.
TEST_F(WebsiteGenerationTest, ARootThatIsNoAbsoluteExistingFolderWritesNothing)
{
    newPage("Page", "<p>x</p>");
    std::ofstream(root / "file") << "x";
    const std::string file = (root / "file").string();
    const std::string missing = (root / "missing").string();
    for (const char* rootPath : {static_cast<const char*>(nullptr), "/", "relative/site", missing.c_str(), file.c_str()}) {
        setValue(*website, "rootPath", rootPath);
        allSwitch->setState(1);
        const unsigned long beeps = Application::beepCount();
        generate();
        const std::string shown = rootPath ? rootPath : "(none)";
        EXPECT_EQ(Application::beepCount(), beeps + 1) << shown;
        EXPECT_EQ(writtenFiles(), (std::set<std::string> {"file"})) << shown;
        EXPECT_EQ(allSwitch->state(), 1) << shown;
    }
    EXPECT_FALSE(std::filesystem::exists(root.parent_path() / "Page.html"));
}

// Files stay in the root folder: a page whose name is no plain file name is reported and skipped,
// the pages after it still written; a link at a page's name is replaced, its target untouched.
TEST_F(WebsiteGenerationTest, PagesWriteOnlyPlainFilesInsideTheRoot)
{
    for (const char* name : {"../x", "a/b", "a\\b", ".hidden", "tab\tname", "   "})
        newPage(name, "<p>out</p>");
    newPage("Linked page", "<p>in</p>");
    const auto outside = root.parent_path() / "outside.html";
    std::ofstream(outside) << "kept";
    std::filesystem::create_symlink(outside, root / "Linkedpage.html");
    Ref<String> reported = SRErrorManager::messagesReportedDuring([&] { generate(); });

    EXPECT_EQ(writtenFiles(), (std::set<std::string> {"Linkedpage.html", "template.html", "template_static.html", "template_dynamic.html"}));
    EXPECT_FALSE(std::filesystem::exists(root.parent_path() / "x.html"));
    EXPECT_FALSE(std::filesystem::exists(root / "a"));
    EXPECT_FALSE(std::filesystem::is_symlink(root / "Linkedpage.html"));
    EXPECT_NE(written("Linkedpage.html").find("<p>in</p>"), std::string::npos) << written("Linkedpage.html");
    std::ifstream kept(outside);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
    const std::string messages = reported ? reported->utf8() : "";
    for (const char* name : {"../x", "a/b", "a\\b", ".hidden"})
        EXPECT_NE(messages.find(std::string(name) + " could not be written!"), std::string::npos) << messages;
}

// A page whose file cannot be written (a folder stands at its name) beeps and is reported with
// its path; the pages after it are not written, the template files still are.
TEST_F(WebsiteGenerationTest, APageThatCannotBeWrittenEndsThePagesButNotTheTemplates)
{
    newPage("First", "<p>1</p>");
    newPage("Blocked", "<p>2</p>");
    newPage("Last", "<p>3</p>");
    std::filesystem::create_directory(root / "Blocked.html");
    std::ofstream(root / "Blocked.html" / "kept") << "kept";
    allSwitch->setState(1);
    const unsigned long beeps = Application::beepCount();
    Ref<String> reported = SRErrorManager::messagesReportedDuring([&] { generate(); });

    EXPECT_EQ(Application::beepCount(), beeps + 1);
    EXPECT_EQ(reported ? reported->utf8() : "", (root / "Blocked.html").string() + " could not be written!");
    EXPECT_EQ(writtenFiles(), (std::set<std::string> {"First.html", "Blocked.html", "template.html", "template_static.html", "template_dynamic.html"}));
    EXPECT_TRUE(std::filesystem::exists(root / "Blocked.html" / "kept"));
    EXPECT_EQ(allSwitch->state(), 0);
}

// "Root Path…" asks for one folder, starting in the home folder; the folder chosen becomes the
// website's root path and shows in the field; a cancelled panel changes nothing.
TEST_F(WebsiteGenerationTest, TheRootPathIsAFolderChosenInAnOpenPanel)
{
    auto field = make<TextField>();
    controller->setPathField(field.get());
    const std::string before = root.string();
    const std::string chosen = (root.parent_path() / "chosen").string();
    std::filesystem::create_directory(chosen);
    for (const std::string& answer : {std::string(), chosen}) {
        SCOPED_TRACE(answer.empty() ? "cancelled" : "chosen");
        std::vector<std::string> shown;
        auto reply = after(0.05, ModalPanelRunLoopMode, [&] {
            auto* panel = as<OpenPanel>(Application::sharedApplication().modalWindow());
            ASSERT_NE(panel, nullptr);
            shown = {panel->title()->utf8(), panel->prompt()->utf8(), panel->directory()->utf8(), panel->canChooseFiles() ? "files" : "no files",
                panel->canChooseDirectories() ? "folders" : "no folders", panel->allowsMultipleSelection() ? "several" : "one"};
            if (answer.empty())
                return panel->cancel(nullptr);
            panel->setDirectory(*utf8Text(root.parent_path().string()));
            panel->setNameFieldStringValue(*text("chosen"));
            panel->ok(nullptr);
        });
        auto safety = modalRunGuard(0);
        controller->setRootPath();
        safety->invalidate();
        EXPECT_EQ(shown, (std::vector<std::string> {"Setting Root Path", "Path", FileManager::defaultManager().homeDirectory()->utf8(), "no files",
                             "folders", "one"}));
        const std::string expected = answer.empty() ? before : chosen;
        Ref<Object> rootPath = website->valueForKey(*text("rootPath"));
        EXPECT_EQ(as<String>(rootPath.get()) ? as<String>(rootPath.get())->utf8() : "(none)", expected);
        EXPECT_EQ(field->stringValue()->utf8(), answer.empty() ? "" : chosen);
    }
}

// Names of files of pages: blanks go, ".html" comes; anything that could leave the folder is none.
TEST(WebsiteFiles, PageFileNames)
{
    const std::pair<const char*, const char*> cases[] = {{"About us", "Aboutus.html"}, {"index", "index.html"}, {"Ä ö", "Äö.html"},
        {"a..b", nullptr}, {"../x", nullptr}, {"a/b", nullptr}, {"a\\b", nullptr}, {".htaccess", nullptr}, {"", nullptr}, {"  ", nullptr},
        {"new\nline", nullptr}, {"del\x7f", nullptr}};
    for (const auto& [name, expected] : cases) {
        Ref<String> file = websitePageFileName(*String::withUTF8(name));
        EXPECT_EQ(file ? file->utf8() : "(none)", expected ? expected : "(none)") << name;
    }
}

// Generating an unchanged site again changes no record.
TEST_F(WebsiteGenerationTest, GeneratingAgainChangesNoRecord)
{
    auto page = newPage("Home", "<p>x</p>");
    auto menu = newMenu(nullptr, nullptr);
    website->takeValueForKey(menu.get(), *text("menu"));
    newMenu(menu.get(), "Home", page.get(), 5);
    newMenu(menu.get(), "Second", page.get(), 9);
    generate();
    context->saveChanges();
    controller->generateHTML();
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(writtenFiles().count("Home.html"), 1u);
}

// A template that throws while a page is filled (a news entry's title asked for a key a text
// does not have) ends the generation with the exception, and the values of that generation go with it: the
// controller answers no page's content, prefix, menu or news afterwards.
TEST_F(WebsiteGenerationTest, AGenerationEndedByAnExceptionLeavesNoValuesBehind)
{
    newPage("About us", "<p>We make things.</p>");
    auto menu = newMenu(nullptr, nullptr);
    website->takeValueForKey(menu.get(), *text("menu"));
    newMenu(menu.get(), "Home", nullptr, 0);
    auto entry = insertRecord("Website_Entry");
    setValue(*entry, "title", "news");
    add(*website, "newsEntries", *entry);
    setValue(*website, "template", "<title><KEY:titlePrefix></title><ul><KEY:menuHTML></ul><content/>\n<ENUMERATOR:newsEntries><CITEM:title.noSuchKey></ENUMERATOR>\n");
    context->saveChanges();
    EXPECT_ANY_THROW(controller->generateHTML());
    for (const char* key : {"content", "menuHTML", "titlePrefix"}) {
        Ref<Object> value = controller->valueForKey(*text(key));
        EXPECT_EQ(value ? descriptionOf(value.get())->utf8() : "", "") << key;
    }
    EXPECT_FALSE(controller->valueForKey(*text("newsEntries"))) << "no website's news";
}
