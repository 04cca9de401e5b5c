/*
 * Checks byte containers in memory and on disk, and the one shared null object. The memory tests
 * follow who owns the bytes: immutable data may share itself, a mutable copy has its own, and a
 * buffer taken over goes back through its release function. The file tests run in a folder made
 * afresh for each test, where they compare contents, permission bits and the names left behind
 * after writes that succeed or fail.
 */
#include "Platform/Core/Values/Data.h"

#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/String.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Takes a view, not a C string, so that bytes after a zero survive when the caller gives the
// length.
Ref<Data> bytes(std::string_view text) { return Data::withString(text); }

// Directory order is unspecified, so the result can be compared with a list only where at most one
// name is expected, as the callers here do.
std::vector<std::string> fileNamesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// The process id in the folder's name keeps test processes running at the same time out of each
// other's files.
class DataFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = std::filesystem::temp_directory_path() / ("DataTests-" + std::to_string(::getpid()));
        // An earlier process with the same id may have ended before TearDown, so its remains go
        // first; removing a folder that does not exist is no error.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    Ref<String> pathOf(const std::string& name) const { return String::withUTF8((folder_ / name).string()); }

    std::filesystem::path folder_;
};

} // namespace

TEST(Data, DescribesItsBytesInHexadecimalGroupsOfFour)
{
    struct Case {
        std::string_view bytes;
        const char* expected;
    };
    // Four bytes make eight digits, and a space goes between groups but not after the last, so
    // nine bytes give groups of four, four and one. The row that starts with a zero byte needs its
    // length spelled out, or the view would end there.
    const Case cases[] = {
        {"", "<>"},
        {"Hello", "<48656c6c 6f>"},
        {"\x01\x02\x03\x04", "<01020304>"},
        {std::string_view("\x00\xff\x10\x0a\xab\xcd\xef\x7f\x80", 9), "<00ff100a abcdef7f 80>"},
    };
    for (const auto& test : cases)
        EXPECT_EQ(bytes(test.bytes)->description()->utf8(), test.expected);
}

// Mutable and immutable data with the same bytes are equal and must therefore hash alike. A
// differing last byte, a shorter prefix and a string with the same text are all unequal.
TEST(Data, ComparesAndHashesByContents)
{
    EXPECT_TRUE(bytes("abc")->isEqual(bytes("abc").get()));
    EXPECT_EQ(bytes("abc")->hash(), MutableData::withData(*bytes("abc"))->hash());
    EXPECT_TRUE(bytes("abc")->isEqual(MutableData::withData(*bytes("abc")).get()));
    EXPECT_FALSE(bytes("abc")->isEqual(bytes("abd").get()));
    EXPECT_FALSE(bytes("abc")->isEqual(bytes("ab").get()));
    EXPECT_FALSE(bytes("abc")->isEqual("abc"_s.get()));
}

TEST(Data, CopiesAreIndependentOfMutableOriginals)
{
    Ref<Data> immutable = bytes("abc");
    // Immutable data cannot change, so a copy may be the same object.
    EXPECT_EQ(immutable->copy().get(), immutable.get());

    auto mutableCopy = as<MutableData>(immutable->mutableCopy());
    ASSERT_TRUE(mutableCopy);
    mutableCopy->appendBytes("d", 1);
    EXPECT_EQ(immutable->view(), "abc");

    // Copying mutable data freezes its contents at that moment: the snapshot keeps all four bytes
    // though the original is cut to one, and it is no longer mutable.
    Ref<Object> snapshot = mutableCopy->copy();
    mutableCopy->setLength(1);
    EXPECT_FALSE(as<MutableData>(snapshot));
    EXPECT_EQ(as<Data>(snapshot)->view(), "abcd");
}

// A range must start and end within the five bytes. {5, 0} is the empty range at the end and
// allowed, {4, 2} would end at 6, and {6, 0} starts beyond the end, which raises even though it is
// empty.
TEST(Data, SubdataChecksItsRange)
{
    Ref<Data> data = bytes("Hello");
    EXPECT_EQ(data->subdataWithRange({1, 3})->view(), "ell");
    EXPECT_EQ(data->subdataWithRange({5, 0})->length(), 0u);
    EXPECT_THROW(data->subdataWithRange({4, 2}), RangeException);
    EXPECT_THROW(data->subdataWithRange({6, 0}), RangeException);
    EXPECT_THROW(data->subdataWithRange({1, NotFound}), RangeException);
}

// A buffer taken over reads like any data and is released once, with the data.
TEST(Data, ATakenOverBufferIsReleasedWithTheData)
{
    // Static, so that the release function can reach them without capturing anything.
    static int releases = 0;
    static void* released = nullptr;
    const auto release = [](void* buffer) {
        ++releases;
        released = buffer;
        std::free(buffer);
    };
    // From malloc, because the release function frees it. Ownership passes to the data below, so
    // the test must not free it itself.
    void* buffer = std::malloc(5);
    std::memcpy(buffer, "Hello", 5);
    {
        Ref<Data> data = Data::withBytesNoCopy(buffer, 5, release);
        EXPECT_EQ(data->bytes(), buffer);
        EXPECT_EQ(data->view(), "Hello");
        EXPECT_TRUE(data->isEqual(bytes("Hello").get()));
        EXPECT_EQ(data->hash(), bytes("Hello")->hash());
        EXPECT_EQ(data->description()->utf8(), "<48656c6c 6f>");
        EXPECT_EQ(data->subdataWithRange({1, 3})->view(), "ell");
        EXPECT_EQ(data->vector(), std::vector<uint8_t>({'H', 'e', 'l', 'l', 'o'}));
        // The mutable copy has bytes of its own; appending to it neither alters the buffer nor
        // releases it.
        auto changed = as<MutableData>(data->mutableCopy());
        ASSERT_TRUE(changed);
        changed->appendBytes("!", 1);
        EXPECT_EQ(data->view(), "Hello");
        // The subdata and the comparisons above have come and gone without releasing the buffer,
        // which lasts as long as the data that took it.
        EXPECT_EQ(releases, 0);
    }
    EXPECT_EQ(releases, 1);
    // Only the address is compared; the memory behind it has been freed by now.
    EXPECT_EQ(released, buffer);
}

TEST(MutableData, ChangesInPlace)
{
    Ref<MutableData> data = MutableData::withData(*bytes("Hello"));
    // Source and target are the same object, so growing the storage must not lose the bytes still
    // to be copied.
    data->appendData(*data);
    EXPECT_EQ(data->view(), "HelloHello");
    // Replacement may change the length: five bytes out and seven in turn 10 into 12, and the next
    // call, five out and two in, turns 12 into 9.
    data->replaceBytesInRange({5, 5}, ", world", 7);
    EXPECT_EQ(data->view(), "Hello, world");
    data->replaceBytesInRange({0, 5}, "Hi", 2);
    EXPECT_EQ(data->view(), "Hi, world");
    // Bytes from the data itself are read before it changes.
    data->replaceBytesInRange({0, 0}, data->bytes() + 4, 5);
    EXPECT_EQ(data->view(), "worldHi, world");
    // The pointer leads into the data's own storage, which may move as it grows from 14 to 19
    // bytes.
    data->appendBytes(data->bytes(), 5);
    EXPECT_EQ(data->view(), "worldHi, worldworld");
    // Position 18 lies within the 19 bytes, but the range would end at 23.
    EXPECT_THROW(data->replaceBytesInRange({18, 5}, "x", 1), RangeException);
    // Growing again fills with zeros; the bytes cut off before do not come back.
    data->setLength(2);
    data->setLength(4);
    EXPECT_EQ(data->view(), std::string_view("wo\0\0", 4));
}

TEST_F(DataFiles, WritesAtomicallyAndReadsBack)
{
    Ref<String> path = pathOf("contents.bin");
    Ref<Data> first = bytes(std::string_view("\x00\x01binary\xff", 9));
    ASSERT_TRUE(first->writeToFile(*path, true));
    EXPECT_TRUE(Data::withContentsOfFile(*path)->isEqual(first.get()));

    // Shorter than the first contents, so a remainder of the old file would show up in the
    // comparison.
    Ref<Data> second = bytes("shorter");
    ASSERT_TRUE(second->writeToFile(*path, true));
    EXPECT_TRUE(Data::withContentsOfFile(*path)->isEqual(second.get()));
    // No temporary file is left beside it.
    EXPECT_EQ(fileNamesIn(folder_), std::vector<std::string> {"contents.bin"});

    ASSERT_TRUE(first->writeToFile(*path, false));
    EXPECT_TRUE(Data::withContentsOfFile(*path)->isEqual(first.get()));
    // Empty data makes an empty file, which reads back as data of length 0 and not as null, the
    // answer for a failed read.
    EXPECT_TRUE(Data::data()->writeToFile(*path, true));
    EXPECT_EQ(Data::withContentsOfFile(*path)->length(), 0u);
}

// An atomic write puts a new file in place of the old one, so the mode has to be carried over on
// purpose. chmod sets the mode exactly, whatever the umask.
TEST_F(DataFiles, WritingAtomicallyKeepsTheModeOfTheFileItReplaces)
{
    Ref<String> path = pathOf("secret.plist");
    for (mode_t mode : {0600, 0640, 0604}) {
        ASSERT_TRUE(bytes("old")->writeToFile(*path, false));
        ASSERT_EQ(chmod(path->utf8().c_str(), mode), 0);
        ASSERT_TRUE(bytes("new")->writeToFile(*path, true));
        struct stat written {};
        ASSERT_EQ(stat(path->utf8().c_str(), &written), 0);
        // st_mode also holds the file type; the mask leaves the permission bits and the three
        // special bits above them.
        EXPECT_EQ(written.st_mode & 07777, mode) << std::oct << mode;
    }
}

// The parent folder is missing, so neither a temporary file nor the file itself can be created.
// Failures are reported by the return value, false or null, and a folder cannot be read as data
// either.
TEST_F(DataFiles, FailuresAnswerNoOrNil)
{
    Ref<String> missingFolder = pathOf("missing/contents.bin");
    EXPECT_FALSE(bytes("x")->writeToFile(*missingFolder, true));
    EXPECT_FALSE(bytes("x")->writeToFile(*missingFolder, false));
    EXPECT_FALSE(Data::withContentsOfFile(*missingFolder));
    EXPECT_FALSE(Data::withContentsOfFile(*String::withUTF8(folder_.string())));
    // A folder in the way of the rename keeps its place and leaves no temporary file.
    std::filesystem::create_directory(folder_ / "taken");
    EXPECT_FALSE(bytes("x")->writeToFile(*pathOf("taken"), true));
    EXPECT_EQ(fileNamesIn(folder_), std::vector<std::string> {"taken"});
}

TEST(Null, IsOneLastingInstance)
{
    Null* null = Null::null();
    EXPECT_EQ(null, Null::null());
    EXPECT_TRUE(Null::isNull(null));
    // Text that looks like the description of null is still an ordinary string.
    EXPECT_FALSE(Null::isNull("<null>"_s.get()));
    EXPECT_EQ(null->description()->utf8(), "<null>");
    {
        // Both references are to the shared object, since copying it gives itself, and both are
        // released at the end of this scope.
        Ref<Object> held(null);
        Ref<Object> copied = held->copy();
        EXPECT_EQ(copied.get(), null);
    }
    // Dropping every reference taken above must leave it alive.
    EXPECT_GE(null->retainCount(), 1u);
    // Creating an instance through the class also answers the shared one, so comparing pointers
    // stays valid.
    EXPECT_EQ(Null::staticClass().createInstance().get(), null);
    EXPECT_EQ(null->description()->utf8(), "<null>");
}
