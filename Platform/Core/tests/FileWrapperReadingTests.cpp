// File wrappers read from disk, compared with the disk without reading, and serialized.

#include "Platform/Core/Files/FileWrapper.h"

#include "Platform/Core/Files/FileManager.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Gives each test a small tree in a private directory: Report holds a.txt ("ay") and the folder
// sub, which holds b.txt ("bee"). Tests alter it freely, since it is built anew for each one.
class FileWrapperFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = files.createPrivateTemporaryDirectory();
        ASSERT_TRUE(root);
        ASSERT_TRUE(files.createDirectoryAtPath(*path("Report/sub"), true));
        write("Report/a.txt", "ay");
        write("Report/sub/b.txt", "bee");
    }
    void TearDown() override { files.removeItemAtPath(*root); }

    Ref<String> path(const char* relative) const { return root->stringByAppendingPathComponent(*String::withUTF8(relative)); }
    void write(const char* relative, const char* contents) const { ASSERT_TRUE(Data::withString(contents)->writeToFile(*path(relative), false)); }

    // Follows the names down from the folder, so {"sub", "b.txt"} goes through sub to the contents
    // of b.txt. A missing name, or a step into something that has no entries, turns the wrapper
    // null, and the remaining steps keep it null.
    static Data* contentsOf(FileWrapper& folder, std::initializer_list<const char*> names)
    {
        FileWrapper* wrapper = &folder;
        for (const char* name : names)
            wrapper = wrapper && wrapper->fileWrappers() ? as<FileWrapper>(wrapper->fileWrappers()->objectForKey(name)) : nullptr;
        return wrapper ? wrapper->regularFileContents() : nullptr;
    }

    FileManager& files = FileManager::defaultManager();
    Ref<String> root;
};

// Appends a little-endian word.
void appendWord(std::string& data, uint32_t word)
{
    for (int shift = 0; shift < 32; shift += 8)
        data.push_back(static_cast<char>(word >> shift));
}

// A serialized folder of one file entry named `name` holding "x".
std::string folderOfOneEntry(const std::string& name)
{
    std::string data = "fwrp";
    data.push_back(1);
    data.push_back(1);
    appendWord(data, 1);
    appendWord(data, static_cast<uint32_t>(name.size()));
    data += name;
    data.push_back(0);
    appendWord(data, 1);
    data += "x";
    return data;
}

} // namespace

TEST_F(FileWrapperFolder, AFolderIsReadWholeAndSurvivesSerialization)
{
    ASSERT_EQ(symlink("/etc/passwd", path("Report/link")->utf8().c_str()), 0);
    Ref<FileWrapper> folder = FileWrapper::fileWrapperWithPath(*path("Report"));
    ASSERT_TRUE(folder && folder->isDirectory());
    // Only direct entries count: a.txt and sub. The link would be the third, and b.txt belongs to
    // sub.
    EXPECT_EQ(folder->fileWrappers()->count(), 2u) << "links are left out";
    EXPECT_EQ(folder->filename()->utf8(), "Report");

    Ref<FileWrapper> copy = FileWrapper::withSerializedRepresentation(*folder->serializedRepresentation());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(contentsOf(*copy, {"a.txt"})->isEqual(Data::withString("ay").get()));
    EXPECT_TRUE(contentsOf(*copy, {"sub", "b.txt"})->isEqual(Data::withString("bee").get()));
    // Serializing the copy must give the same bytes again, so the entries and their order survive
    // the round trip.
    EXPECT_TRUE(copy->serializedRepresentation()->isEqual(folder->serializedRepresentation().get()));

    // An empty file has to come back as a regular file with data of length 0, not without
    // contents.
    Ref<FileWrapper> file = FileWrapper::withSerializedRepresentation(*FileWrapper::regularFileWithContents(*Data::withString(""))->serializedRepresentation());
    ASSERT_TRUE(file && file->isRegularFile());
    EXPECT_EQ(file->regularFileContents()->length(), 0u);
    EXPECT_FALSE(FileWrapper::fileWrapperWithPath(*path("missing")));
}

// What changed on disk is told by the files' status alone: a rewritten file, a new entry, a
// removed one; an untouched tree, or contents changed behind the status's back, are not.
TEST_F(FileWrapperFolder, ChangesAreToldByTheFilesStatusWithoutReading)
{
    Ref<FileWrapper> folder = FileWrapper::fileWrapperWithPath(*path("Report"));
    ASSERT_TRUE(folder);
    EXPECT_FALSE(folder->needsToBeUpdatedFromPath(*path("Report")));
    // The contents equal those of a.txt, yet an update is needed: a wrapper made from data has no
    // status from disk to compare.
    EXPECT_TRUE(FileWrapper::regularFileWithContents(*Data::withString("ay"))->needsToBeUpdatedFromPath(*path("Report/a.txt")))
        << "a wrapper not read from disk";

    // Same size and times restored: the status says nothing changed, so nothing is read.
    struct stat before {};
    ASSERT_EQ(stat(path("Report/sub/b.txt")->utf8().c_str(), &before), 0);
    int descriptor = open(path("Report/sub/b.txt")->utf8().c_str(), O_WRONLY);
    ASSERT_GE(descriptor, 0);
    // Three bytes written over "bee" at offset 0, without truncating, keep the size at 3.
    ASSERT_EQ(pwrite(descriptor, "BEE", 3, 0), 3);
    // futimens takes the access time first, then the modification time. This has to follow the
    // write, which sets a new modification time itself. The file's change time can't be put back
    // this way, so the check below also shows that it is not compared.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(futimens(descriptor, times), 0);
    close(descriptor);
    EXPECT_FALSE(folder->needsToBeUpdatedFromPath(*path("Report")));

    // The size goes from 3 to 12 bytes, so the change shows even if both writes fall within one
    // tick of the file's timestamp.
    write("Report/sub/b.txt", "a longer bee");
    EXPECT_TRUE(folder->needsToBeUpdatedFromPath(*path("Report")));
    // Read again so that the wrapper matches the disk and the next change is the only difference.
    folder = FileWrapper::fileWrapperWithPath(*path("Report"));
    // The new entry lies one level down, so the comparison has to notice changes inside subfolders
    // as well.
    write("Report/sub/c.txt", "sea");
    EXPECT_TRUE(folder->needsToBeUpdatedFromPath(*path("Report")));
    folder = FileWrapper::fileWrapperWithPath(*path("Report"));
    ASSERT_TRUE(files.removeItemAtPath(*path("Report/a.txt")));
    EXPECT_TRUE(folder->needsToBeUpdatedFromPath(*path("Report")));
    // A path where nothing exists also counts as changed.
    EXPECT_TRUE(folder->needsToBeUpdatedFromPath(*path("missing")));
}
