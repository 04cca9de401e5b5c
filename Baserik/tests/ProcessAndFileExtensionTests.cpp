/*
 * Exercises two small extensions of the platform classes: unique strings and tool detection on the
 * process information, and removal and file wrapper writing on the file manager. The file tests
 * work on the real disk, each inside a private temporary folder that it creates first and removes
 * at the end. Failure paths are checked as well, by result and by log text.
 */
#include "Baserik/Collections/NSProcessInfoExtension.h"
#include "Baserik/Collections/SRFileManagerExtension.h"
#include "Baserik/tests/LogCapture.h"

#include <gtest/gtest.h>

#include <cctype>

TEST(NSProcessInfoExtension, UniqueStringHasOnlyLettersAndDigits)
{
    auto first = uniqueString(ProcessInfo::processInfo());
    auto second = uniqueString(ProcessInfo::processInfo());
    // The same process is asked twice, so the string must change from call to call and not just
    // between processes.
    EXPECT_FALSE(first->isEqualToString(second.get()));
    EXPECT_GE(first->length(), 32u);
    // The range check comes first because std::isalnum is defined only for values that fit an
    // unsigned char; && keeps larger UTF-16 units from reaching it.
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

    // The folder still holds nested/file.txt, so removal has to take the whole tree. The second
    // removal below finds nothing and must answer false.
    EXPECT_TRUE(removeFileAtPath(files, *folder));
    EXPECT_FALSE(files.fileExistsAtPath(*folder));
    EXPECT_FALSE(removeFileAtPath(files, *folder));
}

TEST(SRFileManagerExtension, WritesAFileWrapperTreeReplacingWhatWasThere)
{
    FileManager& files = FileManager::defaultManager();
    auto folder = files.createPrivateTemporaryDirectory();
    ASSERT_TRUE(folder);
    auto note = FileWrapper::regularFileWithContents(*Data::withString("note"));
    auto inner = FileWrapper::directoryWithFileWrappers(*Dictionary::withEntries({{"note.txt"_s, note}}));
    auto document = FileWrapper::directoryWithFileWrappers(*Dictionary::withEntries({{"inner"_s, inner}}));

    auto path = folder->stringByAppendingPathComponent(*"Document.tsrd"_s);
    // The target already exists as a folder with a file that the wrapper lacks, so a write that
    // merged into it would leave stale.txt behind.
    ASSERT_TRUE(files.createDirectoryAtPath(*path, false));
    ASSERT_TRUE(files.createFileAtPath(*path->stringByAppendingPathComponent(*"stale.txt"_s), nullptr));

    ASSERT_TRUE(writeToFile(*document, *path));
    EXPECT_FALSE(files.fileExistsAtPath(*path->stringByAppendingPathComponent(*"stale.txt"_s)));
    auto written = files.contentsAtPath(*String::format("%@/inner/note.txt", path));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->view(), "note");
    ASSERT_TRUE(note->filename());
    EXPECT_EQ(note->filename()->utf8(), "note.txt");
    EXPECT_EQ(document->filename()->utf8(), "Document.tsrd");
    // The one remaining entry is Document.tsrd itself; anything else beside it would raise the
    // count.
    EXPECT_EQ(files.contentsOfDirectoryAtPath(*folder)->count(), 1u) << "no staging folder is left behind";

    LogCapture log;
    // The parent folders do not exist, so the write must report false and log a line naming
    // writeToFile.
    EXPECT_FALSE(writeToFile(*note, *String::format("%@/missing/folder/file", folder)));
    ASSERT_FALSE(log.lines.empty());
    EXPECT_NE(log.lines.front().find("writeToFile"), std::string::npos);
    files.removeItemAtPath(*folder);
}
