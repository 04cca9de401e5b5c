// The web host program over the demo database: a visitor logs on with the form, follows the menu to
// "Demo Persons" and saves a name, driven over HTTP by cpp-httplib's client; every HTML answer passes
// the HTML checker, what was saved is read back with SQLite. The refusals of a session's
// addresses, posts and cookies; a database user made as the administration makes it, website users
// of a class made for the test, and the addresses that name a page by form name or choose a row.

#include "Entavo/FormContexts/OVFormContext.h"
#include "Entavo/MetaObjects/TXProperty.h"
#include "Platform/Core/Processes/Task.h"
#include "Tessarine/tests/WebHostTestSupport.h"
#include "Webbara/Sessions/WebbaraSecrets.h"

#include <filesystem>

namespace {

using Rows = WebHostRows;
using Fields = WebHostFields;

} // namespace

// Walks the plain path once: form, log-on, menu link, page, save. Each post takes the page number
// and token from the answer before it, so the steps can't change places.
TEST_F(WebHostTest, AVisitorLogsOnOpensPersonsAndSavesAName)
{
    auto form = get(prefix);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->status, 200);
    EXPECT_EQ(form->get_header_value("Content-Type"), "text/html; charset=utf-8");
    // These headers are expected on the log-on form already, before there is a session.
    for (const auto& [header, value] : std::vector<std::pair<const char*, const char*>> {
             {"Referrer-Policy", "no-referrer"}, {"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}})
        EXPECT_EQ(form->get_header_value(header), value) << header;
    EXPECT_NE(form->body.find("name=\"sendingFormName\" value=\"UserLoginPage\""), std::string::npos) << form->body;
    EXPECT_EQ(hiddenField(form->body, "csrfToken").size(), 64u);

    auto [cookie, welcome] = logOnAs("ROOT", "");
    // Stops here without a session, as substr(13) below would throw on an empty cookie.
    ASSERT_FALSE(cookie.empty()) << welcome;
    // The cookie is the session's name, "sss" and 32 hex digits, then a dot and a secret of 64 hex
    // digits.
    EXPECT_TRUE(std::regex_match(cookie, std::regex("SRWebSession=sss[0-9a-f]{32}\\.[0-9a-f]{64}"))) << cookie;
    // "SRWebSession=" is 13 characters long and the name 3 + 32 = 35, so this cuts out the name
    // without the dot and the secret. Addresses carry the name alone.
    const std::string ident = cookie.substr(13, 35);
    std::smatch link;
    const std::string address = "http://127.0.0.1:" + std::to_string(host->port()) + prefix + ident + "/DEMO-PERSONS-PAGE";
    EXPECT_NE(welcome.find("<a href=\"" + address + "\">Demo Persons</a>"), std::string::npos) << welcome;

    auto persons = get(prefix + ident + "/DEMO-PERSONS-PAGE", cookie);
    ASSERT_TRUE(persons);
    EXPECT_EQ(persons->status, 200);
    // The name field holds Ada, the person SetUp stored, so the save below changes her row.
    EXPECT_TRUE(browserText(persons->body).find("@name=id_3\n\n@value=Ada\n") != std::string::npos) << persons->body;
    // The fields are those a browser would send: name, city, the pressed button and the hidden
    // fields. The city goes along unchanged.
    auto saved = post(prefix + ident + "/DEMO-PERSONS-PAGE",
        {{"id_3", "Ada Lovelace"}, {"id_4", "London"}, {"id_6", "Save"}, {"sendingFormName", "Persons"},
            {"sendingPageNumber", hiddenField(persons->body, "sendingPageNumber")}, {"csrfToken", hiddenField(persons->body, "csrfToken")}},
        cookie);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->status, 200);
    // A single row shows that the save renamed Ada and did not add a person.
    EXPECT_EQ(personNames(), (std::vector<std::string> {"Ada Lovelace"}));
}

// The first requests lack a valid session and get the log-on form; the later ones have the cookie
// but a wrong token, page number or address. The edits all try to store "Mallory", so one look at
// the names near the end covers them together.
TEST_F(WebHostTest, ASessionsAddressesAndPostsAreRefusedToOthers)
{
    auto [cookie, welcome] = logOnAs("ROOT", "");
    ASSERT_FALSE(cookie.empty()) << welcome;
    const std::string ident = cookie.substr(13, 35);
    const std::string persons = prefix + ident + "/DEMO-PERSONS-PAGE";
    auto shown = get(persons, cookie);
    ASSERT_TRUE(shown);
    const std::string number = hiddenField(shown->body, "sendingPageNumber");
    const std::string token = hiddenField(shown->body, "csrfToken");
    auto isLogOnForm = [](const httplib::Result& result) { return result && result->body.find("value=\"UserLoginPage\"") != std::string::npos; };
    // An empty token leaves the field out altogether, which makes a missing token a case of its
    // own beside a wrong one.
    auto edit = [&](const std::string& pageNumber, const std::string& formToken) {
        Fields fields {{"id_3", "Mallory"}, {"id_4", "London"}, {"id_6", "Save"}, {"sendingFormName", "Persons"}, {"sendingPageNumber", pageNumber}};
        if (!formToken.empty())
            fields.emplace_back("csrfToken", formToken);
        return fields;
    };

    EXPECT_TRUE(isLogOnForm(get(persons))) << "no cookie";
    // The session's name is right here and the secret has the right length, so the secret's value
    // alone decides.
    EXPECT_TRUE(isLogOnForm(get(persons, "SRWebSession=" + ident + "." + std::string(64, '0')))) << "a cookie without the session's secret";
    // Address and cookie agree with each other, but the host gave out no session of this name.
    EXPECT_TRUE(isLogOnForm(get(prefix + "sss" + std::string(32, 'a') + "/DEMO-PERSONS-PAGE", "SRWebSession=sss" + std::string(32, 'a') + ".00")))
        << "an unknown session";
    // Number and token are the valid ones of the page shown, and still don't stand in for the
    // cookie.
    EXPECT_TRUE(isLogOnForm(post(persons, edit(number, token)))) << "a post without cookie";
    // With the cookie the session is known, so the answer is a 403 and not the log-on form.
    auto refused = post(persons, edit(number, ""), cookie);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403) << "no token";
    refused = post(persons, edit(number, std::string(64, 'f')), cookie);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403) << "a wrong token";
    // Fetched without the cookie, this form has a page number that belongs to no page of the
    // session. The token sent with it is the session's right one, so the number is what is tried.
    auto form = get(prefix);
    ASSERT_TRUE(form);
    auto shownOnly = post(persons, edit(hiddenField(form->body, "sendingPageNumber"), token), cookie);
    ASSERT_TRUE(shownOnly);
    EXPECT_EQ(shownOnly->status, 200) << "the number of a page outside the session only shows the page";
    // The log-on page's own name is among them: it is a form's name, but no page of the session's
    // address.
    for (const char* outside : {"/NO-SUCH-PAGE", "/WOPage", "/UserLoginPage", "/SRWebSession"}) {
        auto answer = get(prefix + ident + outside, cookie);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 404) << outside;
    }
    EXPECT_EQ(personNames(), (std::vector<std::string> {"Ada"})) << "nothing saved";
    // The address names port 1 instead of the host's; session and cookie are valid, so the port is
    // the reason for the 404.
    auto otherPort = get("/cgi-bin/WebAdaptor/127.0.0.1/1/" + ident + "/DEMO-PERSONS-PAGE", cookie);
    ASSERT_TRUE(otherPort);
    EXPECT_EQ(otherPort->status, 404) << "another service's port";
}

// The tries add up over the whole test: ROOT fails once in the first loop and four times in the
// second, so the last log-on is the sixth for that name.
TEST_F(WebHostTest, WrongPasswordsAnswerAlikeAndTheSixthTryWaits)
{
    std::vector<std::string> answers;
    for (const char* user : {"ROOT", "NOBODY"}) {
        auto [cookie, page] = logOnAs(user, "wrong");
        EXPECT_TRUE(cookie.empty()) << user;
        // Alike but for the page number and the form's token.
        answers.push_back(std::regex_replace(browserText(page), std::regex("@value=[0-9a-f]+\n"), "@value=…\n"));
    }
    // The replacement above covers values made of lower-case hex digits alone. A page that
    // repeated the typed name, ROOT or NOBODY, would still differ here.
    EXPECT_EQ(answers[0], answers[1]) << "an unknown name and a wrong password answer alike";
    // Starts at 1 because the loop above already used up ROOT's first try; attempts 1 to 4 make
    // five failures.
    for (int attempt = 1; attempt < 5; ++attempt)
        EXPECT_TRUE(logOnAs("ROOT", "wrong").first.empty());
    // The empty password is ROOT's right one, so the refusal comes from the count of failures and
    // not from the password.
    auto [cookie, page] = logOnAs("ROOT", "");
    EXPECT_TRUE(cookie.empty()) << "the sixth try for the name is not checked";
    EXPECT_NE(page.find("Too many failed log-ons"), std::string::npos) << page;
}

// The browser script does the log-on, the typing and the saving; the test reads its printed lines
// and then the file. Ada becomes Grace Hopper, while Zed is there to be shown and must stay as he
// is.
TEST_F(WebHostTest, InABrowserAPersonLogsOnTypesANameAndSaves)
{
    {
        // A stored name that would run in a browser if it were markup.
        auto connection = logOn("ROOT");
        ASSERT_TRUE(connection);
        auto* application = static_cast<OVApplicationContext*>(connection->editingContext());
        application->loadApplication(text("Tessarine").get());
        auto zed = application->createObjectForEntity(application->entityNamed(*text("Demo_Person"), false).get());
        application->insertObject(*zed);
        zed->takeValueForKey(text("Zed <img src=x onerror=alert(1)>").get(), text("name").get());
        application->saveChanges();
    }
    int status = 0;
    const std::string output = runBrowserCheck(std::string(TEST_BINARY_DIR) + "/web-browser-check.png", "", status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("after saving: Grace Hopper"), std::string::npos) << output;
    EXPECT_NE(output.find("Zed <img src=x onerror=alert(1)>"), std::string::npos) << "the stored markup shows as text\n" << output;
    // Had the stored onerror run, its alert would have been counted as a dialog.
    EXPECT_NE(output.find("dialogs: 0"), std::string::npos) << output;
    EXPECT_EQ(output.find("dark: no"), std::string::npos) << "every row and the typed name show in the screenshot\n" << output;
    // The two rows must be reported one after the other; other lines may stand between them and
    // the field's line.
    EXPECT_TRUE(std::regex_search(output, std::regex("row 1 dark: yes\nrow 2 dark: yes\n(.*\n)*field [0-9]+ dark: yes"))) << output;
    // The names come sorted, and Zed's still has its markup, so it is stored as typed and turned
    // into text when shown.
    EXPECT_EQ(personNames(), (std::vector<std::string> {"Grace Hopper", "Zed <img src=x onerror=alert(1)>"}));
}

// Downloads lie in a folder named after the session and need its cookie, while cached pictures go
// out without one.
TEST_F(WebHostTest, DownloadsAndPicturesGoOutWithSafeHeaders)
{
    auto [cookie, welcome] = logOnAs("ROOT", "");
    ASSERT_FALSE(cookie.empty()) << welcome;
    const std::string ident = cookie.substr(13, 35);
    const std::string root = folder.path->utf8() + "/root";
    std::filesystem::create_directories(root + "/" + ident);
    // The file's name holds a line break, "X: y" and a quote. Copied as it is into the header, it
    // would end the line and begin a header "X".
    std::ofstream(root + "/" + ident + "/a\r\nX: y\".pdf") << "%PDF-1.4";
    // The length is given because the bytes contain zeros, at which a plain C string would end: 8
    // of signature, 4 of length and 4 of "IHDR" make 16. The stream makes no folders, so
    // cachedImages must exist by now.
    std::ofstream(root + "/cachedImages/7-picture.png", std::ios::binary) << std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

    // The same name encoded for the address: %0D%0A is the line break, %3A the colon, %20 the
    // space and %22 the quote.
    const std::string download = "/downloads/" + ident + "/a%0D%0AX%3A%20y%22.pdf";
    auto file = get(download, cookie);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->status, 200);
    EXPECT_EQ(file->body, "%PDF-1.4");
    EXPECT_EQ(file->get_header_value("Content-Type"), "application/pdf");
    EXPECT_FALSE(file->has_header("X")) << "no header of the file's name";
    // The header as it goes over the wire (cpp-httplib's client decodes "%" in header values).
    const std::string command = "/usr/bin/python3 -c \"import http.client, sys; c = http.client.HTTPConnection('127.0.0.1', " + std::to_string(host->port())
        + "); c.request('GET', '" + download + "', headers={'Cookie': '" + cookie + "'}); r = c.getresponse(); "
          "print(r.getheader('Content-Disposition')); print(len(r.getheaders()))\"";
    std::string wire;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::array<char, 4096> buffer;
    for (size_t read; (read = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        wire.append(buffer.data(), read);
    pclose(pipe);
    // The plain filename drops the line break and the quote, and filename* carries the full name
    // percent-encoded.
    EXPECT_EQ(wire.substr(0, wire.find('\n')), "attachment; filename=\"aX: y.pdf\"; filename*=UTF-8''a%0D%0AX%3A%20y%22.pdf") << wire;
    auto refused = get(download);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 404) << "only to the session's cookie";

    auto picture = get("/cachedImages/7-picture.png");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->status, 200);
    EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");
    // All 16 bytes arrive, so the zeros in the picture did not cut it short.
    EXPECT_EQ(picture->body.size(), 16u);
    for (const char* outside : {"/cachedImages/..%2Fconnection.plist", "/cachedImages/.hidden", "/connection.plist"}) {
        auto answer = get(outside);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 404) << outside;
    }
}

// Starts a second host of its own, because its exit status is wanted. Its die request has another
// path than the one of the fixture's host, which therefore keeps running.
TEST_F(WebHostTest, ADieRequestEndsTheHostWithStatusZeroOnceItsSessionsAreGone)
{
    const std::string base = folder.path->utf8();
    std::ofstream(base + "/dying.plist") << "{ databaseConnectionDicPath = \"" << connectionFile << "\"; idleTimeout = 1; dieRequestPath = \"" << base
                                         << "/die-request\"; }\n";
    auto task = make<Task>();
    task->setLaunchPath(String::withUTF8(WEB_HOST_PROGRAM));
    auto arguments = MutableArray::array();
    // Port 0 lets the system choose a free port, which the host then writes to its port file.
    for (const std::string& argument : std::vector<std::string> {"--config", base + "/dying.plist", "--port", "0", "--port-file", base + "/dying-port"})
        arguments->addObject(String::withUTF8(argument).get());
    task->setArguments(arguments);
    task->setCapturesStandardOutput(true);
    ASSERT_TRUE(task->launch());
    int port = 0;
    // Waits up to about ten seconds (1000 tries of 10 ms) and gives up early when the host has
    // ended. While the file is missing or empty, reading leaves port at 0.
    for (int tries = 0; tries < 1000 && port == 0 && task->isRunning(); ++tries) {
        std::ifstream(base + "/dying-port") >> port;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(port, 0);
    // logOnAs() talks to the fixture's host, so the log-on is done by hand here with a client for
    // the new port; its answers are not kept for the checker.
    auto dying = makeClient(port);
    const std::string logOnAddress = "/cgi-bin/WebAdaptor/127.0.0.1/" + std::to_string(port) + "/";
    auto form = dying->Get(logOnAddress.c_str());
    ASSERT_TRUE(form);
    httplib::MultipartFormDataItems items {{"id_1", "ROOT", "", ""}, {"id_2", "", "", ""}, {"sendingFormName", "UserLoginPage", "", ""},
        {"sendingPageNumber", hiddenField(form->body, "sendingPageNumber"), "", ""}, {"csrfToken", hiddenField(form->body, "csrfToken"), "", ""}};
    auto loggedOn = dying->Post((logOnAddress + "UserLoginPage").c_str(), {{"Cookie", cookieOf(form, "SRWebLogOn")}}, items);
    // A session has to be open before the die request is made, or the host would have nothing to
    // wait for.
    ASSERT_FALSE(cookieOf(loggedOn, "SRWebSession").empty());
    // The request is a file at the configured path that holds the port of the host meant.
    std::ofstream(base + "/die-request") << port << "\n";
    EXPECT_TRUE(task->waitUntilExitWithin(60)) << "the session idles out within a few checks";
    EXPECT_EQ(task->terminationStatus(), 0);
}

TEST_F(WebHostTest, ADatabaseUserLogsOnWithHerPasswordSeesHerGroupsPagesAndSaves)
{
    ASSERT_TRUE(addDatabaseUsers(*file, {{"ANNA", "anna's secret"}}));
    // The new host starts with the user already in the file. It has a new port, so prefix changes
    // and addresses must be built after this call.
    startHost("");
    EXPECT_TRUE(logOnAs("ANNA", "").first.empty()) << "not without her password";
    auto [cookie, welcome] = logOnAs("ANNA", "anna's secret");
    ASSERT_FALSE(cookie.empty()) << welcome;
    const std::string ident = cookie.substr(13, 35);
    const std::string persons = prefix + ident + "/DEMO-PERSONS-PAGE";
    EXPECT_NE(welcome.find(persons + "\">Demo Persons</a>"), std::string::npos) << "the pages of her group\n" << welcome;
    auto shown = get(persons, cookie);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->status, 200);
    // Insert and Save are two posts: the first answers with a page for the new row, and the second
    // fills that row using this page's number and token.
    auto inserted = post(persons,
        {{"id_5", "Insert"}, {"sendingFormName", "Persons"}, {"sendingPageNumber", hiddenField(shown->body, "sendingPageNumber")},
            {"csrfToken", hiddenField(shown->body, "csrfToken")}},
        cookie);
    ASSERT_TRUE(inserted);
    auto saved = post(persons,
        {{"id_3", "Bea"}, {"id_4", "Bath"}, {"id_6", "Save"}, {"sendingFormName", "Persons"},
            {"sendingPageNumber", hiddenField(inserted->body, "sendingPageNumber")}, {"csrfToken", hiddenField(inserted->body, "csrfToken")}},
        cookie);
    ASSERT_TRUE(saved);
    // Ada is still there, so the save filled the inserted row and did not overwrite the first one.
    EXPECT_EQ(personNames(), (std::vector<std::string> {"Ada", "Bea"}));
}

// Two kinds of user meet here: website users, who are rows of Demo_WebUser, and the database's own
// ROOT. Clara's password is stored in clear text and root's as a digest, so both ways of checking
// are used.
TEST_F(WebHostTest, WebsiteUsersLogOnTheirClearPasswordsBecomeDigestsAndRootIsNoDatabaseUser)
{
    addWebsiteUsers({{"clara", "open sesame"}, {"root", passwordDigest("hers", 1000)}});
    startHost("userEntityName = Demo_WebUser; designatedPagesForWebsiteUsers = { clara = (\"Demo Persons\"); };");
    // Starting the host changes nothing in the stored password; the first successful log-on does.
    EXPECT_EQ(storedWebsitePassword("clara"), "open sesame");
    auto [clara, claraWelcome] = logOnAs("clara", "open sesame");
    ASSERT_FALSE(clara.empty()) << claraWelcome;
    EXPECT_NE(claraWelcome.find("/DEMO-PERSONS-PAGE\">Demo Persons</a>"), std::string::npos) << "her designated page\n" << claraWelcome;
    const std::string stored = storedWebsitePassword("clara");
    EXPECT_TRUE(isPasswordDigest(stored) && passwordMatches("open sesame", stored)) << "the clear password became a digest: " << stored;
    // The same password now has to match the digest stored a moment ago.
    EXPECT_FALSE(logOnAs("clara", "open sesame").first.empty()) << "and the digest lets her in";
    EXPECT_TRUE(logOnAs("clara", "open").first.empty());

    // The name differs from the database's ROOT in letter case only. "hers" is the website user's
    // password, while ROOT's is empty, so the password shows whose log-on this is.
    auto [root, rootWelcome] = logOnAs("root", "hers");
    ASSERT_FALSE(root.empty()) << rootWelcome;
    EXPECT_EQ(rootWelcome.find("Persons</a>"), std::string::npos) << "the website user root gets none of ROOT's pages\n" << rootWelcome;
    // The page is missing from her menu and is refused by its address too.
    auto refused = get(prefix + root.substr(13, 35) + "/DEMO-PERSONS-PAGE", root);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 404);
    auto [databaseRoot, databaseWelcome] = logOnAs("ROOT", "");
    ASSERT_FALSE(databaseRoot.empty()) << databaseWelcome;
    EXPECT_NE(databaseWelcome.find("Persons</a>"), std::string::npos) << "the database's ROOT is another visitor\n" << databaseWelcome;
}

TEST_F(WebHostTest, AddressesNameAPageByFormNameChooseARowAndCarryAnActionText)
{
    {
        auto connection = logOn("ROOT");
        ASSERT_TRUE(connection);
        auto* application = static_cast<OVApplicationContext*>(connection->editingContext());
        application->loadApplication(text("Tessarine").get());
        auto bea = application->createObjectForEntity(application->entityNamed(*text("Demo_Person"), false).get());
        application->insertObject(*bea);
        bea->takeValueForKey(text("Bea").get(), text("name").get());
        application->saveChanges();
    }
    auto [table, column] = personColumns();
    // The row's key, which the address takes after "select_".
    const std::string key = rowsInFile(*file, ("SELECT TXOBJECTID FROM " + table + " WHERE " + column + " = 'Bea'").c_str())[0][0];
    auto [cookie, welcome] = logOnAs("ROOT", "");
    ASSERT_FALSE(cookie.empty()) << welcome;
    const std::string session = prefix + cookie.substr(13, 35);
    auto shown = get(session + "/DEMO-PERSONS-PAGE", cookie);
    ASSERT_TRUE(shown);
    const std::string number = hiddenField(shown->body, "sendingPageNumber");
    // A page without the name field gives "(no field)", which can't be mistaken for a field left
    // empty.
    auto nameShown = [](const httplib::Result& result) {
        std::smatch match;
        const std::string text = result ? browserText(result->body) : std::string();
        return std::regex_search(text, match, std::regex("@name=id_3\n\n@value=([^\n]*)\n")) ? match[1].str() : std::string("(no field)");
    };
    EXPECT_EQ(nameShown(shown), "Ada");
    struct Case {
        const char* address;
        const char* name;
    };
    // Kept in a variable of its own because Case holds bare pointers, which must stay valid
    // through the loop.
    const std::string chooseBea = "/DEMO-PERSONS-PAGE&select_" + key;
    // The order matters, as the session's page remembers the chosen row. "/Persons" shows Ada at
    // first and Bea after she was chosen, and select_0, which fits no row, leaves Ada chosen.
    for (const auto& [address, name] : {Case {"/Persons", "Ada"}, Case {"/Persons&anAction", "Ada"}, Case {"/DEMO-PERSONS-PAGE&select_0", "Ada"},
             Case {chooseBea.c_str(), "Bea"}, Case {"/Persons", "Bea"}}) {
        auto again = get(session + address, cookie);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->status, 200) << address;
        // The same number means that the address led to the page already open and not to a new
        // one.
        EXPECT_EQ(hiddenField(again->body, "sendingPageNumber"), number) << "the page the session holds: " << address;
        EXPECT_EQ(nameShown(again), name) << address;
    }
}

// Anna and Ben work on rows whose privileges are set directly in the file. After such changes the
// host is started again, which ends the earlier sessions, so visitors have to log on anew.
TEST_F(WebHostTest, AVisitorsInsertsAreHersAndHerRightsDecideWhatSheReadsChangesAndDeletes)
{
    ASSERT_TRUE(addDatabaseUsers(*file, {{"ANNA", "anna's"}, {"BEN", "ben's"}}));
    auto [table, column] = personColumns();
    // Rows are found by name, so a change would reach all persons of that name; the names in this
    // test are distinct.
    auto setPrivileges = [&](const char* name, int privileges) {
        runInFile(*file, "UPDATE TXOBJECT SET PRIVILEGES = " + std::to_string(privileges) + " WHERE TXOBJECTID IN (SELECT TXOBJECTID FROM " + table
                + " WHERE " + column + " = '" + name + "')");
    };
    // ROOT's Ada may be read by others, not changed; the persons' table offers removing rows.
    constexpr int othersRead = 1, nobodyElse = 0;
    setPrivileges("Ada", othersRead);
    // Adds the setting behind each "kind = TableView;" of this page's list, which gives the Remove
    // buttons used below.
    runInFile(*file, "UPDATE TXPAGE SET PROPERTYLIST = replace(PROPERTYLIST, 'kind = TableView;', 'kind = TableView; allowsDeletion = 1;') "
                     "WHERE IDENTIFIER = 'DEMO-PERSONS-PAGE'");
    startHost("");
    // What one visitor's browser would hold: her cookie, the page's address and the latest answer,
    // whose hidden fields the next post needs.
    struct Visitor {
        std::string cookie;
        std::string page;
        std::string body;
    };
    auto visit = [&](const char* user, const char* password, const std::string& suffix = {}) {
        auto [cookie, welcome] = logOnAs(user, password);
        EXPECT_FALSE(cookie.empty()) << welcome;
        Visitor visitor {cookie, prefix + cookie.substr(13, 35) + "/DEMO-PERSONS-PAGE", {}};
        auto shown = get(visitor.page + suffix, cookie);
        visitor.body = shown ? shown->body : std::string();
        return visitor;
    };
    // Keeps the answer as the visitor's new page, so that posts can follow one another with the
    // right number and token. A refused change also answers 200, which is why the callers look
    // into the file.
    auto send = [&](Visitor& visitor, Fields fields) {
        fields.insert(fields.end(), {{"sendingFormName", "Persons"}, {"sendingPageNumber", hiddenField(visitor.body, "sendingPageNumber")},
                                        {"csrfToken", hiddenField(visitor.body, "csrfToken")}});
        auto answer = post(visitor.page, fields, visitor.cookie);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
        visitor.body = answer->body;
    };
    // A row of the table, by its name cell.
    auto shows = [](const Visitor& visitor, const char* name) { return visitor.body.find(std::string("<td>") + name + "</td>") != std::string::npos; };

    Visitor anna = visit("ANNA", "anna's");
    EXPECT_TRUE(shows(anna, "Ada")) << "she reads ROOT's row\n" << anna.body;
    send(anna, {{"id_3", "Ada Lovelace"}, {"id_4", "London"}, {"id_6", "Save"}});
    EXPECT_EQ(personNames(), (std::vector<std::string> {"Ada"})) << "but may not change it";
    // Anna's refused edit does not hinder what follows: each name takes an Insert for a new row
    // and a Save that fills it.
    for (const char* name : {"Bea", "Cleo"}) {
        send(anna, {{"id_5", "Insert"}});
        send(anna, {{"id_3", name}, {"id_4", "Bath"}, {"id_6", "Save"}});
    }
    // A row belongs to the visitor who inserted it, although the host's own connection to the
    // database is ROOT's.
    EXPECT_EQ(personOwnersInFile(*file), (Rows {{"Ada", "ROOT"}, {"Bea", "ANNA"}, {"Cleo", "ANNA"}}));

    // She makes Bea read-only and Cleo private to others (as the desktop's privileges drawer would).
    setPrivileges("Bea", othersRead);
    setPrivileges("Cleo", nobodyElse);
    startHost("");
    const std::string bea = rowsInFile(*file, ("SELECT TXOBJECTID FROM " + table + " WHERE " + column + " = 'Bea'").c_str())[0][0];
    // Ben chooses Bea by the address, so that his save is aimed at her row and not at the first
    // one, Ada.
    Visitor ben = visit("BEN", "ben's", "&select_" + bea);
    EXPECT_TRUE(shows(ben, "Bea") && !shows(ben, "Cleo")) << ben.body;
    send(ben, {{"id_3", "Beatrice"}, {"id_4", "Bath"}, {"id_6", "Save"}});
    // The button name that removes Bea when Anna sends it below; from Ben it must change nothing.
    send(ben, {{"delete_2_1", "Remove"}});
    EXPECT_EQ(personNames(), (std::vector<std::string> {"Ada", "Bea", "Cleo"})) << "another visitor may neither change nor remove it";
    // Her earlier cookie belonged to the host before the restart.
    anna = visit("ANNA", "anna's");
    EXPECT_TRUE(shows(anna, "Cleo")) << "she reads her private row\n" << anna.body;
    send(anna, {{"delete_2_1", "Remove"}});
    // Bea's privileges limit others, not her owner. Of Ada, Bea and Cleo the second row is gone.
    EXPECT_EQ(personNames(), (std::vector<std::string> {"Ada", "Cleo"})) << "she may remove her own row";
}

// Letter case is ignored in names but counts in passwords, and both ways of logging on must agree
// on this.
TEST_F(WebHostTest, ANameTypedInAnyLetterCaseLogsOnWithItsPasswordOnTheDesktopAndOnTheWeb)
{
    ASSERT_TRUE(addDatabaseUsers(*file, {{"anna", "anna's"}})) << "made as ANNA and logged on as \"anna\"";
    EXPECT_TRUE(logOnToFile(*file, "Anna", false, "anna's"));
    // The name is accepted in this spelling, so the capital A of the password is what fails.
    EXPECT_FALSE(logOnToFile(*file, "anna", false, "Anna's"));
    startHost("");
    for (const char* name : {"anna", "Anna", "ANNA"}) {
        auto [cookie, welcome] = logOnAs(name, "anna's");
        EXPECT_FALSE(cookie.empty()) << name << "\n" << welcome;
        EXPECT_NE(welcome.find("Persons</a>"), std::string::npos) << "the pages of ANNA's group\n" << welcome;
    }
    EXPECT_TRUE(logOnAs("anna", "Anna's").first.empty());
}
