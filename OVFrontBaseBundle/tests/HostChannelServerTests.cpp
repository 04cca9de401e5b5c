/*
 * Drives the host channel class that the adaptor provides, from creating a database through
 * stopping and starting it again, against a PostgreSQL test cluster. Each test loads the adaptor
 * first, because the class is then looked up by its name at run time. The status codes carry the
 * expectations: -1 for a database that is unknown or out of reach, 0 for a stopped one, 2 for a
 * running one. The root prefix and PGPORT belong to the whole process, so a test that changes one
 * puts it back.
 */
#include "OVFrontBaseBundle/tests/FrontBaseServerTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Entavo/Adaptors/OVHostChannel.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/ProcessInfo.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Needs loadFrontBaseAdaptor() beforehand. Gives null when the class is not found or its instance
// is no host channel, so callers assert the result before they use it.
Ref<OVHostChannel> frontBaseHostChannel()
{
    const Class* hostClass = OVHostChannel::hostChannelClassForClassName(*text("OVFrontBaseHostChannel"));
    EXPECT_TRUE(hostClass);
    auto channel = hostClass ? as<OVHostChannel>(hostClass->createInstance()) : nullptr;
    if (channel)
        channel->initWithHostName(*text("127.0.0.1"));
    return channel;
}

TEST(FrontBaseHostChannel, CreatesStartsAndStopsDatabases)
{
    ASSERT_POSTGRES_CLUSTER();
    loadFrontBaseAdaptor();
    auto host = frontBaseHostChannel();
    ASSERT_TRUE(host);
    EXPECT_EQ(textOfValue(host->adaptorName().get()), "FrontBase");
    auto name = text(PostgresTestCluster::freshDatabaseName("hosted").c_str());
    EXPECT_EQ(host->statusForDatabaseNamed(*name), -1);
    EXPECT_FALSE(host->startDatabaseNamed(*name)) << "an unknown database is not started";
    EXPECT_TRUE(host->createDatabaseNamed(*name));
    EXPECT_EQ(host->statusForDatabaseNamed(*name), 2);
    EXPECT_TRUE(host->startDatabaseNamed(*name)) << "a running database needs no start";
    auto names = textsOfArray(host->availableDatabaseNames().get());
    EXPECT_NE(std::find(names.begin(), names.end(), name->utf8()), names.end());
    EXPECT_TRUE(host->stopDatabaseNamed(*name));
    EXPECT_EQ(host->statusForDatabaseNamed(*name), 0);
    EXPECT_TRUE(host->stopDatabaseNamed(*name)) << "a stopped database stops at once";
    EXPECT_TRUE(host->createDatabaseNamed(*name)) << "an existing database is started";
    EXPECT_EQ(host->statusForDatabaseNamed(*name), 2);
}

TEST(FrontBaseHostChannel, OptionsFilesGiveTheStartOptions)
{
    ASSERT_POSTGRES_CLUSTER();
    loadFrontBaseAdaptor();
    // A writable array, since mkdtemp replaces the X characters in place.
    char folderTemplate[] = "/tmp/fbhost-root-XXXXXX";
    ASSERT_TRUE(mkdtemp(folderTemplate));
    auto previousRoot = ProcessInfo::rootPrefix();
    ProcessInfo::setRootPrefix(*text(folderTemplate));
    // The guard also runs when a later ASSERT leaves the test early; otherwise the temporary root
    // would stay in force for the tests that follow.
    auto restore = ScopeGuard([&] {
        ProcessInfo::setRootPrefix(*previousRoot);
        std::filesystem::remove_all(folderTemplate);
    });
    std::string name = PostgresTestCluster::freshDatabaseName("optioned");
    std::filesystem::create_directories(std::string(folderTemplate) + "/usr/local/FrontBase/Databases");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the channel reads it.
    std::ofstream(std::string(folderTemplate) + "/usr/local/FrontBase/Databases/" + name + ".options") << "-cache=100";
    auto host = frontBaseHostChannel();
    ASSERT_TRUE(host);
    EXPECT_EQ(textOfValue(host->perform(Selector("optionsForDatabaseName:"), {text(name.c_str())}).get()), "-cache=100");
    EXPECT_EQ(textOfValue(host->perform(Selector("optionsForDatabaseName:"), {text("../Shop")}).get()), "(nil)");
    LogCapture log;
    EXPECT_TRUE(host->createDatabaseNamed(*text(name.c_str())));
    // Creating adds -create after the options from the file; the later start logs the file's
    // options alone.
    EXPECT_TRUE(log.contains("createDatabaseNamed " + name + " options -cache=100 -create"));
    EXPECT_TRUE(host->stopDatabaseNamed(*text(name.c_str())));
    EXPECT_TRUE(host->startDatabaseNamed(*text(name.c_str())));
    EXPECT_TRUE(log.contains("startDatabaseNamed " + name + " options -cache=100"));
    EXPECT_EQ(host->statusForDatabaseNamed(*text(name.c_str())), 2);
}

TEST(FrontBaseHostChannel, WithoutItsServerEveryStatusIsNotDetermined)
{
    ASSERT_POSTGRES_CLUSTER();
    loadFrontBaseAdaptor();
    // Copied into a string, because setenv may change the buffer that getenv returned.
    std::string port = getenv("PGPORT");
    setenv("PGPORT", "1", 1);
    auto host = frontBaseHostChannel();
    // Restored right after the channel is made, so that createTestDatabase below reaches the real
    // cluster. The database then does exist, and -1 comes from the unreachable server and not from
    // an unknown name.
    setenv("PGPORT", port.c_str(), 1);
    ASSERT_TRUE(host);
    auto name = text(createTestDatabase("unreached").c_str());
    EXPECT_EQ(host->statusForDatabaseNamed(*name), -1) << "never 0: a stopped database would close the user's windows";
    EXPECT_FALSE(host->createDatabaseNamed(*name));
    EXPECT_FALSE(host->startDatabaseNamed(*name));
    EXPECT_TRUE(host->stopDatabaseNamed(*name));
    EXPECT_FALSE(host->availableDatabaseNames());
}

} // namespace
