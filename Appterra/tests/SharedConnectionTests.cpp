// Shared editing contexts opened from "TXDatabase" rows, and objects of other databases reached
// through them, on SQLite files the meta controller brought up.

#include "Appterra/Databases/AppterraObjectExtension.h"
#include "Appterra/Databases/SRDatabasesManager.h"
#include "Appterra/Meta/FBMetaController.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/MetaObjects/TXBase.h"
#include "OVSQLiteBundle/tests/SQLiteTestSupport.h"
#include "Objekto/ClassModel/OBModel.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Values/Null.h"

#include <string>

namespace {

// Holds two SQLite files in one scratch folder: the document database with its class model, and
// the home database whose rows point at database files. Members are constructed before SetUp runs,
// so the scoped home folder and the suppressed affirmation are already in force when the databases
// are brought up. They go in reverse order, so both connections are released before those settings
// and the folder.
class SharedConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The adaptor has to be loaded first, since both the meta controller and the home
        // connection below work on SQLite files.
        loadSQLiteAdaptor();
        document = bringUp("Document.sqlite", "({name = Customer; attributes = ({name = name; category = Attribute; type = String; allowsNull = 1; width = 40; info = \"\";});})");
        // The home database keeps the object store, and with it the rows naming other databases.
        home = OVDatabaseConnection::connectionWithConnectionDictionary(
            *connectionDictionary({{"databaseName", text("Home").get()}, {"pathToDatabase", (folder / "Home.sqlite").get()}, {"userName", text("ROOT").get()}, {"password", text("").get()}}));
        // A fatal failure in SetUp keeps the test body from running, so the tests use home without
        // checking it again.
        ASSERT_TRUE(document && home);
    }

    // A database made by the meta controller as ROOT without password, with the class model.
    Ref<FBMetaController> bringUp(const char* file, const char* classes)
    {
        auto meta = make<FBMetaController>();
        auto dictionary = connectionDictionary({{"databaseName", text(file).get()}, {"pathToDatabase", (folder / file).get()}, {"userName", text("ROOT").get()}});
        // A function that returns a value cannot use the ASSERT macros, so failures are recorded
        // here and the null result at the end stops SetUp.
        EXPECT_TRUE(meta->initWithConnectionDic(*dictionary, text("ROOT").get(), text("").get(), nullptr)) << textOfValue(SRErrorManager::errorMessage().get());
        auto model = as<Array>(PropertyList::propertyListFromString(*String::withUTF8(classes)));
        EXPECT_TRUE(meta->setOBModel(*OBModel::modelWithPropertyList(*model), false)) << textOfValue(SRErrorManager::errorMessage().get());
        return meta->editingContext() ? meta : nullptr;
    }

    // A saved row of the home database describing a database file under an identification.
    Ref<OVObject> databaseRow(const String& identification, const char* file)
    {
        // The path is stored as given and the file is not looked at, which lets a test describe a
        // database that does not exist. Callers must check the result, because a failed insert
        // answers null.
        auto& context = *home->editingContext();
        auto row = TXBase::insertRow(context, "TXDatabase");
        EXPECT_TRUE(row);
        if (!row)
            return nullptr;
        row->takeValueForKey(const_cast<String*>(&identification), *"identification"_s);
        row->takeValueForKey(text(file).get(), *"name"_s);
        row->takeValueForKey((folder / file).get(), *"pathToDatabase"_s);
        row->takeValueForKey(text(file).get(), *"databaseName"_s);
        // Saving comes before the key is checked, as the tests hand this primary key on as the
        // database id.
        context.saveChanges();
        EXPECT_TRUE(row->primaryKey());
        return row;
    }

    ScratchFolder folder;
    ScopedHome homeFolder {*folder.path};
    ScopedUserDefault suppressed {"SuppressSQLAffirmation", "YES"_s.get()};
    Ref<FBMetaController> document;
    Ref<OVDatabaseConnection> home;
};

} // namespace

// The identification decides which context is answered, not the path in the row: once the first
// row has opened the document, a second row with the same identification gets the same context
// although its file is missing.
TEST_F(SharedConnectionTest, RowsOfOneIdentificationShareOneEditingContext)
{
    auto& manager = SRDatabasesManager::sharedManager();
    auto identification = TXBase::newIdentification();
    auto first = databaseRow(*identification, "Document.sqlite");
    // Another row of the same database names a file that does not exist: it must not be opened.
    auto second = databaseRow(*identification, "Elsewhere.sqlite");
    ASSERT_TRUE(first && second);

    // This call has to come before the one with the second row, whose own path leads nowhere.
    auto* shared = manager.sharedEditingContextForTXDatabase(first.get());
    ASSERT_TRUE(shared) << textOfValue(SRErrorManager::errorMessage().get());
    EXPECT_TRUE(shared->model()->entityNamed(*"Customer"_s)) << "the context works on the document's own model";
    EXPECT_EQ(manager.sharedEditingContextForTXDatabase(second.get()), shared);
    EXPECT_EQ(manager.sharedEditingContextForUniqueIdent(identification.get()), shared);

    auto unreachableIdentification = TXBase::newIdentification();
    auto unreachable = databaseRow(*unreachableIdentification, "Elsewhere.sqlite");
    // With immediate raising off, the failed opening comes back as null and can be checked. The
    // setting outlives the call, so it is turned on again straight afterwards; EXPECT does not
    // leave the test, so that line is reached.
    SRErrorManager::setRaiseImmediately(false);
    EXPECT_FALSE(manager.sharedEditingContextForTXDatabase(unreachable.get()));
    SRErrorManager::setRaiseImmediately(true);
    EXPECT_FALSE(manager.sharedEditingContextForUniqueIdent(unreachableIdentification.get())) << "nothing is kept for a failure";
    EXPECT_FALSE(FileManager::defaultManager().fileExistsAtPath(*(folder / "Elsewhere.sqlite"))) << "no database is made in its place";
    // The file named here exists, so the null answer comes from the empty identification alone.
    auto withoutIdentification = databaseRow(*""_s, "Document.sqlite");
    EXPECT_FALSE(manager.sharedEditingContextForTXDatabase(withoutIdentification.get()));
    EXPECT_FALSE(manager.sharedEditingContextForTXDatabase(nullptr));
}

// Saves a customer through the shared context, then fetches it again from the home row by database
// row key, entity name and primary key. Calls lacking one of the three must answer null without
// opening a database.
TEST_F(SharedConnectionTest, AnObjectOfAnotherDatabaseIsFoundByItsRowAndPrimaryKey)
{
    auto row = databaseRow(*TXBase::newIdentification(), "Document.sqlite");
    ASSERT_TRUE(row);
    auto* shared = SRDatabasesManager::sharedManager().sharedEditingContextForTXDatabase(row.get());
    ASSERT_TRUE(shared);
    auto customer = TXBase::insertRow(*shared, "Customer");
    ASSERT_TRUE(customer);
    customer->takeValueForKey(text("Alpha").get(), *"name"_s);
    shared->saveChanges();
    // Read after saving; the same key serves all later lookups, including the one through the
    // other identification.
    auto primaryKey = customer->primaryKey();
    ASSERT_TRUE(primaryKey);

    // Asked by name, as the object framework asks for a reference into another database.
    auto found = row->perform(Selector("remoteObjectForDatabaseId:entityName:primaryKey:"), {row->primaryKey(), "Customer"_s, primaryKey});
    ASSERT_TRUE(as<OVObject>(found.get()));
    EXPECT_EQ(textOfValue(as<OVObject>(found.get())->valueForKey(*"name"_s).get()), "Alpha");

    // A row of its own shows whether a call opened its database: a shared context would be kept.
    auto otherIdentification = TXBase::newIdentification();
    // It names the same file as the first row but under an identification not yet opened, so a
    // context found under that identification can only come from a call that used this row.
    auto other = databaseRow(*otherIdentification, "Document.sqlite");
    struct Case {
        const char* name;
        Ref<Object> databaseId;
        Ref<Object> entityName;
        Ref<Object> primaryKey;
    };
    // Each case spoils one argument and leaves the other two usable, so the null answer can be put
    // down to that argument.
    const Case missing[] = {
        {"no primary key", other->primaryKey(), "Customer"_s, nullptr},
        {"the null value as primary key", other->primaryKey(), "Customer"_s, Ref<Object>(Null::null())},
        {"no entity name", other->primaryKey(), nullptr, primaryKey},
        {"no database row key", nullptr, "Customer"_s, primaryKey},
    };
    for (const auto& c : missing) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(remoteObjectForDatabaseId(*row, c.databaseId.get(), c.entityName.get(), c.primaryKey.get()));
        EXPECT_FALSE(SRDatabasesManager::sharedManager().sharedEditingContextForUniqueIdent(otherIdentification.get())) << "no database was opened";
    }
    // The same call with all three arguments succeeds and leaves a shared context behind, which
    // shows that the cases above failed for their missing argument and not because of the row.
    auto again = remoteObjectForDatabaseId(*row, other->primaryKey().get(), "Customer"_s.get(), primaryKey.get());
    ASSERT_TRUE(again) << "the same database through another identification";
    EXPECT_EQ(textOfValue(again->valueForKey(*"name"_s).get()), "Alpha");
    EXPECT_TRUE(SRDatabasesManager::sharedManager().sharedEditingContextForUniqueIdent(otherIdentification.get()));
    EXPECT_FALSE(remoteObjectForDatabaseId(*row, row->primaryKey().get(), "Supplier"_s.get(), primaryKey.get())) << "an entity the database lacks";
}
