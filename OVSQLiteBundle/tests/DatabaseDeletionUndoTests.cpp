// Deleting on a SQLite file beyond the save itself: undoing a cascade, deletions postponed to the
// next save, and unloading objects without deleting them.

#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"

#include "Platform/Core/Values/Null.h"

#include "Baserik/Undo/SRUndoManager.h"
#include "Baserik/Undo/SRUndoOperation.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"

#include <string>
#include <vector>

namespace {

using FileRows = std::vector<std::vector<std::string>>;

// The writing statements of the log, each as its first word.
std::vector<std::string> writeHeads(const StatementLog& statements)
{
    // The three heads exclude one another, so a line adds at most one entry and the result keeps
    // the order of the log. Reads such as SELECT drop out: a log of DELETE, SELECT, DELETE gives
    // {"DELETE", "DELETE"}.
    std::vector<std::string> heads;
    for (const auto& line : statements.log.lines)
        for (const char* head : {"DELETE", "INSERT", "UPDATE"})
            if (line.starts_with(head))
                heads.emplace_back(head);
    return heads;
}

} // namespace

// Deleting an article cascades to its lines; a line's article is nullified.
class DatabaseDeletionTest : public DatabaseContextTest {
protected:
    // The test of postponed deletions calls this a second time for its other context, so both
    // contexts work with the same delete rule.
    Ref<OVModel> makeModel() override
    {
        auto built = shopModel();
        built->entityNamed(*text("Test_Article"))->relationshipNamed(*text("lines"))->setDeleteRule(OVRelationship::DeleteRuleCascade);
        return built;
    }

    Ref<OVObject> articleWithKey(int key) { return context->objectWithPrimaryKey(Number::numberWithInt(key).get(), *text("Test_Article")); }

    FileRows fileRows() const
    {
        auto rows = rowsInFile(*file, "SELECT 'A', ID, NAME FROM TEST_ARTICLE UNION ALL SELECT 'L', ID, ARTICLEID FROM TEST_LINE ORDER BY 1, 2");
        return rows;
    }

    // Takes back the newest group, so the caller has to close its group with endEditing() first. A
    // failing ASSERT_TRUE leaves this helper but not the test that called it.
    void undoLastGroup(SRUndoManager& undo)
    {
        ASSERT_TRUE(undo.beginUndoing());
        undo.undo();
        undo.endUndoing();
    }
};

TEST_F(DatabaseDeletionTest, UndoingACascadeBringsBackTheObjectsAndTheirRelationshipsAndASaveWritesNothing)
{
    storeArticlesWithOneLineEach(2);
    // A second line for article 1, so that the cascade has more than one object to delete and to
    // bring back.
    runSQL(*file, "INSERT INTO TEST_LINE (ID, ARTICLEID, QUANTITY) VALUES (1101, 1, 5);");
    const FileRows before = fileRows();
    auto undo = make<SRUndoManager>();
    context->setUndoManager(undo.get());

    auto article = articleWithKey(1);
    ASSERT_TRUE(article);
    // Kept from before the deletion: the loop after the undo looks for these very lines in the
    // article again.
    auto lines = membersOf(*article, "lines");
    ASSERT_EQ(lines->count(), 2u);
    // The article and the lines deleted with it land in one group, so a single undo() has to bring
    // back all three objects.
    undo->beginEditing();
    ASSERT_TRUE(context->deleteObject(*article));
    undo->endEditing();
    EXPECT_TRUE(context->hasDeletedObjects());

    undoLastGroup(*undo);
    EXPECT_FALSE(context->hasChanges()) << "nothing is left to write";
    EXPECT_EQ(article->editingContext(), context.get());
    auto back = membersOf(*article, "lines");
    ASSERT_EQ(back->count(), 2u);
    for (const auto& element : *lines) {
        auto* line = static_cast<OVObject*>(element.get());
        EXPECT_TRUE(back->containsObject(line));
        // The other direction of the relationship. nilForNull turns a Null value into a null
        // pointer, so a reference left empty fails the comparison with the article.
        EXPECT_EQ(nilForNull(line->valueForKey(*text("article"))).get(), article.get());
    }

    StatementLog statements;
    context->saveChanges();
    EXPECT_EQ(writeHeads(statements), std::vector<std::string> {}) << "the save writes nothing";
    EXPECT_EQ(fileRows(), before);
}

TEST_F(DatabaseDeletionTest, UndoingTheDeletionOfAnUnsavedObjectInsertsItAgain)
{
    auto undo = make<SRUndoManager>();
    context->setUndoManager(undo.get());
    auto article = newArticle();
    article->takeValueForKey(text("New").get(), text("name").get());
    undo->beginEditing();
    ASSERT_TRUE(context->deleteObject(*article));
    undo->endEditing();
    EXPECT_FALSE(context->isInsertedObject(*article));

    undoLastGroup(*undo);
    EXPECT_TRUE(context->isInsertedObject(*article));
    context->saveChanges();
    // Read after the save, because a save may draw a new key for an inserted object.
    const auto key = std::to_string(as<Number>(article->primaryKey())->longLongValue());
    EXPECT_EQ(rowsInFile(*file, "SELECT ID, NAME FROM TEST_ARTICLE"), (FileRows {{key, "New"}}));
}

// The postponed deletions run at the start of the save and are written in its one transaction;
// a withdrawal holds, also one made before the object was added.
TEST_F(DatabaseDeletionTest, PostponedDeletionsRunAtTheSaveInOneTransaction)
{
    storeArticlesWithOneLineEach(3);
    auto first = articleWithKey(1);
    auto second = articleWithKey(2);
    auto third = articleWithKey(3);
    ASSERT_TRUE(first && second && third);
    // The order of these three calls is the case under test: the third article is withdrawn before
    // it is added, the second afterwards. Only the first remains, which with its cascaded line
    // makes two DELETEs.
    context->removeObjectsToBeDeletedBeforeSave(*Array::withElements({third}));
    context->addObjectsToBeDeletedBeforeSave(*Array::withElements({first, second, third}));
    context->removeObjectsToBeDeletedBeforeSave(*Array::withElements({second}));
    EXPECT_FALSE(context->hasDeletedObjects()) << "nothing is deleted before the save";

    StatementLog statements;
    int commits = 0;
    // The token has to stay in scope during the save, as the counting lasts no longer than it
    // does.
    auto counting = NotificationCenter::defaultCenter().observe(&OVTransactionDidCommit, context->masterChannel(), [&](Notification&) { ++commits; });
    context->saveChanges();
    EXPECT_EQ(writeHeads(statements), (std::vector<std::string> {"DELETE", "DELETE"})) << "the article and its line";
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(first->editingContext(), nullptr);

    // A second context on the file sees the result.
    auto otherModel = makeModel();
    // The same connection values lead the new model to the same file, while its context starts
    // without any of the objects changed above.
    otherModel->setValuesFromConnectionDic(*model->connectionDictionary());
    auto other = make<OVDatabaseEditingContext>();
    ASSERT_TRUE(other->initWithModel(otherModel.get(), true, false));
    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(text("Test_Article").get(), nullptr, nullptr);
    EXPECT_EQ(keysOf(other->objectsWithFetchSpecification(*specification).get()), (std::vector<long long> {2, 3}));
    other->shutdown();

    // Without clearing, the two DELETEs of the first save would be counted again.
    statements.clear();
    context->saveChanges();
    EXPECT_EQ(writeHeads(statements), std::vector<std::string> {}) << "the lists are emptied by the save";
}

TEST_F(DatabaseDeletionTest, UnloadedObjectsLeaveTheContextAndTheObjectsThatHeldThemWithoutAnyWrite)
{
    storeArticlesWithOneLineEach(2);
    auto article = articleWithKey(1);
    ASSERT_TRUE(article);
    auto line = as<OVObject>(membersOf(*article, "lines")->objectAtIndex(0));
    ASSERT_TRUE(line);
    // Reads the back reference as well, so that both sides of the relationship are filled before
    // the line is unloaded.
    ASSERT_TRUE(nilForNull(line->valueForKey(*text("article"))));
    auto other = articleWithKey(2);

    context->unloadObjects(*Array::withElements({Ref<Object>(line), Ref<Object>(other)}));
    EXPECT_EQ(membersOf(*article, "lines")->count(), 0u) << "the article no longer holds the line";
    // The row 1001 is still in the file, so the shorter lookup used by articleWithKey() could load
    // it again. With these arguments the lookup shows whether the context still holds the object.
    EXPECT_FALSE(context->objectWithPrimaryKey(Number::numberWithInt(1001).get(), *text("Test_Line"), true, true, 0));
    EXPECT_FALSE(context->objectWithPrimaryKey(Number::numberWithInt(2).get(), *text("Test_Article"), true, true, 0));
    EXPECT_FALSE(context->hasChanges());

    StatementLog statements;
    context->saveChanges();
    EXPECT_EQ(writeHeads(statements), std::vector<std::string> {});
    // Both line rows are still stored, that of the unloaded line included.
    EXPECT_EQ(rowsInFile(*file, "SELECT COUNT(*) FROM TEST_LINE"), (FileRows {{"2"}}));
}
