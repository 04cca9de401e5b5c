// The project file's copy in the database: written into the project's record of the application
// delegate's context, saved only when that is the context's one change, a failed save reported.

#include "Projekta/Projects/ProjectMaker.h"
#include "Projekta/tests/ProjektaTestSupport.h"

#include "Appterra/Desktop/Windows/FBApplicationEditingContext.h"
#include "Baserik/tests/LogCapture.h"
#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Application/ApplicationDelegate.h"

#include <sqlite3.h>

namespace {

// The application's delegate as the application controller is one, with the test's context.
class ContextDelegate : public Object, public ApplicationDelegate, public FBApplicationEditingContext {
    // Needs the matching DEFINE_CLASS below, which also declares the two adopted interfaces to the
    // runtime.
    OBJECT_CLASS(ContextDelegate)
public:
    OVEditingContext* editingContext() const override { return context; }
    // A plain pointer that keeps nothing alive: the fixture holds the context and sets this in
    // SetUp.
    OVEditingContext* context = nullptr;
};

// The column as SQLite reads it from the file; "<null>" for none.
std::string storedText(const String& file, const char* sql)
{
    sqlite3* db = nullptr;
    // Stays in place when the file cannot be opened, the statement cannot be prepared or no row
    // matches. That keeps these cases apart from a row whose column is NULL.
    std::string text = "<no row>";
    // A connection of its own, read-only, sees what has been saved to the file and not what the
    // context merely holds in memory.
    if (sqlite3_open_v2(file.utf8().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW) {
            auto* value = sqlite3_column_text(statement, 0);
            // The text belongs to the statement and is gone after sqlite3_finalize, so it is
            // copied first.
            text = value ? reinterpret_cast<const char*>(value) : "<null>";
        }
        sqlite3_finalize(statement);
    }
    // Also needed after a failed open, since SQLite usually hands out a handle even then. Closing
    // a null handle does nothing.
    sqlite3_close(db);
    return text;
}

// Gives each test a project tied to row 7 of TEST_PROJECT, and an application whose delegate
// offers the test's context.
class ProjectDatabaseCopy : public DatabaseContextTest {
protected:
    Ref<OVModel> makeModel() override
    {
        auto model = shopModel();
        // The shop model supplies the articles; the project entity is added with the column that
        // takes the file's text.
        auto project = tableEntity(*model, "Test_Project", "TEST_PROJECT");
        typedAttribute(*project, "sproject", "Text");
        return model;
    }
    void SetUp() override
    {
        DatabaseContextTest::SetUp();
        // SPROJECT is left out and so starts as NULL, which storedText shows as "<null>" until a
        // copy is saved. The article serves as the unrelated record to change.
        runSQL(*file, "INSERT INTO TEST_PROJECT (ID) VALUES (7); INSERT INTO TEST_ARTICLE (ID, NAME) VALUES (1, 'A');");
        delegate = make<ContextDelegate>();
        delegate->context = context.get();
        previous = Application::sharedApplication().delegate();
        Application::sharedApplication().setDelegate(delegate.get());
        project = make<ProjectMaker>();
        project->setPath(*(folder / "Copied"));
        std::filesystem::create_directory(project->path()->utf8());
        project->setName(&*"Copied"_s);
        auto record = fetch("Test_Project");
        // A failed assertion here makes GoogleTest skip the test body, but TearDown still runs and
        // puts the delegate back.
        ASSERT_EQ(record->count(), 1u);
        // The ID is what ties the project to its record; the tests themselves only call
        // saveProjectFile.
        project->setProjectID(as<OVObject>(record->firstObject())->objectID());
    }
    void TearDown() override
    {
        // Put back before the base class cleans up, so the application no longer reaches the
        // test's context through this delegate.
        Application::sharedApplication().setDelegate(previous.get());
        DatabaseContextTest::TearDown();
    }
    std::string storedProject() { return storedText(*file, "SELECT SPROJECT FROM TEST_PROJECT WHERE ID = 7"); }

    Ref<ContextDelegate> delegate;
    Ref<Object> previous;
    Ref<ProjectMaker> project;
};

} // namespace

DEFINE_CLASS(ContextDelegate, Object, c.adopts<ApplicationDelegate>(); c.adopts<FBApplicationEditingContext>(););

TEST_F(ProjectDatabaseCopy, TheProjectFileIsSavedInItsRecordWhenThatIsTheOnlyChange)
{
    ASSERT_TRUE(project->saveProjectFile());
    std::ifstream in(project->projectFileName()->utf8());
    std::stringstream fileText;
    fileText << in.rdbuf();
    // The copy must equal the file on disk character for character.
    EXPECT_EQ(storedProject(), fileText.str());
    EXPECT_FALSE(context->hasChanges());
}

TEST_F(ProjectDatabaseCopy, AnotherPendingChangeKeepsTheCopyForThePersonsSave)
{
    auto article = as<OVObject>(fetch("Test_Article")->firstObject());
    // Makes the context dirty before the project is saved, so the copy is no longer its one
    // change.
    article->takeValueForKey("Changed"_s.get(), *"name"_s);
    LogCapture log;
    ASSERT_TRUE(project->saveProjectFile());
    EXPECT_EQ(storedProject(), "<null>");
    EXPECT_TRUE(context->hasChanges());
    EXPECT_TRUE(log.containsText("kept for the next save"));
    // The ordinary save now carries both changes, the article's name and the waiting copy.
    context->saveChanges();
    EXPECT_NE(storedProject().find("PROJECTNAME = Copied;"), std::string::npos) << storedProject();
}

TEST_F(ProjectDatabaseCopy, AFailedSaveIsReportedAndTheWriteStillSucceeds)
{
    // The table goes after SetUp has fetched the record, so the project still knows its ID and
    // only the database side can fail.
    runSQL(*file, "DROP TABLE TEST_PROJECT;");
    ErrorRecorder errors;
    // The result speaks for the file on disk, not for its copy in the database.
    EXPECT_TRUE(project->saveProjectFile());
    EXPECT_FALSE(errors.messages.empty());
    EXPECT_TRUE(std::filesystem::exists(project->projectFileName()->utf8()));
}
