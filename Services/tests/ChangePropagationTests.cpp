// Change propagation between two client processes on one SQLite file with the change-ticket
// service running: process A (TicketClient) saves, this process (B) holds the notes and a display
// group over them and must see A's changes, by polling and by multicast; A's own tickets leave
// its values alone.

#include "Baserik/tests/ServiceProcess.h"
#include "TicketTestModel.h"

#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Baserik/Sockets/SRFileHandle.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/ChangePropagation/OVUDPMultiThreading.h"
#include "Entavo/ChangePropagation/ZanterServiceProtocol.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/FormContexts/OVFormContext.h"
#include "Entavo/FormContexts/OVObjectProxy.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "OVSQLiteBundle/tests/SQLiteTestSupport.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <functional>
#include <map>
#include <sstream>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

constexpr double WaitSeconds = 30;
constexpr const char* NoLoopbackMulticast =
    "multicast datagrams to 224.1.2.3 do not travel over the loopback interface here; add a route with: ip route add 224.0.0.0/4 dev lo";

// Whether a datagram to the ticket group leaves through the loopback interface (and so stays on
// this host): the source address the kernel picks for it is a loopback one.
bool multicastGoesOverLoopback(int port)
{
    const int probe = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in group {};
    group.sin_family = AF_INET;
    group.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "224.1.2.3", &group.sin_addr);
    sockaddr_in source {};
    socklen_t length = sizeof source;
    const bool routed = connect(probe, reinterpret_cast<sockaddr*>(&group), sizeof group) == 0
        && getsockname(probe, reinterpret_cast<sockaddr*>(&source), &length) == 0;
    close(probe);
    return routed && (ntohl(source.sin_addr.s_addr) >> 24) == 127;
}

// Sends the bytes as one datagram from the address to the ticket group's port, through the
// loopback interface (where the receivers of these tests take the group's datagrams), or to the
// port on 127.0.0.1 when `toGroup` is false.
void sendDatagram(const char* fromAddress, int port, const Data& bytes, bool toGroup = true)
{
    const int sender = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in from {};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, fromAddress, &from.sin_addr);
    ASSERT_EQ(bind(sender, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
    const in_addr loopback {htonl(INADDR_LOOPBACK)};
    setsockopt(sender, IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof loopback);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, toGroup ? "224.1.2.3" : "127.0.0.1", &to.sin_addr);
    EXPECT_EQ(sendto(sender, bytes.bytes(), bytes.length(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to), static_cast<ssize_t>(bytes.length()));
    close(sender);
}

Ref<Data> ticketReport(Object* userInfo, Object* object = nullptr)
{
    auto notification = make<Notification>(Ref<String>(const_cast<Key*>(&OVObjectsGotModifiedExternallyNotification)), Ref<Object>(object),
        Ref<Dictionary>(as<Dictionary>(userInfo)));
    return SRSerializer::serializedObject(notification.get());
}

// Runs the main loop until the condition holds or the limit passes; answers the condition.
bool runUntil(const std::function<bool()>& condition, double seconds = WaitSeconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition() && std::chrono::steady_clock::now() < deadline)
        RunLoop::main().runOnce(0.02);
    return condition();
}

class ChangePropagationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadSQLiteAdaptor();
        ASSERT_NE(service_.port(), 0);
        file = folder / "Notes.sqlite";
        {
            ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
            auto creator = make<OVDatabaseEditingContext>();
            ASSERT_TRUE(creator->initWithModel(ticketTestModel(*file).get(), true, true));
            creator->shutdown();
        }
        runInFile(*file, "INSERT INTO TEST_NOTE (ID, NAME, AMOUNT) VALUES (1, 'one', 1), (2, 'two', 2), (3, 'three', 3)");
    }

    void TearDown() override
    {
        OVEditingContext::setUDPBroadcastingEnabled(false);
        notes = nullptr;
        if (context) {
            context->shutdown();
            runUntil([&] { return !context->handleUDPTrafficInBackgroundThreadIsRunning(); }, 5);
        }
    }

    // Process B: the application context, with a display group over the notes unless a form shows them.
    void openContext(bool withDisplayGroup = true)
    {
        context = make<OVApplicationContext>();
        ASSERT_TRUE(context->initWithModel(ticketTestModel(*file).get(), true));
        OVEditingContext::setUDPBroadcastingEnabled(true);
        if (!withDisplayGroup)
            return;
        notes = OVDisplayGroup::createDisplayGroupForEntityNamed(*text("Test_Note"), context.get());
        ASSERT_TRUE(notes);
        notes->fetch();
        runUntil([] { return false; }, 0.1);
        ASSERT_EQ(names(), (std::map<long long, std::string> {{1, "one"}, {2, "two"}, {3, "three"}}));
    }

    std::map<long long, std::string> names() const { return namesIn(*notes); }

    // The names of the notes a group displays, by key.
    static std::map<long long, std::string> namesIn(const OVDisplayGroup& group)
    {
        std::map<long long, std::string> shown;
        for (const auto& element : group.displayedObjects()) {
            auto* note = static_cast<OVObject*>(element.get());
            shown[as<Number>(note->primaryKey())->longLongValue()] = descriptionOf(note->valueForKey("name"_key).get())->utf8();
        }
        return shown;
    }

    Ref<Task> launchA(const std::string& mode, const char* scenario)
    {
        auto task = make<Task>();
        task->setLaunchPath(text(TICKET_CLIENT_PROGRAM));
        task->setArguments(Array::withObjects({Ref<Object>(file), String::withUTF8(std::to_string(service_.port())),
            String::withUTF8(mode), text(scenario)}));
        task->setCapturesStandardOutput(true);
        std::string error;
        EXPECT_TRUE(task->launch(&error)) << error;
        return task;
    }

    static std::vector<std::string> linesOf(Task& task)
    {
        task.waitUntilExit();
        auto output = task.standardOutputData();
        std::istringstream stream(output ? std::string(reinterpret_cast<const char*>(output->bytes()), output->length()) : std::string());
        std::vector<std::string> lines;
        for (std::string line; std::getline(stream, line);)
            lines.push_back(line);
        return lines;
    }

    // A's save as a group shows it: note 1 renamed (to its second name), a new note, note 2 gone.
    static bool showsAsChanges(const OVDisplayGroup& group)
    {
        auto shown = namesIn(group);
        return shown.size() == 3 && shown[1] == "later" && !shown.contains(2)
            && std::any_of(shown.begin(), shown.end(), [](const auto& entry) { return entry.second == "new"; });
    }

    void expectAsChangesAppear(const std::string& mode)
    {
        auto a = launchA(mode, "changes");
        const bool arrived = runUntil([&] { return showsAsChanges(*notes); });
        auto shown = names();
        EXPECT_TRUE(arrived) << "within " << WaitSeconds << " s; shown: " << shown.size() << " notes, note 1 \"" << shown[1] << "\"";
        EXPECT_EQ(descriptionOf(context->objectWithPrimaryKey(Number::numberWithInt(1).get(), *text("Test_Note"), true, true, 0)
                                    ->valueForKey("name"_key).get())->utf8(), "later")
            << "the object itself took the update";
        EXPECT_EQ(linesOf(*a), (std::vector<std::string> {"import later", "import later", "done"}))
            << "A's own tickets left its values alone, although the first one carries \"changed\"";
    }

    ServiceProcess service_ {TICKET_SERVICE_PROGRAM, {"--multicast", "off"}};
    ScopedUserDefault host_ {"UDP_SERVICE_HOST", "127.0.0.1"_s.get()};
    ScopedUserDefault port_ {"UDP_SERVICE_PORT", Number::numberWithInt(service_.port()).get()};
    ScratchFolder folder;
    Ref<String> file;
    Ref<OVApplicationContext> context;
    Ref<OVDisplayGroup> notes;
    LogCapture log;
};

TEST_F(ChangePropagationTest, AnotherProcessesSaveReachesObjectsAndDisplayGroupByPolling)
{
    ScopedUserDefault polling("UDP_POLLING", "YES"_s.get());
    ScopedUserDefault interval("UDP_POLLING_INTERVAL", "0.1"_s.get());
    openContext();
    EXPECT_FALSE(context->receivesUDPBroadcasts()) << "polling opens no socket";
    expectAsChangesAppear("polling");
}

// Nothing else in B shows the notes: the form imports A's tickets itself. The note A created
// reaches the form's group and, once the group takes it, the application context; the note A
// deleted leaves the form.
TEST_F(ChangePropagationTest, AnotherProcessesInsertsAndDeletionsReachAFormsDisplayGroup)
{
    ScopedUserDefault polling("UDP_POLLING", "YES"_s.get());
    ScopedUserDefault interval("UDP_POLLING_INTERVAL", "0.1"_s.get());
    openContext(false);
    auto form = OVFormContext::formContextWithApplicationContext(*context);
    auto formNotes = OVDisplayGroup::createDisplayGroupForEntityNamed(*text("Test_Note"), form.get());
    ASSERT_TRUE(formNotes);
    formNotes->fetch();
    ASSERT_EQ(namesIn(*formNotes), (std::map<long long, std::string> {{1, "one"}, {2, "two"}, {3, "three"}}));

    auto a = launchA("polling", "changes");
    EXPECT_TRUE(runUntil([&] { return showsAsChanges(*formNotes); })) << "within " << WaitSeconds << " s; shown: " << namesIn(*formNotes).size();
    for (const auto& element : formNotes->displayedObjects()) {
        auto* note = static_cast<OVObject*>(element.get());
        ASSERT_TRUE(note->isObjectProxy());
        OVObject* shared = static_cast<OVObjectProxy*>(note)->realObject();
        ASSERT_TRUE(shared);
        EXPECT_EQ(shared->editingContext(), context.get()) << descriptionOf(note->valueForKey("name"_key).get())->utf8();
        EXPECT_EQ(context->objectWithPrimaryKey(note->primaryKey().get(), *text("Test_Note"), true, true, 0).get(), shared);
    }
    auto held = form->objectsInContextWithFetchSpecification(
        *OVFetchSpecification::fetchSpecificationWithEntityName(text("Test_Note").get(), nullptr, nullptr));
    EXPECT_EQ(held->count(), 3u) << "the deleted note left the form";
    EXPECT_EQ(linesOf(*a), (std::vector<std::string> {"import later", "import later", "done"}));

    formNotes = nullptr;
    form->shutdown();
    runUntil([&] { return !form->handleUDPTrafficInBackgroundThreadIsRunning(); }, 5);
}

TEST_F(ChangePropagationTest, AnotherProcessesSaveReachesObjectsAndDisplayGroupByMulticast)
{
    const int udpPort = freeDatagramPort();
    if (!multicastGoesOverLoopback(udpPort))
        GTEST_SKIP() << NoLoopbackMulticast;
    ServiceProcess multicasting(TICKET_SERVICE_PROGRAM, {"--multicast", "224.1.2.3:" + std::to_string(udpPort)});
    ASSERT_NE(multicasting.port(), 0);
    ScopedUserDefault port("UDP_SERVICE_PORT", Number::numberWithInt(multicasting.port()).get());
    ScopedUserDefault multicastPort("UDP_MULTICAST_PORT", Number::numberWithInt(udpPort).get());
    openContext();
    ASSERT_TRUE(context->receivesUDPBroadcasts());
    auto a = launchA("multicast:" + std::to_string(udpPort), "changes");
    const bool arrived = runUntil([&] { return names().size() == 3 && names()[1] == "later"; });
    EXPECT_TRUE(arrived) << "no change within " << WaitSeconds << " s";
    EXPECT_EQ(linesOf(*a), (std::vector<std::string> {"import later", "import later", "done"}));
}

TEST_F(ChangePropagationTest, ASaveWhileTheServiceIsDownIsRegisteredOnceItIsBack)
{
    ScopedUserDefault polling("UDP_POLLING", "YES"_s.get());
    ScopedUserDefault interval("UDP_POLLING_INTERVAL", "0.1"_s.get());
    openContext();
    service_.stop();
    auto a = launchA("polling", "offline");
    // A's save does not wait for the service; B sees nothing while the service is away.
    ASSERT_TRUE(runUntil([&] { return rowsInFile(*file, "SELECT NAME FROM TEST_NOTE WHERE ID = 1") == std::vector<std::vector<std::string>> {{"offline"}}; }))
        << "A's save reached the file";
    runUntil([] { return false; }, 1);
    EXPECT_EQ(names()[1], "one");
    service_.restart();
    ASSERT_NE(service_.port(), 0);
    EXPECT_TRUE(runUntil([&] { return names()[1] == "offline"; })) << "the retried registration reached B";
    EXPECT_EQ(linesOf(*a), (std::vector<std::string> {"saved", "registered"}));
}

// A renames a note ten times within one polling interval of the default five seconds: the poll
// brings all ten of A's own tickets at once, and A keeps its last name; B, polling too, ends on it.
TEST_F(ChangePropagationTest, AClientsOwnTicketsComingBackTogetherLeaveItsLastValue)
{
    ScopedUserDefault polling("UDP_POLLING", "YES"_s.get());
    ScopedUserDefault interval("UDP_POLLING_INTERVAL", "0.1"_s.get());
    openContext();
    auto a = launchA("polling5", "renames");
    EXPECT_EQ(linesOf(*a), (std::vector<std::string> {"name v10"}));
    EXPECT_TRUE(runUntil([&] { return names()[1] == "v10"; })) << "B shows " << names()[1];
    EXPECT_EQ(rowsInFile(*file, "SELECT NAME FROM TEST_NOTE WHERE ID = 1"), (std::vector<std::vector<std::string>> {{"v10"}}));
}

// Receivers of several contexts (as of several processes of one user) share the configured port; a
// port another program holds exclusively is reported once, and the contexts poll the service
// instead, so another process's save still arrives.
TEST_F(ChangePropagationTest, APortHeldByAnotherProgramIsReportedOnceAndPollingTakesOver)
{
    const int shared = freeDatagramPort();
    {
        ScopedUserDefault multicastPort("UDP_MULTICAST_PORT", Number::numberWithInt(shared).get());
        openContext();
        auto second = make<OVApplicationContext>();
        ASSERT_TRUE(second->initWithModel(ticketTestModel(*file).get(), true));
        second->udpBroadCastingEnabled(nullptr);
        EXPECT_TRUE(context->receivesUDPBroadcasts());
        EXPECT_TRUE(second->receivesUDPBroadcasts()) << "two receivers on one port";
        second->shutdown();
        context->shutdown();
        context = nullptr;
    }

    const int exclusive = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(bind(exclusive, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    getsockname(exclusive, reinterpret_cast<sockaddr*>(&address), &length);
    ScopedUserDefault multicastPort("UDP_MULTICAST_PORT", Number::numberWithInt(ntohs(address.sin_port)).get());
    ScopedUserDefault interval("UDP_POLLING_INTERVAL", "0.1"_s.get());
    openContext();
    context->udpBroadCastingEnabled(nullptr);
    EXPECT_FALSE(context->receivesUDPBroadcasts());
    EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(), [](const std::string& line) { return line.find("cannot be used") != std::string::npos; }), 1)
        << "reported once";
    expectAsChangesAppear("polling");
    close(exclusive);
}

// A shutdown ends the ticket thread before it returns, also while a registration waits for the
// service: nothing of the context runs on after it.
TEST_F(ChangePropagationTest, AShutdownReturnsOnceTheTicketThreadEnded)
{
    openContext(false);
    service_.stop();
    auto note = context->objectWithPrimaryKey(Number::numberWithInt(1).get(), *text("Test_Note"));
    note->takeValueForKey(text("waiting").get(), &"name"_key);
    context->saveChanges();
    ASSERT_TRUE(runUntil([&] { return context->handleUDPTrafficInBackgroundThreadIsRunning(); }, 5));
    context->shutdown();
    EXPECT_FALSE(context->handleUDPTrafficInBackgroundThreadIsRunning());
    EXPECT_TRUE(log.containsText("The ticket thread terminates"));
}

// Tickets that must change nothing, handed to B directly: one naming an entity B's model lacks
// beside one it has (whose keys must still pair with the right names), and datagrams from a host
// that is not the service or holding more than plain values.
class TicketReceptionTest : public ChangePropagationTest {
protected:
    // Registers rows at the service as another client would; answers the ticket.
    Ref<String> registerAtService(Ref<Dictionary> updated, Ref<Dictionary> created)
    {
        OVSharedServiceLock lock;
        auto proxy = OVUDPMultiThreading::sharedProxyToUDPService();
        EXPECT_TRUE(proxy);
        return proxy ? as<String>(proxy->forwardInvocation(
                           Selector("registerUpdatedObjectsDic:validatedObjectsDic:createdObjectsDic:deletedObjectsDic:transactionVersion:"),
                           {updated, nullptr, created, nullptr, nullptr}))
                     : nullptr;
    }

    static Ref<Dictionary> noteRow(int key, const char* name)
    {
        return Dictionary::withEntries({{"id"_s, Number::numberWithInt(key)}, {"name"_s, text(name)}});
    }

    // Waits until B imported the ticket (or the limit passed).
    bool imported(const String& ticket)
    {
        bool done = false;
        auto observer = NotificationCenter::defaultCenter().observe(&OVEditingContextDidImportTicketNotification, context.get(),
            [&](Notification& notification) { done = done || ticket.isEqual(notification.userInfo()->objectForKey("ticket")); });
        return runUntil([&] { return done; }, 10);
    }
};

TEST_F(TicketReceptionTest, AnEntityTheModelLacksIsSkippedAndTheOthersStillApply)
{
    openContext();
    auto ticket = registerAtService(Dictionary::withEntries({{"Test_Note"_s, Array::withObjects({noteRow(3, "aligned")})}}),
        Dictionary::withEntries({{"Aaa_Unknown"_s, Array::withObjects({Dictionary::withEntries({{"key"_s, Number::numberWithInt(3)}})})}}));
    ASSERT_TRUE(ticket);
    context->handleReceivedNotification(make<Notification>(Ref<String>(const_cast<Key*>(&OVObjectsGotModifiedExternallyNotification)), nullptr,
        Dictionary::withEntries({{ticket, Array::withObjects({"Aaa_Unknown"_s, "Test_Note"_s})}})).get());
    ASSERT_TRUE(imported(*ticket));
    EXPECT_EQ(names(), (std::map<long long, std::string> {{1, "one"}, {2, "two"}, {3, "aligned"}}))
        << "the known entity paired with its own key name";
    EXPECT_TRUE(log.containsText("Aaa_Unknown")) << "the unknown entity is logged";
}

TEST_F(TicketReceptionTest, DatagramsFromOtherHostsOrWithOtherObjectsChangeNothing)
{
    const int udpPort = freeDatagramPort();
    ScopedUserDefault multicastPort("UDP_MULTICAST_PORT", Number::numberWithInt(udpPort).get());
    ScopedUserDefault loopback("UDP_MULTICAST_INTERFACE", "127.0.0.1"_s.get());
    openContext();
    ASSERT_TRUE(context->receivesUDPBroadcasts());
    auto ticket = registerAtService(Dictionary::withEntries({{"Test_Note"_s, Array::withObjects({noteRow(1, "received")})}}), nullptr);
    ASSERT_TRUE(ticket);
    const auto report = Dictionary::withEntries({{ticket, Array::withObjects({"Test_Note"_s})}});

    sendDatagram("127.0.0.2", udpPort, *ticketReport(report.get()));
    sendDatagram("127.0.0.1", udpPort, *ticketReport(report.get(), Date::date().get()));
    sendDatagram("127.0.0.1", udpPort, *SRSerializer::serializedObject(report.get()));
    ASSERT_TRUE(runUntil([&] { return log.containsText("no configured service host") && log.containsText("holds no notification"); }, 10));
    EXPECT_TRUE(log.containsText("is not taken from this peer")) << "the date inside the notification is not made";
    EXPECT_EQ(context->receivedTickets()->count(), 0u);
    EXPECT_EQ(names()[1], "one");

    // The same report from the service's host is taken.
    sendDatagram("127.0.0.1", udpPort, *ticketReport(report.get()));
    EXPECT_TRUE(runUntil([&] { return names()[1] == "received"; }, 10));
}

// Without a service host the receiver takes the group's datagrams on the loopback interface only,
// and none sent to its port at a plain address: of the two sent here (told apart by their
// senders), only the one to the group through loopback arrives, and is dropped, as no service host
// is configured.
TEST_F(TicketReceptionTest, WithoutAServiceHostOnlyTheGroupsDatagramsThroughLoopbackArrive)
{
    const int udpPort = freeDatagramPort();
    ScopedUserDefault multicastPort("UDP_MULTICAST_PORT", Number::numberWithInt(udpPort).get());
    ScopedUserDefault noService("UDP_SERVICE_HOST", ""_s.get());
    openContext();
    ASSERT_TRUE(context->receivesUDPBroadcasts());
    const auto report = Dictionary::withEntries({{"ticket"_s, Array::withObjects({"Test_Note"_s})}});
    sendDatagram("127.0.0.2", udpPort, *ticketReport(report.get()), false);
    sendDatagram("127.0.0.1", udpPort, *ticketReport(report.get()));
    ASSERT_TRUE(runUntil([&] { return log.containsText("A datagram from 127.0.0.1, which is no configured service host"); }, 10))
        << "the group's datagram through loopback did not arrive";
    runUntil([] { return false; }, 0.3);
    EXPECT_FALSE(log.containsText("A datagram from 127.0.0.2")) << "the datagram to the plain address arrived too";
}

TEST_F(TicketReceptionTest, TicketReportsArePostedOnceSortedAndOnlyOutsideUncommittedChanges)
{
    openContext();
    std::vector<std::string> posted;
    auto observer = NotificationCenter::defaultCenter().observe(&OVObjectsGotModifiedNotification, context.get(), [&](Notification& notification) {
        std::string item = descriptionOf(notification.userInfo()->objectForKey("ticket"))->utf8() + ":";
        for (const auto& name : *as<Array>(notification.userInfo()->objectForKey("entityNames")))
            item += " " + descriptionOf(name.get())->utf8();
        posted.push_back(item);
    });
    const auto report = [&](const std::string& ticket) {
        context->handleReceivedNotification(make<Notification>(Ref<String>(const_cast<Key*>(&OVObjectsGotModifiedExternallyNotification)),
            nullptr, Dictionary::withEntries({{String::withUTF8(ticket), Array::withObjects({"Test_Note"_s, "Aaa_Other"_s})}})).get());
    };
    report("t0");
    report("t0");
    EXPECT_EQ(posted, (std::vector<std::string> {"t0: Aaa_Other Test_Note"})) << "once, names sorted";
    for (int ticket = 1; ticket <= 10; ++ticket)
        report("t" + std::to_string(ticket));
    report("t0");
    EXPECT_EQ(posted.size(), 12u) << "the eleventh ticket pushed t0 out of the received ones";

    context->objectWithPrimaryKey(Number::numberWithInt(1).get(), *text("Test_Note"))->takeValueForKey(text("edited").get(), &"name"_key);
    report("t11");
    EXPECT_EQ(posted.size(), 12u) << "not while the context has uncommitted changes";
    EXPECT_EQ(context->queuedTicketItems(), 1u);
    context->saveChanges();
    EXPECT_EQ(posted.back(), "t11: Aaa_Other Test_Note") << "right after the save";
    EXPECT_EQ(context->queuedTicketItems(), 0u);

    // A deletion report takes the notes out of the context and the display group, posting nothing.
    context->handleReceivedNotification(make<Notification>(Ref<String>(const_cast<Key*>(&EntavoObjectModificationNotification)), nullptr,
        Dictionary::withEntries({{"deletedObjectsDic"_s, Dictionary::withEntries({{"Test_Note"_s, Array::withObjects({Number::numberWithInt(3)})}})}})).get());
    EXPECT_EQ(posted.size(), 13u);
    EXPECT_FALSE(names().contains(3));
    EXPECT_EQ(context->queuedTicketItems(), 0u);
}

} // namespace
