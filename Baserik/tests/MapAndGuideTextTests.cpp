// The texts of the map&guide server: coordinate forms, key-value pair lists, the framing of its
// messages and the readers of its map, route and locate answers.

#include "Baserik/Locating/SRLocateResponse.h"
#include "Baserik/Locating/SRLocateResponseAddress.h"
#include "Baserik/MapServices/PTVFraming.h"
#include "Baserik/MapServices/PTVResponseExtension.h"
#include "Baserik/Maps/MapAndGuideExtension.h"
#include "Baserik/Maps/SRMapNode.h"
#include "Baserik/Maps/SRMapRequest.h"
#include "Baserik/Maps/SRMapResponse.h"
#include "Baserik/Routing/SRRouteResponse.h"
#include "LogCapture.h"
#include "MapTestSupport.h"
#include "ObjectAssertions.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

// Checks the conversions between the server's texts and the program's values, without any network.
// Coordinates are tried in both directions, then key-value pairs and the length in front of a
// message, and finally the readers, which take a whole answer and fill a response object handed in
// by the test. The answers are mostly small and deliberately uneven, with missing attributes,
// unpaired numbers or misplaced elements, to pin down what a reader skips and what it leaves at
// its initial value.
TEST(MapAndGuideCoordinates, GeodecimalTexts)
{
    struct Case {
        Ref<Number> degrees;
        const char* text;
    };
    // Degrees times 100000, with further digits dropped and not rounded: 8.123456 gives 812345,
    // not 812346. The float 50.01f is really about 50.009998 and must still give 5001000, not
    // 5000999.
    const Case cases[] = {
        {Number::numberWithDouble(8.5), "850000"},
        {Number::numberWithInt(8), "800000"},
        {Number::numberWithDouble(8.123456), "812345"},
        {Number::numberWithDouble(-8.12345), "-812345"},
        {Number::numberWithFloat(50.01f), "5001000"},
    };
    for (const Case& testCase : cases)
        EXPECT_EQ(geoDecimalStringFromGPS(*testCase.degrees)->utf8(), testCase.text);

    struct Reading {
        const char* text;
        float degrees;
    };
    // The last five digits are the fraction, so 12345 is 0.12345. A text of fewer than five
    // digits, such as 1234, is read as 0.
    const Reading readings[] = {{"850000", 8.5f}, {"-812345", -8.12345f}, {"12345", 0.12345f}, {"1234", 0}, {"", 0}};
    for (const Reading& reading : readings)
        EXPECT_NEAR(gpsFromGeoDecimalString(*String::withUTF8(reading.text)), reading.degrees, 1e-5) << reading.text;
}

TEST(MapAndGuideCoordinates, MercatorAndCoordgeoTexts)
{
    // The fraction is cut off: 1111949.7 becomes 1111949.
    EXPECT_EQ(mercatorStringFromMercator(*Number::numberWithDouble(1111949.7))->utf8(), "1111949");
    EXPECT_EQ(mercatorStringFromMercator(*Number::numberWithInt(12))->utf8(), "12");
    // Degrees, minutes and seconds with two digits each: 8.5 is 8 degrees, 30 minutes, 0 seconds,
    // hence 083000. The numeric form on the next line has no leading zero.
    EXPECT_EQ(coordgeoString(*Number::numberWithDouble(8.5))->utf8(), "083000");
    EXPECT_EQ(coordgeo(*Number::numberWithDouble(8.5)), 83000);
    // 0.515625 degrees are 30.9375 minutes, and 0.9375 minutes are 56.25 seconds, of which 56
    // remain.
    EXPECT_EQ(coordgeoString(*Number::numberWithDouble(8.515625))->utf8(), "083056");

    // 8 + 30/60 + 15/3600 = 8.50417. Without the seconds, as in the line below, the result is 0
    // and not 8.5.
    EXPECT_NEAR(gpsFromCoordgeoString(*"8#30'15\"\""_s), 8.50417, 1e-5);
    EXPECT_EQ(gpsFromCoordgeoString(*"8#30"_s), 0);
}

TEST(MapAndGuideCoordinates, DegreesAndMinutes)
{
    LogCapture log;
    // The two digits before the point belong to the minutes and those in front of them to the
    // degrees: 50 + 23.5/60 = 50.3917. The next text has three digits for the degrees, 008, and
    // gives 8 + 30/60.
    EXPECT_NEAR(gpsFromGradAndMinute(*"5023.5 min"_s), 50.3917, 1e-4);
    EXPECT_NEAR(gpsFromGradAndMinute(*"00830.0'"_s), 8.5, 1e-5);
    // Only minutes are left here and no degrees, so the text is refused with 0 and a log message.
    // A caller cannot tell this 0 from a real one by the value alone.
    EXPECT_EQ(gpsFromGradAndMinute(*"23.5"_s), 0);
    EXPECT_TRUE(log.contains("Invalid GPS string: 23.5"));
}

TEST(MapAndGuideKeyValuePairs, ItemsAnywhereInTheText)
{
    // Four items, one of them nested in a group, leave two entries: City occurs twice and Street
    // has its value in front of its key.
    Ref<MutableDictionary> pairs = keyValuePairs(*String::withUTF8(
        "<Properties><item><Key>City</Key><Value>Köln</Value></item>"
        "<group><item><Key>Zip</Key><Value>50667</Value></item></group>"
        "<item><Value>ignored</Value><Key>Street</Key></item>"
        "<item><Key>City</Key><Value>Bonn</Value></item></Properties>"));
    EXPECT_EQ(pairs->count(), 2u);
    EXPECT_EQ(mapTextOf(pairs->objectForKey("City")), "Bonn") << "a later pair replaces an earlier one";
    EXPECT_EQ(mapTextOf(pairs->objectForKey("Zip")), "50667");
    EXPECT_EQ(pairs->objectForKey("Street"), nullptr) << "a value before its key counts for nothing";
}

TEST(MapAndGuideFraming, LittleEndianLengthInFront)
{
    Ref<Data> framed = ptvFramedMessage(*Data::withString("hello"));
    // The length 5 is stored lowest byte first. The view needs its explicit size of 9, as it would
    // otherwise end at the first zero byte.
    EXPECT_EQ(framed->view(), std::string_view("\x05\x00\x00\x00hello", 9));
    EXPECT_EQ(messageLengthFromPTVData(*framed), 5);
    // Fewer than four bytes hold no complete length and count as 0.
    EXPECT_EQ(messageLengthFromPTVData(*Data::withString("\x05\x00\x00")), 0);
    // The length is signed: bytes 00 01 00 80 make 0x80000100, which is -2147483392. It is handed
    // back as it is, so a caller has to expect negative lengths.
    EXPECT_EQ(messageLengthFromPTVData(*Data::withString(std::string_view("\x00\x01\x00\x80", 4))), static_cast<int32_t>(0x80000100u));
}

TEST(MapAndGuideAnswers, MapSectionInBothCoordinateFormats)
{
    auto geoDecimal = make<SRMapResponse>();
    scanMapResponseString(*"<?xml version=\"1.0\"?><Response Status=\"0\"><VisibleMapSection left=\"800000\" "
                           "top=\"5100000\" right=\"900000\" bottom=\"5000000\"/></Response>"_s,
        geoDecimal.get());
    EXPECT_TRUE(geoDecimal->requestSucceeded());
    // Left and bottom give the origin, 8 and 50; the size is 9 - 8 by 51 - 50. These values are
    // exact in binary, so they can be compared without a tolerance.
    EXPECT_EQ(geoDecimal->visibleMapSection(), makeRect(8, 50, 1, 1));

    auto mercator = make<SRMapResponse>();
    // In format 1 the numbers are taken over undivided: origin 1000, 2000 and size 3000 - 1000 by
    // 6000 - 2000.
    mercator->setCoordinateFormat(1);
    scanMapResponseString(*"<Response Status=\"0\"><VisibleMapSection left=\"1000\" top=\"6000\" right=\"3000\" bottom=\"2000\"/>"
                           "</Response>"_s,
        mercator.get());
    EXPECT_EQ(mercator->visibleMapSection(), makeRect(1000, 2000, 2000, 4000));

    auto incomplete = make<SRMapResponse>();
    // Bottom is missing, so no part of the section is used and it stays empty.
    scanMapResponseString(*"<Response Status=\"0\"><VisibleMapSection left=\"1\" top=\"2\" right=\"3\"/></Response>"_s, incomplete.get());
    EXPECT_EQ(incomplete->visibleMapSection(), Rect {});
    // Nothing to compare: the reader just has to return when it is given no response to fill.
    scanMapResponseString(*"<Response/>"_s, nullptr);
}

TEST(MapAndGuideAnswers, ServerErrorsAreTheResponseStatus)
{
    LogCapture log;
    auto failed = make<SRMapResponse>();
    // The section is complete and would be readable, so its absence below is due to the status
    // alone.
    scanMapResponseString(*"<Response Status=\"17\" Descr=\"map not found\"><VisibleMapSection left=\"800000\" top=\"5100000\" "
                           "right=\"900000\" bottom=\"5000000\"/></Response>"_s,
        failed.get());
    EXPECT_EQ(mapTextOf(failed->errorMessage().get()), "map not found");
    EXPECT_EQ(failed->visibleMapSection(), Rect {}) << "a failed response shows nothing";

    auto withoutStatus = make<SRRouteResponse>();
    // A missing status does not count as success.
    scanRouteResponseString(*"<Response Descr=\"no status\"/>"_s, withoutStatus.get());
    EXPECT_FALSE(withoutStatus->requestSucceeded());
}

TEST(MapAndGuideAnswers, RouteDistanceTimeNodesAndItems)
{
    auto response = make<SRRouteResponse>();
    scanRouteResponseString(*String::withUTF8(
                                "<Response Status=\"0\"><Route Distance=\"12345\" Time=\"5400\">"
                                "<List>850000 5000000 851000 5001000 999</List>"
                                "<TotalRect left=\"850000\" top=\"5001000\" right=\"851000\" bottom=\"5000000\"/>"
                                "<Country Name=\"D\" TotalTollDist=\"0\"/><Country Name=\"A\" TotalTollDist=\"12500\"/>"
                                "<RouteItem Turn=\"1\" Street=\"Hauptstr.\"/>"
                                "<Seg ID=\"s1\"><P x=\"1\" y=\"2\"/><Q x=\"3\"/><P x=\"5\" y=\"6\"><P x=\"7\" y=\"8\"/></P></Seg>"
                                "</Route></Response>"),
        response.get());
    EXPECT_TRUE(response->requestSucceeded());
    EXPECT_DOUBLE_EQ(response->distanceToDrive()->doubleValue(), 12.345);
    EXPECT_DOUBLE_EQ(response->timeToDrive()->doubleValue(), 1.5);
    // The list holds five numbers; they are taken in pairs, x first, and 999 has no partner.
    ASSERT_EQ(response->nodes()->count(), 2u) << "an unpaired last text is ignored";
    EXPECT_EQ(as<SRMapNode>(response->nodes()->objectAtIndex(0))->point(), makePoint(8.5, 50.0));
    // Unlike 8.5 and 50 in the first node, 8.51 and 50.01 have no exact binary form, hence the
    // tolerances.
    EXPECT_NEAR(as<SRMapNode>(response->nodes()->objectAtIndex(1))->point().x, 8.51, 1e-6);
    EXPECT_NEAR(as<SRMapNode>(response->nodes()->objectAtIndex(1))->point().y, 50.01, 1e-5);
    EXPECT_NEAR(response->totalRect().size.width, 0.01, 1e-6);
    // Tolls are given per country in thousandths, like the distance: 0 for D and 12500 for A come
    // out as 12.5.
    EXPECT_DOUBLE_EQ(response->totalTollDistance()->doubleValue(), 12.5);
    ASSERT_EQ(response->routeItems()->count(), 1u);
    // The attributes of a RouteItem become dictionary entries under their own names.
    EXPECT_EQ(mapTextOf(as<Dictionary>(response->routeItems()->objectAtIndex(0))->objectForKey("Street")), "Hauptstr.");
    ASSERT_EQ(response->segments()->count(), 1u);
    auto* segment = as<Dictionary>(response->segments()->objectAtIndex(0));
    EXPECT_EQ(mapTextOf(segment->objectForKey("segId")), "s1");
    // Counted are the points 1, 2 and 5, 6. Q is another element, and the point 7, 8 lies inside
    // another P.
    EXPECT_EQ(as<Array>(segment->objectForKey("points"))->count(), 2u) << "the points directly inside the segment";
}

TEST(MapAndGuideAnswers, LocatedAddresses)
{
    auto response = make<SRLocateResponse>();
    // Of these four elements only the first two qualify: the third has no position, and the last
    // is an Address, which this reader does not collect.
    scanLocateResponseString(*String::withUTF8(fmt::format(
                                 "<Response Status=\"0\"><ResultAddress {} PostCode=\"50667\" City=\"Köln\" Street=\"Domkloster\" "
                                 "HouseNumber=\"4\" Country=\"D\"/><ResultAddress {} PostCode=\"10115\" City=\"Berlin\" "
                                 "CityDistrict=\"Mitte\"/><ResultAddress PostCode=\"1\"/><Address {} City=\"X\"/></Response>",
                                 mercatorAttributes(makePoint(6.958, 50.941)), mercatorAttributes(makePoint(13.388, 52.517)),
                                 mercatorAttributes(makePoint(1, 1)))),
        response.get());
    ASSERT_EQ(response->resultAddresses()->count(), 2u) << "addresses without position and other elements are passed over";
    auto* first = as<SRLocateResponseAddress>(response->resultAddresses()->objectAtIndex(0));
    EXPECT_EQ(first->city()->utf8(), "Köln");
    EXPECT_EQ(first->zip()->utf8(), "50667");
    EXPECT_EQ(first->street()->utf8(), "Domkloster");
    EXPECT_EQ(first->houseNumber()->utf8(), "4");
    EXPECT_EQ(first->countryCode()->utf8(), "D");
    EXPECT_NEAR(first->location().x, 6.958, 1e-4);
    EXPECT_NEAR(first->location().y, 50.941, 1e-4);
    auto* second = as<SRLocateResponseAddress>(response->resultAddresses()->objectAtIndex(1));
    // The district is put in front of the city, separated by a space.
    EXPECT_EQ(second->city()->utf8(), "Mitte Berlin");
    EXPECT_NEAR(response->location().x, 13.388, 1e-4) << "the position of the last address";

    auto reverse = make<SRLocateReverseResponse>();
    // The roles are swapped for the reverse reader: it collects Address and passes over
    // ResultAddress. It also gets by without a surrounding Response element.
    scanLocateReverseResponseString(*String::withUTF8(fmt::format("<Address {} City=\"X\"/><ResultAddress {} City=\"Y\"/>",
                                        mercatorAttributes(makePoint(8, 50)), mercatorAttributes(makePoint(9, 50)))),
        reverse.get());
    ASSERT_EQ(reverse->resultAddresses()->count(), 1u);
    EXPECT_EQ(as<SRLocateResponseAddress>(reverse->resultAddresses()->objectAtIndex(0))->city()->utf8(), "X");
}
