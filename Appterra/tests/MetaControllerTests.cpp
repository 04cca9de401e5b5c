// The meta controller on a fresh database of each adaptor: an SQLite file, and a database of the
// throwaway PostgreSQL cluster behind the FrontBase adaptor.

#include "Appterra/Meta/FBMetaController.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Objekto/ClassModel/OBModel.h"
#include "OVFrontBaseBundle/tests/BothAdaptorsTestSupport.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"

#include <algorithm>
#include <libpq-fe.h>
#include <optional>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Gives null when the text does not parse to an array.
Ref<OBModel> metaClassModel(const std::string& propertyList)
{
    auto classes = as<Array>(PropertyList::propertyListFromString(*String::withUTF8(propertyList)));
    return classes ? OBModel::modelWithPropertyList(*classes) : nullptr;
}

// Builds the property list of one class, Customer, where only the null rule of name varies: "1"
// allows nulls, "0" does not. The closing parenthesis of the outer array must stay the last
// character, because a test below takes it off to append a second class.
std::string customerClasses(const char* nameAllowsNull)
{
    return std::string("({name = Customer; attributes = (") + "{name = name; category = Attribute; type = String; allowsNull = " + nameAllowsNull
        + "; width = 40; info = \"\";}," + "{name = since; category = Attribute; type = Date; allowsNull = 1; info = \"\";}" + ");})";
}

// Sorted so that the order in which the database returns its rows does not matter. A missing array
// gives no names.
std::vector<std::string> userNames(const Array* users)
{
    std::vector<std::string> names;
    for (const auto& user : users ? users->elements() : Array::Elements {})
        names.push_back(textOfValue(as<Dictionary>(user.get())->objectForKey("username")));
    std::sort(names.begin(), names.end());
    return names;
}

// The id decides which row is meant: a second dictionary with the same id changes the stored row.
Ref<Dictionary> translation(int ident, const char* language, const char* key, const char* value)
{
    auto dictionary = MutableDictionary::dictionary();
    dictionary->setObjectForKey(Number::numberWithInt(ident).get(), "translationId");
    dictionary->setObjectForKey(text(language).get(), "language");
    dictionary->setObjectForKey(text(key).get(), "key");
    dictionary->setObjectForKey(text(value).get(), "value");
    return dictionary;
}

// Each test asks through a confirmation step that answers yes and counts the questions, with the
// statements files in a scratch home folder; what the error manager outputs is kept.
class MetaControllerTest : public BothAdaptorsTest {
protected:
    void SetUp() override
    {
        BothAdaptorsTest::SetUp();
        // This step and the output step belong to the process and hold a pointer to the fixture,
        // so TearDown has to take both out before the fixture is gone.
        OVDatabaseChannel::setSchemaConfirmation([this](const String&, const String&, const String&) {
            ++questions;
            return true;
        });
        SRErrorManager::setOutputStep([this](const String& message) { output += message.utf8() + "\n"; });
    }

    void TearDown() override
    {
        // The controllers go first, while the steps they may call are still set and before the
        // base fixture takes down what they are connected to.
        controllers.clear();
        OVDatabaseChannel::setSchemaConfirmation(nullptr);
        SRErrorManager::setOutputStep(nullptr);
        BothAdaptorsTest::TearDown();
    }

    // Gives null when the log-on is refused. A controller that got in is kept until TearDown, so
    // several connections of one test stay open side by side.
    Ref<FBMetaController> logOn(const char* user, const char* password, bool allowSchemaModification = true)
    {
        auto controller = make<FBMetaController>();
        if (!controller->initWithConnectionDic(*connection, text(user).get(), text(password).get(), nullptr, *"Meta"_s, allowSchemaModification))
            return nullptr;
        controllers.push_back(controller);
        return controller;
    }

    // The SQLite file of the connection.
    Ref<String> file() const { return as<String>(Ref<Object>(connection->objectForKey("pathToDatabase"))); }

    // With the setting at NO schema changes are put to the confirmation step, which lets the tests
    // count the questions.
    ScopedUserDefault asked {"SuppressSQLAffirmation", "NO"_s.get()};
    ScopedHome home {*folder.path};
    // Only ever counts up; a test sets it to 0 before the call whose questions it wants to know.
    int questions = 0;
    // Collects the messages of the whole test, so it is cleared before a call whose own message is
    // looked for.
    std::string output;
    std::vector<Ref<FBMetaController>> controllers;
};

} // namespace

TEST_P(MetaControllerTest, BringsUpAFreshDatabaseAndKeepsModelTranslationsBundlesAndUsers)
{
    auto first = logOn("root", "");
    ASSERT_TRUE(first) << output << textOfValue(SRErrorManager::errorMessage().get());
    ASSERT_TRUE(first->editingContext());
    EXPECT_TRUE(first->isRootSession());
    // Logged on as "root" and answered as "ROOT": user names come back in capitals.
    EXPECT_EQ(textOfValue(first->currentUser().get()), "ROOT");
    EXPECT_TRUE(first->secureExistenceOfMetaTables());

    // The class model, stored and read back through a second connection.
    auto model = metaClassModel(customerClasses("1"));
    ASSERT_TRUE(model);
    // Forgets the questions asked while the database was brought up, so that only those for the
    // model count.
    questions = 0;
    ASSERT_TRUE(first->setOBModel(*model, false)) << output;
    EXPECT_GE(questions, 1) << "the new tables are confirmed";
    // A second connection has to read the model from the database, so the comparison does not rest
    // on what the first controller holds in memory.
    auto second = logOn("root", "");
    ASSERT_TRUE(second) << output;
    auto stored = second->obmodelPropertyList();
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->isEqual(model->propertyList().get())) << textOfValue(stored.get());
    EXPECT_TRUE(second->propertyListDate());
    questions = 0;
    EXPECT_TRUE(second->setOBModel(*model, false)) << output;
    EXPECT_EQ(questions, 0) << "nothing to change, nobody asked";
    EXPECT_TRUE(second->obmodelPropertyList()->isEqual(model->propertyList().get()));

    // Translations: new rows, then one changed by its id.
    ASSERT_TRUE(first->setTranslationDics(*Array::withObjects(
        {translation(1, "English", "Save", "Save"), translation(2, "German", "Save", "Sichern"), translation(3, "German", "Quit", "Beenden")})))
        << output;
    // Uses id 2 again with another value. The German Save must change from Sichern to Speichern,
    // and Quit from the first call must stay.
    ASSERT_TRUE(first->setTranslationDics(*Array::withObjects({translation(2, "German", "Save", "Speichern")}))) << output;
    auto german = second->translationDicForLanguage(text("German").get());
    ASSERT_TRUE(german);
    EXPECT_EQ(german->count(), 2u);
    EXPECT_EQ(textOfValue(german->objectForKey("Save")), "Speichern");
    EXPECT_EQ(textOfValue(german->objectForKey("Quit")), "Beenden");
    // A language without rows gives null and not an empty dictionary.
    EXPECT_FALSE(second->translationDicForLanguage(text("French").get()));

    // A classes bundle per platform, bytes as they were.
    const unsigned char bytes[] = {0x00, 0x27, 0xFF, 'b', 'u', 'n', 'd', 'l', 'e'};
    // The bytes are chosen to be awkward in a statement: 0x00 ends a C string, 0x27 is the quote
    // of SQL texts and 0xFF does not occur in UTF-8. A detour through text would change them.
    auto bundle = Data::withBytes(bytes, sizeof bytes);
    ASSERT_TRUE(first->setClassesBundle(bundle.get(), 1)) << output;
    auto readBack = second->classesBundleForPlatform(1);
    ASSERT_TRUE(readBack);
    EXPECT_TRUE(readBack->isEqual(bundle.get()));
    EXPECT_TRUE(second->classesBundleDateForPlatform(1));
    // Only platform 1 was stored; the bundle must not be answered for another one.
    EXPECT_FALSE(second->classesBundleForPlatform(2));
    EXPECT_TRUE(second->obmodelPropertyList()->isEqual(model->propertyList().get())) << "the bundle joined the stored model's row";

    // A user: created, logged on with its password, refused with another, removed.
    ASSERT_TRUE(first->addUser(*"anna"_s)) << output;
    ASSERT_TRUE(first->setPassword(*"secret"_s, *"anna"_s)) << output;
    auto names = userNames(first->users().get());
    EXPECT_NE(std::find(names.begin(), names.end(), "ANNA"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "ROOT"), names.end());
    // The system user is left out of the list.
    EXPECT_EQ(std::find(names.begin(), names.end(), "_SYSTEM"), names.end());
    // Logged on without the right to change the schema, as an ordinary user would be.
    EXPECT_TRUE(logOn("anna", "secret", false)) << output;
    // Cleared so that the name found below comes from the message about the wrong password.
    output.clear();
    EXPECT_FALSE(logOn("anna", "wrong", false));
    EXPECT_NE(output.find("ANNA"), std::string::npos) << output;
    ASSERT_TRUE(first->removeUser(*"anna"_s)) << output;
    EXPECT_FALSE(logOn("anna", "secret", false));
    names = userNames(first->users().get());
    EXPECT_EQ(std::find(names.begin(), names.end(), "ANNA"), names.end());
    EXPECT_FALSE(first->removeUser(*"anna"_s)) << "gone already";
}

TEST_P(MetaControllerTest, ARefusedSynchronisationStoresNothingAndNamesTableAndColumn)
{
    auto controller = logOn("root", "");
    ASSERT_TRUE(controller) << output;
    // The first model allows an empty name, which makes the row inserted below possible.
    auto optional = metaClassModel(customerClasses("1"));
    ASSERT_TRUE(controller->setOBModel(*optional, false)) << output;
    // A plain channel beside the controller, so that the row gets in without the class model
    // having a say.
    auto writer = OVDatabaseChannel::createChannelWithConnectionDic(*connection);
    ASSERT_TRUE(writer);
    Ref<String> error;
    // NAME is left out and so becomes null, which is what the stricter model cannot accept.
    ASSERT_TRUE(writer->executeDirectSQL(*"INSERT INTO CUSTOMER (CUSTOMERID, SINCE) VALUES (7, NULL)"_s, &error)) << textOfValue(error.get());
    // Before the commit other connections would not see the row, and the synchronisation would
    // find nothing to object to.
    ASSERT_TRUE(writer->commit());

    output.clear();
    // The same class with name now required. Customer 7 has no name, so the column cannot be made
    // NOT NULL and the whole change is refused.
    EXPECT_FALSE(controller->setOBModel(*metaClassModel(customerClasses("0")), false));
    EXPECT_NE(output.find("CUSTOMER"), std::string::npos) << output;
    EXPECT_NE(output.find("NAME"), std::string::npos) << output;
    EXPECT_TRUE(controller->obmodelPropertyList()->isEqual(optional->propertyList().get())) << "the stored model stays the optional one";
    // The row must be neither removed nor filled with a default value to make the column fit.
    EXPECT_EQ(storedRows("SELECT CUSTOMERID FROM CUSTOMER WHERE NAME IS NULL"), (std::vector<std::vector<std::string>> {{"7"}}));
}

// A tool has nobody to ask: without SuppressSQLAffirmation the new schema is not made, the reason
// names the setting, and the file made for it goes again; with it the database comes up, and a
// second log-on changes nothing.
TEST(MetaControllerOnSQLite, AToolBringsUpADatabaseOnlyWhereItsSettingsAllowAndLeavesNoHalfOfOne)
{
    // This test does not use the fixture and sets no confirmation step, so the setting alone
    // decides whether the schema may be made.
    loadSQLiteAdaptor();
    ScratchFolder folder;
    ScopedHome home(*folder.path);
    auto file = folder / "Tool.sqlite";
    auto connection = connectionDictionary({{"databaseName", text("Tool").get()}, {"pathToDatabase", file.get()}});
    std::string output;
    SRErrorManager::setOutputStep([&output](const String& message) { output += message.utf8() + "\n"; });
    // Declared after the text it protects and so run before it: the output step is gone before the
    // captured string is.
    auto restore = ScopeGuard([] { SRErrorManager::setOutputStep(nullptr); });
    // Makes a new controller for each attempt and gives null when the log-on is refused.
    auto logOn = [&connection] {
        auto controller = make<FBMetaController>();
        return controller->initWithConnectionDic(*connection, text("ROOT").get(), text("").get(), nullptr) ? controller : nullptr;
    };
    {
        // Lives in a block of its own, so that it has ended before the opposite value is set
        // below.
        ScopedUserDefault asked("SuppressSQLAffirmation", "NO"_s.get());
        EXPECT_FALSE(logOn());
        EXPECT_NE(output.find("SuppressSQLAffirmation"), std::string::npos) << output;
        EXPECT_FALSE(FileManager::defaultManager().fileExistsAtPath(*file)) << "no half-made database is left";
    }
    // The same log-on as above; only the setting has changed.
    ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
    ASSERT_TRUE(logOn()) << output;
    // Taken after the first log-on, with the statement text of each entry, so that even a table
    // made anew in another form would show in the comparison at the end.
    auto schema = rowsInFile(*file, "SELECT type, name, sql FROM sqlite_master ORDER BY name");
    EXPECT_FALSE(schema.empty());
    // Begins after the first log-on, so the line looked for can only come from the second.
    LogCapture log;
    ASSERT_TRUE(logOn()) << output;
    EXPECT_TRUE(log.containsText("exists: logged on, nothing to bring up"));
    EXPECT_EQ(rowsInFile(*file, "SELECT type, name, sql FROM sqlite_master ORDER BY name"), schema);
}

TEST_P(MetaControllerTest, ARemovedUserIsRefusedWithItsOldAndWithAnEmptyPassword)
{
    auto root = logOn("root", "");
    ASSERT_TRUE(root) << output;
    ASSERT_TRUE(root->addUser(*"bert"_s)) << output;
    ASSERT_TRUE(root->setPassword(*"secret"_s, *"bert"_s)) << output;
    // Shows first that the password works, so that the refusals below are due to the removal.
    ASSERT_TRUE(logOn("bert", "secret", false)) << output;
    ASSERT_TRUE(root->removeUser(*"bert"_s)) << output;
    // The empty password is tried because a user without an entry must not pass for a user whose
    // password is empty.
    for (const char* password : {"", "secret"}) {
        SCOPED_TRACE(std::string("password \"") + password + "\"");
        EXPECT_FALSE(logOn("bert", password, false));
        // A log-on that may change the schema must not bring the removed user back on the way.
        EXPECT_FALSE(logOn("bert", password, true)) << "not even where the schema may change";
    }
    EXPECT_FALSE(logOn("nobody", "", false)) << "a user the database never kept";
    // The refusals must not have shut out the users that remain.
    EXPECT_TRUE(logOn("root", "")) << output;
}

// A user who is not the system user may not set another user's password: the server refuses it,
// and the meta controller says so instead of answering that it was done.
TEST_P(MetaControllerTest, APasswordChangeTheServerRefusesIsReportedAndChangesNothing)
{
    if (!isFrontBase())
        GTEST_SKIP() << "an SQLite file has no server that refuses a user";
    auto root = logOn("root", "");
    ASSERT_TRUE(root) << output;
    // Each user starts with its own name as password, so the log-ons below show whose password
    // changed.
    ASSERT_TRUE(root->addUser(*"anna"_s) && root->setPassword(*"anna"_s, *"anna"_s)) << output;
    ASSERT_TRUE(root->addUser(*"bert"_s) && root->setPassword(*"bert"_s, *"bert"_s)) << output;
    auto bert = logOn("bert", "bert", false);
    ASSERT_TRUE(bert) << output;
    // Cleared so that the message must come from the refused change and not from the preparations.
    output.clear();
    EXPECT_FALSE(bert->setPassword(*"taken"_s, *"anna"_s));
    EXPECT_NE(output.find("The password of ANNA was not changed"), std::string::npos) << output;
    // Both log-ons are needed: the old password must still work and the refused one must not.
    EXPECT_TRUE(logOn("anna", "anna", false)) << "the old password still holds";
    EXPECT_FALSE(logOn("anna", "taken", false));
    // Shows that the refusal above depends on whose password it is, and not on bert being unable
    // to set any.
    EXPECT_TRUE(bert->setPassword(*"own"_s, *"bert"_s)) << output;
    EXPECT_TRUE(logOn("bert", "own", false)) << "a user still sets its own password";
}

// A user's default group is read back by its name from any connection, cleared without a group
// and gone with its group; a user other than the system user sets only its own, and a refusal is
// reported instead of answered as done.
TEST_P(MetaControllerTest, ADefaultGroupIsReadBackClearedAndGoneWithItsGroup)
{
    auto root = logOn("root", "");
    ASSERT_TRUE(root) << output;
    // Takes the controller as an argument so that the group can be read through another connection
    // than the one that set it.
    auto groupOf = [](FBMetaController& controller, const char* user) { return textOfValue(controller.defaultGroupForUser(*text(user)).get()); };
    // The text for a null value, taken from the same function as the results, so the comparisons
    // do not depend on how null is spelt.
    const std::string none = textOfValue(nullptr);
    if (!isFrontBase()) {
        // An SQLite file keeps no groups: nothing is sent, and the message says so.
        StatementLog statements;
        EXPECT_FALSE(root->setDefaultGroup(&*"STAFF"_s, *"ROOT"_s));
        EXPECT_NE(output.find("This database keeps no groups"), std::string::npos) << output;
        // The refusal must come before the database is reached, so no statement may have been
        // sent.
        EXPECT_EQ(statements.countBeginningWith("ALTER USER"), 0u);
        EXPECT_EQ(groupOf(*root, "ROOT"), none);
        return;
    }
    // Only _SYSTEM may set the default group of another user, which the steps below need; root is
    // used for reading.
    auto system = logOn("_SYSTEM", "");
    ASSERT_TRUE(system) << output;
    ASSERT_TRUE(system->addGroup(*"STAFF"_s) && system->addGroup(*"SALES"_s)) << output;
    ASSERT_TRUE(system->addUser(*"bert"_s) && system->setPassword(*"bert"_s, *"BERT"_s)) << output;
    EXPECT_EQ(groupOf(*system, "BERT"), none);
    // A member of both groups, because a default group is accepted only if the user belongs to it.
    // The last refused case shows the opposite.
    ASSERT_TRUE(system->addMember(*"BERT"_s, *"STAFF"_s) && system->addMember(*"BERT"_s, *"SALES"_s)) << output;
    ASSERT_TRUE(system->setDefaultGroup(&*"STAFF"_s, *"BERT"_s)) << output;
    // Read through root's connection, so the change is visible beyond the one that made it.
    EXPECT_EQ(groupOf(*root, "BERT"), "STAFF");

    auto bert = logOn("bert", "bert", false);
    ASSERT_TRUE(bert) << output;
    EXPECT_TRUE(bert->setDefaultGroup(&*"SALES"_s, *"BERT"_s)) << output;
    EXPECT_EQ(groupOf(*system, "BERT"), "SALES");
    // A null group stands for clearing the default group; said is the part of the message that
    // names the reason.
    struct Case {
        FBMetaController* controller;
        const char* group;
        const char* user;
        const char* said;
    };
    // Clearing another user's group needs the same right as setting it. The cases of _SYSTEM fail
    // for one reason each: the group is unknown, the user is unknown, or the user is no member.
    const Case refused[] = {
        {bert.get(), "SALES", "ROOT", "Only _SYSTEM may set the default group of another user"},
        {bert.get(), nullptr, "ROOT", "Only _SYSTEM may set the default group of another user"},
        {system.get(), "NOBODY", "BERT", "No such group: NOBODY"},
        {system.get(), "STAFF", "NOBODY", "No such user: NOBODY"},
        {system.get(), "STAFF", "ROOT", "The user ROOT is no member of STAFF"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string(c.group ? c.group : "no group") + " for " + c.user);
        output.clear();
        EXPECT_FALSE(c.controller->setDefaultGroup(c.group ? text(c.group).get() : nullptr, *text(c.user)));
        EXPECT_NE(output.find(c.said), std::string::npos) << output;
    }
    // Checked after all cases: BERT keeps the group it chose itself, and ROOT still has none.
    EXPECT_EQ(groupOf(*system, "BERT"), "SALES");
    EXPECT_EQ(groupOf(*system, "ROOT"), none);

    ASSERT_TRUE(system->setDefaultGroup(nullptr, *"BERT"_s)) << output;
    EXPECT_EQ(groupOf(*bert, "BERT"), none);
    // Sets STAFF again first, so that the group is in use as a default at the moment it is
    // removed.
    ASSERT_TRUE(system->setDefaultGroup(&*"STAFF"_s, *"BERT"_s) && system->removeGroup(*"STAFF"_s)) << output;
    EXPECT_EQ(groupOf(*bert, "BERT"), none);
}

namespace {

// The meta controller on a fresh SQLite file only.
class MetaControllerOnSQLiteFile : public MetaControllerTest {};

// Ordered by name and with the statement text, so two readings are equal exactly when no table,
// index or trigger has changed.
const char* const schemaQuery = "SELECT type, name, sql FROM sqlite_master ORDER BY name";

// The database of the throwaway cluster behind the FrontBase adaptor, reached past the system.
class ServerDatabase {
public:
    // Host and database name are given; libpq takes the rest from its environment variables and
    // defaults. A failed connection is not noticed here but by the status check in rows.
    explicit ServerDatabase(const Dictionary& connection)
        : server_(PQconnectdb(("host=127.0.0.1 dbname=" + textOfValue(connection.objectForKey("databaseName"))).c_str()))
    {
    }
    ~ServerDatabase() { PQfinish(server_); }
    // A copy would close the same connection a second time.
    ServerDatabase(const ServerDatabase&) = delete;
    ServerDatabase& operator=(const ServerDatabase&) = delete;

    // Serves for queries and for other statements, which give no rows. PQexec runs several
    // statements in one text as one transaction and returns the last result. Null columns become
    // the text NULL.
    std::vector<std::vector<std::string>> rows(const char* sql)
    {
        EXPECT_EQ(PQstatus(server_), CONNECTION_OK) << PQerrorMessage(server_);
        PGresult* result = PQexec(server_, sql);
        EXPECT_TRUE(PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK) << PQresultErrorMessage(result);
        std::vector<std::vector<std::string>> rows(static_cast<size_t>(PQntuples(result)));
        for (int row = 0; row < PQntuples(result); ++row)
            for (int column = 0; column < PQnfields(result); ++column)
                rows[static_cast<size_t>(row)].push_back(PQgetisnull(result, row, column) ? "NULL" : PQgetvalue(result, row, column));
        // Frees the result together with its texts, which is why the values were copied into
        // strings before.
        PQclear(result);
        return rows;
    }

private:
    PGconn* server_;
};

} // namespace

// A model row that cannot be saved (a trigger refuses it) takes the schema statements of the same
// synchronisation back with it; once the row can be saved, both change together.
TEST_P(MetaControllerTest, AModelRowThatCannotBeSavedLeavesSchemaAndStoredModelAsTheyWere)
{
    // The first model goes in while the row can still be saved, so there is a stored state to fall
    // back to.
    auto controller = logOn("root", "");
    ASSERT_TRUE(controller) << output;
    auto customers = metaClassModel(customerClasses("1"));
    ASSERT_TRUE(controller->setOBModel(*customers, false)) << output;
    auto withSuppliers = customerClasses("1");
    // Takes off the parenthesis that closes the array, so that the second class can be appended
    // before the array is closed again: ({Customer}) becomes ({Customer},{Supplier}).
    withSuppliers.pop_back();
    withSuppliers += ",{name = Supplier; attributes = ({name = name; category = Attribute; type = String; allowsNull = 1; width = 40; info = \"\";});})";
    auto suppliers = metaClassModel(withSuppliers);
    ASSERT_TRUE(suppliers);

    // Read and changed past the system: the SQLite file, or the cluster's server itself.
    std::optional<ServerDatabase> server;
    // Filled only for the FrontBase adaptor. The helpers below use it both as the connection and
    // as the sign which of the two databases they deal with.
    if (isFrontBase())
        server.emplace(*connection);
    auto schemaNow = [&] {
        return server ? server->rows("SELECT table_schema, table_name, column_name, data_type FROM information_schema.columns "
                                     "WHERE table_schema NOT IN ('pg_catalog', 'information_schema') ORDER BY 1, 2, 3")
                      : storedRows(schemaQuery);
    };
    // The same table under two names: in SQLite the schema META is part of the table name, on the
    // server it is a schema of its own.
    auto modelRowsNow = [&] { return server ? server->rows("SELECT * FROM \"META\".\"_MODEL_\"") : storedRows("SELECT * FROM META__MODEL_"); };
    auto hasSupplierTable = [&] {
        return !(server ? server->rows("SELECT 1 FROM information_schema.tables WHERE table_name = 'SUPPLIER'")
                        : storedRows("SELECT name FROM sqlite_master WHERE name = 'SUPPLIER'"))
                    .empty();
    };
    // Refuses inserting and updating, so the test need not know which way the row is saved. An
    // SQLite trigger handles one event, hence two of them; on the server one trigger covers both,
    // and it is dropped before the function it depends on.
    auto refuseModelRow = [&](bool refused) {
        if (!server)
            runSQL(*file(), refused ? "CREATE TRIGGER REFUSE_MODEL_INSERT BEFORE INSERT ON META__MODEL_ BEGIN SELECT RAISE(ABORT, 'the model row is refused'); END;"
                                      "CREATE TRIGGER REFUSE_MODEL_UPDATE BEFORE UPDATE ON META__MODEL_ BEGIN SELECT RAISE(ABORT, 'the model row is refused'); END;"
                                    : "DROP TRIGGER REFUSE_MODEL_INSERT; DROP TRIGGER REFUSE_MODEL_UPDATE;");
        else
            server->rows(refused ? "CREATE FUNCTION \"META\".refuse_model() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                   "RAISE EXCEPTION 'the model row is refused'; END $$; "
                                   "CREATE TRIGGER refuse_model BEFORE INSERT OR UPDATE ON \"META\".\"_MODEL_\" FOR EACH ROW "
                                   "EXECUTE FUNCTION \"META\".refuse_model();"
                                 : "DROP TRIGGER refuse_model ON \"META\".\"_MODEL_\"; DROP FUNCTION \"META\".refuse_model();");
    };

    // Must come before the schema is read: sqlite_master lists triggers too, so a trigger made
    // later would look like a change.
    refuseModelRow(true);
    const auto schema = schemaNow();
    const auto modelRows = modelRowsNow();
    // There is one model row, so saving the new model has to touch or replace something that
    // exists.
    ASSERT_EQ(modelRows.size(), 1u);
    output.clear();
    EXPECT_FALSE(controller->setOBModel(*suppliers, false));
    // The reason given by the trigger must reach the user, which also shows that the attempt
    // failed at the model row and not earlier.
    EXPECT_NE(output.find("the model row is refused"), std::string::npos) << output;
    EXPECT_EQ(schemaNow(), schema) << "no SUPPLIER table without its model";
    EXPECT_FALSE(hasSupplierTable());
    EXPECT_EQ(modelRowsNow(), modelRows);
    // The controller must answer the old model as well, and not the one it has just failed to
    // save.
    EXPECT_TRUE(controller->obmodelPropertyList()->isEqual(customers->propertyList().get()));

    refuseModelRow(false);
    // The same controller and the same model as before, so the failed attempt must have left its
    // connection usable.
    ASSERT_TRUE(controller->setOBModel(*suppliers, false)) << output;
    EXPECT_TRUE(controller->obmodelPropertyList()->isEqual(suppliers->propertyList().get()));
    EXPECT_TRUE(hasSupplierTable());
}

// Names and privilege texts that could change what an administration statement does are refused
// with the reason before any statement runs.
TEST_P(MetaControllerOnSQLiteFile, AdministrationStatementsRefuseNamesAndPrivilegesThatAreNotPlain)
{
    auto controller = logOn("root", "");
    ASSERT_TRUE(controller) << output;
    const auto schema = storedRows(schemaQuery);
    // The passwords are read too, so a changed password would show as well as an added or removed
    // user.
    const auto users = storedRows("SELECT USER_NAME, PASSWORD FROM META_USERS ORDER BY 1");
    StatementLog statements;
    // A reason may arrive as output of the error manager or as a log line, so both are searched.
    auto said = [&] {
        std::string text = output;
        for (const auto& line : statements.log.lines)
            text += line + "\n";
        return text;
    };
    // Counts the statements that would change something, and COMMIT. Reading is not counted,
    // because a check may need it.
    auto statementsRun = [&] {
        size_t count = 0;
        for (const char* head : {"CREATE", "DROP", "ALTER", "INSERT", "COMMIT"})
            count += statements.countBeginningWith(head);
        return count;
    };
    // A plain name passes the check, and the database, which keeps no groups, says so: nothing runs.
    EXPECT_FALSE(controller->addGroup(*"STAFF"_s));
    EXPECT_NE(said().find("This database keeps no groups"), std::string::npos) << said();
    // Shows the difference to the cases below: a plain name is refused for want of groups, not for
    // its form.
    EXPECT_EQ(statements.countBeginningWith("CREATE GROUP"), 0u) << said();

    using Operation = std::function<bool(FBMetaController&, const String&)>;
    // Each operation puts the tested name into one position and plain names into the others, so a
    // refusal can only concern that position. The cast for the table is needed because the array
    // takes texts that are not const; the name itself is not changed.
    const std::vector<std::pair<const char*, Operation>> operations = {
        {"addUser", [](FBMetaController& c, const String& name) { return c.addUser(name); }},
        {"addGroup", [](FBMetaController& c, const String& name) { return c.addGroup(name); }},
        {"removeGroup", [](FBMetaController& c, const String& name) { return c.removeGroup(name); }},
        {"setDefaultGroup's group", [](FBMetaController& c, const String& name) { return c.setDefaultGroup(&name, *"ROOT"_s); }},
        {"setDefaultGroup's user", [](FBMetaController& c, const String& name) { return c.setDefaultGroup(nullptr, name); }},
        {"addMember's user", [](FBMetaController& c, const String& name) { return c.addMember(name, *"STAFF"_s); }},
        {"removeMember's group", [](FBMetaController& c, const String& name) { return c.removeMember(*"ROOT"_s, name); }},
        {"setDefaultPrivileges' user",
            [](FBMetaController& c, const String& name) { return c.setDefaultPrivileges(*"SELECT"_s, &name, *Array::withObjects({"CUSTOMER"_s})); }},
        {"setDefaultPrivileges' table",
            [](FBMetaController& c, const String& name) { return c.setDefaultPrivileges(*"SELECT"_s, nullptr, *Array::withObjects({Ref<String>(const_cast<String*>(&name))})); }},
    };
    // Made of plain letters only, so nothing but its length can be the reason for the refusal.
    const std::string tooLong(129, 'A');
    // A double quote ends a quoted identifier and a single quote ends a text; a semicolon begins
    // another statement and a space another word. The empty and the overlong name complete the
    // six, each tried with all nine operations.
    for (const std::string& name : {std::string("A\"B"), std::string("O'NEIL"), std::string("X;DROP TABLE META_USERS"), std::string("TWO WORDS"), std::string(), tooLong}) {
        for (const auto& [operation, run] : operations) {
            SCOPED_TRACE(std::string(operation) + " with \"" + name + "\"");
            output.clear();
            // Statements and messages of the previous case must not count for this one.
            statements.clear();
            EXPECT_FALSE(run(*controller, *String::withUTF8(name)));
            EXPECT_NE(said().find("is no plain identifier"), std::string::npos) << said();
            EXPECT_EQ(statementsRun(), 0u) << said();
        }
    }
    // Here user and table are plain, so only the privilege text can be at fault. The last one
    // closes a parenthesis early to add a clause of its own.
    for (const char* privileges : {"SELECT'", "SELECT\"", "SELECT; DROP TABLE CUSTOMER", "SELECT) USER \"ROOT\""}) {
        SCOPED_TRACE(privileges);
        output.clear();
        statements.clear();
        EXPECT_FALSE(controller->setDefaultPrivileges(*text(privileges), nullptr, *Array::withObjects({"CUSTOMER"_s})));
        EXPECT_NE(said().find("hold more than words and commas"), std::string::npos) << said();
        EXPECT_EQ(statementsRun(), 0u) << said();
    }
    // Compared once after all cases: the database itself must be as it was, whatever the statement
    // log recorded.
    EXPECT_EQ(storedRows(schemaQuery), schema);
    EXPECT_EQ(storedRows("SELECT USER_NAME, PASSWORD FROM META_USERS ORDER BY 1"), users);
}

INSTANTIATE_TEST_SUITE_P(BothAdaptors, MetaControllerTest, ::testing::ValuesIn(bothAdaptors), adaptorCaseName);
// Only the first entry of the list, which has to be the SQLite one because the suite reads
// sqlite_master.
INSTANTIATE_TEST_SUITE_P(SQLiteFile, MetaControllerOnSQLiteFile, ::testing::Values(bothAdaptors[0]), adaptorCaseName);
