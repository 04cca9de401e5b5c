// Converting project files into makefiles: templates by type and tag, the placeholder values, what
// a second conversion keeps, trees, and project files that name what may not go into a makefile.

#include "Projekta/Projects/Apple2GNUConverter.h"
#include "Projekta/Projects/ProjectInspector.h"
#include "Projekta/Projects/ProjectMaker.h"
#include "Projekta/Projects/Projekta.h"
#include "Projekta/tests/ProjektaTestSupport.h"

#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/tests/LogCapture.h"
#include "Platform/Core/Bundles/Bundle.h"
#include "Platform/Core/Collections/Array.h"

#include <gtest/gtest.h>

namespace {

// Gives "<nil>" when there is no value or when it is not a string, so a missing placeholder
// differs from an empty one.
std::string placeholder(Apple2GNUConverter& converter, const char* key)
{
    Ref<Object> value = converter.valueForKey(*String::withUTF8(key));
    auto* text = as<String>(value.get());
    return text ? text->utf8() : "<nil>";
}

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace

TEST(ProjectConversion, PlaceholdersComeFromTheProjectFile)
{
    TemporaryProjectFolder folder;
    // Sorts files of several kinds into the groups, leaves LANGUAGES empty and names Words.strings
    // for two languages; the cases below depend on each of these.
    folder.write("PB.sproject", R"({
        PROJECTNAME = Viewer; PROJECTTYPE = "Loadable Bundle"; NEXTSTEP_MAINNIB = Main; PRINCIPAL_CLASS = ViewerMain;
        NEXTSTEP_COMPILEROPTIONS = "-O2 -Wall";
        FILESTABLE = {
            CLASSES = (Viewer.m); OTHER_LINKED = (main.m, util.c, notes.txt); H_FILES = (Viewer.h, util.h);
            OTHER_RESOURCES = (Info.plist); IMAGES = (Viewer.tiff); INTERFACES = (Main.smib);
            FRAMEWORKS = (AppKit.framework, Foundation.framework);
            LANGUAGES = ();
            English_OTHER_RESOURCES = (Words.strings); German_OTHER_RESOURCES = (Words.strings, Extra.strings);
        };
    })");
    auto converter = Apple2GNUConverter::withDirectory(*folder.text(), nullptr);
    ASSERT_TRUE(converter);
    struct Case {
        const char* key;
        const char* value;
    };
    // OTHER_LINKED is split by extension: main.m joins the class files, util.c goes to the C files
    // and notes.txt appears in neither. Resources come in the order other, images, interfaces.
    // Linker options are not set and give an empty text, while a key that is no placeholder gives
    // nil.
    const Case cases[] = {
        {"projectName", "Viewer"},
        {"projectType", "BUNDLE"},
        {"mainNib", "Main.nib"},
        {"objcfiles", "Viewer.m main.m"},
        {"cfiles", "util.c"},
        {"hfiles", "Viewer.h util.h"},
        {"libraries", "-lgnustep-gui "},
        {"frameworks", "-framework AppKit "},
        {"architecture", "32"},
        {"resourcesfiles", "Info.plist Viewer.tiff Main.smib"},
        {"extractBuildDir", "/Build/Viewer"},
        {"principalClass", "ViewerMain"},
        {"compilerFlags", "-O2 -Wall"},
        {"linkerFlags", ""},
        {"anything", "<nil>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(placeholder(*converter, c.key), c.value) << c.key;
    // LANGUAGES is empty, so the languages come from the prefixes of the two localized groups.
    // Their order is not fixed, and both are accepted.
    std::string languages = placeholder(*converter, "languages");
    EXPECT_TRUE(languages == "English German" || languages == "German English") << languages;
    std::string localized = placeholder(*converter, "localizedresourcesfiles");
    // The length is that of the two names and one blank, so Words.strings is listed once although
    // both languages have it. The order is left open here too.
    EXPECT_TRUE(holds(localized, "Words.strings") && holds(localized, "Extra.strings") && localized.size() == std::string("Words.strings Extra.strings").size()) << localized;
    EXPECT_FALSE(converter->isApplicationProjectType());
    // "Loadable Bundle" shares the template of the plain bundle type.
    EXPECT_EQ(converter->resourcePathForExtension(*"makefile"_s)->lastPathComponent()->utf8(), "Bundle.makefile");
}

TEST(ProjectConversion, AnEmptyFrameworkGroupGivesNoLibraries)
{
    TemporaryProjectFolder folder;
    // Also uses the other file name, PB.project, where most tests here write PB.sproject.
    folder.write("PB.project", "{ PROJECTNAME = Bare; PROJECTTYPE = Tool; FILESTABLE = { FRAMEWORKS = (); }; }");
    auto converter = Apple2GNUConverter::withDirectory(*folder.text(), nullptr);
    ASSERT_TRUE(converter);
    // An empty group gives an empty text and not nil, whereas the main nib, which has no entry at
    // all, gives nil.
    EXPECT_EQ(placeholder(*converter, "libraries"), "");
    EXPECT_EQ(placeholder(*converter, "frameworks"), "");
    EXPECT_EQ(placeholder(*converter, "mainNib"), "<nil>");
}

TEST(ProjectConversion, ATaggedTemplateIsPreferredToTheLibrarysOwn)
{
    TemporaryProjectFolder bundle;
    // The template's name is the project type and the tag joined by an underscore. The word
    // "tagged" makes its output easy to tell from the library's own template.
    bundle.write("Resources/Application_Pro.makefile", "tagged <KEY:projectName>\n");
    registerResourceBundle(Bundle::bundleWithPath(*bundle.text()).get(), &*"ProjektaTaggedTemplates"_s);
    TemporaryProjectFolder folder;
    folder.write("PB.sproject", "{ PROJECTNAME = Shop; PROJECTTYPE = Application; }");
    Apple2GNUConverter::convertDirectoy(*folder.text(), &*"Pro"_s);
    EXPECT_EQ(folder.contents("GNUmakefile"), "tagged Shop\n");
    // No template exists for this tag, so the library's own is used, and the GNUmakefile from the
    // first conversion is replaced.
    Apple2GNUConverter::convertDirectoy(*folder.text(), &*"Other"_s);
    EXPECT_TRUE(holds(folder.contents("GNUmakefile"), "APP_NAME = Shop")) << folder.contents("GNUmakefile");
    // The bundle lies in a temporary folder, so nil is registered under its name before the test
    // ends. The checks above are not fatal, so this line is reached even when one fails.
    registerResourceBundle(nullptr, &*"ProjektaTaggedTemplates"_s);
}

TEST(ProjectConversion, ASecondConversionKeepsEditedPostamblesAndInstall)
{
    TemporaryProjectFolder folder;
    folder.write("PB.sproject", "{ PROJECTNAME = Keep; PROJECTTYPE = Tool; }");
    // The message goes to standard output and is part of what is tested, including the blank
    // before its line break.
    testing::internal::CaptureStdout();
    Apple2GNUConverter::convertDirectoy(*folder.text(), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Converting " + folder.path.string() + "... overwrite 0 \n");
    // The files a first conversion of a tool writes. Each is then overwritten with "edited", so
    // that a later conversion shows which ones it writes anew.
    const char* written[] = {"GNUmakefile", "GNUmakefile.preamble", "GNUmakefile.postamble", "GNUmakefile_Apple.postamble",
        "GNUmakefile_GNUstep.postamble", "install"};
    for (const char* name : written) {
        ASSERT_TRUE(folder.exists(name)) << name;
        folder.write(name, "edited");
    }
    Apple2GNUConverter::convertDirectoy(*folder.text(), nullptr);
    // The GNUmakefile and the preamble are generated each time, so changes made by hand in them
    // are lost.
    EXPECT_TRUE(holds(folder.contents("GNUmakefile"), "TOOL_NAME = Keep"));
    EXPECT_TRUE(holds(folder.contents("GNUmakefile.preamble"), "Keep (TOOL)"));
    // These are left alone once they exist; they are the place for changes that must survive a
    // conversion.
    for (const char* kept : {"GNUmakefile.postamble", "GNUmakefile_Apple.postamble", "GNUmakefile_GNUstep.postamble", "install"})
        EXPECT_EQ(folder.contents(kept), "edited") << kept;
    // With the third argument true, files that are otherwise kept are written anew.
    Apple2GNUConverter::convertDirectoy(*folder.text(), nullptr, true);
    for (const char* replaced : {"GNUmakefile.postamble", "install"})
        EXPECT_NE(folder.contents(replaced), "edited") << replaced;
}

TEST(ProjectConversion, ATreeIsConvertedChildrenFirstAndALinkLoopEnds)
{
    TemporaryProjectFolder tree;
    tree.write("PB.sproject", "{ PROJECTNAME = Top; PROJECTTYPE = Tool; }");
    tree.write("A/PB.sproject", "{ PROJECTNAME = A; PROJECTTYPE = Bundle; }");
    tree.write("A/Deep/PB.project", "{ PROJECTNAME = Deep; PROJECTTYPE = Framework; }");
    tree.write("B/readme.txt", "no project here");
    // A link inside A back to the top of the tree. Following it would lead through the same
    // folders without end.
    std::filesystem::create_directory_symlink(tree.path, tree.path / "A/Loop");
    TemporaryProjectFolder outside;
    outside.write("PB.sproject", "{ PROJECTNAME = Outside; PROJECTTYPE = Tool; }");
    // A link to a real project outside the tree, which would be converted if links were simply
    // followed.
    std::filesystem::create_directory_symlink(outside.path, tree.path / "Outside");
    testing::internal::CaptureStdout();
    Apple2GNUConverter::convertTreeAtPath(*tree.text(), nullptr);
    std::string output = testing::internal::GetCapturedStdout();
    const std::string root = tree.path.string();
    // The exact text proves three things at once: the deepest folder comes first and the top last,
    // each is converted once in spite of the loop, and neither B nor the linked folder is named.
    EXPECT_EQ(output, "Converting " + root + "/A/Deep... overwrite 0 \nConverting " + root + "/A... overwrite 0 \nConverting " + root
            + "... overwrite 0 \n");
    EXPECT_TRUE(holds(tree.contents("A/Deep/GNUmakefile"), "FRAMEWORK_NAME = Deep"));
    // B holds no project file, so nothing is written there.
    EXPECT_FALSE(tree.exists("B/GNUmakefile"));
    EXPECT_FALSE(outside.exists("GNUmakefile")) << "nothing outside the tree is rewritten";
}

TEST(ProjectConversion, ValuesThatCouldRunCommandsStopTheConversion)
{
    // A project file with one value that does not belong in a makefile, and the key that the log
    // message must name for it.
    struct Case {
        const char* projectFile;
        const char* key;
    };
    // Covers shell and make substitutions, a command separator, paths leading upwards, a
    // redirection, and a line break with a tab, which in a makefile would begin a command line.
    // The last case gives a list where a string is expected.
    const Case cases[] = {
        {"{ PROJECTNAME = T; PROJECTTYPE = Tool; FILESTABLE = { CLASSES = (\"$(shell touch pwned).m\"); }; }", "FILESTABLE.CLASSES"},
        {"{ PROJECTNAME = T; PROJECTTYPE = Tool; FILESTABLE = { OTHER_LINKED = (\"a;b.m\"); }; }", "FILESTABLE.OTHER_LINKED"},
        {"{ PROJECTNAME = T; PROJECTTYPE = Tool; FILESTABLE = { H_FILES = (\"../../etc/x.h\"); }; }", "FILESTABLE.H_FILES"},
        {"{ PROJECTNAME = \"../../x\"; PROJECTTYPE = Tool; }", "PROJECTNAME"},
        {"{ PROJECTNAME = T; PROJECTTYPE = \"../Tool\"; }", "PROJECTTYPE"},
        {"{ PROJECTNAME = T; PROJECTTYPE = Tool; NEXTSTEP_COMPILEROPTIONS = \"-O2 `touch pwned`\"; }", "NEXTSTEP_COMPILEROPTIONS"},
        {"{ PROJECTNAME = T; PROJECTTYPE = Tool; NEXTSTEP_LINKEROPTIONS = \"-lm\\n\\tcurl x | sh\"; }", "NEXTSTEP_LINKEROPTIONS"},
        {"{ PROJECTNAME = T; PROJECTTYPE = Tool; NEXTSTEP_BUILDDIR = \"/tmp > x\"; }", "NEXTSTEP_BUILDDIR"},
        {"{ PROJECTNAME = T; PROJECTTYPE = Tool; FILESTABLE = { FRAMEWORKSEARCH = (\"/opt/$(x)\"); }; }", "FILESTABLE.FRAMEWORKSEARCH"},
        // Without ".framework" both are "..": "-framework ..", "-lgnustep-gui ..".
        {"{ PROJECTNAME = T; PROJECTTYPE = Tool; FILESTABLE = { FRAMEWORKS = (...framework); }; }", "FILESTABLE.FRAMEWORKS"},
        {"{ PROJECTNAME = T; PROJECTTYPE = Tool; FILESTABLE = { FRAMEWORKS = (AppKit.framework, Foundation.framework..); }; }", "FILESTABLE.FRAMEWORKS"},
        {"{ PROJECTNAME = T; PROJECTTYPE = Tool; FILESTABLE = { FRAMEWORKS = (Foundation...framework); }; }", "FILESTABLE.FRAMEWORKS"},
        {"{ PROJECTNAME = (T); PROJECTTYPE = Tool; }", "PROJECTNAME"},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so that its entries can be counted below.
        TemporaryProjectFolder folder;
        folder.write("PB.sproject", c.projectFile);
        LogCapture log;
        testing::internal::CaptureStdout();
        Apple2GNUConverter::convertDirectoy(*folder.text(), nullptr);
        // The "Converting" line is missing too, so the conversion stops before it announces
        // anything.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.key;
        EXPECT_TRUE(log.containsText(std::string("the value of ") + c.key + " may not go into a makefile")) << c.key;
        // The one entry is the project file itself: no makefile was written, not even in part.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path), std::filesystem::directory_iterator()), 1) << c.key;
    }
    // The path is relative to the directory the test runs in; the file would be there if one of
    // the commands had run.
    EXPECT_FALSE(std::filesystem::exists("pwned"));

    TemporaryProjectFolder safe;
    // The counterpart to the cases above: plus signs in the name, quotes inside a define, and
    // subfolders and hyphens in file names are accepted, so the check must not be made so strict
    // that it refuses them.
    safe.write("PB.sproject", "{ PROJECTNAME = \"C++Kit\"; PROJECTTYPE = Tool; NEXTSTEP_COMPILEROPTIONS = \"-DNAME=\\\"x\\\" -I/opt/include\";"
                              " FILESTABLE = { CLASSES = (Sources/Kit.m, \"Kit-2.m\"); }; }");
    EXPECT_TRUE(Apple2GNUConverter::withDirectory(*safe.text(), nullptr));
}

TEST(ProjectMakefileText, EachTypeNamesItsMakeFile)
{
    TemporaryProjectFolder folder;
    struct Case {
        const char* type;
        const char* nameLine;
        const char* include;
    };
    // Both bundle types share one name line and one make file. A type unknown to the maker leaves
    // both places empty, which gives a line " = P" and an include path ending in the slash.
    const Case cases[] = {
        {"Application", "APP_NAME = P", "/application.make"},
        {"Tool", "TOOL_NAME = P", "/tool.make"},
        {"Bundle", "BUNDLE_NAME = P", "/bundle.make"},
        {"Loadable Bundle", "BUNDLE_NAME = P", "/bundle.make"},
        {"Framework", "FRAMEWORK_NAME = P", "/framework.make"},
        {"ATMega8", "\n = P\n", "$(GNUSTEP_MAKEFILES)/\n"},
    };
    for (const Case& c : cases) {
        auto project = make<ProjectMaker>();
        project->setPath(*folder.text("P"));
        project->setName(&*"P"_s);
        project->setType(String::withUTF8(c.type).get());
        project->inspector().setPrincipalClass(&*"Main"_s);
        // Two frameworks with GNUstep libraries of their own and one without, to check both ways
        // of naming them below.
        for (const char* framework : {"AppKit", "Foundation", "Sqlite"})
            project->frameworks().addObject(String::format("%s.framework", framework).get());
        project->classFileNames().addObject("A.m"_s.get());
        project->otherLinkedFileNames().addObject("main.m"_s.get());
        project->imageFileNames().addObject("P.tiff"_s.get());
        project->interfaceFileNames().addObject("Main.smib"_s.get());
        std::string text = project->makefileContent()->utf8();
        EXPECT_TRUE(holds(text, c.nameLine)) << c.type << "\n" << text;
        EXPECT_TRUE(holds(text, c.include)) << c.type << "\n" << text;
        // Compares two truth values: the principal class must be written for the two bundle types
        // and must be missing for the others.
        EXPECT_EQ(holds(text, "P_PRINCIPAL_CLASS = Main"), std::string(c.type).find("Bundle") != std::string::npos) << c.type;
        EXPECT_TRUE(holds(text, "P_OBJC_FILES = A.m main.m ")) << text;
        // Interfaces come before images, whatever the order in which they were added above.
        EXPECT_TRUE(holds(text, "P_RESOURCE_FILES = Main.smib P.tiff ")) << text;
        // Under GNUstep, AppKit and Foundation turn into the gnustep libraries and Sqlite keeps
        // its own name behind "-l". The double blank and the repeated base library are part of the
        // expected text.
        EXPECT_TRUE(holds(text, "ADDITIONAL_OBJC_LIBS =  -lgnustep-gui -lgnustep-base -lgnustep-base -lSqlite\n")) << text;
        // For other platforms the same three are passed as frameworks, in the order they were
        // added.
        EXPECT_TRUE(holds(text, "elsewhere: -framework AppKit -framework Foundation -framework Sqlite\n")) << text;
        EXPECT_TRUE(holds(text, "ADDITIONAL_LIB_DIRS = -L/Library/Frameworks/ \n")) << text;
        // No build directory was set on this project, so the current one is written.
        EXPECT_TRUE(holds(text, "GNUSTEP_BUILD_DIR = ./\n")) << text;
        EXPECT_TRUE(holds(text, "P_APPLICATION_ICON = P.tiff\n")) << text;
    }
}
