// Reading project files: which file a folder is read from, languages, names, and the errors of
// folders that are none and of files that are no property lists.

#include "Projekta/Projects/ProjectInspector.h"
#include "Projekta/Projects/ProjectMaker.h"
#include "Projekta/tests/ProjektaTestSupport.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <gtest/gtest.h>

namespace {

// A project that keeps a window state, as the coding-project window does.
class StatefulProject : public ProjectMaker {
    OBJECT_CLASS(StatefulProject)
public:
    // A fixed state goes out here and whatever is loaded lands in the field below, so a test can
    // save, load and compare.
    Ref<Dictionary> sessionDictionary() override { return Dictionary::withEntries({{"frame"_s, "0 0 100 100"_s}}); }
    void setSessionDictionary(Dictionary* dictionary) override { loaded = dictionary; }
    Ref<Dictionary> loaded;
};

// A null list gives an empty vector, so a missing group fails a comparison instead of crashing.
std::vector<std::string> namesOf(const Array* list)
{
    std::vector<std::string> names;
    if (list)
        for (const auto& name : *list)
            names.push_back(static_cast<String*>(name.get())->utf8());
    return names;
}

// Files written one after the other can differ in date by chance, so a tie has to be forced.
void setSameDate(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::filesystem::last_write_time(to, std::filesystem::last_write_time(from));
}

} // namespace

DEFINE_CLASS(StatefulProject, ProjectMaker, );

TEST(ProjectReading, AFolderNamedReadmeHasNoProjectFile)
{
    TemporaryProjectFolder folder;
    std::filesystem::create_directory(folder.path / "README");
    auto project = ProjectMaker::withPath(*folder.text("README"));
    EXPECT_FALSE(project->projectFileName());
    ErrorRecorder errors;
    // Without a project file name there is nothing to write to: the save is refused silently and
    // leaves the folder empty.
    EXPECT_FALSE(project->saveProjectFile());
    EXPECT_TRUE(errors.messages.empty());
    EXPECT_TRUE(std::filesystem::is_empty(folder.path / "README"));
}

TEST(ProjectReading, TheOlderFileIsReadUnlessTheNewOneIsNewer)
{
    TemporaryProjectFolder folder;
    folder.write("Tie/PB.project", "{ PROJECTNAME = Old; PROJECTTYPE = Tool; }");
    folder.write("Tie/PB.sproject", "{ PROJECTNAME = New; PROJECTTYPE = Tool; }");
    setSameDate(folder.path / "Tie/PB.project", folder.path / "Tie/PB.sproject");
    // With equal dates PB.project wins; PB.sproject must be strictly newer to be read.
    EXPECT_EQ(ProjectMaker::withPath(*folder.text("Tie"))->name()->utf8(), "Old");

    folder.write("Newer/PB.project", "{ PROJECTNAME = Old; }");
    folder.write("Newer/PB.sproject", "{ PROJECTNAME = New; }");
    // Sets the older format's file back one hour, so the result does not depend on how fine the
    // file system's dates are.
    std::filesystem::last_write_time(folder.path / "Newer/PB.project",
        std::filesystem::last_write_time(folder.path / "Newer/PB.sproject") - std::chrono::hours(1));
    EXPECT_EQ(ProjectMaker::withPath(*folder.text("Newer"))->name()->utf8(), "New");
}

TEST(ProjectReading, LanguagesAreFoundInTheGroupsWhenTheListIsMissing)
{
    TemporaryProjectFolder folder;
    // There is no list of languages here, so they come from the group names: the part before
    // _OTHER_RESOURCES, as in English and German. CLASSES is out of order on purpose, for the
    // sorting check at the end.
    folder.write("Words/PB.sproject", R"({
        PROJECTNAME = Words;
        FILESTABLE = {
            CLASSES = (b.m, a.m);
            English_OTHER_RESOURCES = (Words.strings);
            German_OTHER_RESOURCES = (Woerter.strings, Zahlen.strings);
            "evil \"$(shell x)\"_OTHER_RESOURCES" = (bad.strings);
        };
    })");
    auto project = ProjectMaker::withPath(*folder.text("Words"));
    auto* languages = project->localizedResources();
    ASSERT_TRUE(languages);
    // Three groups carry the suffix, but the one with quotes and shell characters in its name is
    // not taken as a language.
    EXPECT_EQ(languages->count(), 2u);
    EXPECT_EQ(namesOf(as<Array>(languages->objectForKey("English"))), std::vector<std::string> {"Words.strings"});
    EXPECT_EQ(namesOf(as<Array>(languages->objectForKey("German"))), (std::vector<std::string> {"Woerter.strings", "Zahlen.strings"}));
    EXPECT_EQ(namesOf(&project->classFileNames()), (std::vector<std::string> {"a.m", "b.m"})) << "groups are read sorted";
}

TEST(ProjectReading, AnUnnamedProjectTakesTheFoldersName)
{
    TemporaryProjectFolder folder;
    // A name that is still the template's placeholder counts as no name, just like the missing key
    // further down.
    folder.write("Fresh/PB.sproject", "{ PROJECTNAME = _project_name_; NEXTSTEP_BUILDDIR = /Build/_project_name_; }");
    auto project = ProjectMaker::withPath(*folder.text("Fresh"));
    EXPECT_EQ(project->name()->utf8(), "Fresh");
    EXPECT_EQ(project->inspector().buildDirectory()->utf8(), "/Build/_project_name_") << "read before a name was set";
    folder.write("Missing/PB.sproject", "{ PROJECTTYPE = Tool; }");
    EXPECT_EQ(ProjectMaker::withPath(*folder.text("Missing"))->name()->utf8(), "Missing");
}

TEST(ProjectReading, ANonFolderReports17AndANonPropertyListReports23)
{
    TemporaryProjectFolder folder;
    folder.write("file", "text");
    // The list is opened but not closed, so the text cannot be parsed as a property list.
    folder.write("Broken/PB.sproject", "{ PROJECTNAME = (; ");
    std::filesystem::create_directory(folder.path / "Empty");
    ErrorRecorder errors;
    auto project = make<ProjectMaker>();
    // A path that does not exist is no error, unlike an existing folder without a project file,
    // which fails on the next line.
    EXPECT_TRUE(project->initializeProjectFromDirectory(*folder.text("absent"))) << "nothing to load";
    EXPECT_FALSE(project->initializeProjectFromDirectory(*folder.text("Empty")));
    EXPECT_TRUE(errors.messages.empty()) << "a folder without project file is only logged";
    EXPECT_FALSE(project->initializeProjectFromDirectory(*folder.text("file")));
    EXPECT_FALSE(project->initializeProjectFromDirectory(*folder.text("Broken")));
    // Two of the four calls report, and the messages keep the order of the calls: first the plain
    // file, then the broken project file.
    ASSERT_EQ(errors.messages.size(), 2u);
    EXPECT_EQ(errors.messages[0], (folder.path / "file").string() + " is not a folder.");
    EXPECT_EQ(errors.messages[1], "The project file in " + (folder.path / "Broken").string() + " cannot be read: it is not a property list.");
}

TEST(ProjectReading, WindowStatesStayInTheProjectBuilderFolder)
{
    TemporaryHome home;
    TemporaryProjectFolder folder;
    // A name of this run alone, so nothing else in the temporary folder can be taken for it.
    const std::string escaped = home.folder.path.filename().string() + "-escaped";
    // States are kept in .projectBuilder in the home folder. Two steps up from there lies the
    // folder that holds the home folder, so this name would write beside it.
    const auto escape = String::withUTF8("../../" + escaped);
    // The same name is also put into the project file, to see whether reading takes it over.
    folder.write("Escape/PB.sproject", "{ PROJECTNAME = \"../../" + escaped + "\"; }");
    auto project = make<StatefulProject>();
    project->setPath(*folder.text("Escape"));
    ASSERT_TRUE(project->initializeProjectFromDirectory(*folder.text("Escape")));
    // A name with path parts is not accepted from the file; the folder's name is used instead.
    EXPECT_EQ(project->name()->utf8(), "Escape");
    EXPECT_TRUE(project->saveProjectDimensionsToFile(project->name().get()));
    // The name is checked on saving and on loading alike, as both take it from the caller and not
    // from the project.
    EXPECT_FALSE(project->saveProjectDimensionsToFile(escape.get()));
    EXPECT_FALSE(project->loadProjectDimensionsFromFile(escape.get()));
    EXPECT_TRUE(home.folder.exists(".projectBuilder/Escape"));
    // Seen from the home folder, this is where "../../" from .projectBuilder would end. The next
    // line covers a name that climbs only one step.
    EXPECT_FALSE(home.folder.exists("../" + escaped));
    EXPECT_FALSE(home.folder.exists(escaped));
    // Loading hands the stored dictionary to setSessionDictionary, so the round trip can be read
    // from loaded.
    EXPECT_TRUE(project->loadProjectDimensionsFromFile(&*"Escape"_s));
    ASSERT_TRUE(project->loaded);
    EXPECT_EQ(as<String>(project->loaded->objectForKey("frame"))->utf8(), "0 0 100 100");

    // A file of that name that is no folder keeps the state from being written.
    TemporaryHome blocked;
    // This second home has taken over HOME, so the save below looks here and finds a file where
    // its folder should be.
    blocked.folder.write(".projectBuilder", "");
    EXPECT_FALSE(project->saveProjectDimensionsToFile(&*"Escape"_s));
}
