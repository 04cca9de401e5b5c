// A database file that is there but cannot be read (no database, cut short, locked by another
// connection, in a folder where its shared memory file cannot be made) is refused when it is
// opened, with one message naming the file and the reason, as an SQLException of kind
// connection: never as a database without tables, which a log-on would offer to create. The file
// stays as it was.

#include "OVSQLiteBundle/tests/SQLiteTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Platform/Core/Values/Data.h"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string bytesOf(const String& path)
{
    std::ifstream file(path.utf8(), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeBytes(const String& path, const std::string& bytes) { std::ofstream(path.utf8(), std::ios::binary | std::ios::trunc) << bytes; }

class UnreadableFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadSQLiteAdaptor();
        file = folder / "Shop.sqlite";
        // A database in write-ahead-log mode, as the channel leaves it, of a few pages.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file->utf8().c_str(), &db), SQLITE_OK);
        std::string schema = "PRAGMA journal_mode=WAL; CREATE TABLE META_USERS (USER_NAME TEXT, PASSWORD TEXT);";
        for (int table = 0; table < 20; ++table)
            schema += "CREATE TABLE T" + std::to_string(table) + " (ID INTEGER PRIMARY KEY, NAME TEXT);";
        EXPECT_EQ(sqlite3_exec(db, schema.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
        intact = bytesOf(*file);
        ASSERT_GT(intact.size(), 8192u);
    }

    // The message that opening the file raised, alike for a channel, the log-on's schema check
    // and its connection; empty when it opened.
    std::string refusalOfOpening()
    {
        auto logOn = connectionDictionary({{"databaseName", text("Shop").get()}, {"pathToDatabase", file.get()}, {"userName", text("root").get()}});
        std::string reason;
        for (const auto& open : std::initializer_list<std::function<void()>> {
                 [&] { openChannel(*file); },
                 [&] { OVDatabaseConnection::schemaIsOutdated(*logOn); },
                 [&] { OVDatabaseConnection::connectionWithConnectionDictionary(*logOn, true); },
             }) {
            try {
                open();
                ADD_FAILURE() << "the file was opened";
            } catch (const SQLException& refused) {
                EXPECT_EQ(refused.kind(), OVDatabaseFailureKind::Connection);
                EXPECT_TRUE(reason.empty() || reason == refused.reason().utf8()) << refused.reason().utf8();
                reason = refused.reason().utf8();
            }
        }
        return reason;
    }

    ScratchFolder folder;
    Ref<String> file;
    std::string intact;
    LogCapture log;
};

TEST_F(UnreadableFileTest, AFileThatIsNoDatabaseOrIsCutShortIsNamedWithTheReason)
{
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"no database", std::string(4096, 'x'), "file is not a database"},
        {"cut short within its first page", intact.substr(0, 1000), "database disk image is malformed"},
        {"cut short in the middle", intact.substr(0, intact.size() / 2), "database disk image is malformed"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        writeBytes(*file, each.bytes);
        EXPECT_EQ(refusalOfOpening(), "The database file " + file->utf8() + " cannot be read: " + each.reason + ".");
        EXPECT_EQ(bytesOf(*file), each.bytes) << "the file is left as it was";
        EXPECT_FALSE(std::filesystem::exists(file->utf8() + "-wal"));
    }
    // Made anew, the database opens again: nothing of the refusals stays behind.
    writeBytes(*file, intact);
    EXPECT_TRUE(openChannel(*file));
}

// Another connection in exclusive locking mode keeps every other reader out; the opening waits
// the channel's busy time, then gives up with SQLite's reason.
TEST_F(UnreadableFileTest, AFileLockedByAnotherConnectionIsNamedWithTheReason)
{
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(file->utf8().c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(holder);
    try {
        openChannel(*file);
        ADD_FAILURE() << "the locked file was opened";
    } catch (const SQLException& refused) {
        EXPECT_EQ(refused.kind(), OVDatabaseFailureKind::Connection);
        EXPECT_EQ(refused.reason().utf8(), "The database file " + file->utf8() + " cannot be read: database is locked.");
    }
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_TRUE(openChannel(*file)) << "once the lock is gone the file opens";
}

// The file's shared memory file cannot be made in a folder the user may not write to. Root may
// write anywhere, so this is seen by other users only.
TEST_F(UnreadableFileTest, AFileInAFolderWithoutWriteRightsIsNamedWithTheFileSystemsReason)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write to any folder";
    ASSERT_EQ(chmod(folder.path->utf8().c_str(), 0555), 0);
    std::string reason;
    try {
        openChannel(*file);
        ADD_FAILURE() << "the file was opened";
    } catch (const SQLException& refused) {
        reason = refused.reason().utf8();
    }
    chmod(folder.path->utf8().c_str(), 0755);
    EXPECT_EQ(reason.rfind("The database file " + file->utf8() + " cannot be read: ", 0), 0u) << reason;
    EXPECT_NE(reason.find(": Permission denied)."), std::string::npos) << reason;
    EXPECT_EQ(bytesOf(*file), intact);
}

} // namespace
