/*
 * Exercises bundles on a real folder tree: finding resources, sharing one bundle per folder,
 * reading the info dictionary and loading a module. The fixture writes a fresh tree for each test,
 * opens the bundle on it and deletes the tree afterwards. Tests that need a broken bundle or a
 * module add the files themselves before asking for them. The last test stands apart from the
 * fixture and checks the bundle of the running executable.
 */
#include "Platform/Core/Bundles/Bundle.h"

#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Values/Data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// A bundle tree in a private temporary folder:
//
//     Sample.bundle/Info.plist
//     Sample.bundle/Resources/{Common.txt, Both.txt, Folder/, Templates/Form.template}
//     Sample.bundle/Resources/English.lproj/{Both.txt, Greeting.txt, EnglishOnly.txt}
//     Sample.bundle/Resources/German.lproj/{Greeting.txt, GermanOnly.txt, Templates/Letter.template}
class BundleTest : public ::testing::Test {
protected:
    // The tree has to exist before the bundle is requested, because a missing folder gives no
    // bundle. A failed assertion here skips the test body but not TearDown, which is why TearDown
    // checks the root before removing it.
    void SetUp() override
    {
        root = files.createPrivateTemporaryDirectory();
        ASSERT_TRUE(root);
        bundlePath = root->utf8() + "/Sample.bundle";
        write("Info.plist", "{ Identifier = \"com.example.sample\"; PrincipalClass = SampleBundlePrincipal; }");
        for (const char* resource : {"Common.txt", "Both.txt", "Templates/Form.template", "English.lproj/Both.txt",
                 "English.lproj/Greeting.txt", "English.lproj/EnglishOnly.txt", "German.lproj/Greeting.txt",
                 "German.lproj/GermanOnly.txt", "German.lproj/Templates/Letter.template"})
            write(std::string("Resources/") + resource, resource);
        // Folder stays empty, so it needs its own call; the other folders appear as parents of the
        // files written into them.
        ASSERT_TRUE(files.createDirectoryAtPath(*String::withUTF8(bundlePath + "/Resources/Folder"), true));
        bundle = Bundle::bundleWithPath(*String::withUTF8(bundlePath));
        ASSERT_TRUE(bundle);
    }
    void TearDown() override
    {
        if (root)
            files.removeItemAtPath(*root);
    }

    // Creates the missing parent folders first, then the file. The relative path may climb out of
    // the sample bundle: "../Broken.bundle/Info.plist" lands beside it, still below the root that
    // TearDown removes.
    void write(const std::string& relative, std::string_view contents)
    {
        auto path = String::withUTF8(bundlePath + "/" + relative);
        ASSERT_TRUE(files.createDirectoryAtPath(*path->stringByDeletingLastPathComponent(), true));
        ASSERT_TRUE(files.createFileAtPath(*path, Data::withString(contents).get()));
    }
    // The path below Resources/, or "<none>".
    std::string relative(const Ref<String>& path) const
    {
        if (!path)
            return "<none>";
        std::string prefix = bundlePath + "/Resources/";
        std::string text = path->utf8();
        // A path from elsewhere keeps its full text behind a marker, so a wrong hit shows up in
        // the failure message.
        return text.starts_with(prefix) ? text.substr(prefix.size()) : "outside: " + text;
    }
    // Keeps a null argument apart from an empty one; the Folder case passes an empty type while
    // others pass none.
    static Ref<String> text(const char* value) { return value ? String::withUTF8(value) : nullptr; }

    FileManager& files = FileManager::defaultManager();
    Ref<String> root;
    std::string bundlePath;
    Ref<Bundle> bundle;
};

} // namespace

TEST_F(BundleTest, ResourcesAreFoundInTheFolderThenTheLocalizationThenEnglish)
{
    struct Case {
        const char* name;
        const char* type;
        const char* directory;
        const char* localization;
        const char* expected;
    };
    // Both.txt exists in the folder and in English, and the folder wins even when German is asked
    // for. Greeting.txt exists only in localizations: German is used when named, while French or
    // no localization falls back to English. GermanOnly.txt is not found unless German is named,
    // and Letter.template also needs its subfolder.
    const Case cases[] = {
        {"Common", "txt", nullptr, nullptr, "Common.txt"},
        {"Common.txt", nullptr, nullptr, nullptr, "Common.txt"},
        {"Both", "txt", nullptr, "German", "Both.txt"},
        {"Greeting", "txt", nullptr, "German", "German.lproj/Greeting.txt"},
        {"Greeting", "txt", nullptr, nullptr, "English.lproj/Greeting.txt"},
        {"Greeting", "txt", nullptr, "French", "English.lproj/Greeting.txt"},
        {"GermanOnly", "txt", nullptr, nullptr, "<none>"},
        {"GermanOnly", "txt", nullptr, "German", "German.lproj/GermanOnly.txt"},
        {"Form", "template", "Templates", nullptr, "Templates/Form.template"},
        {"Letter", "template", "Templates", "German", "German.lproj/Templates/Letter.template"},
        {"Letter", "template", nullptr, "German", "<none>"},
        {"Folder", "", nullptr, nullptr, "Folder"},
        {"Missing", "txt", nullptr, "German", "<none>"},
        {"", "txt", nullptr, nullptr, "<none>"},
    };
    for (const auto& testCase : cases) {
        // The temporary strings live until the end of this full expression, so the raw pointers
        // stay valid during the call.
        auto found = bundle->pathForResource(*text(testCase.name), text(testCase.type).get(), text(testCase.directory).get(),
            text(testCase.localization).get());
        EXPECT_EQ(relative(found), testCase.expected) << testCase.name << "." << (testCase.type ? testCase.type : "")
                                                      << " in " << (testCase.localization ? testCase.localization : "-");
    }
    // Leaves out the folder and localization arguments and expects the same English fallback as
    // passing null for both.
    EXPECT_EQ(relative(bundle->pathForResource(*"Greeting"_s, "txt"_s.get())), "English.lproj/Greeting.txt");
}

TEST_F(BundleTest, ResourcesOfATypeListEachNameOnceWithTheFolderFirst)
{
    auto paths = bundle->pathsForResourcesOfType("txt"_s.get(), nullptr);
    std::string listed;
    for (const auto& path : *paths)
        listed += relative(Ref<String>(as<String>(path.get()))) + " ";
    // Both.txt appears once, from the folder, although English has one too. Files that exist only
    // in German are left out, and the listing has the folder's names before those of English.
    EXPECT_EQ(listed, "Both.txt Common.txt English.lproj/EnglishOnly.txt English.lproj/Greeting.txt ");

    EXPECT_EQ(bundle->pathsForResourcesOfType("template"_s.get(), "Templates"_s.get())->count(), 1u);
    EXPECT_EQ(bundle->pathsForResourcesOfType(nullptr, nullptr)->count(), 6u) << "Both.txt, Common.txt, Folder, Templates and English.lproj's other two";
}

TEST_F(BundleTest, BundlesAreMadeOncePerFolder)
{
    // A trailing slash and a detour through Resources/.. name the same folder, so both lookups
    // give back the bundle made in SetUp.
    EXPECT_EQ(Bundle::bundleWithPath(*String::withUTF8(bundlePath + "/")), bundle);
    EXPECT_EQ(Bundle::bundleWithPath(*String::withUTF8(bundlePath + "/Resources/..")), bundle);
    // A path to a file gives no bundle, just like a path that does not exist.
    EXPECT_FALSE(Bundle::bundleWithPath(*String::withUTF8(bundlePath + "/Info.plist")));
    EXPECT_FALSE(Bundle::bundleWithPath(*String::withUTF8(bundlePath + "/Missing")));

    auto all = Bundle::allBundles();
    EXPECT_EQ(all->firstObject(), &Bundle::mainBundle());
    EXPECT_TRUE(all->containsObject(bundle.get()));
}

TEST_F(BundleTest, InfoDictionaryGivesIdentifierAndName)
{
    EXPECT_EQ(bundle->bundlePath()->utf8(), bundlePath);
    EXPECT_EQ(bundle->resourcePath()->utf8(), bundlePath + "/Resources");
    EXPECT_EQ(bundle->name()->utf8(), "Sample");
    ASSERT_TRUE(bundle->bundleIdentifier());
    EXPECT_EQ(bundle->bundleIdentifier()->utf8(), "com.example.sample");

    // An unreadable Info.plist does not prevent the bundle from being made: its dictionary is
    // empty rather than null, and the identifier is missing.
    write("../Broken.bundle/Info.plist", "{ unterminated = ");
    auto broken = Bundle::bundleWithPath(*String::withUTF8(root->utf8() + "/Broken.bundle"));
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->infoDictionary()->count(), 0u);
    EXPECT_FALSE(broken->bundleIdentifier());
}

TEST_F(BundleTest, LoadFailsWithAReasonWhenTheModuleIsMissingOrBroken)
{
    std::string error;
    EXPECT_FALSE(bundle->load(&error));
    EXPECT_NE(error.find("no loadable module"), std::string::npos) << error;
    EXPECT_FALSE(bundle->isLoaded());

    write("../Broken.bundle/Broken.so", "not a module");
    auto broken = Bundle::bundleWithPath(*String::withUTF8(root->utf8() + "/Broken.bundle"));
    ASSERT_TRUE(broken);
    // Clearing the text ensures that the next check sees the reason of the second load and not
    // what the first one left behind.
    error.clear();
    EXPECT_FALSE(broken->load(&error));
    EXPECT_NE(error.find("Broken.so"), std::string::npos) << error;
    EXPECT_FALSE(broken->isLoaded());
}

TEST_F(BundleTest, LoadedModuleRegistersThePrincipalClass)
{
    // The module is added after SetUp made the bundle, so the bundle must look for it when loading
    // and not when it is created. Its name follows the folder, Sample.so in Sample.bundle.
    std::filesystem::copy_file(TEST_MODULE_PATH, bundlePath + "/Sample.so");

    // Asking for the principal class loads the module without a call to load. The class name comes
    // from PrincipalClass in the Info.plist written by SetUp.
    const Class* principal = bundle->principalClass();
    ASSERT_NE(principal, nullptr);
    EXPECT_TRUE(bundle->isLoaded());
    EXPECT_EQ(principal->name(), "SampleBundlePrincipal");
    auto greeting = principal->createInstance()->valueForKey(*"greeting"_s);
    ASSERT_TRUE(as<String>(greeting));
    EXPECT_EQ(as<String>(greeting)->utf8(), "hello from the module");
    EXPECT_TRUE(bundle->load()) << "loading again answers true";
}

TEST(Bundle, MainBundleIsTheFolderOfTheExecutable)
{
    // On Linux this link names the binary of the running process, which gives the expected folder
    // independently of the bundle code.
    auto executable = std::filesystem::read_symlink("/proc/self/exe");
    Bundle& main = Bundle::mainBundle();
    EXPECT_EQ(main.bundlePath()->utf8(), executable.parent_path().string());
    EXPECT_EQ(main.resourcePath()->utf8(), executable.parent_path().string() + "/Resources");
    EXPECT_EQ(main.executablePath()->utf8(), executable.string());
    EXPECT_TRUE(main.isLoaded());
    // Looking the folder up by path must return the main bundle itself, so the addresses are
    // compared.
    EXPECT_EQ(&main, Bundle::bundleWithPath(*String::withUTF8(executable.parent_path().string())).get());
}
