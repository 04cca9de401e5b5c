// The telematics requests: their query paths, the exchange with a stand-in HTTP server on the
// loopback interface and the readers of its CSV answers.

#include "Baserik/Maps/SRMapPresentableDictionary.h"
#include "Baserik/Telematics/SRYellowFoxRequest.h"
#include "Platform/Core/tests/FakeHTTPServer.h"
#include "LogCapture.h"
#include "ObjectAssertions.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

namespace {

// Gives "nil" for a null pointer as well as for an object of another type, so a missing timestamp
// fails as a text comparison and not as a crash.
std::string timestampText(const Object* value)
{
    auto* date = as<const Date>(value);
    return date ? date->descriptionWithCalendarFormat(*"%Y-%m-%d %H:%M:%S"_s)->utf8() : "nil";
}

// The empty line after the header is what lets the exchange find the body; a reply without it is
// answered with nil.
std::string plainReply(std::string_view body) { return "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + std::string(body); }

// Points the telematics settings at a stand-in server and sets the company; puts both back.
class TelematicsTest : public ::testing::Test {
protected:
    // Blanks and an ampersand in the company make every path show whether the value was encoded:
    // they must arrive as + and %26.
    void SetUp() override { SRYellowFoxRequest::setCompanyID("ACME & Co"_s.get()); }
    void TearDown() override
    {
        // Company and defaults outlive a single test, so they are reset here, which also happens
        // after a failed assertion. Otherwise a later test could send to a server that is gone.
        SRYellowFoxRequest::setCompanyID(nullptr);
        for (const char* key : {"SRYellowFoxRequest_HOST", "SRYellowFoxRequest_PORT", "SRYellowFoxRequest_DRIVERTIMESKEY"})
            UserDefaults::standardUserDefaults().removeObjectForKey(*String::withUTF8(key));
    }

    void useServer(const FakeHTTPServer& server)
    {
        UserDefaults::standardUserDefaults().setObjectForKey("127.0.0.1"_s.get(), *"SRYellowFoxRequest_HOST"_s);
        // The port is taken from the running server, so the server has to be created before the
        // settings are made.
        UserDefaults::standardUserDefaults().setObjectForKey(Number::numberWithInt(server.port()).get(), *"SRYellowFoxRequest_PORT"_s);
    }

    // As a member the capture exists before SetUp and until after TearDown, so it also covers
    // requests made by helpers.
    LogCapture log;
};

} // namespace

TEST_F(TelematicsTest, RequestPathsEncodeEachValue)
{
    // The time of day must not matter: 15:30 on 1 March has to give the whole day, from
    // 20240301000000 to 20240301235959.
    Ref<Date> day = Date::dateWithYear(2024, 3, 1, 15, 30, 0, nullptr);
    struct Case {
        Ref<SRYellowFoxRequest> request;
        const char* path;
    };
    // The group holds a question mark and an equals sign, which unencoded would read as a further
    // parameter.
    const Case cases[] = {
        {SRYellowFoxTracksVehicleRequest::initWithVehicleID("HH-AB 12"_s.get(), day.get()),
            "/rti/get_pos.php?company=ACME+%26+Co&vehicle=HH-AB+12&start=20240301000000&end=20240301235959&format=CSV"},
        {SRYellowFoxTrackVehicleRequest::initWithVehicleID("7"_s.get()),
            "/rti/get_pos.asp?company=ACME+%26+Co&vehicle=7&language=deu&gps=valid&mode=CSV"},
        {SRYellowFoxTrackVehiclesRequest::initWithGroupID("north?x=1"_s.get()),
            "/rti/get_pos.php?company=ACME+%26+Co&group=north%3Fx%3D1&language=deu&gps=valid&mode=CSV"},
        {SRYellowFoxCancelTourEventRequest::initWithVehicleID("7"_s.get(), Number::numberWithInt(4711).get()),
            "/rti/cancel_order.php?company=ACME+%26+Co&vehicle=7&customorderid=4711"},
        {SRYellowFoxPollSteerTimeRequest::initWithDriverID("D 1"_s.get()),
            "/rti/get_d8_driver_time.php?company=ACME+%26+Co&import=5D3C7E19F0B24A6E8C51D7F3092E4BAD&driver=D+1&format=CSV"},
    };
    for (const Case& testCase : cases)
        EXPECT_EQ(testCase.request->requestString()->utf8(), testCase.path);

    // A key in the defaults takes the place of the built-in one that the path above shows.
    UserDefaults::standardUserDefaults().setObjectForKey("0123"_s.get(), *"SRYellowFoxRequest_DRIVERTIMESKEY"_s);
    EXPECT_NE(SRYellowFoxPollSteerTimeRequest::initWithDriverID("D1"_s.get())->requestString()->utf8().find("&import=0123&"),
        std::string::npos);
    // The base class has no path of its own; it answers nil and logs a reminder to override the
    // method.
    EXPECT_EQ(make<SRYellowFoxRequest>()->requestString(), nullptr);
    EXPECT_TRUE(log.contains("Overwrite this in subclasses ..."));
}

TEST_F(TelematicsTest, TourEventAddressParts)
{
    struct Case {
        const char* street;
        const char* zip;
        const char* city;
        const char* addressPart;
    };
    // A trailing house number moves into hnr, so "Hauptstraße 12a" is split, with ß encoded as its
    // two UTF-8 bytes. "Weg 0" stays whole. Missing and empty parts leave out their parameter
    // entirely, name included.
    const Case cases[] = {
        {"Hauptstraße 12a", "20095", "Hamburg", "street=Hauptstra%C3%9Fe&hnr=12a&zipcode=20095&city=Hamburg&"},
        {"Am Ring", nullptr, nullptr, "street=Am+Ring&"},
        {"Weg 0", nullptr, "Kiel", "street=Weg+0&city=Kiel&"},
        {nullptr, nullptr, nullptr, ""},
        {"", "", "", ""},
    };
    for (const Case& testCase : cases) {
        auto order = MutableDictionary::dictionary();
        order->setObjectForKey("A-1"_s.get(), "customorderid");
        // The text imitates a parameter of its own; encoded, it stays within the single ordertext
        // value.
        order->setObjectForKey("Deliver & pay&ordertext=x"_s.get(), "orderText");
        // x is the longitude and y the latitude, while the path puts the latitude first.
        order->setObjectForKey(Number::numberWithDouble(9.99).get(), "x");
        order->setObjectForKey(Number::numberWithDouble(53.55).get(), "y");
        order->setObjectForKey("2024-03-01 15:30"_s.get(), "timestampString");
        // A null leaves the key out of the order, which is a different case from the row of empty
        // strings.
        if (testCase.street)
            order->setObjectForKey(String::withUTF8(testCase.street).get(), "street");
        if (testCase.zip)
            order->setObjectForKey(String::withUTF8(testCase.zip).get(), "zip");
        if (testCase.city)
            order->setObjectForKey(String::withUTF8(testCase.city).get(), "city");
        Ref<String> path = SRYellowFoxIssueTourEventRequest::initWithVehicleID("7"_s.get(), order.get())->requestString();
        // Each address part brings its own trailing ampersand, so the path stays well formed when
        // the part is empty.
        EXPECT_EQ(path->utf8(), std::string("/rti/do_order.asp?company=ACME+%26+Co&vehicle=7&textlayout=1&customorderid=A-1"
                                            "&ordertext=Deliver+%26+pay%26ordertext%3Dx&lat=53.55&lon=9.99&")
                + testCase.addressPart + "country=D&target_time=2024-03-01+15%3A30");
    }
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // prefix check.
    EXPECT_TRUE(log.lines.back().rfind("SRYellowFoxIssueTourEventRequest /rti/do_order.asp?company=***&vehicle=7", 0) == 0)
        << "the account stays out of the log: " << log.lines.back();
}

TEST_F(TelematicsTest, TheExchangeSendsAPlainGetAndAnswersTheBody)
{
    FakeHTTPServer server({plainReply("header\r\nline")});
    useServer(server);
    Ref<String> body = SRYellowFoxTrackVehicleRequest::initWithVehicleID("7"_s.get())->executeRequest();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->utf8(), "header\r\nline");
    ASSERT_EQ(server.requests().size(), 1u);
    // The request is the request line and the empty line that ends the head, with no header
    // fields. The company goes out in full here, whereas the log line checked next shows *** in
    // its place.
    EXPECT_EQ(server.requests()[0].head,
        "GET /rti/get_pos.asp?company=ACME+%26+Co&vehicle=7&language=deu&gps=valid&mode=CSV HTTP/1.0\r\n\r\n");
    EXPECT_TRUE(log.contains("encodedRequestString: /rti/get_pos.asp?company=***&vehicle=7&language=deu&gps=valid&mode=CSV"));

    // The answer is of no interest; the request is made only so that its log lines can be searched
    // for the key.
    SRYellowFoxPollSteerTimeRequest::initWithDriverID("D1"_s.get())->executeRequest();
    for (const std::string& line : log.lines)
        EXPECT_EQ(line.find("5D3C7E19F0B24A6E8C51D7F3092E4BAD"), std::string::npos) << "the access key stays out of the log: " << line;

    // Without an empty line there is no body to find, so the exchange answers nil.
    server.setReply("no header separator");
    EXPECT_EQ(SRYellowFoxTrackVehicleRequest::initWithVehicleID("7"_s.get())->executeRequest(), nullptr);
    // The server is still running, so nil now comes from the missing host setting alone.
    UserDefaults::standardUserDefaults().removeObjectForKey(*"SRYellowFoxRequest_HOST"_s);
    EXPECT_EQ(SRYellowFoxTrackVehicleRequest::initWithVehicleID("7"_s.get())->executeRequest(), nullptr);
    EXPECT_TRUE(log.contains("No telematics host is set (user default SRYellowFoxRequest_HOST)"));
}

TEST_F(TelematicsTest, TracksOfAVehicle)
{
    // Fields may be quoted or bare. The last line stops after the latitude and is dropped, which
    // leaves 2 records from 3 data lines.
    FakeHTTPServer server({plainReply("\"vehicle\";\"time\";\"lat\";\"lon\";\"speed\";\"state\"\n"
                                      "\"7\";\"2024-03-01 08:15:00\";\"53.55\";\"9.99\";\"40\";\"ok\"\n"
                                      "7;2024-03-01 08:20:30;53.6;10.05;0;stop\n"
                                      "7;2024-03-01 08:25:00;53.7\n")});
    useServer(server);
    Ref<Array> records = SRYellowFoxTracksVehicleRequest::initWithVehicleID("7"_s.get(), Date::date().get())->trackRecords();
    ASSERT_EQ(records->count(), 2u);
    auto* first = as<SRMapPresentableDictionary>(records->objectAtIndex(0));
    ASSERT_NE(first, nullptr);
    // The expected values are built from floats because 9.99f widened to double is not equal to
    // 9.99.
    EXPECT_TRUE(equalObjects(first->x(), Number::numberWithFloat(9.99f)));
    EXPECT_TRUE(equalObjects(first->y(), Number::numberWithFloat(53.55f)));
    EXPECT_EQ(timestampText(first->objectForKey(*"date"_s).get()), "2024-03-01 08:15:00");
    EXPECT_TRUE(log.contains("uff time")) << "the column header has no time";

    server.setReply("broken");
    // A failed exchange gives an empty array here, so callers can loop over the result without a
    // nil check.
    EXPECT_EQ(SRYellowFoxTracksVehicleRequest::initWithVehicleID("7"_s.get(), Date::date().get())->trackRecords()->count(), 0u);
}

TEST_F(TelematicsTest, CurrentPositionOfAVehicle)
{
    const std::string header = "plate||a||b||date||time||lon||lat||c||d||e||speed\r\n";
    // Date and time arrive in separate fields and are joined into one timestamp, 08:15 becoming
    // 08:15:00. Numbers use a decimal comma. The data line has no line break at its end, which the
    // reader insists on, as the second reply shows.
    FakeHTTPServer server({plainReply(header + "HH-AB 12||a||b||01.03.2024||08:15||9,99||53,55||c||d||e||42,5")});
    useServer(server);
    Ref<SRYellowFoxTrackVehicleRequest> request = SRYellowFoxTrackVehicleRequest::initWithVehicleID("7"_s.get());
    Ref<Dictionary> position = request->currentLocationDic();
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(timestampText(position->objectForKey("timestamp")), "2024-03-01 08:15:00");
    EXPECT_TRUE(equalObjects(position->objectForKey("x"), Number::numberWithFloat(9.99f).get()));
    EXPECT_TRUE(equalObjects(position->objectForKey("y"), Number::numberWithFloat(53.55f).get()));
    EXPECT_TRUE(equalObjects(position->objectForKey("speed"), Number::numberWithFloat(42.5f).get()));

    server.setReply(plainReply(header + "HH-AB 12||a||b||01.03.2024||08:15||9,99||53,55||c||d||e||42,5\r\n"));
    EXPECT_EQ(request->currentLocationDic(), nullptr) << "a line break after the data line";
    server.setReply(plainReply(header + "HH-AB 12||a||b||yesterday||noon||9,99||53,55||c||d||e||42,5"));
    ASSERT_NE(request->currentLocationDic(), nullptr);
    // The timestamp is the value that cannot be read, and position and speed are lost with it
    // although their fields are fine. Callers get an empty dictionary, not nil, and have to tell
    // the two apart.
    EXPECT_EQ(request->currentLocationDic()->count(), 0u) << "the first value missing ends the dictionary";
    server.setReply(plainReply(header + "HH-AB 12||a||b"));
    EXPECT_EQ(request->currentLocationDic(), nullptr);
}

TEST_F(TelematicsTest, CurrentPositionsOfAGroup)
{
    // Speed is the 8th field and the driver the 16th, so a line can be long enough for the speed
    // and still lack the driver.
    const std::string header = "plate;time;lat;lon;a;b;c;speed;d;e;f;g;h;i;j;driver\r\n";
    FakeHTTPServer server({plainReply(header)});
    useServer(server);
    Ref<SRYellowFoxTrackVehiclesRequest> request = SRYellowFoxTrackVehiclesRequest::initWithGroupID("north"_s.get());
    ASSERT_NE(request->currentLocationDics(), nullptr);
    EXPECT_EQ(request->currentLocationDics()->count(), 0u) << "the header line and its line break";
    server.setReply(plainReply("plate;time"));
    EXPECT_EQ(request->currentLocationDics(), nullptr) << "the header line alone";

    server.setReply(plainReply(header + "\"HH-AB 12\";\"2024-03-01 08:15:00\";\"53,55\";\"9,99\";a;b;c;\"42\";d;e;f;g;h;i;j;\"D-7\"\r\n"
        + "HH-CD 34;2024-03-01 08:16:00;53.6;10.05;a;b;c;0;d;e;f;g;h;i;j;D-8\r\n"
        + "KI-EF 56;2024-03-01 08:17:00;54.3;10.1;a;b;c;17;d;e;f\r\n" + "short;line;only\r\n"));
    Ref<Array> positions = request->currentLocationDics();
    ASSERT_NE(positions, nullptr);
    // Of four data lines only the one with three fields is skipped; the others are kept in their
    // order.
    ASSERT_EQ(positions->count(), 3u);
    auto* first = as<Dictionary>(positions->objectAtIndex(0));
    EXPECT_TRUE(equalObjects(first->objectForKey("plate"), "HH-AB 12"_s.get()));
    EXPECT_TRUE(equalObjects(first->objectForKey("driverID"), "D-7"_s.get()));
    EXPECT_EQ(timestampText(first->objectForKey("timestamp")), "2024-03-01 08:15:00");
    EXPECT_TRUE(equalObjects(first->objectForKey("x"), Number::numberWithFloat(9.99f).get()));
    EXPECT_TRUE(equalObjects(first->objectForKey("speed"), Number::numberWithFloat(42).get()));
    // Pins the order of the keys as well as their names.
    EXPECT_EQ(as<Array>(first->allKeys())->componentsJoinedByString(*","_s)->utf8(), "plate,driverID,timestamp,x,y,speed");
    auto* withoutDriver = as<Dictionary>(positions->objectAtIndex(2));
    EXPECT_EQ(withoutDriver->objectForKey("driverID"), nullptr) << "a line of 11 fields has no driver";
    // Unlike the single vehicle's timestamp, a missing driver does not cut off the entries after
    // it.
    EXPECT_TRUE(equalObjects(withoutDriver->objectForKey("speed"), Number::numberWithFloat(17).get()));
}

TEST_F(TelematicsTest, DrivingTimesOfADriver)
{
    // The values sit in every second field, the 1st to the 9th; the fields between them are
    // ignored. The three durations are whole seconds.
    FakeHTTPServer server({plainReply("name;a;steer;b;work;c;remaining;d;shift\r\n"
                                      "\"Erika Muster\";\"x\";\"3600\";\"x\";\"7200\";\"x\";\"1800\";\"x\";\"2024-03-01 06:00:00\"\r\n")});
    useServer(server);
    Ref<SRYellowFoxPollSteerTimeRequest> request = SRYellowFoxPollSteerTimeRequest::initWithDriverID("D-7"_s.get());
    Ref<Dictionary> times = request->infoDic();
    ASSERT_NE(times, nullptr);
    EXPECT_TRUE(equalObjects(times->objectForKey("driverName"), "Erika Muster"_s.get()));
    // The reply carries no driver ID; this one comes from the request.
    EXPECT_TRUE(equalObjects(times->objectForKey("driverID"), "D-7"_s.get()));
    EXPECT_TRUE(equalObjects(times->objectForKey("steerSeconds"), Number::numberWithInt(3600).get()));
    EXPECT_TRUE(equalObjects(times->objectForKey("workSeconds"), Number::numberWithInt(7200).get()));
    EXPECT_TRUE(equalObjects(times->objectForKey("remainingSeconds"), Number::numberWithInt(1800).get()));
    EXPECT_EQ(timestampText(times->objectForKey("shiftStart")), "2024-03-01 06:00:00");

    server.setReply(plainReply("name\r\nErika;1;2"));
    // A data line of three fields is too short to hold the values, and the answer is nil rather
    // than a partly filled dictionary.
    EXPECT_EQ(request->infoDic(), nullptr);
}
