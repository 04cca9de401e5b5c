#include "Platform/Core/Files/FileWrapper.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Files/FileManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Takes from the calling thread (capabilities belong to a thread) the capabilities that let root
// ignore permission bits, so that a read-only folder protects its files from removal whoever runs
// the test; they come back when the scope ends.
class PermissionBitsApply {
public:
    PermissionBitsApply()
    {
        syscall(SYS_capget, &header_, saved_);
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[0].effective &= ~(1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH | 1u << CAP_FOWNER);
        applied_ = syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~PermissionBitsApply() { syscall(SYS_capset, &header_, saved_); }
    PermissionBitsApply(const PermissionBitsApply&) = delete;
    PermissionBitsApply& operator=(const PermissionBitsApply&) = delete;

    bool applied() const { return applied_; }

private:
    __user_cap_header_struct header_ {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2] {};
    bool applied_ = false;
};

// Makes every rename of the calling thread fail with EROFS from now on (a thread cannot take a
// filter back, so this belongs on a thread of its own); false when the kernel refuses the filter.
bool failRenamesOnThisThread()
{
    std::vector<sock_filter> program {BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
    for (long number : {long(SYS_rename), long(SYS_renameat), long(SYS_renameat2)}) {
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(number), 0, 1));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EROFS));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    sock_fprog filter {static_cast<unsigned short>(program.size()), program.data()};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// A folder "Document" that holds "old.txt" and the read-only folder "locked" with "kept.txt", and
// the wrapper of a new document holding "new.txt".
class AtomicFolderWrite : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        root = files.createPrivateTemporaryDirectory(&error);
        ASSERT_TRUE(root) << error;
        target = path("Document");
        ASSERT_TRUE(files.createDirectoryAtPath(*path("Document/locked"), true));
        ASSERT_TRUE(files.createFileAtPath(*path("Document/old.txt"), Data::withString("old").get()));
        ASSERT_TRUE(files.createFileAtPath(*path("Document/locked/kept.txt"), Data::withString("kept").get()));
        ASSERT_EQ(chmod(path("Document/locked")->utf8().c_str(), 0555), 0);
        auto note = FileWrapper::regularFileWithContents(*Data::withString("new"));
        document = FileWrapper::directoryWithFileWrappers(*Dictionary::withEntries({{"new.txt"_s, note}}));
    }
    void TearDown() override
    {
        if (!root)
            return;
        auto names = files.contentsOfDirectoryAtPath(*root);
        for (const auto& name : *names)
            chmod(path(static_cast<const String&>(*name).utf8() + "/locked")->utf8().c_str(), 0755);
        files.removeItemAtPath(*root);
    }

    Ref<String> path(const std::string& relative) const { return root->stringByAppendingPathComponent(*String::withUTF8(relative)); }
    std::string read(const std::string& relative) const
    {
        auto contents = files.contentsAtPath(*path(relative));
        return contents ? std::string(contents->view()) : "<none>";
    }
    std::vector<std::string> namesInRoot() const
    {
        std::vector<std::string> names;
        auto contents = files.contentsOfDirectoryAtPath(*root);
        for (const auto& name : *contents)
            names.push_back(static_cast<const String&>(*name).utf8());
        return names;
    }

    FileManager& files = FileManager::defaultManager();
    Ref<String> root;
    Ref<String> target;
    Ref<FileWrapper> document;
};

TEST_F(AtomicFolderWrite, AFileThatCannotBeRemovedCostsNeitherTheOldNorTheNewContents)
{
    std::string error;
    bool written = false;
    {
        PermissionBitsApply permissions;
        ASSERT_TRUE(permissions.applied());
        written = document->writeToFile(*target, true, false, &error);
    }
    ASSERT_TRUE(written) << error;
    EXPECT_EQ(read("Document/new.txt"), "new");
    EXPECT_FALSE(files.fileExistsAtPath(*path("Document/old.txt")));
    EXPECT_FALSE(files.fileExistsAtPath(*path("Document/locked")));

    // What could not be removed of the old folder is still there, and the caller is told where.
    std::vector<std::string> names = namesInRoot();
    ASSERT_EQ(names.size(), 2u);
    const std::string& aside = names[0] == "Document" ? names[1] : names[0];
    EXPECT_TRUE(aside.starts_with("Document.")) << aside;
    EXPECT_EQ(read(aside + "/locked/kept.txt"), "kept");
    EXPECT_NE(error.find(path(aside)->utf8()), std::string::npos) << error;
    EXPECT_NE(error.find("could not be removed: Permission denied"), std::string::npos) << error;
}

TEST_F(AtomicFolderWrite, AFailedMoveLeavesTheOldFolderAndTellsWhy)
{
    std::string error;
    bool written = true;
    bool filtered = false;
    std::thread([&] {
        filtered = failRenamesOnThisThread();
        if (filtered)
            written = document->writeToFile(*target, true, false, &error);
    }).join();
    if (!filtered)
        GTEST_SKIP() << "this kernel refuses a system-call filter, so renames cannot be made to fail";

    EXPECT_FALSE(written);
    EXPECT_NE(error.find("Read-only file system"), std::string::npos) << error;
    EXPECT_EQ(error.find("Success"), std::string::npos) << error;
    EXPECT_EQ(read("Document/old.txt"), "old");
    EXPECT_EQ(read("Document/locked/kept.txt"), "kept");
    EXPECT_EQ(namesInRoot(), std::vector<std::string> {"Document"}) << "the staging folder is removed";
}

TEST_F(AtomicFolderWrite, FilesAndFoldersReplaceEachOther)
{
    auto file = FileWrapper::regularFileWithContents(*Data::withString("a file now"));
    std::string error;
    ASSERT_TRUE(file->writeToFile(*path("Plain"), true, false, &error)) << error;
    ASSERT_TRUE(document->writeToFile(*path("Plain"), true, false, &error)) << error;
    EXPECT_EQ(read("Plain/new.txt"), "new");
    ASSERT_TRUE(file->writeToFile(*path("Plain"), true, false, &error)) << error;
    EXPECT_EQ(read("Plain"), "a file now");
    ASSERT_TRUE(file->writeToFile(*path("Plain"), true, false, &error)) << error;
    EXPECT_EQ(read("Plain"), "a file now");
    EXPECT_TRUE(error.empty()) << error;
    auto names = namesInRoot();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Plain"), 1);
    EXPECT_EQ(names.size(), 2u) << "nothing is left beside the document and the plain file";
}

// A stored folder comes back with its names, contents and nesting; a stored file keeps the name
// it was written under.
TEST(FileWrapperSerialization, AStoredWrapperReadsBackAsItWas)
{
    auto note = FileWrapper::regularFileWithContents(*Data::withString(std::string("no\0te", 5)));
    auto inner = FileWrapper::directoryWithFileWrappers(*Dictionary::withEntries({{"note.txt"_s, note}}));
    auto empty = FileWrapper::directoryWithFileWrappers(*Dictionary::dictionary());
    auto folder = FileWrapper::directoryWithFileWrappers(*Dictionary::withEntries({{"inner"_s, inner}, {"empty"_s, empty}}));
    folder->setFilename(String::withUTF8("Bericht.folder").get());

    Ref<FileWrapper> back = FileWrapper::withSerializedRepresentation(*folder->serializedRepresentation());
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(back->isDirectory());
    EXPECT_EQ(back->filename()->utf8(), "Bericht.folder");
    ASSERT_EQ(back->fileWrappers()->count(), 2u);
    auto* backEmpty = as<FileWrapper>(back->fileWrappers()->objectForKey("empty"));
    ASSERT_NE(backEmpty, nullptr);
    EXPECT_EQ(backEmpty->fileWrappers()->count(), 0u);
    auto* backInner = as<FileWrapper>(back->fileWrappers()->objectForKey("inner"));
    ASSERT_NE(backInner, nullptr);
    auto* backNote = as<FileWrapper>(backInner->fileWrappers()->objectForKey("note.txt"));
    ASSERT_NE(backNote, nullptr);
    ASSERT_TRUE(backNote->isRegularFile());
    EXPECT_TRUE(backNote->regularFileContents()->isEqual(note->regularFileContents()));

    auto file = FileWrapper::regularFileWithContents(*Data::withString("%PDF-1.4"));
    Ref<FileWrapper> backFile = FileWrapper::withSerializedRepresentation(*file->serializedRepresentation());
    ASSERT_NE(backFile, nullptr);
    EXPECT_EQ(backFile->filename(), nullptr) << "a wrapper never written has no name";
}

// Stored data is read with every length checked: cut short, with bytes after the end, of another
// kind, or naming a child that would leave its folder, it is refused as a whole.
TEST(FileWrapperSerialization, DamagedOrUnsafeDataIsNoWrapper)
{
    auto note = FileWrapper::regularFileWithContents(*Data::withString("note"));
    auto stored = [&](const char* childName) {
        auto folder = FileWrapper::directoryWithFileWrappers(*Dictionary::withEntries({{String::withUTF8(childName), note}}));
        std::string bytes(reinterpret_cast<const char*>(folder->serializedRepresentation()->bytes()),
            folder->serializedRepresentation()->length());
        return bytes;
    };
    const std::string good = stored("note.txt");
    ASSERT_NE(FileWrapper::withSerializedRepresentation(*Data::withString(good)), nullptr);

    std::vector<std::string> refused {good.substr(0, good.size() - 1), good + "x", "TSWRAP01", "%PDF-1.4 not a wrapper",
        "", stored(".."), stored("."), stored("../escape"), stored("a/b"), stored("")};
    // A child whose name holds a NUL, built by hand since the name above stops at it.
    std::string nul = good;
    nul.replace(nul.find("note.txt"), 8, std::string("note\0txt", 8));
    refused.push_back(nul);
    std::string huge = good;
    huge[huge.size() - 12] = '\xff';
    refused.push_back(huge);
    for (const auto& bytes : refused)
        EXPECT_EQ(FileWrapper::withSerializedRepresentation(*Data::withString(bytes)), nullptr) << bytes.size() << " bytes";

    // Folders "a" in "a" in ..., the innermost holding an empty file.
    auto nested = [](int levels) {
        std::string bytes = "TSWRAP01";
        for (int level = 0; level < levels; ++level)
            bytes += std::string("D\0\0\0\0\1\0\0\0\1\0\0\0a", 14);
        return bytes + std::string("F\0\0\0\0\0\0\0\0\0\0\0\0", 13);
    };
    EXPECT_NE(FileWrapper::withSerializedRepresentation(*Data::withString(nested(3))), nullptr);
    EXPECT_EQ(FileWrapper::withSerializedRepresentation(*Data::withString(nested(100))), nullptr) << "folders nested past any use";
}

} // namespace
