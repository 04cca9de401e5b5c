// A website of the program's database written into its root folder by the website form's
// controller, and the web host serving a session's pages inside that site's template: the site's
// menu around the page's form, read by python3's html.parser.

#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Platform/Core/Collections/Array.h"
#include "Tessarine/tests/WebHostTestSupport.h"
#include "Webbara/Desktop/SRWebsiteController.h"

#include <filesystem>

namespace {

// Builds a website from database records, has the form's controller write it into a folder, and
// then compares a page served by the web host with the template written there. The records must be
// saved and the files generated before the host starts, because its templatePath setting names
// that folder. After a log on, the session's cookie supplies both the identifier in the page's
// address and the credential sent with the request.
class WebsiteServedTest : public WebHostTest {
protected:
    // The website "Acme" with a menu of two entries and one page, written into the folder.
    void writeSite(const std::string& site)
    {
        std::filesystem::create_directory(site);
        auto connection = logOn("ROOT");
        ASSERT_TRUE(connection);
        auto* application = static_cast<OVApplicationContext*>(connection->editingContext());
        // Loaded before the first insert, which looks its entity up by name.
        application->loadApplication(text("Tessarine").get());
        auto insert = [&](const char* entity) {
            auto record = application->createObjectForEntity(application->entityNamed(*text(entity), false).get());
            EXPECT_TRUE(record && application->insertObject(*record)) << entity;
            return record;
        };
        auto website = insert("Website_Website");
        auto set = [](OVObject& record, const char* key, const std::string& value) { record.takeValueForKey(text(value.c_str()).get(), *text(key)); };
        set(*website, "name", "Acme");
        set(*website, "rootPath", site);
        set(*website, "template", "<html><head><title><KEY:titlePrefix>Acme</title></head><body><ul class=\"site\"><KEY:menuHTML></ul><content/></body></html>");
        set(*website, "templateForDynamicPages",
            "<html><head><title>Acme online</title></head><body><ul class=\"site\"><KEY:menuHTML></ul><div class=\"served\"><content/></div>"
            "<p class=\"foot\">Acme &amp; Co</p></body></html>");
        auto page = insert("Website_WebsitePage");
        set(*page, "name", "About us");
        set(*page, "html", "<p>Who we are</p>");
        website->addObjectToBothSidesOfRelationshipWithKey(page.get(), *text("pages"));
        // This record is only the root that holds the entries. It gets no title or address, and
        // the written menu shows its submenus alone.
        auto menu = insert("Website_Menu");
        website->takeValueForKey(menu.get(), *text("menu"));
        // The ampersand is stored raw and must come out as "Shop &amp; more" in the served HTML;
        // the entries are expected in this order.
        for (const auto& [title, href] : {std::pair {"Home", "index.html"}, std::pair {"Shop & more", "shop.html"}}) {
            auto entry = insert("Website_Menu");
            set(*entry, "title", title);
            set(*entry, "href", href);
            menu->addObjectToBothSidesOfRelationshipWithKey(entry.get(), *text("submenus"));
        }
        application->saveChanges();
        // Pending changes would mean that the save did not go through, so nothing is generated
        // then.
        ASSERT_FALSE(application->hasChanges());

        // The controller works on a display group, so no form window is needed, but the website
        // must be in the group and selected before generateHTML runs.
        auto websites = make<OVDisplayGroup>();
        websites->setObjectArray(Array::withObjects({website}).get());
        websites->selectObject(website.get());
        auto controller = make<SRWebsiteController>();
        controller->setWebsiteDisplayGroup(websites.get());
        controller->generateHTML();
    }
};

} // namespace

TEST_F(WebsiteServedTest, ASessionsPageComesInsideTheWrittenSitesTemplate)
{
    const std::string site = folder.path->utf8() + "/site";
    writeSite(site);
    for (const char* file : {"Aboutus.html", "template.html", "template_static.html", "template_dynamic.html"})
        EXPECT_TRUE(std::filesystem::exists(site + "/" + file)) << file;
    startHost("templatePath = \"" + site + "\";");

    auto [cookie, welcome] = logOnAs("ROOT", "");
    ASSERT_FALSE(cookie.empty()) << welcome;
    // Skips the cookie's first 13 characters and takes up to 35 after them for the address. A
    // cookie shorter than 13 would make substr throw.
    const std::string ident = cookie.substr(13, 35);
    auto persons = get(prefix + ident + "/DEMO-PERSONS-PAGE", cookie);
    ASSERT_TRUE(persons);
    EXPECT_EQ(persons->status, 200);
    const std::string& body = persons->body;
    // This title stands only in the template for dynamic pages, so it shows which of the two
    // templates the host used.
    EXPECT_NE(body.find("<title>Acme online</title>"), std::string::npos) << body;
    const size_t menu = body.find("<ul class=\"site\"><li><a href=\"index.html\" >Home</a>\n</li>\n<li><a href=\"shop.html\" >Shop &amp; more</a>\n</li></ul>");
    const size_t form = body.find("<form");
    const size_t foot = body.find("<p class=\"foot\">");
    EXPECT_NE(menu, std::string::npos) << body;
    // A position that was not found is npos, the largest size_t, so a missing form cannot come
    // before the foot and fails here.
    EXPECT_TRUE(menu < form && form < foot) << "the site's menu, then the page's form inside the site's frame\n" << body;
    const std::string shown = browserText(body);
    // Checked on the parsed text, where the field holds its value and the foot's "&amp;" reads as
    // a plain ampersand again.
    EXPECT_NE(shown.find("@name=id_3\n\n@value=Ada\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Acme & Co"), std::string::npos) << shown;
}
