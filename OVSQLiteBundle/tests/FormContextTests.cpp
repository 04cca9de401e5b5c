// Form contexts over the application context of an SQLite file: each form edits stand-ins of the
// shared objects, and only a save brings its edits to the shared objects and the file.

#include "Baserik/Undo/SRUndoManager.h"
#include "Baserik/Undo/SRUndoOperation.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/EditingContexts/OVDirectUpdateSuppression.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/DisplayGroups/OVDetailDataSource.h"
#include "Entavo/FormContexts/OVFormContext.h"
#include "Entavo/FormContexts/OVObjectProxy.h"
#include "Entavo/Identities/OVGlobalID.h"
#include "Entavo/Identities/OVObjectID.h"
#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const Ref<String>& nameKey()
{
    // One string serves every call, so the references and raw pointers the tests take from it stay
    // valid for the whole run.
    static const Ref<String> key = text("name");
    return key;
}

std::string nameIn(OVObject& object) { return textOfValue(object.valueForKey(*nameKey()).get()); }

class FormContextTest : public DatabaseContextTest {
protected:
    void SetUp() override
    {
        DatabaseContextTest::SetUp();
        storeArticles({1, 2, 3});
        runSQL(*file, "INSERT INTO TEST_LINE (ID, ARTICLEID, QUANTITY) VALUES (10, 1, 5);");
        // The cast is unchecked and holds because makeContext below supplies an
        // OVApplicationContext; a derived fixture that makes another kind of context would break
        // it.
        application = static_cast<OVApplicationContext*>(context.get());
        form1 = OVFormContext::formContextWithApplicationContext(*application);
        form2 = OVFormContext::formContextWithApplicationContext(*application);
        // With raising off, a refused deletion comes back as false with its text in
        // SRErrorManager::message(), which is how the tests below read it. Failed saves still
        // throw.
        SRErrorManager::setRaiseImmediately(false);
    }
    void TearDown() override
    {
        // The setting is static and outlives the fixture, so it is turned on again before anything
        // else here can go wrong.
        SRErrorManager::setRaiseImmediately(true);
        // The forms go before the base class takes down the context they stand on. One test has
        // already shut form1 down by this point, so a second shutdown of the same form has to be
        // harmless.
        form1->shutdown();
        form2->shutdown();
        DatabaseContextTest::TearDown();
    }

    Ref<OVDatabaseEditingContext> makeContext() override { return make<OVApplicationContext>(); }
    Ref<OVModel> makeModel() override
    {
        auto model = taggedShopModel();
        model->entityNamed(*text("Test_Article"))->relationshipNamed(*text("lines"))->setDeleteRule(2);
        return model;
    }

    Ref<OVObject> articleIn(OVFormContext& form, int key)
    {
        return form.objectWithPrimaryKey(Number::numberWithInt(key).get(), *text("Test_Article"));
    }
    // Looks at the file rather than at any context, so pending edits do not show. The order by ID
    // makes index 0 article 1 and index 1 article 2 as long as those rows exist.
    std::vector<std::vector<std::string>> namesInFile()
    {
        return rowsInFile(*file, "SELECT ID, NAME FROM TEST_ARTICLE ORDER BY ID");
    }
    OVObject* realObjectOf(OVObject& proxy) { return static_cast<OVObjectProxy&>(proxy).realObject(); }
    // Runs the steps as one undo group and undoes it.
    template <class Steps>
    void doThenUndo(SRUndoManager& undo, Steps steps)
    {
        undo.beginEditing();
        // An ASSERT that fails inside the steps leaves just the lambda, so endEditing still runs
        // and the group is closed before the undo starts.
        steps();
        undo.endEditing();
        // A failure here returns from this helper and not from the calling test, which then goes
        // on to its own checks.
        ASSERT_TRUE(undo.beginUndoing());
        undo.undo();
        undo.endUndoing();
    }

    // A second, typed pointer to the object that context owns; it must not be used once the base
    // class has torn that down.
    OVApplicationContext* application = nullptr;
    Ref<OVFormContext> form1;
    Ref<OVFormContext> form2;
};

TEST_F(FormContextTest, AnEditStaysInItsFormUntilTheFormSaves)
{
    auto inForm1 = articleIn(*form1, 1);
    auto inForm2 = articleIn(*form2, 1);
    ASSERT_TRUE(inForm1 && inForm2);
    EXPECT_TRUE(inForm1->isObjectProxy());
    EXPECT_NE(inForm1.get(), inForm2.get());
    EXPECT_EQ(realObjectOf(*inForm1), realObjectOf(*inForm2)) << "both stand for the one shared object";
    EXPECT_EQ(articleIn(*form1, 1).get(), inForm1.get()) << "one stand-in per object in a form";

    ASSERT_TRUE(inForm1->takeValueForKey(text("Edited").get(), nameKey().get()));
    ASSERT_TRUE(inForm1->takeValueForKey(nullptr, &"code"_key));
    EXPECT_EQ(nameIn(*inForm1), "Edited");
    EXPECT_EQ(textOfValue(inForm1->valueForKey("code"_key).get()), "(nil)");
    EXPECT_EQ(nameIn(*inForm2), "Article 1");
    EXPECT_EQ(textOfValue(inForm2->valueForKey("code"_key).get()), "A-1");
    EXPECT_EQ(nameIn(*realObjectOf(*inForm1)), "Article 1");
    EXPECT_TRUE(form1->hasChanges());
    EXPECT_FALSE(form2->hasChanges());
    // A pending edit counts as a change of the form alone; the application context knows nothing
    // of it before the save.
    EXPECT_FALSE(application->hasChanges());

    form1->saveChanges();
    EXPECT_FALSE(form1->hasChanges());
    EXPECT_EQ(rowsInFile(*file, "SELECT NAME, CODE FROM TEST_ARTICLE WHERE ID = 1"), (std::vector<std::vector<std::string>> {{"Edited", "NULL"}}));
    EXPECT_EQ(nameIn(*inForm2), "Edited");
    EXPECT_EQ(textOfValue(inForm2->valueForKey("code"_key).get()), "(nil)");
    EXPECT_EQ(nameIn(*inForm1), "Edited");
}

TEST_F(FormContextTest, TheSecondOfTwoFormsSavingOnePropertyMeetsTheConflictAndLosesItsEdits)
{
    auto inForm1 = articleIn(*form1, 2);
    auto inForm2 = articleIn(*form2, 2);
    // Both edits are made while the shared name is still "Article 2". That value is what form 2's
    // save later compares with the shared one, so both must come before the first save.
    ASSERT_TRUE(inForm2->takeValueForKey(text("From form 2").get(), nameKey().get()));
    ASSERT_TRUE(inForm1->takeValueForKey(text("From form 1").get(), nameKey().get()));
    form1->saveChanges();

    // Stays empty if the save does not throw. Both searches then find nothing and the expectations
    // fail, so a missing exception cannot go unnoticed.
    std::string reason;
    try {
        form2->saveChanges();
    } catch (const SQLException& exception) {
        reason = exception.reason().utf8();
    }
    EXPECT_NE(reason.find("Another user changed the data meanwhile; your changes have been discarded."), std::string::npos) << reason;
    // The text names the property and both sides of the conflict: the edit started from "Article
    // 2", but form 1's save had already made the shared value "From form 1".
    EXPECT_NE(reason.find("propertyName name snapValue Article 2 realValue From form 1"), std::string::npos) << reason;
    EXPECT_FALSE(form2->hasChanges());
    // The losing form is usable at once: its edit is gone and the article reads as the winner
    // saved it.
    EXPECT_EQ(nameIn(*articleIn(*form2, 2)), "From form 1");
    EXPECT_EQ(namesInFile()[1], (std::vector<std::string> {"2", "From form 1"}));
}

// Another form's save of other properties of the same object keeps this form's edits.
// A stand-in answers its object's values for every form of a key: an interned key, a text, a
// path, by name from data, also right after the stand-in was made and after another read.
TEST_F(FormContextTest, AStandInAnswersItsObjectsValueForEveryFormOfAKey)
{
    for (int key : {1, 2}) {
        auto proxy = articleIn(*form1, key);
        const std::string expected = "Article " + std::to_string(key);
        EXPECT_EQ(textOfValue(proxy->valueForKey("name"_key).get()), expected);
        EXPECT_EQ(textOfValue(proxy->valueForKey(*text("name")).get()), expected);
        EXPECT_EQ(textOfValue(proxy->valueForKey(*text("code")).get()), "A-" + std::to_string(key));
        EXPECT_EQ(textOfValue(proxy->valueForKey("name"_key).get()), expected) << "after another key";
        EXPECT_EQ(textOfValue(proxy->valueForKeyPath(*text("name")).get()), expected);
    }
    // The loop above has already read this article's name in form 1 as "Article 1", so a value
    // remembered from that read would show here as a stale answer.
    auto shown = articleIn(*form1, 1);
    auto edited = articleIn(*form2, 1);
    edited->takeValueForKey(text("Renamed").get(), *nameKey());
    form2->saveChanges();
    EXPECT_EQ(textOfValue(shown->valueForKey("name"_key).get()), "Renamed") << "after another form's save";
    context->refetch();
    EXPECT_EQ(textOfValue(shown->valueForKey("name"_key).get()), "Renamed") << "after a refetch";
    EXPECT_EQ(textOfValue(articleIn(*form1, 3)->valueForKey("name"_key).get()), "Article 3") << "a stand-in made after the refetch";
}

TEST_F(FormContextTest, AnotherFormsSaveOfOtherPropertiesKeepsThePendingEdits)
{
    auto inForm1 = articleIn(*form1, 3);
    auto inForm2 = articleIn(*form2, 3);
    // The two forms change different properties of one article, code here and name in form 1. The
    // conflict check goes by property, so neither save is refused, unlike two edits of the same
    // name.
    ASSERT_TRUE(inForm2->takeValueForKey(text("C-2").get(), &"code"_key));
    ASSERT_TRUE(inForm1->takeValueForKey(text("Renamed").get(), nameKey().get()));
    form1->saveChanges();
    EXPECT_EQ(textOfValue(inForm2->valueForKey("code"_key).get()), "C-2");
    EXPECT_EQ(nameIn(*inForm2), "Renamed");
    form2->saveChanges();
    EXPECT_EQ(rowsInFile(*file, "SELECT NAME, CODE FROM TEST_ARTICLE WHERE ID = 3"), (std::vector<std::vector<std::string>> {{"Renamed", "C-2"}}));
}

TEST_F(FormContextTest, ADeniedDeletionAnswersItsMessageAndChangesNothing)
{
    auto withLine = articleIn(*form1, 1);
    EXPECT_FALSE(form1->deleteObject(*withLine));
    EXPECT_EQ(textOfValue(SRErrorManager::message().get()), "Test_Article cannot be deleted: its relationship lines still holds 1 objects.");
    EXPECT_FALSE(form1->hasChanges());
    EXPECT_TRUE(form1->isValidObject(*withLine));
    // A save after the refusal must find nothing to do; had the article been marked as deleted
    // before the rule was checked, its row would vanish here.
    form1->saveChanges();
    EXPECT_EQ(namesInFile().size(), 3u);
}

TEST_F(FormContextTest, AnObjectInsertedAndDeletedInOneFormNeverReachesTheDatabase)
{
    // Creating the object does not yet make it part of the form's changes; insertObject does that.
    auto created = form1->createObjectForEntity(article.get());
    ASSERT_TRUE(form1->insertObject(*created));
    EXPECT_TRUE(form1->insertObject(*created)) << "a second insertion changes nothing";
    ASSERT_TRUE(created->takeValueForKey(text("Short-lived").get(), nameKey().get()));
    EXPECT_TRUE(form1->isInsertedObject(*created));
    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(text("Test_Article").get(), nullptr, nullptr);
    // Three rows from the file plus the pending insertion make 4 in this form, while form 2 still
    // counts the 3 stored ones.
    EXPECT_EQ(form1->objectsWithFetchSpecification(*specification)->count(), 4u);
    EXPECT_EQ(form2->objectsWithFetchSpecification(*specification)->count(), 3u);

    ASSERT_TRUE(form1->deleteObject(*created));
    // Deleting a pending insertion cancels it instead of adding a deletion, so the form is back to
    // having nothing to save.
    EXPECT_FALSE(form1->hasChanges());
    // Started after the fetches, so the log covers the save alone.
    StatementLog statements;
    form1->saveChanges();
    EXPECT_EQ(statements.countBeginningWith("INSERT"), 0u);
    EXPECT_EQ(namesInFile().size(), 3u);
    EXPECT_EQ(form1->objectsWithFetchSpecification(*specification)->count(), 3u);
}

TEST_F(FormContextTest, AnInsertedObjectIsSavedAndRegistered)
{
    auto created = form1->createObjectForEntity(article.get());
    ASSERT_TRUE(form1->insertObject(*created));
    ASSERT_TRUE(created->takeValueForKey(text("New one").get(), nameKey().get()));
    form1->saveChanges();
    // The test sets no key itself; it takes the one the object has after the save and uses it to
    // find the row.
    auto key = as<Number>(created->primaryKey());
    ASSERT_TRUE(key);
    EXPECT_EQ(rowsInFile(*file, ("SELECT NAME FROM TEST_ARTICLE WHERE ID = " + std::to_string(key->intValue())).c_str()),
        (std::vector<std::vector<std::string>> {{"New one"}}));
    EXPECT_EQ(articleIn(*form1, key->intValue()).get(), created.get());
    EXPECT_EQ(nameIn(*articleIn(*form2, key->intValue())), "New one");
}

// Each form's own save notice names the objects that form inserted and updated (not the deleted
// ones); another form's save posts nothing on it, and a save without changes posts no objects.
TEST_F(FormContextTest, AFormsSaveNoticeNamesWhatThatFormSaved)
{
    std::vector<std::vector<Ref<Dictionary>>> notices(2);
    // What the saved line reads of its article while its form's notice is posted.
    Ref<OVObject> savedLine;
    std::vector<Ref<Object>> articlesOfTheLine;
    std::vector<ObserverToken> tokens;
    // Index 0 watches form 1 and index 1 form 2, each with its form as the sender, so a notice
    // landing in the wrong list shows up in the counts. The observer copies index because the loop
    // variable is gone by the time a notice arrives; the lists it captures by reference outlive
    // it.
    for (size_t index : {0u, 1u})
        tokens.push_back(NotificationCenter::defaultCenter().observe(&OVEditingContextDidSaveChangesNotification, index ? form2.get() : form1.get(),
            [&, index](Notification& notification) {
                // A notice without objects stores an empty reference, which is what the last save
                // of this test looks for.
                notices[index].push_back(notification.userInfo());
                // Reads a relationship from inside the notice, when an observer would first use
                // it. The line is set before form 1's first save and cleared after it, so this
                // happens exactly once.
                if (index == 0 && savedLine)
                    articlesOfTheLine.push_back(savedLine->valueForKey("article"_key));
            }));
    // Answers an empty list for a missing dictionary or a missing objectIDs entry, and sorts the
    // names so that the checks do not depend on the order in which the form lists its objects.
    auto identitiesIn = [](const Dictionary* userInfo) {
        std::vector<std::string> names;
        auto* objectIDs = userInfo ? as<Array>(userInfo->objectForKey("objectIDs")) : nullptr;
        for (const auto& element : objectIDs ? objectIDs->elements() : Array::Elements {})
            names.push_back(textOfValue(static_cast<OVObjectID*>(element.get())->stringRepresentation().get()));
        std::sort(names.begin(), names.end());
        return names;
    };
    auto created = form1->createObjectForEntity(article.get());
    ASSERT_TRUE(form1->insertObject(*created));
    ASSERT_TRUE(created->takeValueForKey(text("New one").get(), nameKey().get()));
    auto renamed = articleIn(*form1, 2);
    ASSERT_TRUE(renamed->takeValueForKey(text("Renamed").get(), nameKey().get()));
    // Article 3 is deleted in the same save, yet its identity is absent from the expected list
    // below, which holds the new article, the renamed one and the new line.
    auto deleted = articleIn(*form1, 3);
    ASSERT_TRUE(form1->deleteObject(*deleted));
    savedLine = form1->createObjectForEntity(line.get());
    ASSERT_TRUE(form1->insertObject(*savedLine));
    ASSERT_TRUE(savedLine->takeValueForKey(renamed.get(), &"article"_key));
    form1->saveChanges();

    ASSERT_EQ(notices[0].size(), 1u);
    auto expected = std::vector<std::string> {textOfValue(created->objectID()->stringRepresentation().get()),
        textOfValue(renamed->objectID()->stringRepresentation().get()), textOfValue(savedLine->objectID()->stringRepresentation().get())};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(identitiesIn(notices[0][0].get()), expected);
    EXPECT_TRUE(notices[1].empty()) << "the other form saved nothing";
    ASSERT_EQ(articlesOfTheLine.size(), 1u);
    EXPECT_EQ(articlesOfTheLine[0].get(), renamed.get()) << "the saved stand-ins read their saved relationships";
    // Without this, form 1's second save would read the line again and add another entry.
    savedLine = nullptr;

    ASSERT_TRUE(articleIn(*form2, 1)->takeValueForKey(text("Elsewhere").get(), nameKey().get()));
    form2->saveChanges();
    EXPECT_EQ(notices[0].size(), 1u) << "another form's save is not this form's";
    ASSERT_EQ(notices[1].size(), 1u);
    EXPECT_EQ(identitiesIn(notices[1][0].get()), (std::vector<std::string> {textOfValue(articleIn(*form2, 1)->objectID()->stringRepresentation().get())}));

    // Form 1 has nothing pending now. The notice is still posted, so observers can count on one
    // for each successful save.
    form1->saveChanges();
    ASSERT_EQ(notices[0].size(), 2u);
    EXPECT_FALSE(notices[0][1]) << "nothing saved, no objects named";
    EXPECT_EQ(namesInFile(), (std::vector<std::vector<std::string>> {{"1", "Elsewhere"}, {"2", "Renamed"},
        {std::to_string(as<Number>(created->primaryKey())->intValue()), "New one"}}));
}

// A save that the file refuses after the form's edits went into the shared objects.
TEST_F(FormContextTest, AFailedSaveLeavesTheSharedObjectsAndTheFileAndKeepsTheEdits)
{
    // The refusal comes from the database, and only when an UPDATE sets the name to "Refused".
    // Nothing in the form can foresee it, so the save fails midway.
    runSQL(*file, "CREATE TRIGGER refuse_name BEFORE UPDATE ON TEST_ARTICLE WHEN NEW.NAME = 'Refused' "
                  "BEGIN SELECT RAISE(ABORT, 'name refused'); END;");
    auto first = articleIn(*form1, 1);
    auto second = articleIn(*form1, 2);
    auto secondInForm2 = articleIn(*form2, 2);
    // One acceptable edit, one refused edit and one insertion share the save. Whichever statement
    // runs first, a save that kept part of its work would leave a trace in the file or in a shared
    // object.
    ASSERT_TRUE(second->takeValueForKey(text("Fine").get(), nameKey().get()));
    ASSERT_TRUE(first->takeValueForKey(text("Refused").get(), nameKey().get()));
    auto created = form1->createObjectForEntity(article.get());
    ASSERT_TRUE(form1->insertObject(*created));
    ASSERT_TRUE(created->takeValueForKey(text("New").get(), nameKey().get()));
    auto before = namesInFile();

    EXPECT_THROW(form1->saveChanges(), Exception);
    EXPECT_EQ(namesInFile(), before);
    // The edits had gone into the shared objects before the file refused them, so a failed save
    // has to put the old values back; otherwise form 2 would show names that were never stored.
    EXPECT_EQ(nameIn(*realObjectOf(*first)), "Article 1");
    EXPECT_EQ(nameIn(*realObjectOf(*second)), "Article 2");
    EXPECT_EQ(nameIn(*secondInForm2), "Article 2") << "other forms never see half of the save";
    EXPECT_FALSE(application->hasChanges());
    EXPECT_TRUE(form1->hasChanges());
    EXPECT_EQ(nameIn(*first), "Refused");
    EXPECT_EQ(nameIn(*second), "Fine");
    EXPECT_TRUE(form1->isInsertedObject(*created));

    // The same form saves again after correcting just the refused name. "Fine" and the new article
    // were kept pending through the failure and go along without being entered again.
    ASSERT_TRUE(first->takeValueForKey(text("Accepted").get(), nameKey().get()));
    form1->saveChanges();
    const std::string createdKey = std::to_string(as<Number>(created->primaryKey())->intValue());
    EXPECT_EQ(namesInFile(),
        (std::vector<std::vector<std::string>> {{"1", "Accepted"}, {"2", "Fine"}, {"3", "Article 3"}, {createdKey, "New"}}));
    EXPECT_EQ(nameIn(*secondInForm2), "Fine");
}

TEST_F(FormContextTest, AValidationRefusalKeepsEveryPendingChange)
{
    auto first = articleIn(*form1, 1);
    ASSERT_TRUE(first->takeValueForKey(text("Unsaved").get(), nameKey().get()));
    int problems = 0;
    // Watches form 1 alone; the refused save must announce its problem once, not once per changed
    // object or per check.
    auto token = NotificationCenter::defaultCenter().observe(&OVEditingContextValidateForSaveProblemNotification, form1.get(),
        [&problems](Notification&) { ++problems; });
    // A form whose writing was switched off meanwhile refuses to save.
    form1->setAccesslevel(0);
    EXPECT_THROW(form1->saveChanges(), Exception);
    EXPECT_EQ(problems, 1);
    EXPECT_TRUE(form1->hasChanges());
    EXPECT_EQ(nameIn(*first), "Unsaved");
    EXPECT_EQ(namesInFile()[0], (std::vector<std::string> {"1", "Article 1"}));

    // Allowing writes again is enough for the save to succeed, because the refusal left "Unsaved"
    // pending.
    form1->setAccesslevel(2);
    form1->saveChanges();
    EXPECT_EQ(namesInFile()[0], (std::vector<std::string> {"1", "Unsaved"}));
}

// The fetch of a form decides by the form's own values; deleted stand-ins never appear.
TEST_F(FormContextTest, FetchesSeeTheFormsOwnValues)
{
    auto renamed = articleIn(*form1, 2);
    ASSERT_TRUE(renamed->takeValueForKey(text("Zulu").get(), nameKey().get()));
    // Fetches by name through the given form and answers the primary keys. The file still says
    // "Article 2" during all these fetches, so a result that differs between the forms comes from
    // the pending edit.
    auto named = [&](OVFormContext& form, const char* name) {
        auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(text("Test_Article").get(), keyEquals("name", text(name)), nullptr);
        return keysOf(form.objectsWithFetchSpecification(*specification).get());
    };
    EXPECT_EQ(named(*form1, "Article 2"), std::vector<long long> {}) << "its row matches, its edited value does not";
    EXPECT_EQ(named(*form1, "Zulu"), std::vector<long long> {2}) << "an updated stand-in joins by its value";
    EXPECT_EQ(named(*form2, "Article 2"), std::vector<long long> {2});
    ASSERT_TRUE(form1->deleteObject(*articleIn(*form1, 3)));
    EXPECT_EQ(named(*form1, "Article 3"), std::vector<long long> {});

    auto all = OVFetchSpecification::fetchSpecificationWithEntityName(text("Test_Article").get(), nullptr, nullptr);
    auto held = keysOf(form1->objectsInContextWithFetchSpecification(*all).get());
    std::sort(held.begin(), held.end());
    EXPECT_EQ(held, (std::vector<long long> {2, 3})) << "the stand-ins the form reached, the deleted one included";
}

TEST_F(FormContextTest, ADisplayGroupOverAFormDeletesAndTheOtherFormsGroupFollows)
{
    auto group1 = OVDisplayGroup::createDisplayGroupForEntityNamed(*text("Test_Article"), form1.get());
    auto group2 = OVDisplayGroup::createDisplayGroupForEntityNamed(*text("Test_Article"), form2.get());
    group1->fetch();
    group2->fetch();
    ASSERT_EQ(group1->numberOfDisplayedObjects(), 3u);

    // The selection goes by global identity instead of by pointer, so the group has to find its
    // own member for article 2.
    auto globalID = OVGlobalID::globalIDForObject(*articleIn(*form1, 2));
    ASSERT_TRUE(globalID);
    group1->selectObjectWithGlobalID(*globalID);
    ASSERT_EQ(keysOf(group1->selectedObjects().get()), std::vector<long long> {2});
    // Marks the article as deleted in form 1. The group drops it at once, from 3 to 2, while the
    // file and the other form's group keep it until the save.
    group1->deleteSelection();
    EXPECT_EQ(group1->numberOfDisplayedObjects(), 2u);
    EXPECT_EQ(group2->numberOfDisplayedObjects(), 3u) << "not before the save";
    EXPECT_EQ(namesInFile().size(), 3u);

    form1->saveChanges();
    // The other group is checked after the event has ended, which gives pending change notices the
    // chance to reach it.
    endOfEvent();
    EXPECT_EQ(rowsInFile(*file, "SELECT ID FROM TEST_ARTICLE ORDER BY ID"), (std::vector<std::vector<std::string>> {{"1"}, {"3"}}));
    EXPECT_EQ(group2->numberOfDisplayedObjects(), 2u);
    EXPECT_EQ(form2->objectWithPrimaryKey(Number::numberWithInt(2).get(), *text("Test_Article"), true, true, 0), nullptr);
}

TEST_F(FormContextTest, RelationshipsLeadToStandInsAndAreWrittenOnSave)
{
    auto first = articleIn(*form1, 1);
    auto lines = as<Array>(first->valueForKey("lines"_key));
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->count(), 1u);
    auto* lineInForm1 = static_cast<OVObject*>(lines->firstObject());
    EXPECT_TRUE(lineInForm1->isObjectProxy());
    EXPECT_EQ(lineInForm1->valueForKey("article"_key).get(), first.get());

    auto third = articleIn(*form1, 3);
    ASSERT_TRUE(lineInForm1->takeValueForKey(third.get(), &"article"_key));
    auto created = form1->createObjectForEntity(line.get());
    ASSERT_TRUE(form1->insertObject(*created));
    ASSERT_TRUE(created->takeValueForKey(articleIn(*form1, 2).get(), &"article"_key));
    ASSERT_TRUE(created->takeValueForKey(Number::numberWithInt(4).get(), &"quantity"_key));

    auto firstInForm2 = articleIn(*form2, 1);
    EXPECT_EQ(keysOf(as<Array>(firstInForm2->valueForKey("lines"_key)).get()), std::vector<long long> {10});
    EXPECT_EQ(rowsInFile(*file, "SELECT ARTICLEID FROM TEST_LINE WHERE ID = 10"), (std::vector<std::vector<std::string>> {{"1"}}));

    form1->saveChanges();
    EXPECT_EQ(rowsInFile(*file, "SELECT ID, ARTICLEID, QUANTITY FROM TEST_LINE ORDER BY ID"),
        (std::vector<std::vector<std::string>> {{"10", "3", "5"}, {std::to_string(as<Number>(created->primaryKey())->intValue()), "2", "4"}}));
    EXPECT_EQ(keysOf(as<Array>(articleIn(*form2, 3)->valueForKey("lines"_key)).get()), std::vector<long long> {10});
}

// A line inserted into an article's lines in a form, as a viewer's list over the article's lines
// does: saved, its row holds the article's key, and a fresh context on the file finds it among the
// article's lines.
TEST_F(FormContextTest, ALineInsertedIntoAnArticlesLinesInAFormIsStoredWithItsArticle)
{
    // The ways to insert are plain function pointers, so the lambdas can capture nothing and get
    // the form and the article as arguments.
    struct Case {
        const char* name;
        Ref<OVObject> (*insertLine)(OVFormContext& form, OVObject& article);
    };
    const Case cases[] = {
        {"through the detail display group of the article's lines",
            [](OVFormContext& form, OVObject& article) -> Ref<OVObject> {
                auto master = OVDisplayGroup::createDisplayGroupForEntityNamed(*text("Test_Article"), &form);
                master->fetch();
                auto detail = OVDisplayGroup::createDisplayGroupForParentDisplayGroup(master.get(), *text("lines"));
                master->selectObject(&article);
                endOfEvent();
                EXPECT_EQ(static_cast<OVDetailDataSource*>(detail->dataSource())->masterObject(), &article);
                if (!detail->insert())
                    return nullptr;
                // The group selects the line it has just inserted, which is how the new object is
                // found. The reference keeps it alive after both groups are gone at the end of the
                // lambda.
                return Ref<OVObject>(static_cast<OVObject*>(detail->selectedObject()));
            }},
        {"added to both sides of the article's lines",
            [](OVFormContext& form, OVObject& article) -> Ref<OVObject> {
                // The line is not passed to insertObject here: adding it to both sides of the
                // relationship must by itself be enough for the save to store it.
                auto created = form.createObjectForEntity(article.entity()->model()->entityNamed(*text("Test_Line")).get());
                return article.addObjectToBothSidesOfRelationshipWithKey(created.get(), *text("lines")) ? created : nullptr;
            }},
    };
    // Each case stores its own quantity, 1 and then 2, so a row left by the first case cannot pass
    // for the second one's.
    int quantity = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto second = articleIn(*form1, 2);
        auto created = c.insertLine(*form1, *second);
        ASSERT_TRUE(created);
        ASSERT_TRUE(created->takeValueForKey(Number::numberWithInt(quantity).get(), &"quantity"_key));
        form1->saveChanges();
        const std::string key = std::to_string(as<Number>(created->primaryKey())->longLongValue());
        EXPECT_EQ(rowsInFile(*file, ("SELECT ARTICLEID, QUANTITY FROM TEST_LINE WHERE ID = " + key).c_str()),
            (std::vector<std::vector<std::string>> {{"2", std::to_string(quantity)}}));
        EXPECT_EQ(realObjectOf(*created)->valueForKey("article"_key).get(), realObjectOf(*second));
        ++quantity;
    }
    // A new context has nothing in memory, so the lines it finds for article 2 must come from the
    // stored rows.
    auto fresh = make<OVDatabaseEditingContext>();
    {
        // The default is overridden just while the fresh context starts; the inner block ends the
        // override before the checks.
        ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
        ASSERT_TRUE(fresh->initWithModel(model.get(), true, false));
    }
    auto secondAfterRestart = fresh->objectWithPrimaryKey(Number::numberWithInt(2).get(), *text("Test_Article"));
    ASSERT_TRUE(secondAfterRestart);
    EXPECT_EQ(membersOf(*secondAfterRestart, "lines")->count(), 2u) << "both lines still belong to the article";
    fresh->shutdown();
}

// Dropping a relationship's cache, of one key or of all, reads it again from the file: in the
// application context and in a form, whose stand-in drops its object's cache along with its own.
TEST_F(FormContextTest, ADroppedRelationshipCacheIsReadAgainFromTheFile)
{
    struct Case {
        const char* name;
        bool inForm;
        bool allKeys;
    };
    const Case cases[] = {
        {"application context, one key", false, false},
        {"application context, every key", false, true},
        {"form, one key", true, false},
        {"form, every key", true, true},
    };
    long long nextLine = 11;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<OVObject> first = c.inForm ? articleIn(*form1, 1) : context->objectWithPrimaryKey(Number::numberWithInt(1).get(), *text("Test_Article"));
        ASSERT_TRUE(first);
        const auto before = keysOf(membersOf(*first, "lines").get());
        // Another client's row, seen from the next event on.
        endOfEvent();
        runSQL(*file, "INSERT INTO TEST_LINE (ID, ARTICLEID, QUANTITY) VALUES (" + std::to_string(nextLine) + ", 1, 1);");
        // The new row is in the file but the cached list still answers. This proves that the
        // change seen afterwards comes from dropping the cache and not from an ordinary read.
        EXPECT_EQ(keysOf(membersOf(*first, "lines").get()), before) << "cached until dropped";
        if (c.allKeys)
            first->invalidateRelationDics();
        else
            first->invalidateRelationForKey(*text("lines"));
        auto expected = before;
        expected.push_back(nextLine++);
        auto after = keysOf(membersOf(*first, "lines").get());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, expected);
        // Reading again in a form must wrap the members once more; a shared object slipping in
        // here would let edits bypass the form.
        if (c.inForm)
            for (const auto& member : *membersOf(*first, "lines"))
                EXPECT_TRUE(static_cast<OVObject*>(member.get())->isObjectProxy());
    }
}

// Another client's row: an object the form has edited keeps the form's values.
TEST_F(FormContextTest, RowsOfOtherClientsLeaveTheFormsEditsAlone)
{
    auto edited = articleIn(*form1, 1);
    ASSERT_TRUE(edited->takeValueForKey(text("Mine").get(), nameKey().get()));
    auto untouched = articleIn(*form2, 1);
    // Another client's row in memory, with the attribute names as keys; the file itself is not
    // changed.
    auto row = MutableDictionary::dictionary();
    row->setObjectForKey(Number::numberWithInt(1).get(), "id");
    row->setObjectForKey(text("Theirs").get(), "name");
    {
        OVDirectUpdateSuppression importing;
        // The same row goes to both forms. Form 1 has an edit on the article and answers false,
        // leaving it alone; form 2 has none, takes the row and answers true.
        EXPECT_FALSE(form1->updateObjectFromDic(*row, *article, nullptr, false));
        EXPECT_TRUE(form2->updateObjectFromDic(*row, *article, nullptr, false));
    }
    EXPECT_EQ(nameIn(*edited), "Mine");
    EXPECT_EQ(nameIn(*untouched), "Theirs");
}

TEST_F(FormContextTest, AShutDownFormLeavesItsStandInsWithoutContext)
{
    auto proxy = articleIn(*form1, 1);
    EXPECT_EQ(proxy->editingContext(), form1.get());
    form1->shutdown();
    EXPECT_TRUE(form1->hasBeenShutdown());
    EXPECT_EQ(proxy->editingContext(), nullptr);
    EXPECT_EQ(nameIn(*proxy), "Article 1");
}

// A form's own refetch drops only its pending changes; the application context's drops every form's.
TEST_F(FormContextTest, RefetchesDropPendingChanges)
{
    ASSERT_TRUE(articleIn(*form1, 1)->takeValueForKey(text("Dropped").get(), nameKey().get()));
    ASSERT_TRUE(articleIn(*form2, 2)->takeValueForKey(text("Kept").get(), nameKey().get()));
    // With false the refetch stays within form 1, so form 2's pending "Kept" survives; the call
    // without an argument further down reaches the application context and drops that edit too.
    form1->refetch(false);
    EXPECT_FALSE(form1->hasChanges());
    EXPECT_TRUE(form2->hasChanges());
    EXPECT_EQ(nameIn(*articleIn(*form1, 1)), "Article 1");

    ASSERT_TRUE(articleIn(*form1, 3)->takeValueForKey(text("Dropped too").get(), nameKey().get()));
    form1->refetch();
    EXPECT_FALSE(form1->hasChanges());
    EXPECT_FALSE(form2->hasChanges());
    // Saving both forms after the refetch shows that the edits are really gone and not merely
    // hidden: the file still has its three original names.
    form1->saveChanges();
    form2->saveChanges();
    EXPECT_EQ(namesInFile(), (std::vector<std::vector<std::string>> {{"1", "Article 1"}, {"2", "Article 2"}, {"3", "Article 3"}}));
}

// Stand-ins a refetch drops die with their last outside holder, though they held one another
// through an article's lines and a line's article.
TEST_F(FormContextTest, StandInsARefetchDropsHoldingOneAnotherAreReleased)
{
    if (!Class::liveCountsKept())
        GTEST_SKIP() << "this build keeps no live counts";
    struct Case {
        const char* name;
        void (*refetch)(OVFormContext& form, OVApplicationContext& application);
    };
    const Case cases[] = {
        {"the form's own refetch", [](OVFormContext& form, OVApplicationContext&) { form.refetch(false); }},
        {"the form's refetch of the application context", [](OVFormContext& form, OVApplicationContext&) { form.refetch(); }},
        {"the application context refetching", [](OVFormContext&, OVApplicationContext& application) { application.refetch(); }},
    };
    const Class* proxyClass = Class::named("OVObjectProxy");
    ASSERT_TRUE(proxyClass);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const long before = proxyClass->liveCount();
        {
            auto first = articleIn(*form1, 1);
            auto lines = membersOf(*first, "lines");
            ASSERT_EQ(lines->count(), 1u);
            auto* line = static_cast<OVObject*>(lines->firstObject());
            // Reading the article back from its line closes the circle: the article holds its
            // lines and the line holds its article. Unless the refetch breaks it, the two would
            // keep each other alive and the count would stay at before + 2.
            ASSERT_EQ(line->valueForKey("article"_key).get(), first.get());
            EXPECT_EQ(proxyClass->liveCount(), before + 2);
            c.refetch(*form1, *application);
        }
        EXPECT_EQ(proxyClass->liveCount(), before);
    }
}

TEST_F(FormContextTest, TheApplicationContextCountsItsFormsAndTheModifiedOnes)
{
    EXPECT_EQ(application->numberOfFormContexts(), 2);
    ASSERT_TRUE(articleIn(*form1, 1)->takeValueForKey(text("Edited").get(), nameKey().get()));
    // The answer is false while a form has pending edits and turns true once form 1 has saved its
    // only one.
    EXPECT_FALSE(application->shouldReallowAutorollback());
    form1->saveChanges();
    EXPECT_TRUE(application->shouldReallowAutorollback());
    {
        // The third form is both shut down and released before the last count, which must be back
        // at the two forms of the fixture.
        auto third = OVFormContext::formContextWithApplicationContext(*application);
        EXPECT_EQ(application->numberOfFormContexts(), 3);
        third->shutdown();
        EXPECT_TRUE(third->hasBeenShutdown());
    }
    EXPECT_EQ(application->numberOfFormContexts(), 2);
}

// A form holds stand-ins only: an application-context object given to a stand-in becomes its
// stand-in, an object that is none cannot join a stand-in's relationship, and another form's
// stand-in is not deleted here.
TEST_F(FormContextTest, AFormHoldsOnlyItsOwnStandIns)
{
    auto lineInForm1 = form1->objectWithPrimaryKey(Number::numberWithInt(10).get(), *text("Test_Line"));
    ASSERT_TRUE(lineInForm1);
    auto thirdInForm1 = articleIn(*form1, 3);
    ASSERT_TRUE(lineInForm1->takeValueForKey(realObjectOf(*thirdInForm1), &"article"_key));
    EXPECT_EQ(lineInForm1->valueForKey("article"_key).get(), thirdInForm1.get());
    EXPECT_EQ(realObjectOf(*lineInForm1)->valueForKey("article"_key).get(), realObjectOf(*articleIn(*form1, 1)))
        << "the shared line keeps its article until the form saves";

    auto secondInForm1 = articleIn(*form1, 2);
    std::string refusal;
    try {
        // Here the shared line itself is passed, which is refused with an exception instead of
        // being swapped. The check after it makes sure the refused line was not half added to the
        // article.
        secondInForm1->addObjectToBothSidesOfRelationshipWithKey(realObjectOf(*lineInForm1), *text("lines"));
    } catch (const InternalInconsistencyException& exception) {
        refusal = exception.reason().utf8();
    }
    EXPECT_NE(refusal.find("You tried to insert"), std::string::npos) << refusal;
    EXPECT_EQ(membersOf(*secondInForm1, "lines")->count(), 0u);

    auto thirdInForm2 = articleIn(*form2, 3);
    EXPECT_FALSE(form1->deleteObject(*thirdInForm2));
    const std::string message = textOfValue(SRErrorManager::message().get());
    EXPECT_NE(message.find("does not know"), std::string::npos) << message;
    EXPECT_FALSE(form1->hasDeletedObjects());
    EXPECT_FALSE(form2->hasChanges());
    EXPECT_TRUE(form2->isValidObject(*thirdInForm2));
}

// The key a stand-in takes is its object's key at once; a stand-in that stands for no object has
// no identity to give.
TEST_F(FormContextTest, AStandInsKeyIsItsObjectsKey)
{
    auto created = form1->createObjectForEntity(article.get());
    ASSERT_TRUE(created->takeValueForKey(Number::numberWithInt(77).get(), &"id"_key));
    EXPECT_EQ(textOfValue(realObjectOf(*created)->primaryKey().get()), "77");
    ASSERT_TRUE(created->objectID());
    EXPECT_EQ(created->objectID()->primaryKey(), 77u);

    auto standsForNothing = form1->createObjectForEntity(article.get());
    // Taking the real object away leaves nothing to draw an identity from, so asking for one must
    // throw rather than answer an empty or made-up identity.
    static_cast<OVObjectProxy&>(*standsForNothing).setRealObject(nullptr);
    std::string refusal;
    try {
        standsForNothing->objectID();
    } catch (const InternalInconsistencyException& exception) {
        refusal = exception.reason().utf8();
    }
    EXPECT_NE(refusal.find("Can't generate objectID for"), std::string::npos) << refusal;
}

TEST_F(FormContextTest, InsertingAndDeletingInAFormAreUndone)
{
    auto undo = make<SRUndoManager>();
    form1->setUndoManager(undo.get());
    auto third = articleIn(*form1, 3);
    doThenUndo(*undo, [&] { ASSERT_TRUE(form1->deleteObject(*third)); });
    EXPECT_FALSE(form1->hasDeletedObjects());
    EXPECT_TRUE(form1->isValidObject(*third));

    // Created before the undo group opens, so the undo takes back the insertion and the edit while
    // the test still holds the object itself.
    auto created = form1->createObjectForEntity(article.get());
    doThenUndo(*undo, [&] {
        ASSERT_TRUE(form1->insertObject(*created));
        ASSERT_TRUE(created->takeValueForKey(text("Undone").get(), nameKey().get()));
    });
    EXPECT_FALSE(form1->hasInsertedObjects());
    EXPECT_FALSE(form1->isValidObject(*created));

    // Deletion and insertion were both undone, so the save must send neither kind of statement;
    // the sum of the two counts covers both with one check.
    StatementLog statements;
    form1->saveChanges();
    EXPECT_EQ(statements.countBeginningWith("INSERT") + statements.countBeginningWith("DELETE"), 0u);
    EXPECT_EQ(namesInFile().size(), 3u);
    // Detached while the manager is still alive, since the local reference ends with the test,
    // before TearDown shuts the form down.
    form1->setUndoManager(nullptr);
}

TEST_F(FormContextTest, UndoingTheDeletionOfAnEditedObjectKeepsItsEditsPending)
{
    auto undo = make<SRUndoManager>();
    form1->setUndoManager(undo.get());
    auto third = articleIn(*form1, 3);
    // The edit is made outside the group that doThenUndo opens, so undoing that group takes back
    // the deletion alone.
    ASSERT_TRUE(third->takeValueForKey(text("Edited").get(), nameKey().get()));
    doThenUndo(*undo, [&] { ASSERT_TRUE(form1->deleteObject(*third)); });
    // The article must return to the state it had before the deletion, updated and waiting to be
    // saved. If it came back as unchanged, the save would skip "Edited".
    EXPECT_TRUE(form1->hasUpdatedObjects());
    EXPECT_EQ(nameIn(*third), "Edited");
    form1->saveChanges();
    EXPECT_EQ(namesInFile(), (std::vector<std::vector<std::string>> {{"1", "Article 1"}, {"2", "Article 2"}, {"3", "Edited"}}));
    form1->setUndoManager(nullptr);
}

// A tag added to an article in a form and then deleted there leaves the addition; undoing the
// deletion brings the addition back, so the form's save writes the help row.
TEST_F(FormContextTest, UndoingTheDeletionOfAnAddedDestinationBringsItsAdditionBack)
{
    runSQL(*file, "INSERT INTO TEST_TAG (ID, NAME) VALUES (1, 'red'), (2, 'green');");
    auto undo = make<SRUndoManager>();
    form1->setUndoManager(undo.get());
    auto first = articleIn(*form1, 1);
    auto green = form1->objectWithPrimaryKey(Number::numberWithInt(2).get(), *text("Test_Tag"));
    ASSERT_TRUE(first && green);
    // The addition gets a group of its own, closed before the deletion opens the next one. The
    // single undo then reverses the deletion and must leave the addition standing.
    undo->beginEditing();
    ASSERT_TRUE(first->addObjectToBothSidesOfRelationshipWithKey(green.get(), *text("tags")));
    undo->endEditing();
    doThenUndo(*undo, [&] { ASSERT_TRUE(form1->deleteObject(*green)); });

    form1->saveChanges();
    // The one help row joins article 1 and tag 2. Both tags are still stored, so the undone
    // deletion left no trace in the file.
    EXPECT_EQ(rowsInFile(*file, "SELECT ARTICLEID, TAGID FROM TEST_ARTICLETAG"), (std::vector<std::vector<std::string>> {{"1", "2"}}));
    EXPECT_EQ(rowsInFile(*file, "SELECT COUNT(*) FROM TEST_TAG"), (std::vector<std::vector<std::string>> {{"2"}}));
    form1->setUndoManager(nullptr);
}

} // namespace
