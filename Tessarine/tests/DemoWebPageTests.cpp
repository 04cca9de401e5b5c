// The demo's web page "Persons", imported at log-on, shown and posted to as the web host will:
// the answers are read by python3's HTML reader, and what the post saved is read back with SQLite.

#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/FormContexts/OVFormContext.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Tessarine/tests/TessarineTestSupport.h"
#include "Webbara/Pages/WOPage.h"
#include "Webbara/Pages/WOWebSettings.h"
#include "Webbara/tests/WebbaraTestSupport.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

} // namespace

// Follows one person through the web page from stored row to HTML and back. The test imports the
// demo, logs on, saves a person, lets the page render it, then hands the same page object a
// dictionary shaped like a browser's form post and looks for the new name in both the answer and
// the file. The host and port are static settings, so they are set before the page is rendered and
// cleared at the end.
class DemoWebPage : public TessarineDatabaseTest {};

TEST_F(DemoWebPage, PersonsIsImportedShownAndAPostedNameIsSaved)
{
    importAsRoot(applicationResourcePaths());
    EXPECT_EQ(rowsInFile(*file, "SELECT P.NAME, P.KIND, M.NAME FROM TXPAGE P JOIN TXMODULE M ON M.TXMODULEID = P.BACKTOTXMODULEPAGESID"),
        (Rows {{"Demo Persons", "1", "Demo"}}));
    EXPECT_EQ(rowsInFile(*file, "SELECT G.NAME, L.ACCESSLEVEL FROM TXGROUP_PAGES L JOIN TXGROUP G ON G.TXGROUPID = L.TXGROUPID"), (Rows {{"All", "2"}}))
        << "granted to every user";
    auto connection = logOn("ROOT");
    ASSERT_TRUE(connection);
    auto* application = static_cast<OVApplicationContext*>(connection->editingContext());
    application->loadApplication(text("Tessarine").get());
    auto ada = application->createObjectForEntity(application->entityNamed(*text("Demo_Person"), false).get());
    ASSERT_TRUE(ada);
    application->insertObject(*ada);
    ada->takeValueForKey(text("Ada").get(), text("name").get());
    ada->takeValueForKey(text("London").get(), text("city").get());
    // Saved before the form context is made, so the person is already a row when the page looks
    // for its records.
    application->saveChanges();
    auto formContext = OVFormContext::formContextWithApplicationContext(*application);
    WOWebSettings::setHost(text("127.0.0.1").get());
    WOWebSettings::setPort(8090);

    auto page = make<WOPage>();
    page->setResourceName(text("DEMO-PERSONS-PAGE").get());
    ASSERT_TRUE(page->initWithEditingContext(formContext.get(), text("<html><body><content/></body></html>").get(), text("sss1/PersonsPage").get()));
    auto shown = bodyOf(page->processSessionInfo(nullptr, nullptr).get());
    EXPECT_EQ(htmlFaults(shown), "") << shown;
    EXPECT_TRUE(showsField(shown, "id_3", "Ada")) << shown;
    EXPECT_TRUE(showsField(shown, "id_4", "London"));
    // The host stands both as the server and, followed by the port, inside the path; the last part
    // is the path given to initWithEditingContext.
    EXPECT_NE(shown.find("action=\"http://127.0.0.1/cgi-bin/WebAdaptor/127.0.0.1/8090/sss1/PersonsPage\""), std::string::npos);

    auto request = MutableDictionary::dictionary();
    request->setObjectForKey(text("POST").get(), "method");
    request->setObjectForKey(page.get(), "sendingPage");
    request->setObjectForKey(text("Persons").get(), "sendingFormName");
    request->setObjectForKey(text("Ada Lovelace").get(), "id_3");
    // The city is sent although it is unchanged, because a browser posts the other fields of a
    // form along with the edited one.
    request->setObjectForKey(text("London").get(), "id_4");
    // A browser sends the name and value of the submit button that was pressed, so this entry is
    // what makes the post a save.
    request->setObjectForKey(text("Save").get(), "id_6");
    auto saved = bodyOf(page->processSessionInfo(request.get(), nullptr).get());
    EXPECT_EQ(htmlFaults(saved), "") << saved;
    EXPECT_TRUE(showsField(saved, "id_3", "Ada Lovelace")) << saved;
    // The class's table and its columns are named by the meta rows' keys.
    auto table = rowsInFile(*file, "SELECT 'C' || TXCLASSID FROM TXCLASS WHERE NAME = 'Person'")[0][0];
    // Builds a column name from the property's key: a TXPROPERTYID of 17 gives A17. The property
    // must exist, since the first row is taken unchecked.
    auto column = [&](const char* property) {
        return rowsInFile(*file, (std::string("SELECT 'A' || TXPROPERTYID FROM TXPROPERTY WHERE IDENTIFICATION = 'Demo.Person.") + property + "'").c_str())[0][0];
    };
    // Expecting exactly one row also shows that the post changed Ada's record and did not add a
    // second one.
    EXPECT_EQ(rowsInFile(*file, ("SELECT " + column("name") + ", " + column("city") + " FROM " + table).c_str()), (Rows {{"Ada Lovelace", "London"}}));

    // The page was set up on the form context, so it is let go before that context shuts down.
    page = nullptr;
    formContext->shutdown();
    // Static settings outlive the test; left in place, they would reach later tests in the same
    // process.
    WOWebSettings::setHost(nullptr);
    WOWebSettings::setPort(-1);
}
