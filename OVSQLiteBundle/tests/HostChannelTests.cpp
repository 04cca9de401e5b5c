#include "OVSQLiteBundle/tests/SQLiteTestSupport.h"

#include "Entavo/Adaptors/OVHostManager.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"


namespace {

// A root prefix of its own, so that the database folder "/Library/SQLite/Databases" lies in a
// private folder; messages output are collected.
class HostChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadSQLiteAdaptor();
        previousRoot = ProcessInfo::rootPrefix();
        ProcessInfo::setRootPrefix(*root.path);
        databases = root / "Library/SQLite/Databases";
        SRErrorManager::setOutputStep([this](const String& message) { output.push_back(message.utf8()); });
    }
    void TearDown() override
    {
        SRErrorManager::setOutputStep(nullptr);
        ProcessInfo::setRootPrefix(*previousRoot);
    }

    void makeDatabaseFolder() const
    {
        ASSERT_TRUE(FileManager::defaultManager().createDirectoryAtPath(*databases->stringByAppendingPathComponent(*"sub"_s), true));
    }
    Ref<String> databaseFile(const char* name) const { return databases->stringByAppendingPathComponent(*text(name)); }
    Ref<OVHostChannel> hostChannel() const
    {
        auto channel = as<OVHostChannel>(OVHostChannel::hostChannelClassForClassName(*"OVSQLiteHostChannel"_s)->createInstance());
        EXPECT_TRUE(channel && channel->initWithHostName(*"127.0.0.1"_s));
        return channel;
    }

    ScratchFolder root;
    Ref<String> previousRoot;
    Ref<String> databases;
    std::vector<std::string> output;
    LogCapture log;
};

// A channel on the database of the name, whose file is made when missing (as for a log-on that
// creates the schema).
Ref<OVDatabaseChannel> channelForName(const char* name)
{
    return OVDatabaseChannel::createChannelWithConnectionDic(*connectionDictionary({{"databaseName", text(name).get()}}), true);
}

// Why a channel on the database of the name was refused: the connection failure's reason.
std::string refusalOfChannelForName(const char* name)
{
    try {
        channelForName(name);
    } catch (const SQLException& exception) {
        EXPECT_EQ(exception.kind(), OVDatabaseFailureKind::Connection);
        return exception.reason().utf8();
    }
    return "no refusal";
}

} // namespace

// A log-on that meets a missing database folder ends with that one reason, told once by whoever
// tells the person; nothing is output on the way.
TEST_F(HostChannelTest, WithoutTheDatabaseFolderNoDatabaseOpens)
{
    EXPECT_EQ(refusalOfChannelForName("Shop"), "The folder for SQLite databases " + databases->utf8() + " does not exist.");
    EXPECT_TRUE(output.empty());
    // Making the database from the host channel (the databases window) tells the person.
    EXPECT_FALSE(hostChannel()->createDatabaseNamed(*"Shop"_s));
    EXPECT_EQ(output, std::vector<std::string> {"The folder for SQLite databases " + databases->utf8() + " does not exist."});
}

TEST_F(HostChannelTest, ADatabaseNameNamesAFileOfTheFolder)
{
    makeDatabaseFolder();
    auto channel = channelForName("Shop");
    ASSERT_TRUE(channel);
    EXPECT_TRUE(FileManager::defaultManager().fileExistsAtPath(*databaseFile("Shop")));
    for (const char* name : {"../Shop", "sub/Shop", "..", "/etc/passwd"})
        EXPECT_FALSE(channelForName(name)) << name;
    EXPECT_TRUE(channel->deleteDatabase());
    EXPECT_FALSE(FileManager::defaultManager().fileExistsAtPath(*databaseFile("Shop")));
}

TEST_F(HostChannelTest, TheHostManagerListsCreatesAndReportsDatabases)
{
    makeDatabaseFolder();
    ASSERT_TRUE(Data::withString("kept")->writeToFile(*databaseFile("Shop"), true));
    ASSERT_TRUE(Data::withString("")->writeToFile(*databaseFile("sub/Archive"), true));
    // The journal files SQLite keeps beside a database, and a database that only looks like one.
    for (const char* file : {"Shop-wal", "Shop-shm", "Shop-journal", "Lone-wal"})
        ASSERT_TRUE(Data::withString("")->writeToFile(*databaseFile(file), true));
    OVHostManager manager;
    manager.createDatabaseWithQualifiedDatabaseName(*"[SQLite]::Orders"_s);
    manager.createDatabaseWithQualifiedDatabaseName(*"[SQLite]::Shop"_s);
    EXPECT_EQ(std::string(FileManager::defaultManager().contentsAtPath(*databaseFile("Shop"))->view()), "kept")
        << "creating an existing database leaves its file alone";

    std::vector<std::string> names;
    auto qualifiedNames = manager.availableQualifiedDatabaseNames();
    for (const auto& name : *qualifiedNames)
        if (descriptionOf(name.get())->hasPrefix(*"[SQLite]"_s))
            names.push_back(textOfValue(name.get()));
    EXPECT_EQ(names, (std::vector<std::string> {"[SQLite]::Lone-wal", "[SQLite]::Orders", "[SQLite]::Shop"}))
        << "the sub-folder and the file in it cannot be opened by name, and a database's journal files are no databases";
    EXPECT_FALSE(channelForName("sub/Archive"));
    EXPECT_EQ(manager.statusForDatabaseWithQualifiedDatabaseName(*"[SQLite]::Orders"_s), 2);
    EXPECT_EQ(manager.statusForDatabaseWithQualifiedDatabaseName(*"[SQLite]::Missing"_s), -1);
    EXPECT_EQ(manager.statusForDatabaseNamed(*"Orders"_s, *"NoSuchAdaptor"_s), 0);
    EXPECT_TRUE(manager.startDatabaseWithQualifiedDatabaseName(*"[SQLite]::Orders"_s));
    EXPECT_FALSE(manager.stopDatabaseWithQualifiedDatabaseName(*"[SQLite]::Orders"_s)) << "there is nothing to stop";
    EXPECT_FALSE(manager.startDatabaseWithQualifiedDatabaseName(*"[NoSuchAdaptor]::Orders"_s));
}

TEST_F(HostChannelTest, AChannelForOneFileKnowsOnlyThatFile)
{
    auto channel = hostChannel();
    auto file = root / "Single.tsrlite";
    EXPECT_TRUE(channel->initWithDatabasePath(*file));
    EXPECT_EQ(textsOf(channel->availableDatabaseNames().get()), std::vector<std::string> {"Single.tsrlite"}) << "listed before the file exists";
    EXPECT_EQ(channel->statusForDatabaseNamed(*"whatever"_s), -1);
    EXPECT_TRUE(channel->createDatabaseNamed(*"whatever"_s));
    EXPECT_TRUE(FileManager::defaultManager().fileExistsAtPath(*file));
    EXPECT_EQ(channel->statusForDatabaseNamed(*"whatever"_s), 2);
    EXPECT_EQ(textOfValue(channel->adaptorName().get()), "SQLite");
}

TEST_F(HostChannelTest, HomeBasedDatabasesLiveInTheHomeFolder)
{
    ScratchFolder home;
    {
        ScopedHome homeMoved(*home.path);
        ScopedUserDefault homeBased("SQLiteHomeBased", Number::numberWithBool(true).get());
        EXPECT_TRUE(channelForName("Private"));
    }
    EXPECT_TRUE(FileManager::defaultManager().fileExistsAtPath(*(home / "Library/SQLite/Databases/Private")));
}

// A home folder in which the database folder cannot be made is named with the file system's
// reason, not the folder of home-less settings.
TEST_F(HostChannelTest, AHomeFolderWithoutRoomForTheDatabaseFolderIsNamedWithTheReason)
{
    ScratchFolder home;
    // Root may write anywhere: a file where the folder belongs stops even root.
    ASSERT_TRUE(Data::withString("in the way")->writeToFile(*(home / "Library"), true));
    ScopedHome homeMoved(*home.path);
    ScopedUserDefault homeBased("SQLiteHomeBased", Number::numberWithBool(true).get());
    EXPECT_EQ(refusalOfChannelForName("Private"),
        "The folder for SQLite databases " + (home / "Library/SQLite/Databases")->utf8() + " cannot be made: Not a directory.");
    EXPECT_TRUE(output.empty());
}
