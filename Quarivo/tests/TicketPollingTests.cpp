// The application's polling of the change-ticket service program, started on a free port: the
// tickets another client registers there reach this process as
// OVObjectsGotModifiedExternallyNotification, each new ticket once.

#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Baserik/tests/LogCapture.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Baserik/tests/ServiceProcess.h"
#include "Baserik/tests/SocketTestSupport.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/ChangePropagation/OVTicketPoller.h"
#include "Entavo/ChangePropagation/OVUDPMultiThreading.h"
#include "Entavo/ChangePropagation/ZanterServiceProtocol.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Values/Number.h"
#include "Quarivo/Application/SRTicketPolling.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using TicketReport = std::map<std::string, std::vector<std::string>>;

// Copies the notification into standard containers, which compare by value and print in failures.
// The user info maps each ticket to an array of entity names; without user info the report is
// empty.
TicketReport reportOf(const Notification& notification)
{
    TicketReport report;
    if (auto* userInfo = notification.userInfo().get())
        for (const auto& [ticket, names] : *userInfo) {
            // The subscript creates the entry even when the array is empty, so a ticket posted
            // without names would still show up in the report.
            auto& entityNames = report[as<String>(ticket.get())->utf8()];
            for (const auto& name : *as<Array>(names.get()))
                entityNames.push_back(as<String>(name.get())->utf8());
        }
    return report;
}

// The condition is never true, so the loop runs for the full time. It serves the checks that
// nothing, or nothing more, is posted.
void runMainLoopFor(double seconds)
{
    runMainLoopUntil([] { return false; }, seconds);
}

// Each test gets its own service process and defaults that lead the pollers to it. Tests either
// call pollUDPTickets() directly or enable polling and run the main loop; in both cases the
// notifications collect in posted, one report for each.
class TicketPollingTest : public ::testing::Test {
protected:
    TicketPollingTest()
    {
        // No sender is named, so posts of the application and of an application context land in
        // the same list. The tests with contexts depend on that to notice a double post.
        observation_ = NotificationCenter::defaultCenter().observe(&OVObjectsGotModifiedExternallyNotification, nullptr,
            [this](Notification& notification) { posted.push_back(reportOf(notification)); });
    }

    // A save of another client, registered at the service: updated rows of each entity (none for
    // no entity); answers the ticket.
    std::string registerSave(const std::vector<const char*>& entityNames)
    {
        // Each entity gets a single updated row with the id 1, for example "Test_Note" with
        // [{"id": 1}]. Only the entity names come back in the reports.
        auto updated = MutableDictionary::dictionary();
        for (const char* entityName : entityNames)
            updated->setObjectForKey(Array::withObjects({Dictionary::withEntries({{"id"_s, Number::numberWithInt(1)}})}).get(), entityName);
        // The lock is taken before the shared proxy is fetched and held until the method returns,
        // so the remote call runs under it too.
        OVSharedServiceLock lock;
        auto proxy = OVUDPMultiThreading::sharedProxyToUDPService(true);
        EXPECT_TRUE(proxy) << "the service answers at port " << service_.port();
        // The three arguments follow the selector: updated, validated and created objects. With no
        // entity names null is sent, not an empty dictionary. Without a proxy the ticket is null
        // and the method answers an empty string, after a failed expectation.
        auto ticket = proxy ? as<String>(proxy->forwardInvocation(Selector("registerUpdatedObjectsDic:validatedObjectsDic:createdObjectsDic:"),
                                  {entityNames.empty() ? nullptr : Ref<Object>(updated), nullptr, nullptr}))
                            : nullptr;
        EXPECT_TRUE(ticket);
        return ticket ? ticket->utf8() : std::string();
    }

    ServiceProcess service_ {TICKET_SERVICE_PROGRAM, {"--multicast", "off"}};
    ScopedUserDefault host_ {"UDP_SERVICE_HOST", "127.0.0.1"_s};
    // Members are built in the order of declaration, so service_ has to stand above this line for
    // its port to be known. The port is read once; a restarted service is found only if it comes
    // back on the same one.
    ScopedUserDefault port_ {"UDP_SERVICE_PORT", Number::numberWithInt(service_.port())};
    // Short, so that half a second of main loop leaves room for about ten polls. A test that needs
    // another interval sets its own over this one.
    ScopedUserDefault interval_ {"UDP_POLLING_INTERVAL", "0.05"_s};
    // A reference that tests may set to null, to see what happens once the polling object is gone.
    Ref<SRTicketPolling> polling = make<SRTicketPolling>();
    std::vector<TicketReport> posted;

private:
    // Declared last and so destroyed first, before the posted list that its block writes to.
    ObserverToken observation_;
};

TEST_F(TicketPollingTest, ANewTicketIsPostedOnceAndAgainWhenItComesBack)
{
    ASSERT_NE(service_.port(), 0);
    const auto ticket = registerSave({"Test_Note", "Test_Article"});
    // The names are registered as Note, Article but expected as Article, Note. The comparison
    // depends on the order, so the report has to list them sorted.
    const TicketReport expected {{ticket, {"Test_Article", "Test_Note"}}};

    // These are direct calls with no main loop running, so the notification has to be posted
    // before pollUDPTickets() returns.
    polling->pollUDPTickets();
    polling->pollUDPTickets();
    ASSERT_EQ(posted, std::vector<TicketReport> {expected}) << "a ticket seen in two polls is posted once";

    // The same port answered by a service that holds no tickets: the ticket is gone.
    service_.stop();
    {
        // The first service must have stopped for its port to be free, and the inner block ends
        // this one before the restart needs the port again. On another port the poll below would
        // reach no service and prove nothing, hence the check that follows.
        ServiceProcess empty(TICKET_SERVICE_PROGRAM, {"--multicast", "off"}, service_.port());
        ASSERT_EQ(empty.port(), service_.port());
        polling->pollUDPTickets();
    }
    // The empty answer posts nothing, yet it makes the poller forget the ticket, which is why the
    // next poll can post it a second time.
    EXPECT_EQ(posted.size(), 1u);

    // No new save is registered after the restart, so the service has to offer the earlier ticket
    // again.
    service_.restart();
    ASSERT_NE(service_.port(), 0);
    polling->pollUDPTickets();
    EXPECT_EQ(posted, (std::vector<TicketReport> {expected, expected})) << "the ticket came back";
}

TEST_F(TicketPollingTest, ATicketWithoutEntitiesIsOnlyLogged)
{
    // The capture begins before the poll, so that the message falls into it.
    LogCapture log;
    const auto ticket = registerSave({});
    polling->pollUDPTickets();
    EXPECT_TRUE(posted.empty());
    EXPECT_TRUE(log.contains("The change ticket " + ticket + " names no entity"));
}

TEST_F(TicketPollingTest, TheFirstPollComesOneIntervalAfterEnabling)
{
    ScopedUserDefault pollingSetting("UDP_POLLING", "YES"_s);
    // Replaces the fixture's 0.05 seconds by an interval long enough to be told apart from an
    // immediate poll.
    ScopedUserDefault interval("UDP_POLLING_INTERVAL", "0.5"_s);
    // The ticket is there before polling is enabled, so a poll made at once would post it and the
    // wait would come out below 0.5.
    const auto ticket = registerSave({"Test_Note"});
    // Read before enabling: a clock read afterwards could miss part of the interval and measure
    // less than 0.5 although the poll was on time.
    const auto enabled = std::chrono::steady_clock::now();
    polling->udpBroadCastingEnabled(nullptr);
    ASSERT_TRUE(polling->udpPollingEnabled());
    ASSERT_TRUE(runMainLoopUntil([&] { return !posted.empty(); }, 10));
    const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - enabled;
    EXPECT_GE(waited.count(), 0.5);
    EXPECT_EQ(posted, (std::vector<TicketReport> {TicketReport {{ticket, {"Test_Note"}}}}));
}

TEST_F(TicketPollingTest, AnUnreachableServicePostsNothingAndIsAskedAgainAtTheNextPoll)
{
    ScopedUserDefault pollingSetting("UDP_POLLING", "YES"_s);
    const auto ticket = registerSave({"Test_Note"});
    service_.stop();
    polling->udpBroadCastingEnabled(nullptr);
    // At 0.05 seconds an interval, several polls fail in this time, not just the first.
    runMainLoopFor(0.5);
    EXPECT_TRUE(posted.empty());

    service_.restart();
    ASSERT_NE(service_.port(), 0);
    // Polling is not enabled again here, so only the series begun while the service was down can
    // bring the ticket.
    EXPECT_TRUE(runMainLoopUntil([&] { return !posted.empty(); }, 10)) << "polling went on after the failed polls";
    EXPECT_EQ(posted, (std::vector<TicketReport> {TicketReport {{ticket, {"Test_Note"}}}}));
}

// A plain TEST, because the fixture sets an interval of its own and would spoil the case with no
// setting. Zero, negative numbers and text that is no number fall back to 5; 0.25 is exact in
// binary, so comparing with == is sound.
TEST(TicketPollingIntervalTest, IsFiveSecondsUnlessSet)
{
    const struct {
        const char* setting;
        double expected;
    } cases[] = {{nullptr, 5}, {"0.25", 0.25}, {"0", 5}, {"-1", 5}, {"soon", 5}};
    for (const auto& testCase : cases) {
        std::optional<ScopedUserDefault> interval;
        if (testCase.setting)
            interval.emplace("UDP_POLLING_INTERVAL", String::withUTF8(testCase.setting));
        EXPECT_EQ(OVTicketPoller::pollingInterval(), testCase.expected) << (testCase.setting ? testCase.setting : "not set");
    }
}

TEST_F(TicketPollingTest, PollingDisabledByTheDefaultsStartsNothing)
{
    // With a ticket waiting, a poller started by mistake would have something to post.
    registerSave({"Test_Note"});
    // Polling takes both a yes and a host: the first two cases lack the yes, the third has it but
    // an empty host.
    const struct {
        const char* polling;
        const char* host;
    } cases[] = {{nullptr, "127.0.0.1"}, {"NO", "127.0.0.1"}, {"YES", ""}};
    for (const auto& testCase : cases) {
        std::optional<ScopedUserDefault> pollingSetting;
        if (testCase.polling)
            pollingSetting.emplace("UDP_POLLING", String::withUTF8(testCase.polling));
        ScopedUserDefault host("UDP_SERVICE_HOST", String::withUTF8(testCase.host));
        polling->udpBroadCastingEnabled(nullptr);
        EXPECT_FALSE(polling->udpPollingEnabled()) << (testCase.polling ? testCase.polling : "not set") << " " << testCase.host;
    }
    // The cases only ask for the flag; running the loop also shows that no poll was scheduled
    // behind it.
    runMainLoopFor(0.5);
    EXPECT_TRUE(posted.empty());
}

TEST_F(TicketPollingTest, DisablingEndsTheSeriesAndNothingPollsOnceTheObjectWent)
{
    ScopedUserDefault pollingSetting("UDP_POLLING", "YES"_s);
    polling->udpBroadCastingEnabled(nullptr);
    polling->udpBroadCastingDisabled(nullptr);
    EXPECT_FALSE(polling->udpPollingEnabled());
    // The poll already scheduled runs, finding nothing.
    runMainLoopFor(0.3);
    // Registered only after the leftover poll has had 0.3 seconds, six intervals, to run. Earlier,
    // that poll could find the ticket and post it.
    registerSave({"Test_Note"});
    runMainLoopFor(0.5);
    EXPECT_TRUE(posted.empty()) << "no poll after the one already scheduled";

    polling->udpBroadCastingEnabled(nullptr);
    // The object goes without being disabled first, while its next poll is still scheduled. The
    // ticket is waiting at the service, so a poll that ran anyway would show.
    polling = nullptr;
    runMainLoopFor(0.5);
    EXPECT_TRUE(posted.empty()) << "a poll of a polling object that went";
}

// Both the application and the application context answer the enabling notification; while the
// application polls, a context in polling mode only takes what the application posts, so each
// ticket is posted once. Without the application's polling the context polls itself.
TEST_F(TicketPollingTest, AnApplicationContextRunsNoPollerOfItsOwnWhileTheApplicationPolls)
{
    ScopedUserDefault pollingSetting("UDP_POLLING", "YES"_s);
    ScratchFolder folder;
    loadSQLiteAdaptor();
    auto file = folder / "Shop.sqlite";
    auto model = shopModel();
    model->setValuesFromConnectionDic(*connectionDictionary(
        {{"databaseName", text("Shop").get()}, {"pathToDatabase", file.get()}, {"userName", text("root").get()}, {"password", text("").get()}}));
    auto context = make<OVApplicationContext>();
    {
        // Covers the initialisation alone; the setting ends with this block.
        ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
        ASSERT_TRUE(context->initWithModel(model.get(), true, true));
    }
    endOfEvent();

    const auto ticket = registerSave({"Test_Article"});
    // Both are enabled before the main loop runs again, so the context gets no chance to poll in
    // between although it is enabled first.
    context->udpBroadCastingEnabled(nullptr);
    polling->udpBroadCastingEnabled(nullptr);
    ASSERT_TRUE(runMainLoopUntil([&] { return !posted.empty(); }, 10));
    // Time for a second poller, if there were one, to post the same ticket again.
    runMainLoopFor(0.5);
    EXPECT_EQ(posted.size(), 1u) << "only the application polled";

    polling->udpBroadCastingDisabled(nullptr);
    // The application's polling is disabled and released before the context is enabled anew, so
    // that the context finds no poller to defer to.
    polling = nullptr;
    posted.clear();
    context->udpBroadCastingEnabled(nullptr);
    EXPECT_TRUE(runMainLoopUntil([&] { return !posted.empty(); }, 10)) << "without the application the context polls";
    // The same ticket is expected with no new save, so the context's poller must not take it as
    // known from the application's posts.
    EXPECT_EQ(posted, (std::vector<TicketReport> {TicketReport {{ticket, {"Test_Article"}}}}));
    context->udpBroadCastingDisabled(nullptr);
    context->shutdown();
    endOfEvent();
}

// Contexts that began polling before the application did (and a second one beside them) share
// one poller, which gives way to the application's: each ticket is posted once.
TEST_F(TicketPollingTest, ContextsPollingBeforeTheApplicationLeaveOnePollerInTheProcess)
{
    ScopedUserDefault pollingSetting("UDP_POLLING", "YES"_s);
    // Releases the fixture's polling object, so that only the contexts can begin to poll.
    polling = nullptr;
    ScratchFolder folder;
    loadSQLiteAdaptor();
    auto file = folder / "Shop.sqlite";
    auto model = shopModel();
    model->setValuesFromConnectionDic(*connectionDictionary(
        {{"databaseName", text("Shop").get()}, {"pathToDatabase", file.get()}, {"userName", text("root").get()}, {"password", text("").get()}}));
    std::vector<Ref<OVApplicationContext>> contexts;
    // Both contexts use the same model and are enabled before the first ticket is registered.
    for (int count = 0; count < 2; ++count) {
        contexts.push_back(make<OVApplicationContext>());
        ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
        ASSERT_TRUE(contexts.back()->initWithModel(model.get(), true, true));
        contexts.back()->udpBroadCastingEnabled(nullptr);
    }
    endOfEvent();
    const auto first = registerSave({"Test_Article"});
    ASSERT_TRUE(runMainLoopUntil([&] { return !posted.empty(); }, 10));
    runMainLoopFor(0.5);
    EXPECT_EQ(posted.size(), 1u) << "two contexts, one poller";

    posted.clear();
    // The application joins while the contexts are already polling, the reverse of the order in
    // the test above.
    polling = make<SRTicketPolling>();
    polling->udpBroadCastingEnabled(nullptr);
    const auto second = registerSave({"Test_Note"});
    // One report can carry several tickets, so reports are counted by whether they contain the
    // ticket and not compared whole. A report with both first and second counts once for each.
    auto postsOf = [&](const std::string& ticket) {
        return std::count_if(posted.begin(), posted.end(), [&](const TicketReport& report) { return report.contains(ticket); });
    };
    ASSERT_TRUE(runMainLoopUntil([&] { return postsOf(second) > 0; }, 10));
    runMainLoopFor(0.5);
    EXPECT_EQ(postsOf(second), 1) << "the application's poller alone";
    // The new poller has not seen the first ticket and may post it once more. Zero passes as well;
    // two would mean that another poller is still at work.
    EXPECT_LE(postsOf(first), 1) << "the application's first answer, once";
    // Each context is disabled before it is shut down, so that no polling outlasts the test.
    for (auto& context : contexts) {
        context->udpBroadCastingDisabled(nullptr);
        context->shutdown();
    }
    endOfEvent();
}

} // namespace
