// The page base: what a request does, the composed page and its placeholders, templates, page
// numbers and the lookup of page classes, on articles over a temporary SQLite file.

#include "Baserik/Translations/SRInfoCenter.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Webbara/Connectors/SRMarkupConnectors.h"
#include "Webbara/Pages/WOPageExtension.h"
#include "Webbara/tests/WebbaraTestSupport.h"

// A business page as the business bundle writes them: an action that fails, one that answers a
// download, and an outlet.
class WebTestPage : public WOPage {
    OBJECT_CLASS(WebTestPage)
public:
    // The number in the message is what the test searches for: it must turn up in the log and must
    // not turn up in the page.
    void explode(Object*) { throw InternalInconsistencyException("table TEST_ARTICLE is locked by process 4711"); }
    void download(Object* request)
    {
        lastRequest = request;
        // The answer is handed over through static state of the page class and not as a return
        // value, so whoever processes the request has to take it out again.
        setActionResultDic(Dictionary::withEntries({{String::withUTF8("contentType"), String::withUTF8("text/plain")}, {String::withUTF8("value"), String::withUTF8("file")}}).get());
    }
    // Not held: the request names the page, which would keep itself alive.
    Object* lastRequest = nullptr;
};

class CompanyPage : public WOPage {
    OBJECT_CLASS(CompanyPage)
};

// The part before the underscore is a module name. The class is found as "Person" when the
// application passed in has a module "Contacts".
class Contacts_PersonPage : public WOPage {
    OBJECT_CLASS(Contacts_PersonPage)
};

// Forms name their actions as text, so the methods have to be registered here to be found. The
// colon marks an action that receives the request as its argument.
DEFINE_CLASS(WebTestPage, WOPage, c.method("explode:", &WebTestPage::explode); c.method("download:", &WebTestPage::download););
DEFINE_CLASS(CompanyPage, WOPage, );
DEFINE_CLASS(Contacts_PersonPage, WOPage, );

namespace {

// A session as the web host's sessions answer a page.
class TestSession : public Object, public WOPageSession {
public:
    Ref<String> sessionIdent() const override { return String::withUTF8("sss1"); }
    void registerContentDic(Dictionary* content, const String& key) override { contents->setObjectForKey(content, key); }
    // Replaces the placeholder by exact text; a template that spaces or orders the attributes
    // differently keeps its hidden field.
    Ref<String> templateAfterReplacingFormMenuPlaceholder(const String& pageTemplate) override
    {
        return pageTemplate.stringByReplacingOccurrencesOfString(*String::withUTF8("<input type=\"hidden\" name=\"formMenuPlaceHolder\"/>"),
            *String::withUTF8("<li>Menu</li>"));
    }
    Ref<MutableDictionary> contents = MutableDictionary::dictionary();
};

// An application row: its modules by name.
Ref<Dictionary> applicationWithModules(std::initializer_list<const char*> names)
{
    auto modules = MutableArray::array();
    for (const char* name : names)
        modules->addObject(Dictionary::withEntries({{String::withUTF8("name"), String::withUTF8(name)}}).get());
    return Dictionary::withEntries({{String::withUTF8("allModules"), modules}});
}

class WebPageRequestTest : public WebPageTest {
protected:
    void SetUp() override
    {
        WebPageTest::SetUp();
        // Runs after the base set-up, which provides the file. Anvil has the lower ID and is the
        // row that the tests see and edit in the field "id_2".
        runSQL(*file, "INSERT INTO TEST_ARTICLE (ID, NAME, CODE) VALUES (1, 'Anvil', 'A-1'); INSERT INTO TEST_ARTICLE (ID, NAME, CODE) VALUES (2, 'Bolt', 'B-2');");
    }

    WOPage* testPage(const char* form, const char* pageTemplate = "<html><head><styles/></head><body <bodyTags>><content/></body></html>")
    {
        // Built by hand and not through pageForForm, so that the page is a WebTestPage and its two
        // actions can be reached from the form.
        auto page = make<WebTestPage>();
        // The name comes before the initialisation, which already builds the form into the
        // template and so has to know which form it is.
        page->setResourceName(text(form).get());
        EXPECT_TRUE(page->initWithEditingContext(context.get(), text(pageTemplate).get(), text("sss1/WebTestPage").get()));
        pages.push_back(page);
        return page.get();
    }
};

} // namespace

TEST_F(WebPageRequestTest, TheFirstRequestOnlyShowsThePage)
{
    auto* page = pageForForm("Articles.smib");
    EXPECT_FALSE(page->wasProcessedAtLeastOnce());
    // The values of a post to a page that has not been shown yet are dropped. The same post sent
    // again below is taken and saved, without any button being pressed.
    auto body = respond(*page, post(*page, {{"id_2", "Changed"}}).get());
    EXPECT_FALSE(context->hasChanges()) << "the posted value is not taken";
    EXPECT_NE(body.find("value=\"Anvil\""), std::string::npos);
    EXPECT_TRUE(page->wasProcessedAtLeastOnce());
    respond(*page, post(*page, {{"id_2", "Changed"}}).get());
    EXPECT_EQ(rowsInFile(*file, "SELECT NAME FROM TEST_ARTICLE WHERE ID = 1"), (std::vector<std::vector<std::string>> {{"Changed"}}));
}

TEST_F(WebPageRequestTest, AFailingActionShowsAGeneralTextInTheTemplateAndKeepsTheEdits)
{
    auto* page = testPage("Failing.smib");
    auto shown = respond(*page, nullptr);
    EXPECT_NE(shown.find("<style>td { color: navy; }</style>"), std::string::npos) << "the form's styles";
    EXPECT_NE(shown.find("<a href=\"home.html\"><img src=\"http://web.example/cgi-bin/WebAdaptor/web.example/8081/logo.png\""), std::string::npos)
        << "a bundle picture's placeholder becomes its address";
    // Starts after the first rendering, so the captured log belongs to the failing post.
    LogCapture log;
    // One post carries both an edit and the action. The edit reaches the context before the action
    // throws, and the exception keeps it from being saved, which is why the context has changes
    // while the file still says Anvil.
    auto body = respond(*page, post(*page, {{"id_2", "Anvil II"}, {"id_3", "Explode"}}, "Failing").get());
    EXPECT_NE(body.find("<body >The request could not be carried out.</body>"), std::string::npos) << body;
    EXPECT_EQ(body.find("4711"), std::string::npos) << "the details go to the log only";
    EXPECT_TRUE(log.containsText("table TEST_ARTICLE is locked by process 4711"));
    EXPECT_TRUE(context->hasChanges()) << "the edit stays in the context";
    EXPECT_EQ(rowsInFile(*file, "SELECT NAME FROM TEST_ARTICLE WHERE ID = 1"), (std::vector<std::vector<std::string>> {{"Anvil"}})) << "nothing saved";
    auto again = respond(*page, nullptr);
    EXPECT_NE(again.find("value=\"Anvil II\""), std::string::npos) << "the next request shows the edit";
}

TEST_F(WebPageRequestTest, ASaveRefusedByTheDatabaseShowsTheMessageAndKeepsTheEdit)
{
    // The index can be created because the two names differ; renaming Anvil to Bolt then breaks
    // it, so the refusal comes from the database and not from a check in the page.
    runSQL(*file, "CREATE UNIQUE INDEX ARTICLE_NAME ON TEST_ARTICLE (NAME);");
    auto* page = pageForForm("Articles.smib");
    respond(*page, nullptr);
    LogCapture log;
    auto body = respond(*page, post(*page, {{"id_2", "Bolt"}}).get());
    EXPECT_NE(body.find("The changes could not be saved."), std::string::npos) << body;
    EXPECT_TRUE(log.containsText("localException"));
    EXPECT_TRUE(context->hasChanges());
    EXPECT_EQ(rowsInFile(*file, "SELECT NAME FROM TEST_ARTICLE ORDER BY ID"), (std::vector<std::vector<std::string>> {{"Anvil"}, {"Bolt"}}));
    // The refused value stays in the context, so the field shows Bolt while the file still holds
    // Anvil.
    EXPECT_NE(respond(*page, nullptr).find("name=\"id_2\" value=\"Bolt\""), std::string::npos) << "the edit is still there to correct";
}

TEST_F(WebPageRequestTest, AnActionsResponseIsTheAnswer)
{
    auto* page = testPage("Failing.smib");
    respond(*page, nullptr);
    auto request = post(*page, {{"id_4", "Download"}}, "Failing");
    // Processed directly to get the response dictionary of the action. The request is held in a
    // variable because the page stores a bare pointer to it, which is compared below.
    auto response = page->processSessionInfo(request.get(), nullptr);
    EXPECT_EQ(bodyOf(response.get()), "file");
    EXPECT_EQ(static_cast<WebTestPage*>(page)->lastRequest, request.get()) << "an action with \":\" gets the request";
    // The static result must be emptied once it has been fetched; otherwise the next request, on
    // whatever page, could be answered with this file.
    EXPECT_FALSE(WOPage::actionResultDic());
}

TEST_F(WebPageRequestTest, URLPlaceholders)
{
    // The parameter named text hides the helper function of that name, so the strings are made
    // with String::withUTF8 here.
    auto expanded = [](const char* text, const Dictionary* request = nullptr, WOPageSession* session = nullptr) {
        return stringAfterReplacingPlaceholdersWithSessionInfo(*String::withUTF8(text), request, session)->utf8();
    };
    EXPECT_EQ(expanded("<a href=\"<CGIPREFIX>/sss1/Page7\">"), "<a href=\"http://web.example/cgi-bin/WebAdaptor/web.example/8081/sss1/Page7\">");
    // A slash is added when the text after the placeholder has none and is not doubled when it has
    // one.
    EXPECT_EQ(expanded("<CGIPREFIX>sss1/Page7 <CGIPREFIX>/a"),
        "http://web.example/cgi-bin/WebAdaptor/web.example/8081/sss1/Page7 http://web.example/cgi-bin/WebAdaptor/web.example/8081/a")
        << "with and without \"/\", twice";
    // Host and port given by the request replace the configured web.example and 8081; the host
    // appears twice in the address, and both places have to follow.
    auto request = Dictionary::withEntries({{text("host"), text("shop.example")}, {text("port"), text("9000")}});
    EXPECT_EQ(expanded("<CGIPREFIX>/x", request.get()), "http://shop.example/cgi-bin/WebAdaptor/shop.example/9000/x");
    auto hostile = Dictionary::withEntries({{text("host"), text("\"><script>")}});
    EXPECT_EQ(expanded("<CGIPREFIX>", hostile.get()).find("<script>"), std::string::npos) << "the request's host is written as text";
    // A static setting, put back further down. The checks in between are EXPECT and not ASSERT, so
    // that a failure does not leave the test before the setting is reset.
    WOWebSettings::setSecureCGIPrefix(true);
    EXPECT_EQ(expanded("<MAINURL>/Page"), "https://web.example/cgi-bin/WebAdaptor/web.example/8081/Page") << "without session";
    TestSession session;
    EXPECT_EQ(expanded("<MAINURL>/Page", nullptr, &session), "https://web.example/cgi-bin/WebAdaptor/web.example/8081/sss1/Page");
    // This form consists of scheme and host alone: port 9000 of the request does not appear in it.
    EXPECT_EQ(expanded("<BASEURL>/img.png", request.get()), "https://shop.example/img.png");
    WOWebSettings::setSecureCGIPrefix(false);
    EXPECT_EQ(stringAfterReplacingAllHTTPs(*text("http://a http://b"))->utf8(), "https://a https://b");
}

TEST_F(WebPageRequestTest, TemplatesNumbersAndForms)
{
    auto* page = testPage("Failing.smib");
    const auto shown = respond(*page, nullptr);
    EXPECT_NE(shown.find(std::to_string(page->pageNumber())), std::string::npos) << "the hidden page-number field";
    EXPECT_GT(page->pageNumber(), 0);
    EXPECT_EQ(WOPage::pageForPageNumber(String::withUTF8(std::to_string(page->pageNumber())).get()), page);
    EXPECT_EQ(WOPage::pageForPageNumber(Number::numberWithInt(page->pageNumber()).get()), page);
    EXPECT_EQ(page->pageIdent()->utf8(), "Page" + std::to_string(page->pageNumber()));
    // Copied because clearing the list destroys the page, after which its pointer must not be
    // used.
    const int32_t number = page->pageNumber();
    pages.clear();
    EXPECT_FALSE(WOPage::pageForPageNumber(Number::numberWithInt(number).get())) << "a destroyed page leaves the registry";
    EXPECT_FALSE(WOPage::pageForPageNumber(text("x").get()));

    auto* articles = pageForForm("Articles.smib");
    auto names = articles->formNames();
    ASSERT_EQ(names->count(), 2u);
    EXPECT_EQ(textOfValue(names->objectAtIndex(0)), "Articles");
    EXPECT_EQ(textOfValue(names->objectAtIndex(1)), "Other");

    auto html = make<WOPage>();
    html->setResourceName(text("Welcome.html").get());
    // With true as the last argument the second one is a folder of templates and not the
    // template's text. This folder does not exist, yet the initialisation succeeds, since an HTML
    // page of its own needs no template.
    ASSERT_TRUE(html->initWithEditingContext(context.get(), text("/no/such/templates").get(), text("a").get(), true));
    pages.push_back(html);
    EXPECT_EQ(respond(*html, nullptr), "<h1>Welcome</h1>\n\n<p>http://web.example/cgi-bin/WebAdaptor/web.example/8081/logo.png <a href=\"http://web.example/cgi-bin/WebAdaptor/web.example/8081/x\">x</a></p>")
        << "a page of its own: the file is the whole page";

    ScratchFolder templates;
    text("<div><content/></div>")->writeToFile(*(templates / "template.html"), true, StringEncoding::UTF8);
    auto folderPage = make<WOPage>();
    folderPage->setResourceName(text("Articles.smib").get());
    ASSERT_TRUE(folderPage->initWithEditingContext(context.get(), templates.path.get(), text("a").get(), true));
    // The template can be read right after the initialisation, with the form already in place of
    // the content tag. At this point the folder holds template.html alone, so that file serves.
    EXPECT_TRUE(folderPage->inhabitedTemplate()->hasPrefix(*text("<div><center><form")));
    text("<p><content/></p>")->writeToFile(*(templates / "template_dynamic.html"), true, StringEncoding::UTF8);
    // The same page is initialised again and reads the folder anew. Both templates are there by
    // now, so the result shows which one is preferred.
    ASSERT_TRUE(folderPage->initWithEditingContext(context.get(), templates.path.get(), text("a").get(), true));
    EXPECT_TRUE(folderPage->inhabitedTemplate()->hasPrefix(*text("<p><center><form"))) << "the dynamic template first";
}

TEST_F(WebPageRequestTest, ASessionsMenuIdentAndContent)
{
    auto* page = pageForForm("Articles.smib", "<ul><input type=\"hidden\" name=\"formMenuPlaceHolder\"/></ul><a href=\"<SESSIONIDENT>/x\"></a><content/>");
    auto session = make<TestSession>();
    // The session has to be known before the page is rendered, because both the menu placeholder
    // and the session identifier in the link are filled in from it.
    page->pageWasAddedToSession(session.get(), text("ArticlesPage").get());
    auto body = respond(*page, nullptr);
    EXPECT_TRUE(body.starts_with("<ul><li>Menu</li></ul><a href=\"sss1/x\"></a>")) << body;
    // The session's identifier is put in front: a page numbered 7 is "Page7" on its own and
    // "sss1/Page7" in this session.
    EXPECT_EQ(page->pageIdent()->utf8(), "sss1/Page" + std::to_string(page->pageNumber()));
    page->registerContentDicInSession(Dictionary::dictionary().get(), *text("k"));
    EXPECT_TRUE(session->contents->objectForKey("k"));
}

TEST_F(WebPageRequestTest, RegisteredValuesAndTheWhiteList)
{
    auto* page = pageForForm("Articles.smib");
    auto outletPage = page->identForOutlet(*text("nameField"));
    EXPECT_FALSE(outletPage) << "no outlet connector names it";
    // The return value tells whether the list changed: null after null is no change, an empty list
    // after null is one, and so is going back to null.
    EXPECT_FALSE(page->setEditWhiteListOutlets(nullptr)) << "no list before, none now";
    // An empty list is not the same as none: with an empty list no field may be edited, with null
    // the restriction is gone.
    EXPECT_TRUE(page->setEditWhiteListOutlets(Array::array().get()));
    auto body = respond(*page, nullptr);
    EXPECT_NE(body.find("name=\"id_2\" value=\"Anvil\" readonly=\"readonly\" disabled=\"disabled\""), std::string::npos) << "nothing editable";
    // A disabled field holds back the browser but not a post made by hand, so the page itself has
    // to ignore values for fields that are not on the list. Both posted names are tried, and the
    // rows stay as they were.
    respond(*page, post(*page, {{"id_2", "Changed"}, {"value_7_0_name", "Changed"}}).get());
    EXPECT_EQ(rowsInFile(*file, "SELECT NAME FROM TEST_ARTICLE ORDER BY ID"), (std::vector<std::vector<std::string>> {{"Anvil"}, {"Bolt"}}));
    EXPECT_TRUE(page->setEditWhiteListOutlets(nullptr));
    EXPECT_EQ(respond(*page, nullptr).find("readonly=\"readonly\" disabled=\"disabled\" size=\"20\""), std::string::npos);
}

TEST_F(WebPageRequestTest, LanguageZeroRendersWithoutTranslations)
{
    auto& center = SRInfoCenter::infoCenter();
    // The dictionary belongs to a shared object and would affect later tests. The reference keeps
    // the old one alive while it is replaced, until it is put back at the end.
    Ref<Dictionary> saved = center.languageDic();
    center.setLanguageDic(Dictionary::withEntries({{text("Insert"), text("Neu")}}).get());
    auto* page = pageForForm("Articles.smib");
    EXPECT_NE(respond(*page, nullptr).find("value=\"Neu\""), std::string::npos) << "generated with the shared dictionary";
    page->goToLanguage(0);
    EXPECT_NE(respond(*page, nullptr).find("value=\"Insert\""), std::string::npos);
    // Rendering in language 0 must leave the shared dictionary as it was, since other pages
    // translate with it.
    EXPECT_EQ(textOfValue(center.languageDic()->objectForKey("Insert")), "Neu") << "the shared dictionary is back";
    center.setLanguageDic(saved.get());
}

TEST(WebPageClasses, LookupAmongPageClassesOnly)
{
    auto named = [](const char* name, Object* application = nullptr) {
        const Class* found = WOPage::controllerClassNamed(*String::withUTF8(name), application);
        return found ? found->name() : std::string("(nil)");
    };
    // "Page" is appended to the name for the lookup. The next check gives the full name in lower
    // case, so case does not matter.
    EXPECT_EQ(named("Company"), "CompanyPage") << "the name with \"Page\" first";
    EXPECT_EQ(named("companypage"), "CompanyPage");
    // Sales comes first and has no such page, so the lookup has to go on to the next module. The
    // class name is put together from module, underscore, name and "Page": Contacts_PersonPage.
    auto contacts = applicationWithModules({"Sales", "Contacts"});
    EXPECT_EQ(named("Person", contacts.get()), "Contacts_PersonPage");
    EXPECT_EQ(named("Person"), "(nil)") << "without the application no module";
    // The class has to be WOPage or derive from it; the name of an existing class of another kind
    // gives null.
    EXPECT_EQ(named("OVObject"), "(nil)") << "a class that is no page";
    EXPECT_EQ(named("String"), "(nil)");
    EXPECT_EQ(named("WOPage"), "WOPage");
}

TEST_F(WebPageRequestTest, APageThatAnsweredPostsLeavesNothingAliveWhenItGoes)
{
    if (!Class::liveCountsKept())
        GTEST_SKIP() << "this build keeps no live counts";
    {
        // The posts are temporaries that go at the end of their statements, so after the list is
        // cleared nothing in the test itself holds the page.
        auto* page = testPage("Failing.smib");
        respond(*page, nullptr);
        respond(*page, post(*page, {{"id_2", "Anvil II"}}, "Failing").get());
        page->processSessionInfo(post(*page, {{"id_4", "Download"}}, "Failing").get(), nullptr);
        pages.clear();
    }
    // The page and its markup objects refer to one another; a cycle of owning references among
    // them would leave a count above zero. The counts cover the whole process, so pages left over
    // from earlier tests would show here too.
    for (const Class* kind : {&WOPage::staticClass(), &WebTestPage::staticClass(), &SRMarkupCarrier::staticClass(), &SRMarkupConnector::staticClass(),
             &SRMarkupValueConnector::staticClass(), &SRMarkupActionConnector::staticClass()})
        EXPECT_EQ(kind->liveCount(), 0) << kind->name();
}
