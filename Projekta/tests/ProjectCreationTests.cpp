// Creating code projects in temporary folders: new folders with a main file, folders copied from
// the templates, and the project file they get.

#include "Projekta/Projects/ProjectInspector.h"
#include "Projekta/Projects/ProjectMaker.h"
#include "Projekta/Projects/Projekta.h"
#include "Projekta/tests/ProjektaTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Gui/Application/Application.h"

#include <gtest/gtest.h>

namespace {

// Only the path is set here. The folder itself appears with createProjectOfType, so a refused
// creation can be checked by its absence.
Ref<ProjectMaker> projectAt(const TemporaryProjectFolder& folder, const std::string& name)
{
    auto project = make<ProjectMaker>();
    project->setPath(*folder.text(name));
    return project;
}

// The project file as the platform's property-list reader reads it.
Ref<Dictionary> projectFileOf(const TemporaryProjectFolder& folder, const std::string& name)
{
    // Tests check the result for null before reading groups from it, or dereference it directly
    // where creation has just succeeded.
    return as<Dictionary>(PropertyList::propertyListFromString(*String::withUTF8(folder.contents(name + "/PB.sproject"))).get());
}

// FILESTABLE and the group must both exist, because the casts are dereferenced unchecked. An empty
// group is fine and gives an empty vector.
std::vector<std::string> groupOf(const Dictionary& project, const char* group)
{
    std::vector<std::string> names;
    for (const auto& name : *as<Array>(as<Dictionary>(project.objectForKey("FILESTABLE"))->objectForKey(group)))
        names.push_back(static_cast<String*>(name.get())->utf8());
    return names;
}

std::string textOf(const Dictionary& project, const char* key)
{
    auto* text = as<String>(project.objectForKey(key));
    return text ? text->utf8() : "<none>";
}

} // namespace

TEST(ProjectCreation, AToolGetsItsMainFileAmongTheLinkedFiles)
{
    TemporaryHome home;
    TemporaryProjectFolder folder;
    auto project = projectAt(folder, "Hello");
    ASSERT_TRUE(project->createProjectOfType(&*"Tool"_s));
    // No name was set by hand: it is the last part of the path.
    EXPECT_EQ(project->name()->utf8(), "Hello");
    EXPECT_NE(folder.contents("Hello/main.m").find("Hello from Hello"), std::string::npos) << folder.contents("Hello/main.m");
    auto file = projectFileOf(folder, "Hello");
    ASSERT_TRUE(file);
    // The main file belongs to the linked files and must not be listed among the classes as well,
    // which the next check holds.
    EXPECT_EQ(groupOf(*file, "OTHER_LINKED"), std::vector<std::string> {"main.m"});
    EXPECT_TRUE(groupOf(*file, "CLASSES").empty());
    EXPECT_EQ(textOf(*file, "PROJECTTYPE"), "Tool");
    EXPECT_EQ(textOf(*file, "PROJECTNAME"), "Hello");
    // The build directory is derived from the project name: Hello gives /Build/Hello.
    EXPECT_EQ(textOf(*file, "NEXTSTEP_BUILDDIR"), "/Build/Hello");
}

TEST(ProjectCreation, TheUserDefaultReplacesTheToolsMainTemplate)
{
    TemporaryProjectFolder folder;
    // The value is the template's text itself, not a path to a file. Its key is replaced by the
    // project name, so the whole of main.m becomes the one line "// the tool Own".
    ScopedUserDefault mainTemplate("tool_main_template_file", "// the tool <KEY:projectName>\n"_s);
    ASSERT_TRUE(projectAt(folder, "Own")->createProjectOfType(&*"Tool"_s));
    EXPECT_EQ(folder.contents("Own/main.m"), "// the tool Own\n");
}

TEST(ProjectCreation, BundlesAndUnknownTypesGetNoMainFile)
{
    TemporaryProjectFolder folder;
    auto bundle = projectAt(folder, "Plug");
    ASSERT_TRUE(bundle->createProjectOfType(&*"Bundle"_s));
    // The directory is checked twice, in the inspector's memory and in the written file, so a
    // value that is set but not saved would show.
    EXPECT_EQ(bundle->inspector().installationDirectory()->utf8(), "/Library/Bundles");
    EXPECT_EQ(textOf(*projectFileOf(folder, "Plug"), "NEXTSTEP_INSTALLDIR"), "/Library/Bundles");
    EXPECT_FALSE(folder.exists("Plug/main.m"));

    // Capturing starts after the bundle was made, so the message found below comes from the second
    // project. An unknown type is no failure: it is logged, the project file is still written, and
    // only the main file is left out.
    LogCapture log;
    ASSERT_TRUE(projectAt(folder, "Board")->createProjectOfType(&*"ATMega2560"_s));
    EXPECT_TRUE(folder.exists("Board/PB.sproject"));
    EXPECT_FALSE(folder.exists("Board/main.m"));
    EXPECT_TRUE(log.contains("[ProjectController createProjectWithType:] Project type ATMega2560 unkown!"));
}

TEST(ProjectCreation, AnEmptyTypeCreatesNothing)
{
    TemporaryProjectFolder folder;
    EXPECT_FALSE(projectAt(folder, "None")->createProjectOfType(&*""_s));
    EXPECT_FALSE(projectAt(folder, "None")->createProjectOfType(nullptr));
    // The refusal has to come before the folder is made, or an empty folder would be left behind.
    EXPECT_FALSE(folder.exists("None"));
}

TEST(ProjectCreation, AFolderMadeProjectTakesItsNameInTextsAndFolderNames)
{
    TemporaryHome home;
    TemporaryProjectFolder folder;
    auto project = projectAt(folder, "Demo");
    ASSERT_TRUE(project->createProjectOfType(&*"Application"_s));
    EXPECT_EQ(project->name()->utf8(), "Demo");
    EXPECT_EQ(project->type()->utf8(), "Application");
    ASSERT_TRUE(folder.exists("Demo/DemoSources/DemoController.m"));
    // The placeholder folder must be renamed, not copied beside the renamed one.
    EXPECT_FALSE(folder.exists("Demo/_project_name_Sources"));
    std::string source = folder.contents("Demo/DemoSources/DemoController.m");
    EXPECT_NE(source.find("@implementation DemoController"), std::string::npos) << source;
    EXPECT_NE(source.find("Demo runs"), std::string::npos) << source;
    EXPECT_EQ(project->classFileNames().count(), 1u);
    // Class files are listed by their path relative to the project folder, subfolder included.
    EXPECT_EQ(static_cast<String*>(project->classFileNames().firstObject())->utf8(), "DemoSources/DemoController.m");
    auto file = projectFileOf(folder, "Demo");
    EXPECT_EQ(textOf(*file, "PROJECTNAME"), "Demo");
    EXPECT_EQ(textOf(*file, "NEXTSTEP_BUILDDIR"), "/Build/Demo");
    // The walk covers the whole project, so a file added to the template later is checked too,
    // both its path and its text.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path / "Demo")) {
        EXPECT_EQ(entry.path().string().find("_project_name_"), std::string::npos) << entry.path();
        if (entry.is_regular_file()) {
            // contents() expects a path relative to the temporary folder, so the entry's path is
            // shortened first: <folder>/Demo/DemoSources/DemoController.m becomes
            // Demo/DemoSources/DemoController.m.
            EXPECT_EQ(folder.contents(entry.path().lexically_relative(folder.path).string()).find("_project_name_"), std::string::npos) << entry.path();
        }
    }
}

TEST(ProjectCreation, AMissingTemplateFolderBeepsAndAnUnwritableFileReports21)
{
    TemporaryProjectFolder resources;
    // A name so long that no file beside it can be written under a longer name, as the atomic
    // write does: the rewrite fails even for a user that may write everywhere.
    const std::string longName(250, 'x');
    // A template is a folder under Resources named after the project type, with a project file in
    // it. This bundle has one for ATMega8 and none for ATMega328.
    resources.write("Resources/ATMega8/PB.sproject", "{ PROJECTNAME = _project_name_; PROJECTTYPE = ATMega8; }");
    // The text needs a key to fill in, so that the file has to be rewritten after copying; that
    // rewrite is the step meant to fail.
    resources.write("Resources/ATMega8/" + longName, "<KEY:projectName>");
    TemporaryProjectFolder folder;
    ErrorRecorder errors;
    {
        // Declared in an inner block, so the replaced bundle is registered again before the
        // temporary resources folder is removed.
        ScopedProjektaResources own(*resources.text());
        // The count belongs to the whole application and may already be above zero, so only the
        // difference is compared.
        auto beeps = Application::beepCount();
        EXPECT_FALSE(projectAt(folder, "Lost")->createProjectOfType(&*"ATMega328"_s));
        EXPECT_EQ(Application::beepCount(), beeps + 1);
        EXPECT_FALSE(folder.exists("Lost"));
        // A missing template is announced by the beep alone, without an error message.
        EXPECT_TRUE(errors.messages.empty());

        // One file that cannot be filled in does not fail the creation; it is reported through the
        // error manager instead.
        EXPECT_TRUE(projectAt(folder, "Chip")->createProjectOfType(&*"ATMega8"_s));
    }
    ASSERT_EQ(errors.messages.size(), 1u);
    EXPECT_EQ(errors.messages[0], "The template file " + (folder.path / "Chip" / longName).string() + " could not be filled in.");
    // The copy stays in place with its key unfilled, so a failed rewrite loses no text.
    EXPECT_EQ(folder.contents("Chip/" + longName), "<KEY:projectName>");
}

TEST(ProjectCreation, LinksInATemplateAreCopiedAsLinksAndNotFollowed)
{
    TemporaryProjectFolder outside;
    // Both the file's name and its text hold placeholders, so following the link would show as a
    // renamed or a changed file outside the project.
    outside.write("Shared/notes_project_name_.txt", "<KEY:projectName> _project_name_");
    TemporaryProjectFolder resources;
    resources.write("Resources/ATMega8/PB.sproject", "{ PROJECTNAME = _project_name_; PROJECTTYPE = ATMega8; }");
    // The single template the walk below has to find.
    resources.write("Resources/Tool.sprojecttemp", "");
    std::filesystem::create_directory_symlink(outside.path / "Shared", resources.path / "Resources/ATMega8/Shared");
    // Loop points back to the folder above its own. A walk that followed it would meet
    // Tool.sprojecttemp again under Loop, and again one level deeper.
    std::filesystem::create_directory_symlink(resources.path / "Resources", resources.path / "Resources/ATMega8/Loop");
    TemporaryProjectFolder folder;
    {
        ScopedProjektaResources own(*resources.text());
        ASSERT_TRUE(projectAt(folder, "Linked")->createProjectOfType(&*"ATMega8"_s));
        auto names = ProjectMaker::sprojectTemplates();
        ASSERT_TRUE(names);
        EXPECT_EQ(names->count(), 1u) << "the walk of the templates does not enter the loop";
    }
    // is_symlink looks at the entry itself, not at its target, so a copied folder in its place
    // would fail here.
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path / "Linked/Shared"));
    EXPECT_EQ(outside.contents("Shared/notes_project_name_.txt"), "<KEY:projectName> _project_name_");
    EXPECT_TRUE(outside.exists("Shared/notes_project_name_.txt"));
}

TEST(ProjectCreation, AProjectFileWithoutTypeHasNoProjectType)
{
    TemporaryProjectFolder folder;
    auto project = projectAt(folder, "Plain");
    // Made by hand, because createProjectOfType, which makes the folder in the other tests, is not
    // called here.
    std::filesystem::create_directory(folder.path / "Plain");
    project->setName(&*"Plain"_s);
    project->addInterface(*"Main.smib"_s);
    // A localized file is stored in a group named after its language: German gives
    // German_OTHER_RESOURCES.
    project->addLocalizedResource(*"Words.strings"_s, &*"German"_s);
    ASSERT_TRUE(project->saveProjectFile());
    auto file = projectFileOf(folder, "Plain");
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->objectForKey("PROJECTTYPE"));
    EXPECT_EQ(textOf(*file, "PROJECTNAME"), "Plain");
    EXPECT_EQ(groupOf(*file, "INTERFACES"), std::vector<std::string> {"Main.smib"});
    EXPECT_EQ(groupOf(*file, "German_OTHER_RESOURCES"), std::vector<std::string> {"Words.strings"});
    // This entry was not added by the test; the project file gets it by default.
    EXPECT_EQ(groupOf(*file, "FRAMEWORKSEARCH"), std::vector<std::string> {"/Library/Frameworks"});
}

TEST(ProjectCreation, FilesAreCreatedOnceAndOnlyUnderPlainNames)
{
    TemporaryProjectFolder folder;
    ErrorRecorder errors;
    auto project = projectAt(folder, "Files");
    // A bundle has no main file, so main.m cannot disturb the checks on files and groups.
    ASSERT_TRUE(project->createProjectOfType(&*"Bundle"_s));
    EXPECT_TRUE(project->createClassWithName(&*"Widget"_s));
    EXPECT_NE(folder.contents("Files/Widget.m").find("the project Files."), std::string::npos) << folder.contents("Files/Widget.m");
    EXPECT_EQ(project->nameOfClassToBeAdded()->utf8(), "Widget");
    // The name is the same as above, so Widget.m is already there. The header below still
    // succeeds, as Widget.h is another file.
    EXPECT_FALSE(project->createClassWithName(&*"Widget"_s)) << "an existing file is never overwritten";
    EXPECT_TRUE(project->createHeaderWithName(&*"Widget"_s));
    EXPECT_TRUE(project->createSmibWithName(&*"Panel"_s));
    EXPECT_EQ(folder.contents("Files/Panel.smib"), "{}");
    EXPECT_TRUE(project->classFileNames().isEmpty()) << "a new file joins no group";
    EXPECT_TRUE(project->addClassWithName(&*"Widget"_s));
    // Adding the same class again succeeds but lists it once, so the count below stays 1.
    EXPECT_TRUE(project->addClassWithName(&*"Widget"_s));
    EXPECT_EQ(project->classFileNames().count(), 1u);
    // Only files that exist can join a group; adding does not create them.
    EXPECT_FALSE(project->addHeaderWithName(&*"Missing"_s));
    EXPECT_FALSE(project->createClassWithName(&*""_s));
    // The refusals so far, an existing file, a missing header and an empty name, are told by the
    // return value alone. The names below are reported as well.
    EXPECT_TRUE(errors.messages.empty());

    // These would leave the folder, name a subfolder or a folder itself, look like a command's
    // option, or carry a control character.
    for (const char* hostile : {"../x", "-rf", "a/b", ".", "..", "tab\tname"})
        EXPECT_FALSE(project->createFile(String::withUTF8(hostile).get(), *"text"_s)) << hostile;
    // The header call builds its own file name, so it is tried separately from createFile.
    for (const char* hostile : {"../x", "-rf", "a/b"})
        EXPECT_FALSE(project->createHeaderWithName(String::withUTF8(hostile).get())) << hostile;
    // From the folder Files, "../x" would land beside it in the temporary folder, as x.h from the
    // header call and as x from createFile.
    EXPECT_FALSE(folder.exists("x.h"));
    EXPECT_FALSE(folder.exists("x"));
    EXPECT_TRUE(errors.contains("../x could not be written."));
}
