// The locate server program: writing the locate files from a map database on SQLite, then serving
// them on 127.0.0.1 and a free port to the locate requests that the factories make for the own
// locate server.

#include "Baserik/tests/ServiceProcess.h"

#include "Baserik/Locating/SRLocateReverseRequest.h"
#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Baserik/tests/LogCapture.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Mapestra/Locating/VIZLocateRequest.h"
#include "Mapestra/Import/VIZChannel.h"
#include "Mapestra/Locating/VIZLocateServerController.h"
#include "Mapestra/tests/LocateTestSupport.h"
#include "Mapestra/tests/MapPresentationTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Sets up the whole chain for each test: a map database, the locate files written from it by one
// run of the program, and then a second run that serves them. The tests start that second run
// themselves, because they differ in whether editing is allowed.
class LocateServerProgram : public MapPresentationTest {
protected:
    void SetUp() override
    {
        // The base class comes first, since it provides the context, folder and root used below.
        MapPresentationTest::SetUp();
        storeLocateFixture(*context);
        // The program's default configuration, under the root prefix it is given.
        Data::withString(R"({ database = "VIZ.sqlite"; host = localhost; user = root; password = ""; })")->writeToFile(*(folder / "etc/VIZLocateService.conf"), true);
        // The prefix goes to the program twice, after "writeTiles:" here and after "serve:" later,
        // and has to be the same both times.
        base = (folder / "base")->utf8();
        auto writer = make<Task>();
        writer->setLaunchPath(String::withUTF8(LOCATE_SERVER_PROGRAM));
        // The port comes before the command, as it does when serving. This run writes files and
        // ends, so 0 will do.
        writer->setArguments(Array::withObjects({"0"_s, String::withUTF8("writeTiles:" + base)}).get());
        writer->setEnvironment(root->rootEnvironment());
        writer->setCapturesStandardError(true);
        ASSERT_TRUE(writer->launch());
        // The files must be complete before a server opens them, so the writer has to end within
        // 120 seconds and with status 0. A failed ASSERT here keeps the test body from running.
        ASSERT_TRUE(writer->waitUntilExitWithin(120));
        ASSERT_EQ(writer->terminationStatus(), 0);
        SRLocateRequest::setServerType(3);
    }

    // The program serving the files, with its root prefix; editing allowed when asked.
    std::unique_ptr<ServiceProcess> serve(bool allowEditing) const
    {
        // Both texts are copied into the function below, so the process can ask for its arguments
        // again later without needing this fixture.
        const std::string rootFolder = folder.path->utf8();
        const std::string option = "serve:" + base;
        // The program is started through env, which sets TESSARINE_ROOT for that process alone and
        // leaves the test's own environment as it was. The third parameter, the process's folder,
        // has no use here because the files lie under the fixture's folder.
        return std::make_unique<ServiceProcess>("/usr/bin/env", [=](int port, const std::string& portFile, const std::string&) {
            std::vector<std::string> arguments {"TESSARINE_ROOT=" + rootFolder, LOCATE_SERVER_PROGRAM, "--port-file", portFile};
            if (allowEditing)
                arguments.push_back("--allow-editing");
            // Port and command follow the options, so --allow-editing has to be added before them.
            arguments.insert(arguments.end(), {std::to_string(port), option});
            return arguments;
        });
    }

    std::string base;
};

TEST_F(LocateServerProgram, LocatesAddressesAndPointsForTheFactoriesRequests)
{
    auto server = serve(false);
    ASSERT_NE(server->port(), 0);
    ScopedUserDefault host("OSM_SERVER", "127.0.0.1"_s);
    // The factories take no address. They read host and port from these two defaults, so both must
    // be set before a request is created.
    ScopedUserDefault port("OSM_LOCATE_PORT", Number::numberWithInt(server->port()));

    Ref<SRLocateRequest> request = SRLocateRequest::createLocateRequest();
    ASSERT_TRUE(as<VIZLocateRequest>(request)) << "locate server kind 1 makes the own engine's requests";
    EXPECT_EQ(request->port(), server->port());
    request->setZip("01071"_s.get());
    request->setStreet("Haupt Str. 12"_s.get());
    // "Haupt Str." finds "Haupt Straße", and house number 12 is answered with number 3 and its
    // coordinates. A reply can thus name another house than the one asked for.
    EXPECT_EQ(addressTexts(request->executeRequest().get()), std::vector<std::string> {"01071 Musterstadt|Haupt Straße 3|8.5960 50.1960"});
    // Reading the response twice must give the same object, not a new one for each call.
    EXPECT_EQ(request->locateResponse(), request->locateResponse());
    ASSERT_TRUE(request->locateResponse());

    Ref<SRLocateRequest> byCity = SRLocateRequest::createLocateRequest();
    byCity->setCity("Höhe"_s.get());
    // The last word of the city's name is enough to find it. Without a street in the request,
    // street and house number come back as dashes.
    EXPECT_EQ(addressTexts(byCity->executeRequest().get()), std::vector<std::string> {"01070 Bad Homburg vor der Höhe|- -|8.6060 50.1960"});

    Ref<SRLocateRequest> empty = SRLocateRequest::createLocateRequest();
    // A request with no fields set still gets a response, and that response carries an error text.
    // A null response means something else, as the end of this test shows.
    Ref<SRLocateResponse> refused = empty->executeRequest();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->errorMessage()->utf8(), "Insufficient Data supplied");

    Ref<SRLocateReverseRequest> reverse = SRLocateRequest::createLocateReverseRequest();
    ASSERT_TRUE(as<VIZLocateReverseRequest>(reverse));
    // Longitude comes first. The answer gives the place's own position, 13.7378 51.0509, not the
    // point that was asked for.
    reverse->setPoint({13.75, 51.05});
    EXPECT_EQ(addressTexts(reverse->executeRequest().get()), std::vector<std::string> {"01067 Dresden|- -|13.7378 51.0509"});

    // Without a server there is no response.
    server->stop();
    Ref<SRLocateRequest> unanswered = SRLocateRequest::createLocateRequest();
    unanswered->setZip("01067"_s.get());
    EXPECT_FALSE(unanswered->executeRequest());
    // The failed request keeps no response either, so a caller can check the return value or the
    // request.
    EXPECT_FALSE(unanswered->locateResponse());
}

// Sends the same store call to a server without and with --allow-editing, and looks in the
// database file to see whether it had an effect.
TEST_F(LocateServerProgram, StoresLocationsOnlyWhenStartedToAllowEditing)
{
    const char* count = "SELECT COUNT(*) FROM LOCATION WHERE ADDR_POSTCODE = '01074'";
    // The order matters: both rounds share one database, and the row stored in the second would
    // spoil the count of 0 expected in the first.
    for (bool allowEditing : {false, true}) {
        SCOPED_TRACE(allowEditing);
        auto server = serve(allowEditing);
        ASSERT_NE(server->port(), 0);
        auto connection = SRConnection::initWithPort(server->port(), *"127.0.0.1"_s);
        ASSERT_TRUE(connection);
        Ref<SRProxy> proxy = connection->rootProxy();
        ASSERT_TRUE(proxy);
        // The protocol is set before the first call, so the proxy knows the methods it forwards.
        proxy->setProtocolForProxy(&vizLocateServerProtocol());
        // The four arguments match the four colons of the selector: zip, city, x and y.
        proxy->forwardInvocation(Selector("secureExistenceOfLocationForZip:city:x:y:"),
            {"01074"_s, "Neudorf"_s, Number::numberWithDouble(9.1), Number::numberWithDouble(51.1)});
        EXPECT_EQ(rowsInFile(*file, count), (std::vector<std::vector<std::string>> {{allowEditing ? "1" : "0"}}));
        // Reading is always served.
        auto zips = as<Dictionary>(proxy->forwardInvocation(Selector("zipCityDic")));
        ASSERT_TRUE(zips);
        // The count is 6 in both rounds, so it holds for a server with editing as well as without,
        // and also after the 01074 row was stored.
        EXPECT_EQ(zips->count(), 6U);
    }
}

// The OSM import asks the locate server for the postal code of a place by the places it lies in
// ("is_in"), the second name when the first is unknown.
TEST_F(LocateServerProgram, TheImportLocatesAPlaceByTheSecondNameItLiesIn)
{
    auto server = serve(false);
    ASSERT_NE(server->port(), 0);
    ScopedUserDefault host("OSM_SERVER", "127.0.0.1"_s);
    ScopedUserDefault port("OSM_LOCATE_PORT", Number::numberWithInt(server->port()));
    // Neither place has a postal code of its own. Node 90 names an unknown place and then Dresden;
    // node 91 names just the unknown one, so its search must come to nothing.
    auto text = MutableString::withUTF8(R"(
 <node id="90" lat="50.12" lon="8.52"><tag k="place" v="village"/><tag k="name" v="Dorf"/><tag k="is_in" v="Nirgendwo, Dresden"/></node>
 <node id="91" lat="50.13" lon="8.53"><tag k="place" v="village"/><tag k="name" v="Weiler"/><tag k="is_in" v="Nirgendwo"/></node>
)");
    // Has to exist before the import runs, to catch the line about the second attempt.
    LogCapture log;
    VIZChannel::importOSM(*text, *context, true);
    EXPECT_TRUE(log.contains("Retrying with Dresden"));
    // Fetches the node anew at each call and gives null unless exactly one row has the public ID,
    // so a node imported twice fails the test too.
    auto node = [&](int64_t publicID) {
        auto rows = context->objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(&*"Node"_s,
            OVKeyValueQualifier::qualifierWithKey("publicID"_key, Selector("isEqualTo:"), Number::numberWithLongLong(publicID)), nullptr));
        return rows && rows->count() == 1 ? Ref<OVObject>(static_cast<OVObject*>(rows->objectAtIndex(0))) : nullptr;
    };
    ASSERT_TRUE(node(90));
    // The postal code is Dresden's, 01067, while the city keeps the village's own name, Dorf.
    EXPECT_EQ(textOfValue(node(90)->valueForKeyPath("location.addr:postcode"_key).get()), "01067");
    EXPECT_EQ(textOfValue(node(90)->valueForKeyPath("location.addr:city"_key).get()), "Dorf");
    ASSERT_TRUE(node(91));
    // Node 91 is imported all the same, just without a location. A null object is turned into nil
    // first, so both forms of "no value" read as "(nil)".
    EXPECT_EQ(textOfValue(nilForNull(node(91)->valueForKey("location"_key).get())), "(nil)");
}
