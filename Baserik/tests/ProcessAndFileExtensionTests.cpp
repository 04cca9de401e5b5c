#include "Baserik/Collections/NSProcessInfoExtension.h"
#include "Baserik/Collections/SRFileManagerExtension.h"

#include <gtest/gtest.h>

#include <cctype>

TEST(NSProcessInfoExtension, UniqueStringHasOnlyLettersAndDigits)
{
    auto first = uniqueString(ProcessInfo::processInfo());
    auto second = uniqueString(ProcessInfo::processInfo());
    EXPECT_FALSE(first->isEqualToString(second.get()));
    EXPECT_GE(first->length(), 32u);
    for (char16_t character : first->characters())
        EXPECT_TRUE(character < 128 && std::isalnum(character)) << first->utf8();
}

TEST(NSProcessInfoExtension, TestProgramIsATool)
{
    // The test program lives in a plain folder, not in a ".app" bundle.
    EXPECT_TRUE(isTool());
}

TEST(SRFileManagerExtension, RemovesFilesAndFolders)
{
    FileManager& files = FileManager::defaultManager();
    auto folder = files.createPrivateTemporaryDirectory();
    ASSERT_TRUE(folder);
    auto nested = folder->stringByAppendingPathComponent(*"nested"_s);
    ASSERT_TRUE(files.createDirectoryAtPath(*nested, false));
    ASSERT_TRUE(files.createFileAtPath(*nested->stringByAppendingPathComponent(*"file.txt"_s), nullptr));

    EXPECT_TRUE(removeFileAtPath(files, *folder));
    EXPECT_FALSE(files.fileExistsAtPath(*folder));
    EXPECT_FALSE(removeFileAtPath(files, *folder));
}
