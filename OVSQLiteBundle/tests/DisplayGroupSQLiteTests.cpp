// Display groups over the database editing context on an SQLite file: a master group of articles
// and the detail group of the selected article's lines.

#include "Baserik/Dates/SRSortOrdering.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/DisplayGroups/OVDetailDataSource.h"
#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"
#include "Platform/Core/Notifications/NotificationCenter.h"

#include <gtest/gtest.h>

namespace {

// Sorts by one key, ascending unless the caller passes false.
Ref<Array> orderedBy(const char* key, bool ascending = true)
{
    return Array::withObjects({SRSortOrdering::sortOrderingWithKey(*text(key), ascending)});
}

Ref<Array> sqliteSelection(std::initializer_list<int> indexes)
{
    Array::Elements numbers;
    for (int index : indexes)
        numbers.emplace_back(Number::numberWithInt(index));
    return Array::withElements(std::move(numbers));
}

// Both groups work over the one context of the base fixture: the master shows the articles by
// name, and the detail follows the master's selection along the article's "lines". A selection
// made in the master reaches the detail when endOfEvent runs, so a test calls it between selecting
// an article and looking at its lines.
class DisplayGroupSQLiteTest : public DatabaseContextTest {
protected:
    void SetUp() override
    {
        DatabaseContextTest::SetUp();
        // The names rise with the keys, so the master shows 1, 2, 3. The lines of article 2 have
        // the quantities 7, 3 and 9, so sorted by quantity they appear as 21, 20, 22, which
        // neither key order nor insertion order would give.
        runSQL(*file, "INSERT INTO TEST_ARTICLE (ID, NAME) VALUES (1, 'Bolt'), (2, 'Nut'), (3, 'Washer');"
                      "INSERT INTO TEST_LINE (ID, ARTICLEID, QUANTITY) VALUES (10, 1, 5), (20, 2, 7), (21, 2, 3), (22, 2, 9);");
        master = OVDisplayGroup::createDisplayGroupForEntityNamed(*text("Test_Article"), context.get());
        ASSERT_TRUE(master);
        // The ordering is set ahead of the fetch, so index 0 is the bolt, 1 the nut and 2 the
        // washer in the tests below.
        master->setSortOrderings(orderedBy("name").get());
        master->fetch();
        detail = OVDisplayGroup::createDisplayGroupForParentDisplayGroup(master.get(), *text("lines"));
        detail->setSortOrderings(orderedBy("quantity").get());
        endOfEvent();
    }

    void TearDown() override
    {
        // The groups were built over the base fixture's context, so the fixture drops its
        // references to them before the base tears down.
        master = nullptr;
        detail = nullptr;
        DatabaseContextTest::TearDown();
    }

    Ref<OVDisplayGroup> master;
    Ref<OVDisplayGroup> detail;
};

TEST_F(DisplayGroupSQLiteTest, SelectingTheMasterRefetchesTheDetailOnTheNextPass)
{
    EXPECT_EQ(keysOf(&master->displayedObjects()), (std::vector<long long> {1, 2, 3}));
    // Index 1 is the nut, key 2, whose lines come back by quantity 3, 7, 9 as 21, 20, 22.
    master->selectObjectAtIndex(1);
    EXPECT_EQ(detail->numberOfDisplayedObjects(), 0u) << "not before the next pass";
    endOfEvent();
    EXPECT_EQ(keysOf(&detail->displayedObjects()), (std::vector<long long> {21, 20, 22}));

    // With the bolt and the nut both selected there is no single article to follow: the detail's
    // data source has no master object and the group shows nothing, although both articles have
    // lines.
    master->setSelectionIndexes(*sqliteSelection({0, 1}));
    endOfEvent();
    EXPECT_EQ(detail->numberOfDisplayedObjects(), 0u) << "two masters: no detail";
    EXPECT_EQ(static_cast<OVDetailDataSource*>(detail->dataSource())->masterObject(), nullptr);

    master->selectObjectAtIndex(0);
    endOfEvent();
    EXPECT_EQ(keysOf(&detail->displayedObjects()), (std::vector<long long> {10}));
}

TEST_F(DisplayGroupSQLiteTest, ARefetchInAnotherOrderKeepsTheSelectionSilently)
{
    // Selects the washer and the bolt. The selected objects read as 3, 1 both before and after the
    // refetch, while the washer moves from index 2 to 0 and the bolt from 0 to 2, so the selection
    // has to follow the objects and not their indexes.
    master->setSelectionIndexes(*sqliteSelection({2, 0}));
    auto selectedBefore = master->selectedObjects();
    int selectionNotifications = 0;
    // Observing starts after the selection was made, so the count is about the new ordering and
    // the refetch.
    auto token = NotificationCenter::defaultCenter().observe(&OVDisplayGroupSelectionDidChangeNotification, master.get(),
        [&selectionNotifications](Notification&) { ++selectionNotifications; });
    StatementLog statements;

    master->setSortOrderings(orderedBy("name", false).get());
    master->fetch();
    endOfEvent();
    EXPECT_EQ(statements.selects(), 1u) << "read from the file again";
    EXPECT_EQ(keysOf(&master->displayedObjects()), (std::vector<long long> {3, 2, 1}));
    EXPECT_TRUE(master->selectedObjects()->isEqualToArray(*selectedBefore));
    EXPECT_EQ(keysOf(master->selectedObjects().get()), (std::vector<long long> {3, 1}));
    EXPECT_EQ(selectionNotifications, 0);
}

TEST_F(DisplayGroupSQLiteTest, SelectingAHeldArticleWithFetchSavesItsLaterEditsAsUpdates)
{
    // A group that shows the bolt alone, over the context that holds every article.
    auto bolts = OVDisplayGroup::createDisplayGroupForEntityNamed(*text("Test_Article"), context.get());
    // The group gets its objects handed over instead of fetching them, so the nut is known to the
    // context but absent from this group when it is selected by its ID.
    bolts->setObjectArray(Array::withObjects({Ref<Object>(master->displayedObjects().objectAtIndex(0))}).get());
    Ref<OVObject> nut(static_cast<OVObject*>(master->displayedObjects().objectAtIndex(1)));
    bolts->selectObjectWithObjectID(*nut->objectID(), true);
    EXPECT_EQ(bolts->selectedObject(), nut.get());
    EXPECT_FALSE(context->hasChanges()) << "the article the context holds is not inserted";

    // Two rounds, because the second save starts from the state the first one left behind: the nut
    // has to be stored as an update again, under the same ID 2.
    for (const char* name : {"Nut M6", "Nut M8"}) {
        ASSERT_TRUE(bolts->setSelectedObjectValue(text(name).get(), *text("name")));
        // A new log for each round, so the count covers the save of this name alone.
        StatementLog statements;
        EXPECT_NO_THROW(context->saveChanges()) << name;
        EXPECT_EQ(statements.countBeginningWith("INSERT"), 0u) << name;
        EXPECT_EQ(rowsInFile(*file, "SELECT NAME FROM TEST_ARTICLE WHERE ID = 2"), (std::vector<std::vector<std::string>> {{name}}));
        endOfEvent();
    }
}

TEST_F(DisplayGroupSQLiteTest, InsertingIntoTheDetailStoresALineOfTheSelectedArticle)
{
    master->selectObjectAtIndex(1);
    endOfEvent();
    // The new line becomes the detail's selected object, and the test sets just its quantity. The
    // ARTICLEID 2 found in the file therefore comes from the detail group's tie to the selected
    // nut.
    ASSERT_TRUE(detail->insert());
    auto inserted = Ref<OVObject>(static_cast<OVObject*>(detail->selectedObject()));
    ASSERT_TRUE(inserted);
    inserted->takeValueForKey(Number::numberWithInt(4).get(), text("quantity").get());
    context->saveChanges();
    // The key is read after the save and used to find the row in the file.
    const auto key = std::to_string(as<Number>(inserted->primaryKey())->longLongValue());
    EXPECT_EQ(rowsInFile(*file, ("SELECT ARTICLEID, QUANTITY FROM TEST_LINE WHERE ID = " + key).c_str()),
        (std::vector<std::vector<std::string>> {{"2", "4"}}));
    // The nut's three lines and the new one.
    EXPECT_EQ(keysOf(&detail->displayedObjects()).size(), 4u);
}

// Deleting the selected middle line through the detail group, on each road the group offers, then
// saving: the row leaves the file and the line that followed it is selected.
struct DetailDeletionRoad {
    // Also serves as the suffix of the test's name, so it has to be unique among the roads and
    // made of characters GoogleTest accepts there.
    const char* name;
    // A plain function pointer, which a lambda without captures converts to; a road can therefore
    // use nothing but the group it is given.
    void (*remove)(OVDisplayGroup& detail);
};

// GoogleTest finds this overload through the argument's namespace and prints the road's name in
// messages instead of the bytes of the struct.
void PrintTo(const DetailDeletionRoad& road, std::ostream* out) { *out << road.name; }

// An article owns its lines here, so a line taken out of the relationship is deleted, not orphaned.
class DisplayGroupSQLiteDeletionTest : public DisplayGroupSQLiteTest, public ::testing::WithParamInterface<DetailDeletionRoad> {
protected:
    void SetUp() override
    {
        DisplayGroupSQLiteTest::SetUp();
        article->relationshipNamed(*text("lines"))->setOwnsDestination(true);
    }
};

TEST_P(DisplayGroupSQLiteDeletionTest, DeletingTheSelectedMiddleObjectSelectsTheNextAndTheSaveRemovesItsRow)
{
    master->selectObjectAtIndex(1);
    endOfEvent();
    ASSERT_EQ(keysOf(&detail->displayedObjects()), (std::vector<long long> {21, 20, 22}));
    detail->selectObjectAtIndex(1);
    // Strong references keep both objects alive for the checks that follow the removal and the
    // save.
    Ref<Object> nut(master->selectedObject());
    Ref<Object> deleted(detail->selectedObject());

    GetParam().remove(*detail);
    // The removal shows in the group at once, before any save or pass: 22 moves up to index 1 and
    // is selected there.
    EXPECT_EQ(keysOf(&detail->displayedObjects()), (std::vector<long long> {21, 22}));
    EXPECT_EQ(keysOf(detail->selectedObjects().get()), (std::vector<long long> {22}));
    auto lines = as<Array>(static_cast<OVObject*>(nut.get())->valueForKey(*text("lines")));
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->count(), 2u);
    EXPECT_FALSE(lines->containsObject(deleted.get())) << "the line left the article's relationship";

    // The log starts after the removal, so the single DELETE counted belongs to the save.
    StatementLog statements;
    context->saveChanges();
    endOfEvent();
    EXPECT_EQ(statements.countBeginningWith("DELETE"), 1u);
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(rowsInFile(*file, "SELECT ID FROM TEST_LINE ORDER BY ID"), (std::vector<std::vector<std::string>> {{"10"}, {"21"}, {"22"}}));
    EXPECT_EQ(keysOf(&detail->displayedObjects()), (std::vector<long long> {21, 22})) << "the save leaves the group as it was";
    EXPECT_EQ(keysOf(detail->selectedObjects().get()), (std::vector<long long> {22}));
    EXPECT_EQ(master->selectedObject(), nut.get());
}

INSTANTIATE_TEST_SUITE_P(Roads, DisplayGroupSQLiteDeletionTest,
    ::testing::Values(DetailDeletionRoad {"deleteDisplayedObjectAtIndex", [](OVDisplayGroup& group) { group.deleteDisplayedObjectAtIndex(1); }},
        DetailDeletionRoad {"deleteObject", [](OVDisplayGroup& group) { group.deleteObject(group.selectedObject()); }}),
    [](const ::testing::TestParamInfo<DetailDeletionRoad>& info) { return std::string(info.param.name); });

} // namespace

// A refetch tells the editors that the unsaved inserted objects leave, as a list: the group drops
// its new article and, fetching on load, shows the rows of the file again.
TEST_F(DisplayGroupSQLiteTest, ARefetchTakesTheUnsavedInsertedObjectOutOfTheGroup)
{
    master->setFetchOnLoad(true);
    ASSERT_TRUE(master->insert());
    // Held by a strong reference, so the object can still be looked for after the refetch has
    // dropped it.
    Ref<Object> inserted(master->selectedObject());
    ASSERT_TRUE(inserted);
    EXPECT_EQ(master->numberOfObjects(), 4u);

    EXPECT_NO_THROW(context->refetch());
    endOfEvent();
    EXPECT_FALSE(master->allObjects().containsObject(inserted.get()));
    EXPECT_FALSE(master->displayedObjects().containsObject(inserted.get()));
    EXPECT_EQ(keysOf(&master->displayedObjects()), (std::vector<long long> {1, 2, 3}));
    EXPECT_FALSE(context->hasChanges());
}

// The articles have no meta class, so their entity is their own table: another client's deletion
// of one of them leaves the group as it leaves the context.
TEST_F(DisplayGroupSQLiteTest, AnotherClientsDeletionLeavesTheGroupOfAnEntityWithoutMetaClass)
{
    // Makes sure of the case under test: this entity has no separate table entity.
    ASSERT_EQ(context->model()->entityNamed(*text("Test_Article"))->tableEntity(), nullptr);
    // The message names the entity and lists the deleted primary keys. The checks follow without
    // endOfEvent, so the nut has to leave the group and the context within this call.
    context->objectsGotDeletedExternallyWithUserInfo(
        Dictionary::withEntries({{"entityName"_s, text("Test_Article")}, {"primaryKeys"_s, Array::withObjects({Number::numberWithInt(2)})}}).get());
    EXPECT_EQ(keysOf(&master->displayedObjects()), (std::vector<long long> {1, 3}));
    EXPECT_EQ(context->objectWithPrimaryKey(Number::numberWithInt(2).get(), *text("Test_Article"), true, true, 0), nullptr);
}
