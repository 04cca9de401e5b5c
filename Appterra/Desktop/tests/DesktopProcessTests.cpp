// What only a desktop application does, seen in KitProbe, a desktop application in miniature: it
// logs on through the log-on panel until the log-on succeeds or the user cancels (on a database of
// the throwaway cluster behind the FrontBase client library whose ROOT has a password; the
// administration window as its system user), shows the error manager's messages in alerts, and
// shows the progress panel while it waits for a database server to start.

#include "Appterra/Meta/FBMetaController.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "OVFrontBaseBundle/tests/BothAdaptorsTestSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Values/Data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A database brought up by ROOT, whose password is then "geheim"; its name, empty on failure.
std::string frontBaseDatabaseWithRootPassword()
{
    loadFrontBaseAdaptor();
    ScratchFolder unused;
    auto connection = freshFrontBaseDatabase(unused);
    if (!connection)
        return "";
    ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
    auto meta = make<FBMetaController>();
    if (!meta->initWithConnectionDic(*connection, text("ROOT").get(), text("").get(), nullptr) || !meta->setPassword(*"geheim"_s, *"ROOT"_s)) {
        ADD_FAILURE() << textOfValue(SRErrorManager::errorMessage().get());
        return "";
    }
    return textOfValue(connection->objectForKey("databaseName"));
}

// Runs the probe in a scratch home folder (the log-on panel writes the users it saw to the
// defaults) and answers its standard output.
std::string runKitProbe(const std::vector<std::string>& words)
{
    ScratchFolder home;
    ScopedHome scopedHome(*home.path);
    auto arguments = MutableArray::array();
    for (const auto& word : words)
        arguments->addObject(String::withUTF8(word).get());
    Ref<Data> output;
    Ref<Data> error;
    int status = Task::run(*String::withUTF8(KIT_PROBE), arguments.get(), nullptr, &output, &error);
    EXPECT_EQ(status, 0) << (error ? std::string(error->view()) : "");
    return output ? std::string(output->view()) : "";
}

} // namespace

TEST(InteractiveLogOn, AWrongPasswordAsksAgainAndCancellingLogsNobodyOn)
{
    std::string database = frontBaseDatabaseWithRootPassword();
    ASSERT_FALSE(database.empty());
    struct Case {
        const char* name;
        std::vector<std::string> answers;
        const char* expected;
    };
    const Case cases[] = {
        {"wrong, then right", {"falsch", "geheim"}, "status: 2\nasked: 2\nresult: ROOT\n"},
        {"cancel at the first question", {"cancel", "geheim"}, "status: 2\nasked: 1\nresult: nil\nmeta controller: none\n"},
        {"wrong, then cancel", {"falsch", "cancel"}, "status: 2\nasked: 2\nresult: nil\nmeta controller: none\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> words {"log-on", database};
        words.insert(words.end(), c.answers.begin(), c.answers.end());
        // The alerts that tell of a refused log-on aside.
        std::string output = runKitProbe(words);
        std::string answered;
        size_t alerts = 0;
        for (size_t start = 0, end; start < output.size(); start = end + 1) {
            end = output.find('\n', start);
            std::string line = output.substr(start, end - start);
            (line.rfind("alert: ", 0) == 0 ? ++alerts : (answered += line + "\n", alerts));
        }
        EXPECT_EQ(answered, c.expected) << output;
        EXPECT_EQ(alerts > 0, c.answers.front() == "falsch") << output;
    }
}

TEST(InteractiveLogOn, TheAdministrationWindowProposesTheSystemUserAndDoesNotLetItBeChanged)
{
    std::string database = frontBaseDatabaseWithRootPassword();
    ASSERT_FALSE(database.empty());
    // The system user's password is ROOT's.
    std::string output = runKitProbe({"administer", database, "geheim"});
    EXPECT_NE(output.find("proposed: _SYSTEM | fixed\n"), std::string::npos) << output;
    EXPECT_NE(output.find("result: _SYSTEM | DatabaseManager | QuarivoController\n"), std::string::npos) << output;
}

TEST(DesktopMessages, OnlyTheMainThreadShowsMessagesAndAnEmptyOneSaysSo)
{
    std::string output = runKitProbe({"output-message"});
    EXPECT_NE(output.find("alert: KitProbe | KitProbe | No message available | [OK]\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("from a thread |"), std::string::npos) << "another thread shows nothing: " << output;
    EXPECT_NE(output.find("buffered: from a thread\n"), std::string::npos) << output;
    EXPECT_NE(output.find("| Replace the file? | [Replace] [Keep]\n"), std::string::npos) << "the alternate button first: " << output;
    EXPECT_NE(output.find("answer: 1\n"), std::string::npos) << "the first button answers 1: " << output;
}

TEST(DatabaseWaitProgress, ThePanelShowsTheDatabaseWhileItsServerIsAwaitedAndClosesEitherWay)
{
    const std::string shownWait = "wait: KitProbe | Waiting for the database Sales to start. | Cancel greyed | shown\n";
    struct Case {
        const char* name;
        std::vector<std::string> statuses;
        size_t waits;
        const char* result;
    };
    const Case cases[] = {
        {"running at the third question", {"1", "1", "2"}, 2, "started: yes\npanel: hidden\n"},
        {"never running", {"1"}, 10, "started: no\npanel: hidden\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> words {"wait-for-database"};
        words.insert(words.end(), c.statuses.begin(), c.statuses.end());
        std::string expected;
        for (size_t wait = 0; wait < c.waits; ++wait)
            expected += shownWait;
        EXPECT_EQ(runKitProbe(words), expected + c.result);
    }
}
