// Locate and reverse-locate requests as objects: the server choice, the search line and template
// keys, found addresses and the archive forms that cross to the own locate server.

#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Locating/SRLocateRequest.h"
#include "Baserik/Locating/SRLocateResponse.h"
#include "Baserik/Locating/SRLocateResponseAddress.h"
#include "Baserik/Locating/SRLocateReverseRequest.h"
#include "MapTestSupport.h"
#include "ObjectAssertions.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

namespace {

// Keeps a missing text apart from an empty one: nullptr gives a null reference, "" gives an empty
// string.
Ref<String> optionalText(const char* text) { return text ? String::withUTF8(text) : nullptr; }

// Sets only the location and the city; tests that need a zip, a street or distances add them
// afterwards.
Ref<SRLocateResponseAddress> addressAt(Point location, const char* city)
{
    auto address = make<SRLocateResponseAddress>();
    address->setLocation(location);
    address->setCity(String::withUTF8(city).get());
    return address;
}

// Puts the class-wide locate server kind and the locate server settings back after a test.
class LocateRequestTest : public ::testing::Test {
protected:
    // Also runs after a failed assertion, so a broken test does not leave its server kind to the
    // next one. The standard defaults are shared too, and a host or port left there would turn up
    // in later requests.
    void TearDown() override
    {
        SRLocateRequest::setLocateServer(savedKind_);
        UserDefaults::standardUserDefaults().removeObjectForKey(*"SRLocateRequest_IPADDRESS"_s);
        UserDefaults::standardUserDefaults().removeObjectForKey(*"SRLocateRequest_PORT"_s);
    }

private:
    // Read while the fixture is being built, which happens anew for each test and before its body,
    // so it holds the kind from before any change.
    int32_t savedKind_ = SRLocateRequest::locateServer();
};

} // namespace

TEST_F(LocateRequestTest, ServerKindAndFactories)
{
    SRLocateRequest::setLocateServer(0);
    struct Case {
        int32_t type;
        int32_t kind;
    };
    // The order of the rows matters, since each starts from the kind the one before has left. Type
    // 1 keeps kind 0 in the first row, but after type 3 has switched to kind 1 it keeps kind 1.
    // Type 0 then leads back to kind 0.
    for (const Case& testCase : {Case {1, 0}, Case {2, 0}, Case {3, 1}, Case {1, 1}, Case {0, 0}}) {
        SRLocateRequest::setServerType(testCase.type);
        EXPECT_EQ(SRLocateRequest::locateServer(), testCase.kind) << testCase.type;
        // The getter does not return the type that was set: after types 1 and 2 it answers 0, and
        // in kind 1 it answers 3 even after type 1.
        EXPECT_EQ(SRLocateRequest::serverType(), testCase.kind == 0 ? 0 : 3);
    }
    // The loop has ended in kind 0, which these two factories need. isMemberOf asks for the exact
    // class, so a reverse request would not pass as a plain one.
    EXPECT_TRUE(SRLocateRequest::createLocateRequest()->isMemberOf(SRLocateRequest::staticClass()));
    EXPECT_TRUE(SRLocateRequest::createLocateReverseRequest()->isMemberOf(SRLocateReverseRequest::staticClass()));
    SRLocateRequest::setLocateServer(1);
    EXPECT_EQ(SRLocateRequest::createLocateRequest(), nullptr) << "without the own locate server's classes";
    EXPECT_EQ(SRLocateRequest::createLocateReverseRequest(), nullptr);
}

TEST_F(LocateRequestTest, SearchLineAndTemplateKeys)
{
    struct Case {
        const char* countryCode;
        const char* zip;
        const char* city;
        const char* street;
        const char* searchString;
        const char* streetKey;
        const char* houseNumberKey;
    };
    // The country code enters the search line only when zip and city are both there: "D 12345
    // Berlin" in the first row, but "12345" in the second. The street is split at its last space,
    // whatever follows it, so "An der Alten Post 12a" gives "An der Alten Post" and "12a", and "Am
    // Markt" gives "Am" and "Markt". A single word answers both keys, and an empty street answers
    // neither.
    const Case cases[] = {
        {"D", "12345", "Berlin", "Hauptstr. 5", "D 12345 Berlin, Hauptstr. 5", "Hauptstr.", "5"},
        {"D", "12345", nullptr, "Hauptstr. 5", "12345, Hauptstr. 5", "Hauptstr.", "5"},
        {nullptr, "12345", "Berlin", nullptr, "12345 Berlin", "nil", "nil"},
        {"D", nullptr, "Berlin", "Am Markt", "Berlin, Am Markt", "Am", "Markt"},
        {"D", nullptr, nullptr, "Marktplatz", "Marktplatz", "Marktplatz", "Marktplatz"},
        {"D", nullptr, nullptr, "", "", "nil", "nil"},
        {nullptr, nullptr, nullptr, "An der Alten Post 12a", "An der Alten Post 12a", "An der Alten Post", "12a"},
    };
    for (const Case& testCase : cases) {
        auto request = make<SRLocateRequest>();
        request->setCountryCode(optionalText(testCase.countryCode).get());
        request->setZip(optionalText(testCase.zip).get());
        request->setCity(optionalText(testCase.city).get());
        request->setStreet(optionalText(testCase.street).get());
        EXPECT_EQ(request->searchString()->utf8(), testCase.searchString);
        EXPECT_EQ(mapTextOf(request->valueForKey(*"searchString"_s)), testCase.searchString);
        EXPECT_EQ(mapTextOf(request->valueForKey(*"street"_s)), testCase.streetKey) << testCase.searchString;
        EXPECT_EQ(mapTextOf(request->valueForKey(*"houseNumber"_s)), testCase.houseNumberKey) << testCase.searchString;
        // The key falls back to "D" when no country code is set, though the search line then shows
        // none.
        EXPECT_EQ(mapTextOf(request->valueForKey(*"countryCode"_s)), testCase.countryCode ? testCase.countryCode : "D");
    }
    auto request = make<SRLocateRequest>();
    request->setStreet(""_s.get());
    EXPECT_EQ(request->street(), nullptr) << "an empty street is none";
    EXPECT_EQ(request->valueForKey(*"ipaddress"_s), nullptr);

    auto reverse = make<SRLocateReverseRequest>();
    reverse->setPoint(makePoint(8.5, 50.123456));
    // Coordinates are given as whole hundred-thousandths of a degree: 8.5 becomes 850000. The rest
    // is cut off, not rounded, so 50.123456 becomes 5012345 and not 5012346.
    EXPECT_EQ(mapTextOf(reverse->valueForKey(*"geoDecimalX"_s)), "850000");
    EXPECT_EQ(mapTextOf(reverse->valueForKey(*"geoDecimalY"_s)), "5012345");
    // The radius before any is set; a number set later comes back as a number equal to it.
    EXPECT_EQ(mapTextOf(reverse->valueForKey(*"radius"_s)), "100");
    reverse->setRadius(Number::numberWithInt(250).get());
    EXPECT_TRUE(equalObjects(reverse->valueForKey(*"radius"_s), Number::numberWithInt(250)));
}

TEST_F(LocateRequestTest, ServerAddressFromTheSettingsWhenNoneIsSet)
{
    UserDefaults::standardUserDefaults().setObjectForKey("locate.example"_s.get(), *"SRLocateRequest_IPADDRESS"_s);
    UserDefaults::standardUserDefaults().setObjectForKey(Number::numberWithInt(2401).get(), *"SRLocateRequest_PORT"_s);
    auto request = make<SRLocateRequest>();
    EXPECT_EQ(request->ipaddress()->utf8(), "locate.example");
    EXPECT_EQ(request->port(), 2401);
    // A null host and port 0 count as not set, so updateRequestVector takes the values from the
    // settings again and the port is back at 2401.
    request->setIPAddress(nullptr);
    request->setPort(0);
    request->updateRequestVector();
    EXPECT_EQ(request->port(), 2401);
    request->setIPAddress("other.example"_s.get());
    // 1 is enough to count as a port that was set: the update leaves it alone and keeps the host
    // beside it.
    request->setPort(1);
    request->updateRequestVector();
    EXPECT_EQ(request->ipaddress()->utf8(), "other.example");
    EXPECT_EQ(request->port(), 1);
}

TEST(LocateResponse, SuccessNeedsAnAddressOnlyForLocating)
{
    auto located = make<SRLocateResponse>();
    auto reverse = make<SRLocateReverseResponse>();
    // Before the first address is added the list is null, not empty, so callers must check it
    // before asking for a count.
    EXPECT_EQ(located->resultAddresses(), nullptr);
    EXPECT_FALSE(located->requestSucceeded());
    // A reverse response without addresses still counts as a success, while a plain one needs at
    // least one.
    EXPECT_TRUE(reverse->requestSucceeded());
    located->addResultAddress(addressAt(makePoint(8, 50), "X").get());
    EXPECT_TRUE(located->requestSucceeded());
    // A null answer text records the error message and makes the response fail, although an
    // address was added before.
    located->setXMLString(nullptr);
    EXPECT_EQ(mapTextOf(located->errorMessage()), "No response received!");
    EXPECT_FALSE(located->requestSucceeded());
}

TEST(LocateResponse, ClosestTwentyAddresses)
{
    // The two counts lie on either side of the limit of 20. Neither 10 nor 30 shares a factor with
    // 7, so index * 7 % count meets each rank exactly once; for 10 the sequence begins 0, 7, 4, 1.
    for (size_t count : {10u, 30u}) {
        auto response = make<SRLocateReverseResponse>();
        for (size_t index = 0; index < count; ++index) {
            // Distances out of order: 0.5, 1.5, ... in a shuffled sequence.
            size_t rank = (index * 7) % count;
            Ref<SRLocateResponseAddress> address = addressAt(makePoint(8, 50), "X");
            address->setDistanceToSource(Number::numberWithFloat(rank + 0.5f).get());
            response->addResultAddress(address.get());
        }
        Ref<Array> closest = response->closestResultAddresses();
        ASSERT_EQ(closest->count(), std::min<size_t>(count, 20));
        // The addresses must come back nearest first. Of 30, the distances 0.5 to 19.5 remain, and
        // halves are exact in a float, so plain equality will do.
        for (size_t index = 0; index < closest->count(); ++index)
            EXPECT_EQ(as<SRLocateResponseAddress>(closest->objectAtIndex(index))->distanceToSource()->floatValue(), index + 0.5f);
        // Puts the selection in place of the stored list: 30 addresses become 20, while 10 stay
        // 10.
        response->reduceResultToClosestAddresses();
        EXPECT_EQ(response->resultAddresses()->count(), closest->count());
    }
}

TEST(LocateResponseAddress, DistancesAndPresentation)
{
    Ref<SRLocateResponseAddress> address = addressAt(makePoint(8.0, 50.0), "Köln");
    address->setZip("50667"_s.get());
    address->calculateDistanceToSource(makePoint(8.0, 51.0));
    // One degree of latitude is about 111.13 km.
    EXPECT_NEAR(address->distanceToSource()->floatValue(), 111.13, 0.01);
    address->calculateDistanceToTarget(makePoint(9.0, 50.0));
    // A degree of longitude shrinks with the latitude: 111.13 times the cosine of 50 degrees,
    // about 0.643, gives 71.43.
    EXPECT_NEAR(address->distanceToTarget()->floatValue(), 71.43, 0.01) << "measured with the cosine of the point's latitude";

    EXPECT_EQ(address->mark()->utf8(), "50667 Köln");
    EXPECT_EQ(address->bitmap()->utf8(), "dealer");
    EXPECT_TRUE(equalObjects(address->valueForKey(*"y"_s), Number::numberWithFloat(50)));
    // The method mark() has a text, but the key answers null, and it does so without raising an
    // exception.
    EXPECT_EQ(address->valueForKey(*"mark"_s), nullptr) << "only the address's keys";
    // Both addresses lie at the same location, so the identifier has to depend on more than the
    // position.
    EXPECT_NE(address->objectStringIdentifier()->utf8(), addressAt(makePoint(8, 50), "X")->objectStringIdentifier()->utf8());
}

TEST(LocateArchives, RequestsAndResponsesCrossTheArchive)
{
    // The first coordinate has more digits than a float can hold, so the loss in the archive
    // becomes visible; 50.5 is exact in both precisions.
    Ref<SRLocateResponseAddress> address = addressAt(makePoint(8.123456789, 50.5), "Köln");
    address->setStreet("Domkloster"_s.get());
    address->setHouseNumber("4"_s.get());
    address->setDistance("3 km"_s.get());
    address->setDistanceToSource(Number::numberWithFloat(1.5f).get());
    auto readAddress = as<SRLocateResponseAddress>(copyThroughArchive(*address));
    // The cast gives null when the archive yields another class, so the test has to stop here
    // before it uses the pointer.
    ASSERT_NE(readAddress, nullptr);
    EXPECT_EQ(readAddress->location(), makePoint(8.123456789f, 50.5)) << "positions cross in single precision";
    EXPECT_EQ(readAddress->city()->utf8(), "Köln");
    EXPECT_EQ(readAddress->houseNumber()->utf8(), "4");
    EXPECT_EQ(readAddress->distance()->utf8(), "3 km");
    EXPECT_EQ(readAddress->distanceToSource()->floatValue(), 1.5f);

    auto request = make<SRLocateRequest>();
    request->setStreet("Domkloster 4"_s.get());
    request->setZip("50667"_s.get());
    request->setCity("Köln"_s.get());
    // Set only to show that it is lost: the copy keeps the search fields but not the host.
    request->setIPAddress("elsewhere"_s.get());
    auto readRequest = as<SRLocateRequest>(request->copy());
    ASSERT_NE(readRequest, nullptr);
    EXPECT_EQ(readRequest->searchString()->utf8(), "50667 Köln, Domkloster 4");
    // Null is right only while no host setting exists, which is why LocateRequestTest removes its
    // settings after each test.
    EXPECT_EQ(readRequest->ipaddress(), nullptr) << "host and port come from the reading process's settings";

    auto response = make<SRLocateResponse>();
    response->setXMLString("<Response/>"_s.get());
    response->setLocation(makePoint(8.5, 50.25));
    response->addResultAddress(address.get());
    auto readResponse = as<SRLocateResponse>(copyThroughArchive(*response));
    ASSERT_NE(readResponse, nullptr);
    EXPECT_EQ(mapTextOf(readResponse->xmlString()), "<Response/>");
    // 8.5 and 50.25 are exact in single precision, so this comparison needs no float literal,
    // unlike the address above.
    EXPECT_EQ(readResponse->location(), makePoint(8.5, 50.25));
    EXPECT_EQ(readResponse->resultAddresses()->count(), 1u);

    auto reverseRequest = make<SRLocateReverseRequest>();
    reverseRequest->setPoint(makePoint(8.123456789, 50.5));
    reverseRequest->setRadius(Number::numberWithInt(250).get());
    auto readReverseRequest = as<SRLocateReverseRequest>(reverseRequest->copy());
    ASSERT_NE(readReverseRequest, nullptr);
    // A copied reverse request loses digits just as an archived address does, so the expected
    // value is written as a float.
    EXPECT_EQ(readReverseRequest->point(), makePoint(8.123456789f, 50.5));
    EXPECT_EQ(readReverseRequest->radius()->intValue(), 250);

    auto reverse = make<SRLocateReverseResponse>();
    reverse->setXMLString("<Response/>"_s.get());
    reverse->setLocation(makePoint(8.5, 50.25));
    // Set together with the answer text and the location to show the difference: the message and
    // the addresses cross, the other two do not.
    reverse->setErrorMessage("partly"_s.get());
    reverse->addResultAddress(address.get());
    auto readReverse = as<SRLocateReverseResponse>(copyThroughArchive(*reverse));
    ASSERT_NE(readReverse, nullptr);
    EXPECT_EQ(mapTextOf(readReverse->errorMessage()), "partly");
    EXPECT_EQ(readReverse->resultAddresses()->count(), 1u);
    EXPECT_EQ(readReverse->xmlString(), nullptr) << "answer text and position stay behind";
    // The location reads as a default Point, not as 8.5 and 50.25, so a reader of the copy cannot
    // tell a lost position from a zero one.
    EXPECT_EQ(readReverse->location(), Point {});
}
