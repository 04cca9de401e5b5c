// The telematics client against a fake service on 127.0.0.1 that keeps each request and answers
// canned texts.

#include "Platform/Core/tests/FakeHTTPServer.h"
#include "Baserik/tests/FixtureFiles.h"
#include "Baserik/tests/LogCapture.h"
#include "Platform/Core/tests/RefusingPort.h"
#include "Linkomat/NavConcept/NavConceptExtension.h"
#include "Linkomat/NavConcept/SRNavConceptJSONRequest.h"
#include "Linkomat/NavConcept/SRNavConceptOrderRequests.h"
#include "Linkomat/NavConcept/SRNavConceptResponses.h"
#include "Linkomat/NavConcept/SRNavConceptVehicleRequests.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/TimeZone.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>

namespace {

// The login test sets no NavConceptClientKey, so this is the key the client must fall back to in
// the login body. If the client's built-in key changes, change it here too: expectNoSecretLogged
// searches the log for this text and would otherwise look for the wrong one.
constexpr const char* DefaultClientKey = "8d1e4b07c25a96e3f0b7d2c84a19e65f03b7c2d9";
// The JSON request must send this after "Basic " in its Authorization header while
// NavConceptRESTCredential is unset. The log check searches for it as well.
constexpr const char* DefaultCredential = "Tq8Bk0UhQd2Qk7QrYq4Zj8GgDi9Zi5Cu5Ax5Ug8Qy6Dd";

// A fixture that cannot be read becomes an empty text, so a missing file shows up later, as failed
// expectations on the parsed answer.
std::string requestFixture(const char* name) { return readFileContents(std::string(TEST_FIXTURES_DIR "/") + name).value_or(""); }

std::string soapAnswer(std::string_view body) { return FakeHTTPServer::answer("200 OK", body, "Content-Type: text/xml; charset=utf-8\r\n"); }

// A value of another class gives a marker text that matches no expectation, so a Number where a
// String is expected fails with a readable message.
std::string textOf(const Object* value)
{
    auto* text = as<const String>(value);
    return text ? text->utf8() : "(not a text)";
}

// Each test stores settings that lead the client to a fake server in this process, runs a request,
// and then compares what the server recorded and what the client made of the answer. The settings
// are shared by the whole process, so the fixture has to clear them between tests.
class NavConceptService : public ::testing::Test {
protected:
    // Googletest runs this even after a failed ASSERT, so a broken test leaves no host behind for
    // the next one. RequestsWithoutServiceHostOrConnectionAnswerNil depends on that: its first
    // request must find no host. A test that stores another key must add it to this list.
    void TearDown() override
    {
        for (const char* key : {"NavConceptServiceHost", "NavConceptServicePort", "NavConceptClientKey", "NavConceptRESTHost", "NavConceptRESTPort",
                 "NavConceptRESTCredential", "navKonzeptJSONLastNoteID"})
            UserDefaults::standardUserDefaults().removeObjectForKey(*String::withUTF8(key));
    }

    static void set(const char* key, Ref<Object> value) { UserDefaults::standardUserDefaults().setObjectForKey(value.get(), *String::withUTF8(key)); }

    // Covers the SOAP requests only. The JSON request has a host and port setting of its own,
    // which its test stores directly.
    static void useService(const FakeHTTPServer& server)
    {
        set("NavConceptServiceHost", "127.0.0.1"_s);
        set("NavConceptServicePort", Number::numberWithInt(server.port()));
    }

    // No log line may show the client key or the credential.
    void expectNoSecretLogged()
    {
        // Looks at the lines captured so far, so call it after the requests whose logging it is to
        // check.
        for (const std::string& line : log.lines) {
            EXPECT_EQ(line.find(DefaultClientKey), std::string::npos) << line;
            EXPECT_EQ(line.find(DefaultCredential), std::string::npos) << line;
        }
    }

    // Constructed with the fixture, before the test body runs, so the log lines of the body's
    // requests are caught.
    LogCapture log;
};

TEST_F(NavConceptService, LoginPostsTheClientKeyAndKeepsTheSession)
{
    // The session sits deep in the envelope here, while the next test sends the same two elements
    // bare. Both must work, so the login may not depend on the elements around them.
    FakeHTTPServer server({soapAnswer("<soap:Envelope><soap:Body><PerformLoginResponse><PerformLoginResult>"
                                      "<LOGGEDIN>true</LOGGEDIN><SSESSION>s-4711</SSESSION></PerformLoginResult></PerformLoginResponse>"
                                      "</soap:Body></soap:Envelope>")});
    useService(server);
    auto login = make<SRNavConceptPerformLoginRequest>();
    Ref<String> answer = login->executeRequest();
    ASSERT_TRUE(answer);
    EXPECT_NE(answer->utf8().find("<SSESSION>s-4711</SSESSION>"), std::string::npos);
    ASSERT_TRUE(login->sessionIdent());
    EXPECT_EQ(login->sessionIdent()->utf8(), "s-4711");

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const FakeHTTPServer::Request& request = requests[0];
    // The head is compared as a whole, so the order and spelling of the headers count, and so does
    // the Host line without a port. The length comes from the received body, which lets the body's
    // template change without touching this text.
    EXPECT_EQ(request.head, "POST /V1.0.0.1/NavLogin.asmx HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml; charset=utf-8\r\n"
                            "Content-Length: " + std::to_string(request.body.size()) + "\r\n\r\n");
    EXPECT_NE(request.body.find(std::string("<clientKey>") + DefaultClientKey + "</clientKey>"), std::string::npos) << request.body;
    EXPECT_NE(request.body.find("<ex></ex>"), std::string::npos);
    expectNoSecretLogged();
}

TEST_F(NavConceptService, LoginWithoutTheMarkersKeepsTheSessionItHad)
{
    // The fake gives these answers in turn to three logins of one request object: a good one, a
    // refusal without a session, and a session whose closing tag is missing. Only the first may
    // set the session.
    FakeHTTPServer server({soapAnswer("<LOGGEDIN>true</LOGGEDIN><SSESSION>first</SSESSION>"), soapAnswer("<LOGGEDIN>false</LOGGEDIN>"),
        soapAnswer("<LOGGEDIN>true</LOGGEDIN><SSESSION>unclosed")});
    useService(server);
    set("NavConceptClientKey", "site-key"_s);
    auto login = make<SRNavConceptPerformLoginRequest>();
    login->executeRequest();
    EXPECT_EQ(textOf(login->sessionIdent().get()), "first");
    // A refused login still returns the service's text, and the old session stays. A non-null
    // sessionIdent therefore does not prove that the latest login succeeded.
    EXPECT_EQ(login->executeRequest()->utf8(), "<LOGGEDIN>false</LOGGEDIN>");
    login->executeRequest();
    EXPECT_EQ(textOf(login->sessionIdent().get()), "first");
    // The stored setting takes precedence over the built-in key.
    EXPECT_NE(server.requests()[0].body.find("<clientKey>site-key</clientKey>"), std::string::npos);
}

// The must-show exchange: the request's head, its Content-Length in bytes and its body, and the
// canned answer read into the response.
TEST_F(NavConceptService, CarsOfASessionAreReadFromTheAnswer)
{
    FakeHTTPServer server({soapAnswer(requestFixture("cars-answer.xml"))});
    useService(server);
    auto request = initWithSessionIdent<SRNavConceptGetCarsRequest>("s-4711"_s.get());
    Ref<String> answer = request->executeRequest();
    ASSERT_TRUE(answer);
    auto response = make<SRNavConceptGetCarsResponse>();
    // Null until an answer has been scanned, which tells an unread response from one that has been
    // read.
    EXPECT_EQ(response->carDics(), nullptr);
    // executeRequest only returns the raw text. Reading it into the response object is a separate
    // step that the caller has to take.
    scanNavConceptGetCarsResponseFromString(*answer, response.get());
    ASSERT_TRUE(response->carDics());
    // Stops the test here if the count is off, since the next lines index up to 2.
    ASSERT_EQ(response->carDics()->count(), 3u);
    // Each car is a dictionary under upper-case keys. Its values stay texts: the ID below is "19",
    // and a Number would make textOf return its marker.
    EXPECT_EQ(textOf(as<Dictionary>(response->carDics()->objectAtIndex(0))->objectForKey(*"NAME"_s)), "MZ-AB 123");
    EXPECT_EQ(textOf(as<Dictionary>(response->carDics()->objectAtIndex(2))->objectForKey(*"ID"_s)), "19");

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].requestLine(), "POST /V1.0.0.1/NavSync.asmx HTTP/1.1");
    EXPECT_NE(requests[0].body.find("<sessionIdent>s-4711</sessionIdent>"), std::string::npos);
}

TEST_F(NavConceptService, ValuesAreXMLQuotedAndCountedInBytes)
{
    FakeHTTPServer server({soapAnswer("<SendMessageResponse><SendMessageResult><OK>true</OK></SendMessageResult></SendMessageResponse>")});
    useService(server);
    auto request = initWithSessionIdent<SRNavConceptSendMessageRequest>("s"_s.get());
    // Holds the characters that XML reserves, which must arrive as entities, beside two umlauts,
    // which must arrive unchanged as UTF-8.
    request->setMessage(String::withUTF8("Bitte <sofort> zu Müller & Söhne, \"Tor 3\"").get(), "MZ-AB 123"_s.get());
    Ref<String> answer = request->executeRequest();
    auto response = make<SRNavConceptSendMessageResponse>();
    scanNavConceptSendMessageResponseFromString(*answer, response.get());
    EXPECT_TRUE(response->success());

    // Copied out of the list, so it stays valid whatever requests() returns. If no request
    // arrived, at() throws and googletest reports a failure.
    const FakeHTTPServer::Request request0 = server.requests().at(0);
    EXPECT_NE(request0.body.find("<message>Bitte &lt;sofort&gt; zu Müller &amp; Söhne, &quot;Tor 3&quot;</message>"), std::string::npos)
        << request0.body;
    EXPECT_NE(request0.body.find("<nc_vehicleIdent>MZ-AB 123</nc_vehicleIdent>"), std::string::npos);
    // The two umlauts take two bytes each in UTF-8, so a length counted in characters would be at
    // least 2 too small and the service would cut off the end of the body.
    EXPECT_EQ(request0.header("Content-Length"), std::to_string(request0.body.size()));
    EXPECT_EQ(request0.requestLine(), "POST /V1.0.0.1/NavSend1.asmx HTTP/1.1");
}

TEST_F(NavConceptService, RequestsWithoutServiceHostOrConnectionAnswerNil)
{
    // Has to come before the settings below: this is the case without a host, the later ones meet
    // a port that refuses the connection. Both must end in nil, not in an exception.
    EXPECT_EQ(make<SRNavConceptPerformLoginRequest>()->executeRequest(), nullptr);
    RefusingPort refusing;
    set("NavConceptServiceHost", "127.0.0.1"_s);
    set("NavConceptServicePort", Number::numberWithInt(refusing.port()));
    EXPECT_EQ(initWithSessionIdent<SRNavConceptGetCarsRequest>(nullptr)->executeRequest(), nullptr);
    EXPECT_EQ(make<SRNavConceptRequest>()->executeRequest(), nullptr);
    expectNoSecretLogged();
}

TEST_F(NavConceptService, JSONRequestSendsTheCredentialAndAnswersTheBody)
{
    FakeHTTPServer server({FakeHTTPServer::answer("200 OK", "[{\"id\": 1}]", "Content-Type: application/json\r\n")});
    set("NavConceptRESTHost", "127.0.0.1"_s);
    set("NavConceptRESTPort", Number::numberWithInt(server.port()));
    Ref<String> answer = make<SRNavConceptJSONRequest>()->executeRequest();
    EXPECT_EQ(textOf(answer.get()), "[{\"id\": 1}]");

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // This GET carries a form body, so its length belongs in the head: "vehicleid=" has 10 bytes
    // and "24841" has 5, which makes 15.
    EXPECT_EQ(requests[0].head, std::string("GET /restapi/Displays/ShippingInvoice/ HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                            "Accept: text/html\r\nAuthorization: Basic ")
            + DefaultCredential + "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 15\r\n\r\n");
    EXPECT_EQ(requests[0].body, "vehicleid=24841");
    expectNoSecretLogged();
}

TEST_F(NavConceptService, JSONRequestPathEncodesTheLastNote)
{
    // Needs no server, because the path is only built here and not sent.
    auto request = make<SRNavConceptJSONRequest>();
    EXPECT_EQ(request->requestString()->utf8(), "/restapi/Displays/ShippingInvoice/?lastID=0");
    set("navKonzeptJSONLastNoteID", Number::numberWithInt(815));
    // The same request object gives a new path after the setting changes, so the note ID is read
    // at each call and not kept from construction.
    EXPECT_EQ(request->requestString()->utf8(), "/restapi/Displays/ShippingInvoice/?lastID=815");
    set("navKonzeptJSONLastNoteID", "5&vehicleid=1"_s);
    // Encoding "&" as %26 and "=" as %3D keeps the whole value inside lastID. Unencoded, it would
    // add a second parameter, vehicleid.
    EXPECT_EQ(request->requestString()->utf8(), "/restapi/Displays/ShippingInvoice/?lastID=5%26vehicleid%3D1");
}

TEST(NavConceptPlaceholders, EachClassAnswersItsKeysAndHandsTheRestToItsBase)
{
    auto base = make<SRNavConceptRequest>();
    // Only the class is checked, because the value depends on the moment of the call.
    EXPECT_TRUE(as<String>(base->valueForKey(*"ncTimestampString"_s)));
    EXPECT_EQ(base->valueForKey(*"sessionIdent"_s), nullptr);
    auto login = make<SRNavConceptPerformLoginRequest>();
    // The login request gives nil for a key that SRNavConceptRequest answers, so a login template
    // cannot use the timestamp placeholder.
    EXPECT_EQ(login->valueForKey(*"ncTimestampString"_s), nullptr);
    EXPECT_EQ(textOf(login->valueForKey(*"ex"_s).get()), "");

    // The vehicle and last ID come from this request's setters, the session from its initializer.
    // A key that belongs to another request, such as "message", gives nil.
    auto poses = initWithSessionIdent<SRNavConceptGetPosesRequest>("s-1"_s.get());
    poses->setVehicleIdent("V-9"_s.get());
    poses->setLastId("1200"_s.get());
    EXPECT_EQ(textOf(poses->valueForKey(*"vehicleIdent"_s).get()), "V-9");
    EXPECT_EQ(textOf(poses->valueForKey(*"lastId"_s).get()), "1200");
    EXPECT_EQ(textOf(poses->valueForKey(*"sessionIdent"_s).get()), "s-1");
    EXPECT_EQ(poses->valueForKey(*"message"_s), nullptr);
}

TEST(NavConceptPlaceholders, RoutesOverviewStartsAtThreeOClockOfItsDay)
{
    auto zone = TimeZone::timeZoneWithName(*"Europe/Berlin"_s);
    auto request = initWithSessionIdent<SRNavConceptGetRoutesOverviewRequest>("s"_s.get());
    // The late hour shows that the clock time is replaced, not shifted: adding three hours to
    // 23:59:30 would land on March 6, but the stamp must stay on March 5.
    request->setDate(Date::dateWithYear(2024, 3, 5, 23, 59, 30, zone.get()).get());
    EXPECT_EQ(textOf(request->valueForKey(*"fromStamp"_s).get()), "2024-03-05T03:00:00");
}

TEST(NavConceptPlaceholders, OrdersAreAskedForSinceOneDayBeforeFilling)
{
    auto request = initWithSessionIdent<SRNavConceptGetOrdersRequest>("s"_s.get());
    request->setLastLogID(Number::numberWithInt(42).get());
    // Read through descriptionOf because the value may still be the Number that was set, for which
    // textOf would give its marker.
    EXPECT_EQ(descriptionOf(request->valueForKey(*"lastLogID"_s).get())->utf8(), "42");
    // The same clock time of the day before, in the local zone, reckoned by the C library.
    auto dayBefore = [](std::time_t now) {
        std::tm local {};
        localtime_r(&now, &local);
        // On the first of a month this gives day 0, which mktime turns into the last day of the
        // month before: March 1, 2024 becomes February 29.
        local.tm_mday -= 1;
        // Lets mktime find out whether summer time applied on that day. Keeping today's flag would
        // move the result by an hour when the clocks changed in between.
        local.tm_isdst = -1;
        const std::time_t then = std::mktime(&local);
        localtime_r(&then, &local);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
        return std::string(text);
    };
    // The precise clock, as the request's: time() reads a coarse one that may still name the
    // second before.
    const auto now = [] { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); };
    // The second may tick over while the request builds its stamp, so the expectation is taken
    // once before and once after, and the stamp must lie between the two.
    const std::string earliest = dayBefore(now());
    const std::string stamp = textOf(request->valueForKey(*"lastLogTimestamp"_s).get());
    const std::string latest = dayBefore(now());
    // Texts of this form order like the times they name.
    EXPECT_LE(earliest, stamp);
    EXPECT_LE(stamp, latest);
    // The order alone would let a suffix through: "...:05.5" sorts between "...:05" and "...:06".
    // Equal length rules out fractions and zone marks.
    EXPECT_EQ(stamp.size(), earliest.size()) << stamp;
}

TEST(NavConceptPlaceholders, FilesAreSentWithSizeBase64LinesAndSHA1)
{
    auto request = initWithSessionIdent<SRNavConceptSendFileRequest>("s"_s.get());
    request->setFilename("route.txt"_s.get(), Data::withString("The quick brown fox jumps over the lazy dog").get(), "V-1"_s.get());
    // Counts the raw bytes of the content, not the longer Base64 text.
    EXPECT_EQ(textOf(request->valueForKey(*"filesize"_s).get()), "43");
    // Despite its name, the key carries the SHA-1 of the raw content in lower-case hex.
    EXPECT_EQ(textOf(request->valueForKey(*"crc"_s).get()), "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12");
    // Lines break after 32 characters, which is 24 bytes of content. The 43 bytes give one full
    // line and a second of 28 characters for the other 19 bytes, with no line break at the end.
    EXPECT_EQ(textOf(request->valueForKey(*"encodedData"_s).get()), "VGhlIHF1aWNrIGJyb3duIGZveCBqdW1w\ncyBvdmVyIHRoZSBsYXp5IGRvZw==");
    EXPECT_EQ(textOf(request->valueForKey(*"filename"_s).get()), "route.txt");
    EXPECT_EQ(textOf(request->valueForKey(*"nc_vehicleIdent"_s).get()), "V-1");
}

TEST(NavConceptPlaceholders, TourRequestsAskTheirTourObjectFirst)
{
    // Holds a sessionIdent of its own to show who wins: the tour's value hides the "s-1" the
    // request was made with. Keys it lacks, such as the timestamp, are then answered by the
    // request.
    auto tourEvent = Dictionary::withEntries({{"orderNumber"_s, "A-17"_s}, {"sessionIdent"_s, "from the tour"_s}});
    auto add = initWithSessionIdent<SRNavConceptItemAddOrderRequest>("s-1"_s.get());
    add->setTourEvent(tourEvent.get());
    EXPECT_EQ(textOf(add->valueForKey(*"orderNumber"_s).get()), "A-17");
    EXPECT_EQ(textOf(add->valueForKey(*"sessionIdent"_s).get()), "from the tour");
    EXPECT_TRUE(as<String>(add->valueForKey(*"ncTimestampString"_s)));
    EXPECT_EQ(add->valueForKey(*"unknown"_s), nullptr);

    // An object that knows no such key: the request's own keys answer.
    auto change = initWithSessionIdent<SRNavConceptItemChangeOrderRequest>("s-2"_s.get());
    change->setTour(make<Object>().get());
    EXPECT_EQ(textOf(change->valueForKey(*"sessionIdent"_s).get()), "s-2");
    // Nil when neither the tour object nor the request knows the key.
    EXPECT_EQ(change->valueForKey(*"orderNumber"_s), nullptr);
}

} // namespace
