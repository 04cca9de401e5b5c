// The application context of the demo database, logged on as ROOT the way the web host logs on,
// acting for the database users ANNA and BEN in turn: what it inserts is the acting user's, her
// rights decide changes and deletions, and without an acting user ROOT acts again as on the desktop.

#include "Tessarine/tests/TessarineTestSupport.h"

namespace {

// Others may read, nobody but the owner and the super users may change or delete.
constexpr int othersReadOnly = 1;

} // namespace

class ActingUserTest : public TessarineDatabaseTest {
protected:
    void SetUp() override
    {
        TessarineDatabaseTest::SetUp();
        importAsRoot(applicationResourcePaths());
        ASSERT_TRUE(addDatabaseUsers(*file, {{"ANNA", "anna's"}, {"BEN", "ben's"}}));
        connection = logOn("ROOT");
        ASSERT_TRUE(connection);
        context = static_cast<OVApplicationContext*>(connection->editingContext());
        context->loadApplication(text("Tessarine").get());
        ada = newPerson("Ada");
        ada->takeValueForKey(Number::numberWithInt(othersReadOnly).get(), text("privileges").get());
        context->saveChanges();
    }
    void TearDown() override
    {
        ada = nullptr;
        context = nullptr;
        connection = nullptr;
        TessarineDatabaseTest::TearDown();
    }

    Ref<OVObject> newPerson(const char* name)
    {
        auto person = context->createObjectForEntity(context->entityNamed(*text("Demo_Person"), false).get());
        context->insertObject(*person);
        person->takeValueForKey(text(name).get(), text("name").get());
        return person;
    }
    Ref<OVObject> user(const char* name) { return context->userNamed(*text(name)); }
    static std::string ownerName(OVObject& object) { return textOfValue(object.valueForKeyPath(*text("owner.username")).get()); }

    Ref<OVDatabaseConnection> connection;
    OVApplicationContext* context = nullptr;
    Ref<OVObject> ada;
};

TEST_F(ActingUserTest, TheActingUserOwnsWhatItInsertsAndHerRightsDecideChangesAndDeletions)
{
    auto anna = user("ANNA");
    auto ben = user("BEN");
    ASSERT_TRUE(anna && ben);
    EXPECT_EQ(ownerName(*ada), "ROOT");

    context->setActingUser(anna.get());
    EXPECT_EQ(textOfValue(context->currentUserName().get()), "ANNA");
    EXPECT_FALSE(ada->takeValueForKey(text("Ada Lovelace").get(), text("name").get())) << "ROOT's row is read-only to others";
    EXPECT_EQ(textOfValue(ada->valueForKey(*text("name")).get()), "Ada");
    EXPECT_FALSE(ada->shouldDelete());
    auto bea = newPerson("Bea");
    EXPECT_EQ(ownerName(*bea), "ANNA");
    EXPECT_TRUE(bea->takeValueForKey(Number::numberWithInt(othersReadOnly).get(), text("privileges").get())) << "the owner sets its rights";
    context->saveChanges();

    context->setActingUser(ben.get());
    EXPECT_FALSE(bea->takeValueForKey(text("Beatrice").get(), text("name").get()));
    EXPECT_FALSE(bea->shouldDelete()) << "another visitor may not delete ANNA's row";
    EXPECT_FALSE(bea->takeValueForKey(ben.get(), text("owner").get())) << "nor take it over";

    context->setActingUser(anna.get());
    EXPECT_TRUE(bea->takeValueForKey(text("Beatrice").get(), text("name").get()));
    EXPECT_TRUE(bea->shouldDelete()) << "the owner may";

    context->setActingUser(nullptr);
    EXPECT_EQ(textOfValue(context->currentUserName().get()), "ROOT");
    EXPECT_TRUE(ada->takeValueForKey(text("Ada Lovelace").get(), text("name").get())) << "the connection's user acts again";
    EXPECT_EQ(ownerName(*newPerson("Cleo")), "ROOT");
    context->saveChanges();
    EXPECT_EQ(personOwnersInFile(*file), (std::vector<std::vector<std::string>> {{"Ada Lovelace", "ROOT"}, {"Beatrice", "ANNA"}, {"Cleo", "ROOT"}}));
}
