/*
 * Checks how adaptor bundles are picked from a folder and how database names are put together and
 * taken apart. The loading tests build a scratch folder and judge loadBundlesInDir by its log,
 * because the bundles are empty directories that cannot load. The name tests cover the form
 * "[adaptor]::database@host" in both directions, and OVUnsortedHostChannel supplies the names for
 * the sorting test.
 */
#include "Entavo/Adaptors/OVAdaptorManager.h"
#include "Entavo/Adaptors/OVHostChannel.h"
#include "Entavo/Adaptors/OVHostManager.h"

#include "Baserik/tests/LogCapture.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

// A host channel whose databases are given in no particular order.
class OVUnsortedHostChannel : public OVHostChannel {
    OBJECT_CLASS(OVUnsortedHostChannel)
public:
    Ref<String> adaptorName() override { return "Unsorted"_s; }
    // Archive stands in the middle, so handing the names on in this order would fail the sorting
    // test.
    Ref<Array> availableDatabaseNames() override { return Array::withObjects({"Orders"_s, "Archive"_s, "Shop"_s}); }
};

DEFINE_CLASS(OVUnsortedHostChannel, OVHostChannel, );

namespace {

// Looks for the part anywhere within a line, so the expected text need not be the whole message.
bool logMentions(const LogCapture& log, const std::string& part)
{
    for (const auto& line : log.lines)
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

} // namespace

TEST(AdaptorManager, OnlyEntriesNamedLikeAdaptorBundlesAreTried)
{
    ScratchFolder folder;
    // Only the first name has the prefix OV and the ending "Bundle.bundle" together; what lies
    // between, Fake, is the adaptor name. The others miss the prefix at the start, the extension,
    // or OV altogether.
    for (const char* name : {"OVFakeBundle.bundle", "XOVOtherBundle.bundle", "OVNoBundle", "SRZlibBundle.bundle"})
        ASSERT_TRUE(FileManager::defaultManager().createDirectoryAtPath(*(folder / name), false));
    OVAdaptorManager manager;
    LogCapture log;
    manager.loadBundlesInDir(*folder.path);
    EXPECT_TRUE(logMentions(log, "adaptorName Fake bundlePath " + folder.path->utf8() + "/OVFakeBundle.bundle"));
    EXPECT_FALSE(logMentions(log, "adaptorName Other"));
    EXPECT_FALSE(logMentions(log, "adaptorName No"));
    EXPECT_EQ(manager.adaptorNames()->count(), 0u) << "a bundle without module does not load";
}

TEST(AdaptorManager, AFolderOthersMayWriteToIsNotLoadedFrom)
{
    ScratchFolder folder;
    ASSERT_TRUE(FileManager::defaultManager().createDirectoryAtPath(*(folder / "OVFakeBundle.bundle"), false));
    // chmod sets the mode regardless of the process's umask, so the folder is surely writable for
    // others. It has to happen before loading, and the bundle inside is then not even tried.
    ASSERT_EQ(chmod(folder.path->utf8().c_str(), 0777), 0);
    OVAdaptorManager manager;
    LogCapture log;
    manager.loadBundlesInDir(*folder.path);
    EXPECT_TRUE(logMentions(log, "may be changed by other users"));
    EXPECT_FALSE(logMentions(log, "adaptorName Fake"));
}

TEST(HostManager, QualifiedNamesSplitIntoAdaptorAndDatabase)
{
    struct Case {
        const char* qualified;
        const char* adaptor;
        const char* database;
    };
    // A name without brackets gets the adaptor FrontBase. The split is at the first "::" after the
    // brackets, so "Shop::2" stays whole as the database.
    const Case cases[] = {
        {"[SQLite]::Orders", "SQLite", "Orders"},
        {"Orders", "FrontBase", "Orders"},
        {"[FrontBase]::Shop::2", "FrontBase", "Shop::2"},
    };
    for (const auto& [qualified, adaptor, database] : cases) {
        Ref<String> databaseName;
        Ref<String> adaptorName;
        OVHostManager::databaseName(&databaseName, &adaptorName, *String::withUTF8(qualified));
        EXPECT_EQ(textOfValue(adaptorName.get()), adaptor) << qualified;
        EXPECT_EQ(textOfValue(databaseName.get()), database) << qualified;
        // A caller that wants only the adaptor may pass null for the database.
        OVHostManager::databaseName(nullptr, &adaptorName, *String::withUTF8(qualified));
    }
    EXPECT_EQ(textOfValue(OVHostManager::qualifiedDatabaseNameFromDatabase(*"Orders"_s, *"SQLite"_s).get()), "[SQLite]::Orders");
}

TEST(HostManager, FullyQualifiedNamesSplitAtTheFirstAt)
{
    auto fully = OVHostManager::fullyQualifiedDatabaseNameFromDatabase(*"[SQLite]::Orders"_s, *"db.example"_s);
    EXPECT_EQ(textOfValue(fully.get()), "[SQLite]::Orders@db.example");
    Ref<String> qualified;
    Ref<String> host;
    OVHostManager::qualifiedDatabaseName(&qualified, &host, *"[SQLite]::a@b@c"_s);
    EXPECT_EQ(textOfValue(qualified.get()), "[SQLite]::a");
    EXPECT_EQ(textOfValue(host.get()), "b@c");
    // Both variables still hold the results of the call before, so the nil checks show that a name
    // without "@" clears them instead of leaving them alone.
    OVHostManager::qualifiedDatabaseName(&qualified, &host, *"[SQLite]::Orders"_s);
    EXPECT_FALSE(qualified);
    EXPECT_FALSE(host);
}

TEST(HostChannel, QualifiedNamesComeSortedAndTheBaseAnswersNeutrally)
{
    auto channel = make<OVUnsortedHostChannel>();
    auto names = channel->availableQualifiedDatabaseNames();
    ASSERT_EQ(names->count(), 3u);
    EXPECT_EQ(textOfValue(names->objectAtIndex(0)), "[Unsorted]::Archive");
    EXPECT_EQ(textOfValue(names->objectAtIndex(2)), "[Unsorted]::Shop");

    OVHostChannel base;
    // The plain base class has no adaptor name and no databases: its status is -1, creating,
    // starting and stopping answer false, and the list of names is empty rather than nil.
    EXPECT_TRUE(base.initWithHostName(*"127.0.0.1"_s));
    EXPECT_FALSE(base.adaptorName());
    EXPECT_EQ(base.statusForDatabaseNamed(*"x"_s), -1);
    EXPECT_FALSE(base.createDatabaseNamed(*"x"_s) || base.startDatabaseNamed(*"x"_s) || base.stopDatabaseNamed(*"x"_s));
    EXPECT_EQ(base.availableQualifiedDatabaseNames()->count(), 0u);
    // A class is looked up by the text of its name; an unknown name gives null, which a caller has
    // to expect.
    EXPECT_EQ(OVHostChannel::hostChannelClassForClassName(*"OVUnsortedHostChannel"_s), &OVUnsortedHostChannel::staticClass());
    EXPECT_EQ(OVHostChannel::hostChannelClassForClassName(*"OVNoSuchHostChannel"_s), nullptr);
}
