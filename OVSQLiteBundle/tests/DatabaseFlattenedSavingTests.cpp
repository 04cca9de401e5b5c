// Saving the many-to-many "tags" of articles on a SQLite file: destinations added become rows of
// the help table, destinations removed lose theirs.

#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"

#include "Baserik/Undo/SRUndoManager.h"

#include <string>
#include <vector>

// The tests check a save from two sides: helpStatements() counts what the save sent to the help
// table, and tagsInFile() reads which rows are there afterwards. Either alone would miss
// something, such as a DELETE that finds no row.
class DatabaseFlattenedSavingTest : public DatabaseContextTest {
protected:
    Ref<OVModel> makeModel() override { return taggedShopModel(); }

    // Null unless exactly one object is found, so a missing row shows up in the caller's
    // ASSERT_TRUE.
    Ref<OVObject> only(const char* entityName, int key)
    {
        auto found = fetch(entityName, keyEquals("id", Number::numberWithInt(key)));
        return found && found->count() == 1 ? Ref<OVObject>(static_cast<OVObject*>(found->objectAtIndex(0))) : nullptr;
    }

    // The logged statements of that kind on the help table.
    static size_t helpStatements(const StatementLog& statements, std::string_view head)
    {
        // The table name is needed beside the head, because a save of a new article also inserts
        // into TEST_ARTICLE, a name that does not contain TEST_ARTICLETAG.
        return static_cast<size_t>(std::count_if(statements.log.lines.begin(), statements.log.lines.end(),
            [&](const std::string& line) { return line.starts_with(head) && line.find("TEST_ARTICLETAG") != std::string::npos; }));
    }

    // The tag keys of the article's help rows in the file.
    std::vector<std::string> tagsInFile(OVObject& article) const
    {
        // The key is read at the time of the call: for a new article the save may have replaced
        // the one it had before.
        const auto key = std::to_string(as<Number>(article.primaryKey())->longLongValue());
        std::vector<std::string> tags;
        for (const auto& row : rowsInFile(*file, ("SELECT TAGID FROM TEST_ARTICLETAG WHERE ARTICLEID = " + key + " ORDER BY TAGID").c_str()))
            tags.push_back(row[0]);
        return tags;
    }
};

TEST_F(DatabaseFlattenedSavingTest, AddedAndRemovedTagsBecomeInsertedAndDeletedHelpRows)
{
    // Each stored article starts with the tag 1.
    runSQL(*file,
        "BEGIN; INSERT INTO TEST_ARTICLE (ID, NAME) VALUES (1, 'Article 1'), (2, 'Article 2');"
        "INSERT INTO TEST_TAG (ID, NAME) VALUES (1, 'red'), (2, 'green'), (3, 'blue');"
        "INSERT INTO TEST_ARTICLETAG (ID, ARTICLEID, TAGID) VALUES (1, 1, 1), (2, 2, 1); COMMIT;");
    struct Step {
        bool add;
        int tag;
    };
    struct Case {
        const char* label;
        int article; // 0: a new article
        std::vector<Step> steps;
        // In ascending order of the tag keys, as tagsInFile() returns them.
        std::vector<std::string> tagsAfterSave;
        size_t helpInserts, helpDeletes;
    };
    // Article 1 starts with {1}; adding 2 and 3 and removing 1 leaves {2, 3} through two INSERTs
    // and one DELETE. For article 2 the addition of 2 is withdrawn before the save, so no INSERT
    // comes, but one DELETE is still expected; it matches no row, and {1} stays.
    const Case cases[] = {
        {"two added, one removed", 1, {{true, 2}, {true, 3}, {false, 1}}, {"2", "3"}, 2, 1},
        {"added then removed", 2, {{true, 2}, {false, 2}}, {"1"}, 0, 1},
        {"added to a new article", 0, {{true, 3}, {true, 2}}, {"2", "3"}, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case has an article of its own, so the tags left by one case do not enter the next.
        auto owner = c.article ? only("Test_Article", c.article) : newArticle();
        ASSERT_TRUE(owner);
        for (const auto& step : c.steps) {
            auto tag = only("Test_Tag", step.tag);
            ASSERT_TRUE(tag);
            if (step.add)
                ASSERT_TRUE(owner->addObjectToBothSidesOfRelationshipWithKey(tag.get(), *text("tags")));
            else
                ASSERT_TRUE(owner->removeObjectFromBothSidesOfRelationshipWithKey(tag.get(), *text("tags")));
        }

        // Created after the fetches and changes, so the counts below belong to the save.
        StatementLog statements;
        context->saveChanges();
        EXPECT_FALSE(context->hasChanges());
        EXPECT_EQ(tagsInFile(*owner), c.tagsAfterSave);
        EXPECT_EQ(helpStatements(statements, "INSERT"), c.helpInserts);
        EXPECT_EQ(helpStatements(statements, "DELETE"), c.helpDeletes);
    }
    // The difference is 0 when no key occurs twice. The three cases leave 2 + 1 + 2 = 5 rows,
    // which need five different keys.
    EXPECT_EQ(rowsInFile(*file, "SELECT COUNT(DISTINCT ID) - COUNT(*) FROM TEST_ARTICLETAG"), (std::vector<std::vector<std::string>> {{"0"}})) << "each help row has its own key";
}

TEST_F(DatabaseFlattenedSavingTest, ARevertForgetsTheTagChangesItThrewAway)
{
    runSQL(*file,
        "BEGIN; INSERT INTO TEST_ARTICLE (ID, NAME) VALUES (1, 'Article 1');"
        "INSERT INTO TEST_TAG (ID, NAME) VALUES (1, 'red'), (2, 'green'), (3, 'blue');"
        "INSERT INTO TEST_ARTICLETAG (ID, ARTICLEID, TAGID) VALUES (1, 1, 3); COMMIT;");
    struct Case {
        const char* label;
        // Both ways of throwing changes away have the same signature, so one body can run them
        // through this member pointer.
        void (OVEditingContext::*revert)();
    };
    for (const auto& c : {Case {"discardFetchedObjects", &OVEditingContext::discardFetchedObjects}, Case {"refetch", &OVEditingContext::refetch}}) {
        SCOPED_TRACE(c.label);
        // The tags {3} become {2}, and the change is thrown away.
        auto owner = only("Test_Article", 1);
        ASSERT_TRUE(owner->addObjectToBothSidesOfRelationshipWithKey(only("Test_Tag", 2).get(), *text("tags")));
        ASSERT_TRUE(owner->removeObjectFromBothSidesOfRelationshipWithKey(only("Test_Tag", 3).get(), *text("tags")));
        ((*context).*c.revert)();
        EXPECT_FALSE(context->hasChanges());

        // A later change of the tags writes that change alone.
        owner = only("Test_Article", 1);
        ASSERT_TRUE(owner->addObjectToBothSidesOfRelationshipWithKey(only("Test_Tag", 1).get(), *text("tags")));
        context->saveChanges();
        // The file still had {3}, and adding 1 gives {1, 3}. Had the discarded change survived, 2
        // would appear and 3 would be missing.
        EXPECT_EQ(tagsInFile(*owner), (std::vector<std::string> {"1", "3"}));
        // Puts the file back to the tags {3} for the next round. This goes past the context, which
        // therefore has to drop what it has read, or it would still show the tag 1.
        runSQL(*file, "DELETE FROM TEST_ARTICLETAG WHERE TAGID = 1");
        context->discardFetchedObjects();
    }
}

// A tag added to an article and then deleted leaves the addition; undoing the deletion brings the
// addition back with the tag, so the save writes its help row.
TEST_F(DatabaseFlattenedSavingTest, UndoingTheDeletionOfAnAddedTagBringsItsAdditionBack)
{
    runSQL(*file,
        "BEGIN; INSERT INTO TEST_ARTICLE (ID, NAME) VALUES (1, 'Article 1');"
        "INSERT INTO TEST_TAG (ID, NAME) VALUES (1, 'red'), (2, 'green'); COMMIT;");
    auto undo = make<SRUndoManager>();
    context->setUndoManager(undo.get());
    auto owner = only("Test_Article", 1);
    auto green = only("Test_Tag", 2);
    ASSERT_TRUE(owner && green);
    // The addition and the deletion are separate groups, so the one undo() takes back the deletion
    // alone. In a common group it would take back the addition too, and there would be no help row
    // to write.
    undo->beginEditing();
    ASSERT_TRUE(owner->addObjectToBothSidesOfRelationshipWithKey(green.get(), *text("tags")));
    undo->endEditing();
    undo->beginEditing();
    ASSERT_TRUE(context->deleteObject(*green));
    undo->endEditing();
    ASSERT_TRUE(undo->beginUndoing());
    undo->undo();
    undo->endUndoing();

    context->saveChanges();
    EXPECT_EQ(tagsInFile(*owner), (std::vector<std::string> {"2"}));
    EXPECT_EQ(rowsInFile(*file, "SELECT NAME FROM TEST_TAG ORDER BY ID"), (std::vector<std::vector<std::string>> {{"red"}, {"green"}}));
    // The context belongs to the fixture and outlives this body, so it lets go of the undo manager
    // before the local reference ends.
    context->setUndoManager(nullptr);
}
