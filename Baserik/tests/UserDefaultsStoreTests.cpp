/*
 * Checks a settings store against real files: what it loads, what it falls back to, how it merges
 * with other writers and what it does when reading or writing fails. Stores are opened on a path,
 * changed in memory and written by synchronize(). The result is then read through a second store
 * or straight from disk with readDictionary(), which shows the file and not what a store
 * remembers. The tests of archiving, typed access and populating start from a dictionary instead.
 */
#include "Baserik/Defaults/SRUserDefaults.h"

#include "LogCapture.h"
#include "ObjectAssertions.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs with HOME set to a private temporary folder.
class UserDefaultsStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* home = std::getenv("HOME");
        // Copied at once, because the setenv call below may invalidate the pointer that getenv
        // returned.
        savedHome = home ? home : "";
        this->home = files.createPrivateTemporaryDirectory();
        ASSERT_TRUE(this->home);
        setenv("HOME", this->home->utf8().c_str(), 1);
    }
    void TearDown() override
    {
        setenv("HOME", savedHome.c_str(), 1);
        // The test framework calls TearDown even when SetUp failed, so there may be no folder to
        // remove.
        if (home)
            files.removeItemAtPath(*home);
    }

    Ref<String> inHome(const char* name) const { return home->stringByAppendingPathComponent(*String::withUTF8(name)); }
    void writeInHome(const char* name, std::string_view text) { ASSERT_TRUE(files.createFileAtPath(*inHome(name), Data::withString(text).get())); }
    // Gives null when the file cannot be read or when its top-level object is not a dictionary.
    Ref<Dictionary> readDictionary(const String& path) const
    {
        auto contents = Data::withContentsOfFile(path);
        return contents ? as<Dictionary>(PropertyList::propertyListFromData(*contents)) : nullptr;
    }

    FileManager& files = FileManager::defaultManager();
    std::string savedHome;
    Ref<String> home;
};

TEST_F(UserDefaultsStore, FileRoundTrip)
{
    auto path = inHome("settings.plist");
    auto store = SRUserDefaults::withFile(*path);
    EXPECT_EQ(store->defaults()->count(), 0u) << "a missing file without a fallback starts empty";
    store->setObjectForKey("Hamburg"_s.get(), *"city"_s);
    store->setIntegerForKey(42, *"port"_s);
    store->setBoolForKey(true, *"verbose"_s);
    ASSERT_TRUE(store->synchronize());

    // A second store has to get its values from the file. The number comes back as the text "42",
    // which integerForKey converts.
    auto reread = SRUserDefaults::withFile(*path);
    EXPECT_EQ(reread->stringForKey(*"city"_s)->utf8(), "Hamburg");
    EXPECT_EQ(reread->integerForKey(*"port"_s), 42);
    EXPECT_TRUE(reread->boolForKey(*"verbose"_s));

    EXPECT_FALSE(SRUserDefaults::withDictionary(nullptr)->synchronize()) << "a store without a file writes nothing";
}

TEST_F(UserDefaultsStore, MissingFileFallsBackToTheCommonFileButWritesItsOwn)
{
    // The common file lies in the same folder as the tool's own file, which does not exist yet.
    writeInHome("SRUserDefaults", "{ server = \"db.example\"; }");
    auto ownPath = inHome("SRUserDefaults_tool");
    auto store = SRUserDefaults::withFile(*ownPath);
    EXPECT_EQ(store->stringForKey(*"server"_s)->utf8(), "db.example");

    store->setObjectForKey("2"_s.get(), *"retries"_s);
    ASSERT_TRUE(store->synchronize());
    // The first write copies the fallback's entries into the own file together with the new key,
    // so the own file is complete without the common one.
    EXPECT_TRUE(equalObjects(readDictionary(*ownPath), Dictionary::withEntries({{"server"_s, "db.example"_s}, {"retries"_s, "2"_s}})));
    EXPECT_TRUE(equalObjects(readDictionary(*inHome("SRUserDefaults")), Dictionary::withEntries({{"server"_s, "db.example"_s}})));

    writeInHome("broken", "{ unterminated = ");
    LogCapture log;
    EXPECT_EQ(SRUserDefaults::withFile(*inHome("broken"))->stringForKey(*"server"_s)->utf8(), "db.example")
        << "a file that is no property list falls back too";
}

TEST_F(UserDefaultsStore, ADamagedFileIsKeptAsideNotWrittenOver)
{
    // Two kinds of damage: text that does not parse, and a valid property list whose top level is
    // an array instead of a dictionary.
    for (const char* damaged : {"{ unterminated = ", "(\"a list\", \"not settings\")"}) {
        SCOPED_TRACE(damaged);
        auto path = inHome("damaged.plist");
        writeInHome("damaged.plist", damaged);
        LogCapture log;
        auto store = SRUserDefaults::withFile(*path);
        // The temporary home has no common file in this test, so there is nothing to fall back to.
        EXPECT_EQ(store->defaults()->count(), 0u);
        store->setObjectForKey("new"_s.get(), *"written"_s);
        ASSERT_TRUE(store->synchronize());

        Ref<String> aside;
        auto names = files.contentsOfDirectoryAtPath(*home);
        // The end of the file name is not known in advance, so the copy is searched for by its
        // prefix.
        for (const auto& name : *names)
            if (static_cast<const String&>(*name).hasPrefix(*"damaged.plist.damaged-"_s))
                aside = inHome(static_cast<const String&>(*name).utf8().c_str());
        ASSERT_TRUE(aside) << "the damaged file is kept beside the new one";
        EXPECT_EQ(Data::withContentsOfFile(*aside)->view(), damaged);
        EXPECT_TRUE(std::any_of(log.lines.begin(), log.lines.end(), [&](const std::string& line) {
            return line.find("kept aside as " + aside->utf8()) != std::string::npos;
        })) << "the log says where it went";
        EXPECT_TRUE(equalObjects(readDictionary(*path), Dictionary::withEntries({{"written"_s, "new"_s}})));
        // Otherwise the search in the next round could find this round's copy.
        files.removeItemAtPath(*aside);
    }
}

// Each child process adds its own key to one file at the same moment; none may be lost.
TEST_F(UserDefaultsStore, ConcurrentWritersKeepEachOthersKeys)
{
    constexpr int Writers = 20;
    auto path = inHome("shared.plist");
    // The pipe serves as a starting gate: nothing is ever written to it, and closing its last
    // write end releases the waiting children.
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> children;
    for (int writer = 0; writer < Writers; ++writer) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Each child inherits the write end. If one kept it open, no read would reach the end
            // of the pipe and all children would wait forever.
            close(start[1]);
            char go;
            // Blocks until the parent and all children have closed the write end; a result of 0
            // then means end of file.
            bool started = read(start[0], &go, 1) == 0;
            auto store = SRUserDefaults::withFile(*path);
            store->setIntegerForKey(writer, *String::format("writer%d", writer));
            // _exit leaves without returning into the test, so no child runs TearDown and removes
            // the folder the others still write to. The exit status is the only thing the parent
            // learns from a child.
            _exit(started && store->synchronize() ? 0 : 1);
        }
        children.push_back(child);
    }
    close(start[0]);
    close(start[1]); // lets them all go at once
    // All children must have finished before the file is read, as a late writer's key would be
    // missing.
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    auto written = readDictionary(*path);
    ASSERT_TRUE(written);
    // A writer that replaced the file with its own view, without merging under a lock, would drop
    // keys and leave fewer than 20.
    EXPECT_EQ(written->count(), size_t(Writers)) << written->description()->utf8();
    for (int writer = 0; writer < Writers; ++writer)
        EXPECT_TRUE(equalObjects(Ref<Object>(written->objectForKey(*String::format("writer%d", writer))), String::format("%d", writer)))
            << "the property-list text keeps numbers as texts";
}

TEST_F(UserDefaultsStore, SynchronizingMergesWithWhatOthersWroteMeanwhile)
{
    auto path = inHome("settings.plist");
    writeInHome("settings.plist", "{ kept = a; changed = b; removed = c; }");
    // Both stores load the same three entries, so from here on mine holds the old value b for
    // "changed".
    auto mine = SRUserDefaults::withFile(*path);
    auto theirs = SRUserDefaults::withFile(*path);
    theirs->setObjectForKey("theirs"_s.get(), *"changed"_s);
    theirs->setObjectForKey("new"_s.get(), *"added"_s);
    ASSERT_TRUE(theirs->synchronize());

    mine->removeObjectForKey(*"removed"_s);
    mine->setObjectForKey("mine"_s.get(), *"own"_s);
    // Only the keys that mine touched may be applied to the file: "removed" goes and "own" comes.
    // Its outdated b must not overwrite the other store's value, since mine never set that key.
    ASSERT_TRUE(mine->synchronize());
    auto expected = Dictionary::withEntries({{"kept"_s, "a"_s}, {"changed"_s, "theirs"_s}, {"own"_s, "mine"_s}, {"added"_s, "new"_s}});
    EXPECT_TRUE(equalObjects(readDictionary(*path), expected)) << readDictionary(*path)->description()->utf8();
    EXPECT_TRUE(equalObjects(mine->defaults(), expected)) << "the store holds what it wrote";
}

TEST_F(UserDefaultsStore, SynchronizingKeepsThePrivateModeOfTheFile)
{
    auto path = inHome("connection.plist");
    writeInHome("connection.plist", "{ password = secret; }");
    // A file created anew would get its mode from the umask, for example 0644 with a umask of 022,
    // and the password would become readable to others.
    ASSERT_EQ(chmod(path->utf8().c_str(), 0600), 0);
    auto store = SRUserDefaults::withFile(*path);
    store->setObjectForKey("changed"_s.get(), *"password"_s);
    ASSERT_TRUE(store->synchronize());
    struct stat written {};
    ASSERT_EQ(stat(path->utf8().c_str(), &written), 0);
    // The mask strips the file type: a regular file with this mode has 0100600 in st_mode, which
    // leaves 0600.
    EXPECT_EQ(written.st_mode & 07777, 0600u);
}

TEST_F(UserDefaultsStore, AFailedWriteIsLogged)
{
    ASSERT_TRUE(files.createDirectoryAtPath(*inHome("folder"), false));
    // No folder for the lock file; a folder where the file should be.
    for (const char* name : {"missing/settings.plist", "folder"}) {
        auto path = inHome(name);
        auto store = SRUserDefaults::withFile(*path);
        store->setObjectForKey("x"_s.get(), *"key"_s);
        // Starts after the store has been opened, so that only the lines of synchronize() are
        // counted.
        LogCapture log;
        EXPECT_FALSE(store->synchronize());
        ASSERT_EQ(log.lines.size(), 1u) << name;
        EXPECT_TRUE(log.lines[0].starts_with("SRUserDefaults: cannot write " + path->utf8())) << log.lines[0];
    }
}

TEST_F(UserDefaultsStore, SharedStoreUsesTheProcessFile)
{
    auto& shared = SRUserDefaults::userDefaults();
    EXPECT_EQ(&shared, &SRUserDefaults::userDefaults());
    shared.setObjectForKey("yes"_s.get(), *"touched"_s);
    ASSERT_TRUE(shared.synchronize());
    auto path = home->stringByAppendingPathComponent(*String::format("SRUserDefaults_%@", ProcessInfo::processInfo().processName()));
    // The home folder is new for this test, so the file can only come from the synchronize()
    // above.
    EXPECT_TRUE(files.fileExistsAtPath(*path));
}

TEST_F(UserDefaultsStore, ArchivedDataRoundTrip)
{
    auto store = SRUserDefaults::withDictionary(Dictionary::withEntries({
        {"name"_s, "Lager Nord"_s},
        {"limit"_s, Number::numberWithInt(12)},
        {"hosts"_s, Array::withObjects({"a"_s, "b"_s})},
    }).get());
    // The archive keeps the kinds of the values, so the number is compared as a number here,
    // unlike after a trip through the property-list text.
    auto data = store->serializedData();
    ASSERT_TRUE(data);
    auto decoded = SRUserDefaults::withData(*data);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(equalObjects(decoded->defaults(), store->defaults()));

    // Half of a valid archive begins correctly and then breaks off; it has to give null and not a
    // partly filled store.
    auto truncated = Data::withBytes(data->bytes(), data->length() / 2);
    LogCapture log;
    for (const auto& undecodable : {Data::withString("no archive"), truncated})
        EXPECT_FALSE(SRUserDefaults::withData(*undecodable)) << describe(undecodable.get());
}

TEST_F(UserDefaultsStore, TypedAccessAndRegisteredDefaults)
{
    auto store = SRUserDefaults::withDictionary(Dictionary::withEntries({
        {"number"_s, Number::numberWithDouble(2.5)},
        {"text"_s, "7.25"_s},
        {"list"_s, Array::withObjects({"1"_s})},
    }).get());

    struct Case {
        const char* key;
        bool boolValue;
        int integerValue;
        float floatValue;
    };
    // Fractions are cut off for integers, 2.5 to 2 and "7.25" to 7. A value of an unsuitable kind
    // reads like a missing one: false or zero.
    for (const auto& testCase : {Case {"number", true, 2, 2.5f}, Case {"text", true, 7, 7.25f}, Case {"list", false, 0, 0.0f}, Case {"missing", false, 0, 0.0f}}) {
        auto key = String::withUTF8(testCase.key);
        EXPECT_EQ(store->boolForKey(*key), testCase.boolValue) << testCase.key;
        EXPECT_EQ(store->integerForKey(*key), testCase.integerValue) << testCase.key;
        EXPECT_EQ(store->floatForKey(*key), testCase.floatValue) << testCase.key;
    }
    // Numbers are not turned into text: stringForKey gives null for them.
    EXPECT_FALSE(store->stringForKey(*"number"_s));

    // Registered defaults only fill gaps: "text" keeps its stored value and "added" is taken over.
    store->registerDefaults(*Dictionary::withEntries({{"text"_s, "replaced?"_s}, {"added"_s, "new"_s}}));
    EXPECT_EQ(store->stringForKey(*"text"_s)->utf8(), "7.25");
    EXPECT_EQ(store->stringForKey(*"added"_s)->utf8(), "new");

    // Setting null works like removing the key.
    store->setObjectForKey(nullptr, *"added"_s);
    store->removeObjectForKey(*"text"_s);
    EXPECT_FALSE(store->objectForKey(*"added"_s));
    // The value "replaced?" registered above does not reappear once the stored one is removed.
    EXPECT_FALSE(store->objectForKey(*"text"_s));
}

TEST_F(UserDefaultsStore, PopulatingConvertsTextFormsIntoTheStandardDefaults)
{
    auto store = SRUserDefaults::withDictionary(Dictionary::withEntries({
        {"populated.a"_s, "YES"_s},
        {"populated.b"_s, "<int>42"_s},
        {"populated.c"_s, "abc"_s},
        {"populated.d"_s, "NO"_s},
        {"populated.e"_s, "<int>-9000000000"_s},
        {"populated.f"_s, Number::numberWithInt(3)},
        {"application"_s, "Lager"_s},
    }).get());
    LogCapture log;
    // "YES" and "NO" become booleans and a text starting with "<int>" becomes an integer; other
    // texts and real numbers pass unchanged. The value -9000000000 lies below the 32-bit minimum
    // of -2147483648, so the conversion needs 64 bits.
    store->populateToUserDefaults();

    auto& standard = UserDefaults::standardUserDefaults();
    struct Case {
        const char* key;
        Ref<Object> expected;
    };
    const Case cases[] = {
        {"populated.a", Number::numberWithBool(true)},
        {"populated.b", Number::numberWithLongLong(42)},
        {"populated.c", "abc"_s},
        {"populated.d", Number::numberWithBool(false)},
        {"populated.e", Number::numberWithLongLong(-9000000000LL)},
        {"populated.f", Number::numberWithInt(3)},
        // The test program is a tool, so it takes the application key over.
        {"application", "Lager"_s},
    };
    for (const auto& testCase : cases) {
        auto value = standard.objectForKey(*String::withUTF8(testCase.key));
        EXPECT_TRUE(equalObjects(value, testCase.expected)) << testCase.key;
        // Checks the kind apart from equality: what should be a number must not arrive as text,
        // nor the reverse.
        EXPECT_EQ(as<Number>(value) != nullptr, as<Number>(testCase.expected) != nullptr) << testCase.key << " keeps its kind";
    }
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("populateToUserDefaults"), std::string::npos);
}

} // namespace
