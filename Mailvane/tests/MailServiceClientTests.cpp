// The mail-service client against a fake service: a root object served over remote messaging on
// 127.0.0.1 by this process's main run loop, while the client calls from a thread of its own.

#include "Baserik/RemoteMessaging/SRPort.h"
#include "Baserik/RemoteMessaging/SRProtocol.h"
#include "Baserik/tests/CompactRendering.h"
#include "Baserik/tests/LogCapture.h"
#include "Platform/Core/tests/RefusingPort.h"
#include "Baserik/tests/SocketTestSupport.h"
#include "Mailvane/MailService/SRSimpleSMTPController.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>

// Answers each status question with the next of its statuses (nil while they last as nil) and
// keeps what it was called with, and through which port.
class MailServiceFake : public Object, public SRConnectionPortAware {
    // DEFINE_CLASS below binds the selectors the client sends to these methods, so the C++ names
    // may differ from the selectors.
    OBJECT_CLASS(MailServiceFake)
public:
    // Keeps the port of the connection in use, so that the start and status calls can note which
    // connection they came over.
    void setConnectionPort(SRPort* port) override { port_ = port; }
    Ref<Number> startSending(Ref<String> from, Ref<String> to, Ref<Array> ccs, Ref<String> subject, Ref<String> body)
    {
        calls.push_back("start " + from->utf8() + " " + to->utf8() + " " + render(ccs.get()) + " " + subject->utf8() + " " + body->utf8());
        // Stored as a counted reference, which keeps a closed port alive. Otherwise a new port
        // could get the old one's address, and comparing ports would take two connections for one.
        ports.emplace_back(port_);
        // The ticket the client has to repeat in its status questions, which then appear as
        // "status 815". The start with attachments gives 816 instead, so the two can be told
        // apart.
        return Number::numberWithInt(815);
    }
    Ref<Number> startSendingWithAttachments(Ref<String> from, Ref<String> to, Ref<Array> ccs, Ref<String> subject, Ref<String> body,
        Ref<Dictionary> attachments)
    {
        calls.push_back("start with attachments " + render(attachments.get()));
        return Number::numberWithInt(816);
    }
    Ref<String> statusForTicket(Ref<Number> ticket)
    {
        calls.push_back("status " + ticket->stringValue()->utf8());
        ports.emplace_back(port_);
        // An empty list answers like a queued nil: no status yet. A test that queues nothing thus
        // gets a service that never finishes.
        if (statuses.empty())
            return nullptr;
        // Taken out before erase, which destroys the element at the front.
        Ref<String> next = statuses.front();
        statuses.erase(statuses.begin());
        return next;
    }
    bool setForward(Ref<String> address, Ref<Number> preserveCopy, Ref<Number> autorespond, Ref<String> user)
    {
        // Rendered because the address and both flags may arrive as nil, which shows as "nil" in
        // the record.
        calls.push_back("forward " + render(address.get()) + " " + render(preserveCopy.get()) + " " + render(autorespond.get()) + " " + user->utf8());
        return true;
    }
    bool setAutoresponseText(Ref<String> text, Ref<String> user)
    {
        calls.push_back("autoresponse " + render(text.get()) + " " + user->utf8());
        // The opposite of setForward's answer, so a test sees that the client passes on the
        // service's answer and not a fixed value.
        return false;
    }
    Ref<Dictionary> forwardDicForUser(Ref<String> user)
    {
        return Dictionary::withEntries({{"forwardAddress"_s, "office@example.org"_s}, {"autorespond"_s, Number::numberWithInt(1)}});
    }

    // Tests fill this before the client starts and read the records after it ends. In between, the
    // fake is used on the main thread, so these members need no lock.
    std::vector<Ref<String>> statuses;
    std::vector<std::string> calls;
    // The ports of the start and status calls.
    std::vector<Ref<SRPort>> ports;

private:
    SRPort* port_ = nullptr;
};

// The selectors must be spelled as in quilletServiceProtocol, "staturForTicket:" included, or the
// client's calls find no method here.
DEFINE_CLASS(MailServiceFake, Object,
    c.adopts<SRConnectionPortAware>();
    c.method("startSendingMailFrom:to:ccs:subject:body:", &MailServiceFake::startSending);
    c.method("startSendingMailFrom:to:ccs:subject:body:attachments:", &MailServiceFake::startSendingWithAttachments);
    c.method("staturForTicket:", &MailServiceFake::statusForTicket);
    c.method("setForward:preserveCopy:autorespond:forUser:", &MailServiceFake::setForward);
    c.method("setAutoresponseText:forUser:", &MailServiceFake::setAutoresponseText);
    c.method("forwardDicForUser:", &MailServiceFake::forwardDicForUser););

namespace {

// Joins the fake, the shared client and the settings that lead one to the other. The controller
// keeps its connection per thread, so a client thread of its own gives each served test a fresh
// connection although the controller lives as long as the process.
class MailServiceClient : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The ports hold the service as their root object.
        service->ports.clear();
        // The client reads both settings at each call, and the test of the unreachable service
        // begins by expecting no host.
        UserDefaults::standardUserDefaults().removeObjectForKey(*"MailService_Host"_s);
        UserDefaults::standardUserDefaults().removeObjectForKey(*"MailService_Port"_s);
    }

    // Serves the fake for the steps, which run on a client thread.
    void withService(const std::function<void()>& steps)
    {
        // Created first because the settings need its port, and alive until this method ends, so
        // it serves for as long as the steps run.
        LoopbackRootServer server(service, quilletServiceProtocol());
        UserDefaults::standardUserDefaults().setObjectForKey("127.0.0.1"_s.get(), *"MailService_Host"_s);
        UserDefaults::standardUserDefaults().setObjectForKey(Number::numberWithInt(server.port()).get(), *"MailService_Port"_s);
        // The steps have finished when this returns, so tests can read the variables their lambdas
        // filled by reference.
        runClient(steps);
    }

    Ref<MailServiceFake> service = make<MailServiceFake>();
    SRSimpleSMTPController& client = SRSimpleSMTPController::controller();
    LogCapture log;
};

TEST_F(MailServiceClient, AnswersTheFirstStatusAfterPollingOnceASecond)
{
    // The client sleeps a second before each question, the first included. Two nils and a status
    // therefore take three questions and at least 3 seconds, the bound checked at the end.
    service->statuses = {nullptr, nullptr, "Sent"_s};
    Ref<String> status;
    std::chrono::duration<double> waited {};
    withService([&] {
        auto start = std::chrono::steady_clock::now();
        // Passes an empty attachment dictionary, which must choose the operation without
        // attachments: the record below begins with "start", not "start with attachments".
        status = client.sendMailFrom(*"office@example.org"_s, *"anna@example.org"_s, Array::withObjects({"ben@example.org"_s}).get(),
            *"Order 17"_s, *"Confirmed."_s, Dictionary::dictionary().get());
        waited = std::chrono::steady_clock::now() - start;
    });
    ASSERT_TRUE(status);
    EXPECT_EQ(status->utf8(), "Sent");
    EXPECT_EQ(service->calls, (std::vector<std::string> {"start office@example.org anna@example.org [\"ben@example.org\"] Order 17 Confirmed.",
                                  "status 815", "status 815", "status 815"}));
    EXPECT_GE(waited.count(), 3.0);
}

// A thread's mails go over one connection while the service keeps it open; after the service
// closed it, the next mail opens another, and its start is sent once.
TEST_F(MailServiceClient, AThreadsMailsShareOneConnectionWhileTheServiceKeepsIt)
{
    // One status for each mail, so each makes two calls: one start and one question. That gives
    // six recorded ports, 0 to 3 for the first two mails and 4 and 5 for the third.
    service->statuses = {"Sent"_s, "Sent"_s, "Sent"_s};
    std::vector<std::string> statuses;
    withService([&] {
        auto send = [&] { statuses.push_back(client.sendMailFrom(*"a@example.org"_s, *"b@example.org"_s, *"s"_s, *"b"_s)->utf8()); };
        send();
        send();
        // Run on the main thread, where the fake records its ports, and waited for: the connection
        // must be closed before the third mail checks whether it is still open.
        RunLoop::performOnMainThread([&] { service->ports.back()->handle().closeFile(); }, true);
        send();
    });
    EXPECT_EQ(statuses, (std::vector<std::string> {"Sent", "Sent", "Sent"}));
    const std::string start = "start a@example.org b@example.org nil s b";
    // Exactly three starts show that the lost connection did not cause a mail to be started twice.
    EXPECT_EQ(service->calls, (std::vector<std::string> {start, "status 815", start, "status 815", start, "status 815"}));
    ASSERT_EQ(service->ports.size(), 6u);
    for (size_t call : {1, 2, 3})
        EXPECT_EQ(service->ports[call], service->ports[0]) << "call " << call << " went over another connection";
    EXPECT_NE(service->ports[4], service->ports[0]) << "the third mail went over the closed connection";
    EXPECT_EQ(service->ports[5], service->ports[4]);
}

TEST_F(MailServiceClient, AttachmentsGoWithTheOperationThatTakesThem)
{
    // The first text that is not nil ends the polling and is returned as it is, whether it reports
    // success or failure.
    service->statuses = {"Mailbox full"_s};
    Ref<String> status;
    withService([&] {
        status = client.sendMailFrom(*"a@example.org"_s, *"b@example.org"_s, *"s"_s, *"b"_s,
            Dictionary::withEntries({{"plan.pdf"_s, Data::withString("%PDF")}}).get());
    });
    EXPECT_EQ(status->utf8(), "Mailbox full");
    ASSERT_FALSE(service->calls.empty());
    EXPECT_EQ(service->calls.front(), "start with attachments {plan.pdf:?Data}");
}

TEST_F(MailServiceClient, NoStatusWithinTenPollsIsReported)
{
    Ref<String> status;
    withService([&] { status = client.sendMailFrom(*"a@example.org"_s, *"b@example.org"_s, *"s"_s, *"b"_s); });
    EXPECT_EQ(status->utf8(), "No response after 10s!");
    // One start and ten questions. As no status is queued, the test takes at least ten seconds.
    EXPECT_EQ(service->calls.size(), 11u);
}

TEST_F(MailServiceClient, SettingsPassFlagsAsOneOrNil)
{
    // Both begin with the opposite of the expected answer, so a call that left them unset would
    // fail the test.
    bool forwarded = false;
    bool autoresponse = true;
    Ref<Dictionary> settings;
    withService([&] {
        forwarded = client.setForward("office@example.org"_s.get(), false, false, *"anna"_s);
        // Called for its arguments: a nil address must cross as nil, and a set flag as 1 beside an
        // unset one as nil.
        client.setForward(nullptr, true, false, *"ben"_s);
        autoresponse = client.setAutoresponseText(nullptr, *"anna"_s);
        settings = client.forwardDicForUser(*"anna"_s);
    });
    EXPECT_TRUE(forwarded);
    EXPECT_FALSE(autoresponse);
    // Three records for four calls, because the fake does not record forwardDicForUser.
    EXPECT_EQ(service->calls, (std::vector<std::string> {"forward \"office@example.org\" nil nil anna", "forward nil 1 nil ben",
                                  "autoresponse nil anna"}));
    EXPECT_EQ(render(settings.get()), R"({forwardAddress:"office@example.org",autorespond:1})");
}

TEST_F(MailServiceClient, AnUnreachableServiceGivesTheConnectionText)
{
    // Runs on the test's own thread without a server. With no host set, the format prints the nil
    // host as "(null)".
    Ref<String> unset = client.sendMailFrom(*"a@example.org"_s, *"b@example.org"_s, *"s"_s, *"b"_s);
    EXPECT_EQ(unset->utf8(), "Connection to (null) could not be established!");
    EXPECT_FALSE(client.setForward(nullptr, true, true, *"anna"_s));
    EXPECT_FALSE(client.setAutoresponseText("away"_s.get(), *"anna"_s));
    EXPECT_EQ(client.forwardDicForUser(*"anna"_s), nullptr);

    // Now a host is set but its port refuses the connection, so the text names the host. The
    // earlier failures do not stick, because a thread without a working session tries again at its
    // next call.
    RefusingPort refusing;
    UserDefaults::standardUserDefaults().setObjectForKey("127.0.0.1"_s.get(), *"MailService_Host"_s);
    UserDefaults::standardUserDefaults().setObjectForKey(Number::numberWithInt(refusing.port()).get(), *"MailService_Port"_s);
    EXPECT_EQ(client.sendMailFrom(*"a@example.org"_s, *"b@example.org"_s, *"s"_s, *"b"_s)->utf8(),
        "Connection to 127.0.0.1 could not be established!");
    EXPECT_TRUE(service->calls.empty());
}

} // namespace
