// Sessions, their manager and the log-on page over a temporary SQLite file: idle sessions dropped
// by an injected clock, the die request, session idents and secrets, salted password digests
// checked against python3's hashlib, and website users logging on (a clear password rewritten as a
// digest, read back with SQLite).

#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/FormContexts/OVFormContext.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Webbara/Sessions/SRWebSession.h"
#include "Webbara/Sessions/SRWebSessionManager.h"
#include "Webbara/Sessions/UserLoginPage.h"
#include "Webbara/Sessions/WebLogOnThrottle.h"
#include "Webbara/Sessions/WebbaraSecrets.h"
#include "Webbara/tests/WebbaraTestSupport.h"

#include <regex>

namespace {

// The log-on kinds as plain integers, the form in which they are passed to sessionForUser and
// compared with the answer of logOnKindForCredentials.
constexpr int databaseUser = static_cast<int>(SRWebSession::LogOnKind::databaseUser);
constexpr int websiteUser = static_cast<int>(SRWebSession::LogOnKind::websiteUser);

// A manager of its own on an application context over the shop's file, with a website-user
// entity "Test_WebUser" and a clock the test moves.
class WebSessionTest : public WebPageTest {
protected:
    // The base class goes first because it provides the context handed to the manager. The die
    // path, port, idle timeout and user entity name are static, shared by all managers of the
    // process, so what a test sets there outlasts its own manager.
    void SetUp() override
    {
        WebPageTest::SetUp();
        manager = make<SRWebSessionManager>();
        // The cast holds because makeContext below creates an OVApplicationContext; an override
        // returning another context class would break it.
        manager->setApplicationContext(static_cast<OVApplicationContext*>(context.get()));
        // The lambda reads the member at each call, so a test moves the manager's time by changing
        // now. It captures this, hence the manager must not outlive the fixture.
        manager->setClock([this] { return now; });
        SRWebSessionManager::setDieRequestPath((folder / "die").get());
        SRWebSessionManager::setPort(8081);
    }
    // Sessions and manager are given up before the base class tears down its part. The die path,
    // timeout and entity name are then put back so that the next test does not start with this
    // one's values.
    void TearDown() override
    {
        manager->removeAllSessions();
        manager = nullptr;
        SRWebSessionManager::setDieRequestPath(nullptr);
        SRWebSessionManager::setIdleTimeout(1500);
        SRWebSessionManager::setUserEntityName(nullptr);
        WebPageTest::TearDown();
    }
    Ref<OVDatabaseEditingContext> makeContext() override { return make<OVApplicationContext>(); }
    Ref<OVModel> makeModel() override
    {
        // The entity is added to the base class's model, so the shop's tables stay available
        // beside the website users.
        auto model = WebPageTest::makeModel();
        auto users = tableEntity(*model, "Test_WebUser", "TEST_WEBUSER");
        typedAttribute(*users, "username", "String");
        typedAttribute(*users, "password", "String");
        return model;
    }
    // The request is a file whose text is the port of the service meant. The assertion leaves only
    // this helper when writing fails; the calling test goes on.
    void writeDieRequest(const char* port) { ASSERT_TRUE(String::withUTF8(port)->writeToFile(*(folder / "die"), true, StringEncoding::UTF8)); }

    ScratchFolder folder;
    Ref<SRWebSessionManager> manager;
    // The clock's start, in the same unit as the idle timeout. Tests add to it and do not wait.
    double now = 1000000;
};

} // namespace

TEST_F(WebSessionTest, IdleSessionsAreDroppedAndADieRequestEndsTheLastOne)
{
    // The manager keeps the session and hands out a plain pointer. User name and kind of log-on
    // together decide which session is returned.
    auto* anna = manager->sessionForUser(*text("ANNA"), true, databaseUser);
    ASSERT_TRUE(anna);
    EXPECT_EQ(manager->sessionForUser(*text("ANNA"), true, databaseUser), anna) << "the same user's session again";
    EXPECT_NE(manager->sessionForUser(*text("ANNA"), true, websiteUser), anna) << "another kind of log-on is another session";
    // "sss" followed by 32 hexadecimal digits; the cookie's secret is a separate value of 64
    // characters, and the token for forms differs from it.
    EXPECT_TRUE(std::regex_match(anna->sessionIdent()->utf8(), std::regex("sss[0-9a-f]{32}")));
    EXPECT_EQ(anna->cookieSecret().size(), 64u);
    EXPECT_NE(anna->csrfToken()->utf8(), anna->cookieSecret());
    const std::string ident = anna->sessionIdent()->utf8();
    EXPECT_EQ(manager->sessionForSessionIdent(*text(ident.c_str())), anna);
    // The request lies ready before the loop starts, so the cases show that it has no effect as
    // long as a session is left.
    writeDieRequest("8081");

    struct Case {
        int timeout;
        double idle;
        bool kept;
        bool dies;
    };
    // The limit itself still counts as in use: idle for 1500 with a timeout of 1500 is kept, 1501
    // is dropped. A timeout of -1 switches dropping off, even after 100000. In the last case no
    // session remains and the request for port 8081 is there, so closeIdleSessions answers true.
    for (const auto& [timeout, idle, kept, dies] :
        {Case {1500, 1500, true, false}, Case {-1, 100000, true, false}, Case {1500, 1501, false, true}}) {
        SRWebSessionManager::setIdleTimeout(timeout);
        // Each round starts empty, otherwise the kept session of the round before would be
        // returned again. The session pointers obtained above the loop must not be used from here
        // on.
        manager->removeAllSessions();
        auto* session = manager->sessionForUser(*text("ANNA"), true, databaseUser);
        // The time of last use is set explicitly, and then the clock moves on by exactly the idle
        // time of the case.
        session->touch(now);
        now += idle;
        EXPECT_EQ(manager->closeIdleSessions(), dies) << timeout << " " << idle;
        EXPECT_EQ(manager->numberOfSessions(), kept ? 1u : 0u) << timeout << " " << idle;
    }
    // No session is left after the last case, so from here the port in the file alone decides the
    // answer.
    writeDieRequest("8082");
    EXPECT_FALSE(manager->closeIdleSessions()) << "a request for another service's port";
    writeDieRequest("8081");
    EXPECT_TRUE(manager->closeIdleSessions());
    // This session is new and the clock has not moved since, so it cannot be idle and holds off
    // the end of the service.
    manager->sessionForUser(*text("ANNA"), true, databaseUser);
    EXPECT_FALSE(manager->closeIdleSessions()) << "not while a session lives";
}

TEST_F(WebSessionTest, PasswordDigestsAreSaltedAndMatchPythonsPBKDF2)
{
    // The stored form carries all that is needed to check a password later: method, rounds, salt
    // and digest, separated by "$". Here that is 1000 rounds, 32 hexadecimal digits of salt and 64
    // of digest.
    const std::string digest = passwordDigest("s3cret ü", 1000);
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(digest, parts, std::regex("pbkdf2-sha256\\$1000\\$([0-9a-f]{32})\\$([0-9a-f]{64})"))) << digest;
    // The salt goes into the derivation as its 32 characters of text, not as the 16 bytes they
    // would decode to. Decoding it first would give another digest and make stored passwords
    // unusable.
    FILE* pipe = popen(("/usr/bin/python3 -c \"import hashlib; print(hashlib.pbkdf2_hmac('sha256', 's3cret ü'.encode(), b'" + parts[1].str() + "', 1000).hex())\"").c_str(), "r");
    ASSERT_TRUE(pipe);
    char line[200] = {};
    // One line is enough: 64 digits and the line feed that print adds, which is why the comparison
    // below appends "\n".
    ASSERT_TRUE(fgets(line, sizeof line, pipe));
    pclose(pipe);
    EXPECT_EQ(std::string(line), parts[2].str() + "\n");
    EXPECT_NE(passwordDigest("s3cret ü", 1000), digest) << "a new salt each time";
    // A stored digest is checked with its own salt and rounds; a stored clear password has to be
    // equal, including its case. Values that begin like a digest but have a one-byte digest,
    // rounds that are no number or too few parts simply do not match.
    for (const auto& [password, stored, matches] : std::vector<std::tuple<std::string, std::string, bool>> {{"s3cret ü", digest, true},
             {"s3cret", digest, false}, {"clear", "clear", true}, {"clear", "Clear", false},
             {"x", "pbkdf2-sha256$1$00$00", false}, {"x", "pbkdf2-sha256$abc$00$00", false}, {"x", "pbkdf2-sha256$1000", false}})
        EXPECT_EQ(passwordMatches(password, stored), matches) << password << " " << stored;
}

TEST_F(WebSessionTest, WebsiteUsersLogOnAndTheirClearPasswordsBecomeDigests)
{
    // The rows are written with SQL directly, so clara's password really is clear text in the file
    // while root's is a digest from the start.
    runSQL(*file, "INSERT INTO TEST_WEBUSER (ID, USERNAME, PASSWORD) VALUES (1, 'clara', 'open sesame');"
                  "INSERT INTO TEST_WEBUSER (ID, USERNAME, PASSWORD) VALUES (2, 'root', '" + passwordDigest("hers", 1000) + "');");
    // Names the entity in which credentials are looked up; without it the log-on page would not
    // know the test's own table. TearDown clears it again.
    SRWebSessionManager::setUserEntityName(text("Test_WebUser").get());
    auto formContext = OVFormContext::formContextWithApplicationContext(*static_cast<OVApplicationContext*>(context.get()));
    auto page = make<UserLoginPage>();
    ASSERT_TRUE(page->initWithEditingContext(formContext.get(), text("<html><body><content/></body></html>").get(), text("UserLoginPage").get()));
    // The same arguments without an editing context must be refused, both by the initializer and
    // by the factory method on WOPage.
    EXPECT_FALSE(make<UserLoginPage>()->initWithEditingContext(nullptr, text("<content/>").get(), text("UserLoginPage").get()));
    EXPECT_FALSE(WOPage::pageOfClass(UserLoginPage::staticClass(), nullptr, text("<content/>").get(), text("UserLoginPage").get()))
        << "no log-on page without an editing context";
    // The two fields are numbered in this order. A posted log-on form names its values by these
    // idents, as the welcome page test further down does with "id_1" and "id_2".
    EXPECT_EQ(page->identForOutlet(*text("usernameField"))->utf8(), "id_1");
    EXPECT_EQ(page->identForOutlet(*text("passwordField"))->utf8(), "id_2");

    // A successful log-on with a clear password has a side effect: the row is rewritten with a
    // digest of the same password.
    EXPECT_EQ(page->logOnKindForCredentials(*text("clara"), *text("open sesame")), websiteUser);
    // Read from the file rather than through the context, so that a change merely held in memory
    // would not pass.
    auto stored = rowsInFile(*file, "SELECT PASSWORD FROM TEST_WEBUSER WHERE ID = 1");
    // Both checks are needed, because passwordMatches also accepts an equal clear text and would
    // be content with a row that had not been rewritten.
    EXPECT_TRUE(passwordMatches("open sesame", stored[0][0]) && isPasswordDigest(stored[0][0])) << stored[0][0];
    EXPECT_EQ(page->logOnKindForCredentials(*text("clara"), *text("open sesame")), websiteUser) << "and with the digest";
    // A wrong password and an unknown name give the same empty answer, so the caller cannot tell
    // them apart from it.
    EXPECT_EQ(page->logOnKindForCredentials(*text("clara"), *text("open")), std::nullopt);
    EXPECT_EQ(page->logOnKindForCredentials(*text("nobody"), *text("open sesame")), std::nullopt);
    EXPECT_EQ(page->logOnKindForCredentials(*text("root"), *text("hers")), websiteUser);

    // A website user named "root" is not the database's ROOT: no user row, no menu of it.
    auto* root = manager->sessionForUser(*text("root"), true, websiteUser);
    ASSERT_TRUE(root);
    EXPECT_FALSE(root->databaseUser());
    EXPECT_EQ(root->menuRows()->count(), 0u);
    // The placeholder is taken out even when there is nothing to put in its place, and the
    // surrounding list stays.
    EXPECT_EQ(root->templateAfterReplacingFormMenuPlaceholder(*text("<ul><input type=\"hidden\" name=\"formMenuPlaceHolder\"/></ul>"))->utf8(), "<ul></ul>")
        << "no pages, no \"Form\" entry";
    // The same name with the other kind is a different session, and this one finds its user row:
    // "root" as typed leads to the user "ROOT".
    auto* databaseRoot = manager->sessionForUser(*text("root"), true, databaseUser);
    ASSERT_TRUE(databaseRoot);
    ASSERT_TRUE(databaseRoot->databaseUser());
    EXPECT_EQ(textOfValue(databaseRoot->databaseUser()->valueForKey(*text("username")).get()), "ROOT");
    // The page was made over the form context, so it is released before that context is shut down.
    page = nullptr;
    formContext->shutdown();
}

TEST(WebLogOnThrottleTest, FiveFailuresOfANameOrTwentyOfAnAddressWaitTenMinutes)
{
    WebLogOnThrottle throttle;
    // Failures at 100, 101, 102 and 103: four, one short of the limit for a name.
    for (int failure = 0; failure < 4; ++failure)
        throttle.recordFailure("anna", "10.0.0.1", 100 + failure);
    EXPECT_FALSE(throttle.isBlocked("anna", "10.0.0.1", 104));
    // The fifth failure blocks the name itself, so another address does not help, while another
    // name from that address remains free.
    throttle.recordFailure("anna", "10.0.0.1", 104);
    EXPECT_TRUE(throttle.isBlocked("anna", "10.0.0.2", 105)) << "the name, from any address";
    EXPECT_FALSE(throttle.isBlocked("bert", "10.0.0.2", 105));
    // The last failure was at 104 and ten minutes are 600 seconds, so at 705 all five lie outside
    // the period.
    EXPECT_FALSE(throttle.isBlocked("anna", "10.0.0.1", 704 + 1)) << "after ten minutes";
    WebLogOnThrottle spread;
    for (int failure = 0; failure < 4; ++failure)
        spread.recordFailure("anna", "10.0.0.1", failure * 200.0);
    EXPECT_FALSE(spread.isBlocked("anna", "10.0.0.1", 700)) << "failures older than ten minutes do not count";
    WebLogOnThrottle addresses;
    for (int failure = 0; failure < 20; ++failure)
        addresses.recordFailure("user" + std::to_string(failure), "10.0.0.9", 100);
    EXPECT_TRUE(addresses.isBlocked("someone", "10.0.0.9", 101));
    EXPECT_FALSE(addresses.isBlocked("someone", "10.0.0.8", 101));
}

TEST_F(WebSessionTest, ADroppedSessionRemovesItsDownloadFolderOnlyUnderTheDocumentRoot)
{
    auto& files = FileManager::defaultManager();
    // The first round leaves the document root alone; the second moves it after the folder was
    // made, so that the folder then lies outside.
    for (const bool moved : {false, true}) {
        SRWebSession::setDocumentRootPath((folder / "root").get());
        auto* session = manager->sessionForUser(*text("ANNA"), true, databaseUser);
        ASSERT_TRUE(session);
        // Asking for the directory also creates it, as a folder named after the session ident
        // directly under the document root.
        auto downloads = session->temporaryDownloadDirectory();
        ASSERT_TRUE(downloads);
        EXPECT_EQ(downloads->utf8(), (folder / "root")->utf8() + "/" + session->sessionIdent()->utf8());
        EXPECT_TRUE(files.fileExistsAtPath(*downloads));
        if (moved)
            SRWebSession::setDocumentRootPath((folder / "elsewhere").get());
        // The root in force at this moment counts, not the one under which the folder was created.
        // This keeps a changed setting from making the session delete something elsewhere.
        manager->removeAllSessions();
        // The folder is expected to exist exactly when the root was moved, so the loop variable
        // serves as the expected value.
        EXPECT_EQ(files.fileExistsAtPath(*downloads), moved) << (moved ? "outside the document root it stays" : "removed with the session");
    }
    // The root is static as well and is not covered by TearDown, so the test resets it itself.
    SRWebSession::setDocumentRootPath(nullptr);
}

namespace {

// The sessions' menus over "TXPage" rows of their own.
class WebSessionMenuTest : public WebSessionTest {
protected:
    // Extends the parent's model, so website users and menu pages are available together.
    Ref<OVModel> makeModel() override
    {
        auto model = WebSessionTest::makeModel();
        auto pages = tableEntity(*model, "TXPage", "TXPAGE");
        typedAttribute(*pages, "name", "String");
        typedAttribute(*pages, "identifier", "String");
        typedAttribute(*pages, "kind", "Integer");
        return model;
    }
};

} // namespace

TEST_F(WebSessionMenuTest, WebsiteUsersGetTheDesignatedPagesInTheirOrder)
{
    // The identifier "PAGE-B<" contains a character that has to be escaped in the link's address.
    runSQL(*file, "INSERT INTO TXPAGE (ID, NAME, IDENTIFIER) VALUES (1, 'A', 'PAGE-A'); INSERT INTO TXPAGE (ID, NAME, IDENTIFIER) VALUES (2, 'B', 'PAGE-B<');"
                  "INSERT INTO TXPAGE (ID, NAME, IDENTIFIER) VALUES (3, 'C', 'PAGE-C');");
    // One general list with C, and one list for clara alone. "Missing" has no row, to show that
    // such a name is passed over without disturbing the order of the others.
    SRWebSessionManager::setPageNamesForWebsiteUsers(Array::withObjects({text("C")}).get());
    SRWebSessionManager::setDesignatedPagesDicForWebsiteUsers(
        Dictionary::withEntries({{text("clara"), Array::withObjects({text("B"), text("Missing"), text("A")})}}).get());
    // clara has a list of her own; bert has none, so the general list applies to him.
    auto* clara = manager->sessionForUser(*text("clara"), true, websiteUser);
    auto* bert = manager->sessionForUser(*text("bert"), true, websiteUser);
    ASSERT_TRUE(clara && bert);
    const std::string ident = clara->sessionIdent()->utf8();
    // B stands before A as in clara's list, not by ID, and C does not appear in her menu.
    // <bodyTags> is removed, whereas <CGIPREFIX> remains in the result as a placeholder for a
    // later step.
    EXPECT_EQ(clara->templateAfterReplacingFormMenuPlaceholder(*text("<bodyTags><ul><input type=\"hidden\" name=\"formMenuPlaceHolder\"/></ul>"))->utf8(),
        "<ul><li><a href=\"\" >Form</a>\n<ul>\n<li><a href=\"<CGIPREFIX>" + ident + "/PAGE-B&lt;\">B</a></li>\n<li><a href=\"<CGIPREFIX>" + ident
            + "/PAGE-A\">A</a></li>\n</ul>\n</li></ul>")
        << "designated names first, in their order; a name without row only logs";
    // The other placeholder yields table rows with buttons instead of a nested list, and its links
    // also carry the number of the sending page, again as a placeholder.
    auto buttons = bert->templateAfterReplacingFormMenuPlaceholder(*text("<input type=\"hidden\" name=\"buttonMenuPlaceHolder\"/>"))->utf8();
    EXPECT_NE(buttons.find("<tr><td><a href=\"<CGIPREFIX>" + bert->sessionIdent()->utf8() + "/PAGE-C?sendingPageNumber=<SENDINGPAGENUMBER>\"><button>C</button></a></td></tr>"),
        std::string::npos)
        << "the names for all website users: " << buttons;
    EXPECT_EQ(htmlFaults(buttons), "");
    // Both lists are static and would otherwise supply menus to the sessions of later tests.
    SRWebSessionManager::setPageNamesForWebsiteUsers(nullptr);
    SRWebSessionManager::setDesignatedPagesDicForWebsiteUsers(nullptr);
}

// A page is looked up among the session's menu rows by identifier, by the alternative name of
// kind 2, by name and by the names an "XPage" stands for; else by a page class the service
// serves.
TEST_F(WebSessionMenuTest, PagesAreLookedUpByIdentifierNameAlternativeAndServedClass)
{
    // The kinds matter: CalendarPageMobile has kind 2 and may stand in as an alternative,
    // OrdersPageMobile has kind 1 and may not, although its name is built the same way.
    runSQL(*file, "INSERT INTO TXPAGE (ID, NAME, IDENTIFIER, KIND) VALUES (1, 'Calendar', 'CAL', 1);"
                  "INSERT INTO TXPAGE (ID, NAME, IDENTIFIER, KIND) VALUES (2, 'CalendarPageMobile', 'CAL-MOBILE', 2);"
                  "INSERT INTO TXPAGE (ID, NAME, IDENTIFIER, KIND) VALUES (3, 'OrdersPageMobile', 'ORD-MOBILE-1', 1);"
                  "INSERT INTO TXPAGE (ID, NAME, IDENTIFIER, KIND) VALUES (4, 'Orders', 'ORD', 1);"
                  "INSERT INTO TXPAGE (ID, NAME, IDENTIFIER, KIND) VALUES (5, 'Offers', 'OFF', 1);"
                  "INSERT INTO TXPAGE (ID, NAME, IDENTIFIER, KIND) VALUES (6, 'Hidden', 'HID', 1);");
    // "Hidden" has a row but is left out of this list, so it is not among clara's menu rows and
    // cannot be reached by name or by identifier.
    SRWebSessionManager::setPageNamesForWebsiteUsers(
        Array::withObjects({text("Calendar"), text("CalendarPageMobile"), text("OrdersPageMobile"), text("Orders"), text("Offers")}).get());
    // WelcomePage can be reached without a row because it is listed here. WOPage is an existing
    // class too, but it is not listed and stays out of reach.
    SRWebSessionManager::setServedPageClasses(Array::withObjects({text("WelcomePage")}).get());
    const auto pageTemplate = text("<html><body><content/></body></html>");
    EXPECT_FALSE(manager->sessionForUser(*text("clara"), true, websiteUser)->pageForIdentifier(*text("Orders"), nullptr, nullptr, now))
        << "without a template nothing is made";
    struct Case {
        const char* suffix;
        const char* identifier;
        const char* shown;
    };
    for (const auto& [suffix, identifier, shown] : {
             // With the suffix, "CalendarPage" becomes "CalendarPageMobile", a row of kind 2, and
             // gives CAL-MOBILE. "OrdersPage" finds such a name too, but of kind 1, so the lookup
             // falls back to "Orders" and ORD. "Shop_OffersPage" loses its prefix and "Page" and
             // finds "Offers". "Welcome" has no row and leads to the served class WelcomePage.
             Case {"Mobile", "CalendarPage", "CAL-MOBILE"},
             Case {"", "CalendarPage", "CAL"},
             Case {"Mobile", "OrdersPage", "ORD"},
             Case {"", "Calendar", "CAL"},
             Case {"", "ORD", "ORD"},
             Case {"", "Shop_OffersPage", "OFF"},
             Case {"", "Hidden", nullptr},
             Case {"", "HID", nullptr},
             Case {"", "Nothing", nullptr},
             Case {"", "WOPage", nullptr},
             Case {"", "Welcome", "WelcomePage"},
         }) {
        // The setting holds for this round and is put back at the end of the loop body, so the
        // suffix of one case does not reach the next.
        ScopedUserDefault alternative("alternativePageSuffix", text(suffix).get());
        auto* session = manager->sessionForUser(*text("clara"), true, websiteUser);
        ASSERT_TRUE(session);
        WOPage* page = session->pageForIdentifier(*text(identifier), pageTemplate.get(), text("x").get(), now);
        // The page's resource name is compared if it has one, else its identifier; "none" stands
        // for no page, so that a case expecting nullptr can be compared as text as well.
        const std::string found = !page ? "none" : page->resourceName() ? page->resourceName()->utf8() : page->identifier()->utf8();
        EXPECT_EQ(found, shown ? shown : "none") << identifier << " with the suffix \"" << suffix << "\"";
        // The session keeps the page it made: asking again with the same identifier must return
        // the same object, not a second page with a state of its own.
        if (page)
            EXPECT_EQ(session->pageForIdentifier(*text(identifier), pageTemplate.get(), text("x").get(), now), page) << "made once";
        // A session holds on to its pages, so the next case needs a new one to look its page up
        // afresh.
        manager->removeAllSessions();
    }
    SRWebSessionManager::setPageNamesForWebsiteUsers(nullptr);
    SRWebSessionManager::setServedPageClasses(nullptr);
}

namespace {

// A page of the web shop's cart, as a business bundle would have one.
class CRM_ShoppingCartPage : public WOPage {
    OBJECT_CLASS(CRM_ShoppingCartPage)
};

} // namespace

DEFINE_CLASS(CRM_ShoppingCartPage, WOPage, );

TEST_F(WebSessionTest, TheShoppingCartLinkLeadsToTheSessionsCartOnceItHasOne)
{
    auto* session = manager->sessionForUser(*text("clara"), true, websiteUser);
    ASSERT_TRUE(session);
    // The template leaves its <li> open: what replaces <SHOPPINGCART> ends with "</li>" itself, as
    // both expected texts show.
    auto* page = pageForForm("Articles.smib", "<html><body><ul><li><SHOPPINGCART></ul><content/></body></html>");
    // The page has to belong to the session, since the link depends on that session's cart.
    session->addPage(page, *text("ArticlesPage"));
    // Without a cart the link leads to the log-on page for customers, and its address contains no
    // session ident.
    auto before = respond(*page, nullptr);
    EXPECT_NE(before.find("<a href=\"http://web.example/cgi-bin/WebAdaptor/web.example/8081/RegisterLoginCustomerPage\">Login</a></li>"), std::string::npos)
        << before;
    // Asking the session for the page's class creates the cart page, and its presence is what
    // hasShoppingCart reports. A checkout does not come with it.
    ASSERT_TRUE(session->pageForClass(CRM_ShoppingCartPage::staticClass()));
    EXPECT_TRUE(session->hasShoppingCart());
    EXPECT_FALSE(session->hasCheckOut());
    // The same page object answers a second time, so the link has to be worked out for each answer
    // and not kept from the first.
    auto after = respond(*page, nullptr);
    EXPECT_NE(after.find("<a href=\"http://web.example/cgi-bin/WebAdaptor/web.example/8081/" + session->sessionIdent()->utf8()
                  + "/CRM_ShoppingCartPage\">Shopping cart</a></li>"),
        std::string::npos)
        << after;
}

namespace {

// A welcome page that notes whom its editing context acts for while it answers.
class ActingUserProbePage : public WOPage {
    OBJECT_CLASS(ActingUserProbePage)
public:
    // The log-on page creates the probe itself and the test has no pointer to it, so the name is
    // kept in a static that can be read after the answer.
    static std::string& actingUserName()
    {
        static std::string name;
        return name;
    }
    Ref<Dictionary> processSessionInfo(const Dictionary* sessionInfo, Object* userInfo, bool populateValuesAndPerformActions) override
    {
        // Noted before the base class does its work, while the request is being answered.
        // "(nobody)" covers both a page without editing context and a context without a current
        // user.
        auto name = editingContext() ? editingContext()->currentUserName() : nullptr;
        actingUserName() = name ? name->utf8() : "(nobody)";
        return WOPage::processSessionInfo(sessionInfo, userInfo, populateValuesAndPerformActions);
    }
};

} // namespace

DEFINE_CLASS(ActingUserProbePage, WOPage, );

TEST_F(WebSessionTest, TheWelcomePageAnswersForTheVisitorAndTheHostActsForItselfAgain)
{
    // Two steps make a user who can log on: the account in the database's channel, and a "_User_"
    // row that carries its name. The row has to be saved before the log-on looks for it.
    context->masterChannel()->createUser(*text("ANNA"));
    auto anna = context->createObjectForEntity(context->entityNamed(*text("_User_"), false).get());
    context->insertObject(*anna);
    anna->takeValueForKey(text("ANNA").get(), text("username").get());
    context->saveChanges();
    // The page shown after log-on is chosen by class name from the user defaults; this puts the
    // probe in its place until the test ends.
    ScopedUserDefault welcome("welcomePage", text("ActingUserProbePage").get());
    auto* application = static_cast<OVApplicationContext*>(context.get());
    // The log-on page makes its sessions with the shared manager.
    auto& shared = SRWebSessionManager::sharedManager();
    shared.setApplicationContext(application);
    // A failing ASSERT returns from the test early, and the guard still runs. It drops the
    // sessions before it takes the context away from the shared manager, which outlives this test.
    ScopeGuard dropSessions([&shared] {
        shared.removeAllSessions();
        shared.setApplicationContext(nullptr);
    });
    auto formContext = OVFormContext::formContextWithApplicationContext(*application);
    auto page = make<UserLoginPage>();
    ASSERT_TRUE(page->initWithEditingContext(formContext.get(), text("<html><body><content/></body></html>").get(), text("UserLoginPage").get()));
    // The name is typed in lower case and the password is empty, as the account was created
    // without one. The log-on answers with the welcome page directly, so the probe runs within
    // this call.
    auto answer = page->processSessionInfo(post(*page, {{"id_1", "anna"}, {"id_2", ""}}, "UserLoginPage").get(), nullptr, true);
    ASSERT_TRUE(answer && answer->objectForKey("loggedOnSession")) << bodyOf(answer.get());
    // During the answer the context acted for the visitor; the next line shows that it is back to
    // the host's ROOT afterwards. Were it not restored, later work on the shared context would run
    // under the visitor's name.
    EXPECT_EQ(ActingUserProbePage::actingUserName(), "ANNA");
    EXPECT_EQ(textOfValue(context->currentUserName().get()), "ROOT");
    page = nullptr;
    formContext->shutdown();
}
