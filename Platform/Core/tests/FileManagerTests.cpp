/*
 * Checks FileManager against the real file system: creating, reading, listing, copying, moving and
 * removing items, their attributes, and the directories taken from the process environment. The
 * fixture gives each of its tests a new private directory, and the helpers resolve relative names
 * below it, so tests don't see each other's files. Failures are checked through the return value
 * and often through the error text as well. Two tests change state of the whole process, the
 * current directory and environment variables, and put it back.
 */
#include "Platform/Core/Files/FileManager.h"

#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FileManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        root = files.createPrivateTemporaryDirectory(&error);
        ASSERT_TRUE(root) << error;
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even after a fatal failure in SetUp, so there may be no
        // directory to remove.
        if (root)
            files.removeItemAtPath(*root);
    }

    Ref<String> path(const char* relative) const { return root->stringByAppendingPathComponent(*String::withUTF8(relative)); }
    void writeFile(const char* relative, std::string_view contents)
    {
        std::string error;
        // A fatal assertion in a helper leaves only the helper: the calling test is marked as
        // failed but runs on.
        ASSERT_TRUE(files.createFileAtPath(*path(relative), Data::withString(contents).get(), &error)) << error;
    }
    std::string read(const char* relative) const
    {
        auto contents = files.contentsAtPath(*path(relative));
        return contents ? std::string(contents->view()) : "<none>";
    }
    std::string listing(const char* relative) const
    {
        auto names = files.contentsOfDirectoryAtPath(*path(relative));
        return names ? names->componentsJoinedByString(*","_s)->utf8() : "<none>";
    }

    FileManager& files = FileManager::defaultManager();
    Ref<String> root;
};

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name)
    {
        // Copied before setenv, which may invalidate the string getenv returned.
        if (const char* old = getenv(name))
            old_ = old;
        setenv(name, value, 1);
    }
    ~ScopedEnvironment()
    {
        // A variable that was set but empty is restored as empty; only one that did not exist
        // before is unset.
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* name_;
    std::optional<std::string> old_;
};

} // namespace

TEST_F(FileManagerTest, PrivateTemporaryDirectoriesAreNewAndReadableOnlyByTheOwner)
{
    auto other = files.createPrivateTemporaryDirectory();
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->isEqualToString(root.get()));
    EXPECT_TRUE(other->hasPrefix(*files.temporaryDirectory()));
    struct stat status;
    ASSERT_EQ(stat(root->utf8().c_str(), &status), 0);
    // The mask drops the file type bits from st_mode; 0700 leaves read, write and search to the
    // owner and nothing to group or others.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_TRUE(files.removeItemAtPath(*other));
}

TEST_F(FileManagerTest, CreatesReadsAndListsFiles)
{
    writeFile("b.txt", "second");
    writeFile("a.txt", "first");
    ASSERT_TRUE(files.createDirectoryAtPath(*path("c"), false));
    // Creating a file over an existing one is no error: the new contents take the place of
    // "first".
    writeFile("a.txt", "replaced");
    // Null data creates an empty file.
    ASSERT_TRUE(files.createFileAtPath(*path("empty"), nullptr));

    EXPECT_EQ(read("a.txt"), "replaced");
    EXPECT_EQ(read("empty"), "");
    EXPECT_EQ(read("missing"), "<none>");
    // The names are expected sorted, although b.txt was created before a.txt, and the folder c
    // appears among the files.
    EXPECT_EQ(listing(""), "a.txt,b.txt,c,empty");
    EXPECT_EQ(listing("missing"), "<none>");

    // Starts with the opposite of the expected answer, so the check fails if the call leaves it
    // untouched.
    bool isDirectory = true;
    EXPECT_TRUE(files.fileExistsAtPath(*path("a.txt"), &isDirectory));
    EXPECT_FALSE(isDirectory);
    EXPECT_TRUE(files.fileExistsAtPath(*path("c"), &isDirectory));
    EXPECT_TRUE(isDirectory);
    EXPECT_FALSE(files.fileExistsAtPath(*path("missing")));
    EXPECT_TRUE(files.isReadableFileAtPath(*path("a.txt")));
    EXPECT_FALSE(files.isReadableFileAtPath(*path("missing")));
}

TEST_F(FileManagerTest, ExecutableFilesAreFilesThatMayRun)
{
    writeFile("tool", "#!/bin/sh\n");
    writeFile("text", "plain");
    ASSERT_EQ(::chmod(path("tool")->utf8().c_str(), 0700), 0);
    // Folders normally carry execute bits too, where they mean search permission, so looking at
    // the mode alone would wrongly accept this one.
    ASSERT_TRUE(files.createDirectoryAtPath(*path("folder"), false));
    EXPECT_TRUE(files.isExecutableFileAtPath(*path("tool")));
    EXPECT_FALSE(files.isExecutableFileAtPath(*path("text")));
    EXPECT_FALSE(files.isExecutableFileAtPath(*path("folder")));
    EXPECT_FALSE(files.isExecutableFileAtPath(*path("missing")));
}

TEST_F(FileManagerTest, CreatingDirectories)
{
    writeFile("file", "x");
    struct Case {
        const char* path;
        bool intermediates;
        bool succeeds;
        const char* errorPart;
    };
    // The order matters, as the cases share one directory: the first creates "one", so the second
    // fails on it while the third, with intermediates allowed, accepts it. "two/three/four" fails
    // until its parents may be created too. The last fails because "file" is a regular file and
    // can't hold a folder.
    const Case cases[] = {
        {"one", false, true, ""},
        {"one", false, false, "File exists"},
        {"one", true, true, ""},
        {"two/three/four", false, false, "No such file or directory"},
        {"two/three/four", true, true, ""},
        {"file/inside", true, false, "file/inside"},
    };
    for (const auto& testCase : cases) {
        std::string error;
        EXPECT_EQ(files.createDirectoryAtPath(*path(testCase.path), testCase.intermediates, &error), testCase.succeeds)
            << testCase.path << " intermediates " << testCase.intermediates;
        // An empty errorPart is found at position 0 in any string, so successful cases pass here;
        // the next check then requires their error to be empty.
        EXPECT_NE(error.find(testCase.errorPart), std::string::npos) << error;
        EXPECT_EQ(error.empty(), testCase.succeeds) << error;
    }
    bool isDirectory = false;
    EXPECT_TRUE(files.fileExistsAtPath(*path("two/three/four"), &isDirectory) && isDirectory);
}

TEST_F(FileManagerTest, CopiesMovesAndRemovesFolderTrees)
{
    ASSERT_TRUE(files.createDirectoryAtPath(*path("tree/inner"), true));
    writeFile("tree/top.txt", "top");
    writeFile("tree/inner/deep.txt", "deep");
    // The target is relative and resolves beside the link, so in the copied tree it leads to
    // copy/top.txt.
    ASSERT_EQ(symlink("top.txt", path("tree/link")->utf8().c_str()), 0);

    std::string error;
    ASSERT_TRUE(files.copyItemAtPath(*path("tree"), *path("copy"), &error)) << error;
    EXPECT_EQ(read("copy/inner/deep.txt"), "deep");
    EXPECT_EQ(read("copy/link"), "top");
    // Reading through the link gives "top" for a link and for a plain copy of the file alike; only
    // the type tells them apart.
    auto linkType = files.attributesOfItemAtPath(*path("copy/link"));
    ASSERT_TRUE(linkType);
    EXPECT_EQ(as<String>(linkType->objectForKey("FileType"))->utf8(), "SymbolicLink") << "links are copied as links";

    // An existing destination is refused, not merged into or replaced.
    EXPECT_FALSE(files.copyItemAtPath(*path("tree"), *path("copy"), &error));
    EXPECT_NE(error.find("File exists"), std::string::npos) << error;
    EXPECT_FALSE(files.copyItemAtPath(*path("missing"), *path("elsewhere"), &error));

    ASSERT_TRUE(files.moveItemAtPath(*path("copy"), *path("moved"), &error)) << error;
    EXPECT_FALSE(files.fileExistsAtPath(*path("copy")));
    EXPECT_EQ(read("moved/top.txt"), "top");
    EXPECT_FALSE(files.moveItemAtPath(*path("moved"), *path("tree"), &error)) << "the destination exists";
    // The refused move must leave the destination's contents as they were.
    EXPECT_EQ(read("tree/inner/deep.txt"), "deep");

    ASSERT_TRUE(files.removeItemAtPath(*path("moved"), &error)) << error;
    EXPECT_FALSE(files.fileExistsAtPath(*path("moved")));
    // Earlier failures left their text in the string; clearing it makes sure that what is found
    // below comes from this removal.
    error.clear();
    EXPECT_FALSE(files.removeItemAtPath(*path("moved"), &error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

TEST_F(FileManagerTest, AttributesDescribeTheItemItself)
{
    writeFile("data.bin", "12345");
    ASSERT_EQ(symlink("data.bin", path("link")->utf8().c_str()), 0);
    struct Case {
        const char* path;
        const char* type;
    };
    // The empty name stands for the fixture's directory itself. The link must report its own type,
    // not that of data.bin.
    for (auto testCase : {Case {"data.bin", "Regular"}, Case {"", "Directory"}, Case {"link", "SymbolicLink"}}) {
        auto attributes = files.attributesOfItemAtPath(*path(testCase.path));
        ASSERT_TRUE(attributes) << testCase.path;
        EXPECT_EQ(as<String>(attributes->objectForKey("FileType"))->utf8(), testCase.type);
        EXPECT_TRUE(as<Date>(attributes->objectForKey("FileModificationDate"))) << testCase.path;
    }
    auto attributes = files.attributesOfItemAtPath(*path("data.bin"));
    EXPECT_EQ(as<Number>(attributes->objectForKey("FileSize"))->longLongValue(), 5);
    auto modified = as<Date>(attributes->objectForKey("FileModificationDate"));
    // The minute of tolerance covers the time between writing the file and reading the clock, and
    // the whole seconds of time().
    EXPECT_NEAR(modified->timeIntervalSince1970(), static_cast<double>(time(nullptr)), 60);
    std::string error;
    EXPECT_FALSE(files.attributesOfItemAtPath(*path("missing"), &error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

TEST_F(FileManagerTest, ChangesTheCurrentDirectory)
{
    // The current directory belongs to the whole process, so it is remembered here and restored
    // before TearDown removes the folder.
    auto previous = files.currentDirectoryPath();
    ASSERT_TRUE(files.changeCurrentDirectoryPath(*root));
    writeFile("here.txt", "x");
    // A bare name is found only if relative paths now resolve against the new directory.
    EXPECT_TRUE(files.fileExistsAtPath(*"here.txt"_s));
    EXPECT_FALSE(files.changeCurrentDirectoryPath(*path("missing")));
    EXPECT_TRUE(files.changeCurrentDirectoryPath(*previous));
}

TEST(FileManager, HomeAndTemporaryDirectoriesFollowTheEnvironment)
{
    auto& files = FileManager::defaultManager();
    {
        ScopedEnvironment home("HOME", "/home/somebody");
        ScopedEnvironment temporary("TMPDIR", "/var/scratch/");
        EXPECT_EQ(files.homeDirectory()->utf8(), "/home/somebody");
        // The trailing slash of TMPDIR is dropped.
        EXPECT_EQ(files.temporaryDirectory()->utf8(), "/var/scratch");
    }
    // A variable that is set but empty counts as missing, and /tmp is used.
    ScopedEnvironment temporary("TMPDIR", "");
    EXPECT_EQ(files.temporaryDirectory()->utf8(), "/tmp");
}
