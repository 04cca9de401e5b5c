/*
 * Runs the locate server from database rows to answers. The fixture fills a map database and a
 * base folder; one controller writes the locate files there, a second one serves them, and
 * requests and answers travel as serialized archives, as they would between client and server. The
 * option string chooses the role: "writeTiles:" and "serve:" each name the base folder, while
 * "other" does neither and is used for editing and configuration. The files must be written before
 * they are served, which the fixture's helper takes care of. The last test needs no database,
 * since serving reads files only.
 */
#include "Mapestra/tests/LocateTestSupport.h"
#include "Mapestra/tests/MapPresentationTestSupport.h"

#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Locating/SRLocateReverseRequest.h"
#include "Baserik/Maps/SRMapRequest.h"
#include "Baserik/tests/LogCapture.h"
#include "Mapestra/Locating/VIZLocateRequest.h"
#include "Mapestra/Locating/VIZLocateServerController.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Values/Data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads in binary mode so that files are compared byte for byte, line ends included. A file that
// cannot be opened reads as empty text.
std::string fileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

// The locate files written from the Location rows of a map database on SQLite, and the lookups on
// them.
class LocateServerOnDatabase : public MapPresentationTest {
protected:
    void SetUp() override
    {
        // The base class goes first, as the lines below use its context and folder.
        MapPresentationTest::SetUp();
        storeLocateFixture(*context);
        base = folder / "base";
        zivazaVuz = base->utf8() + "/ZivazaVuz";
        // The folder has to exist before the next statement, because an output stream creates a
        // file but no folders.
        std::filesystem::create_directories(zivazaVuz);
        // An earlier file: a line of another place stays, the old line of Dresden is replaced.
        std::ofstream(zivazaVuz + "/ZipCity.map", std::ios::binary) << "99998\tAltdorf\t1.000000\t2.000000\n01067\tDresden\t1.000000\t1.000000";
    }

    // The extra entries are added behind the four for the database, so a test can narrow the range
    // of postal codes without repeating the connection.
    Ref<Dictionary> config(std::initializer_list<Dictionary::Entry> extra = {}) const
    {
        auto entries = std::vector<Dictionary::Entry> {{"database"_s, "VIZ.sqlite"_s}, {"host"_s, "localhost"_s}, {"user"_s, "root"_s},
            {"password"_s, ""_s}};
        entries.insert(entries.end(), extra.begin(), extra.end());
        return Dictionary::withEntries(entries);
    }
    // The writing controller is gone before the serving one is made, and that one gets an empty
    // configuration. Its answers can thus come only from the files. The write is checked with
    // EXPECT because ASSERT cannot be used in a function that returns a value; callers assert the
    // controller they get.
    Ref<VIZLocateServerController> writtenAndServed()
    {
        EXPECT_TRUE(VIZLocateServerController::initWithOption(*String::format("writeTiles:%@", base.get()), config(), nullptr));
        return VIZLocateServerController::initWithOption(*String::format("serve:%@", base.get()), Dictionary::dictionary(), nullptr);
    }
    // Sends a request the way a client would: packed into an archive, answered, and unpacked
    // again. A null argument leaves its field unset. The result is null when there is no answer or
    // when it holds an object of another class, so tests check it before use.
    Ref<SRLocateResponse> locate(VIZLocateServerController& controller, const char* zip, const char* city, const char* street) const
    {
        auto request = make<VIZLocateRequest>();
        request->setZip(zip ? String::withUTF8(zip).get() : nullptr);
        request->setCity(city ? String::withUTF8(city).get() : nullptr);
        request->setStreet(street ? String::withUTF8(street).get() : nullptr);
        Ref<Data> answer = controller.serializedLocateResponseForSerializedLocateRequest(SRSerializer::serializedObject(request.get()));
        return answer ? as<SRLocateResponse>(SRDeserializer::deserializedObjectFromData(*answer)) : nullptr;
    }

    Ref<String> base;
    std::string zivazaVuz;
};

// The golden files are made by the layout alone, from the same rows:
// python3 Mapestra/tests/fixtures/locate/make_golden_locate.py Mapestra/tests/fixtures/locate
TEST_F(LocateServerOnDatabase, WritesTheLocateFilesOfTheLocations)
{
    LogCapture log;
    auto written = VIZLocateServerController::initWithOption(*String::format("writeTiles:%@", base.get()), config(), nullptr);
    ASSERT_TRUE(written);
    const std::string golden = std::string(TEST_FIXTURES_DIR) + "/locate/";
    // One tile file for each postal code from 01067 to 01073, and the index of places.
    for (const char* name : {"ZipCity.map", "01067.tile", "01068.tile", "01069.tile", "01070.tile", "01071.tile", "01072.tile", "01073.tile"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fileText(zivazaVuz + "/" + name), fileText(golden + name));
    }
    // 1067 is the code 01067; 01068 has one located address and so no line in "ZipCity.map".
    EXPECT_EQ(fileText(zivazaVuz + "/ZipCity.map").find("01068"), std::string::npos);
    // The fixture's old line for Dresden has coordinates 1 and 1. It must be replaced, not kept
    // beside the new one, and the log names the line that went.
    EXPECT_TRUE(log.contains("Removed: 01067\tDresden\t1.000000\t1.000000"));
    // The row without city took its place node's name; the one beside a peak stayed without.
    EXPECT_EQ(rowsInFile(*file, "SELECT ADDR_CITY FROM LOCATION WHERE ADDR_POSTCODE = '01069' AND ADDR_HOUSENUMBER = '5'"),
        (std::vector<std::vector<std::string>> {{"Frankfurt am Main"}}));
    // Exactly one row keeps no city, so writing fills in a city only where it finds a place for
    // it.
    EXPECT_EQ(rowsInFile(*file, "SELECT COUNT(*) FROM LOCATION WHERE ADDR_CITY IS NULL"), (std::vector<std::vector<std::string>> {{"1"}}));

    // Writing again changes nothing; a range from the configuration writes only its codes.
    ASSERT_TRUE(VIZLocateServerController::initWithOption(*String::format("writeTiles:%@", base.get()), config(), nullptr));
    // The index was merged with its own earlier contents, and no line may be doubled by that.
    EXPECT_EQ(fileText(zivazaVuz + "/ZipCity.map"), fileText(golden + "ZipCity.map"));
    // Without this the tiles of the first run would still be in the folder and hide which ones the
    // limited range writes. It also makes the writer create the folder itself.
    std::filesystem::remove_all(zivazaVuz);
    // The limits may be text or numbers, and both leave out the leading zero: 1070 stands for the
    // file 01070.tile.
    ASSERT_TRUE(VIZLocateServerController::initWithOption(*String::format("writeTiles:%@", base.get()),
        config({{"startZip"_s, "1070"_s}, {"stopZip"_s, Number::numberWithInt(1070)}}), nullptr));
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(zivazaVuz))
        files.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string> {"01070.tile", "ZipCity.map"}));
}

TEST_F(LocateServerOnDatabase, WritingWithoutDatabaseOrFolderGivesNoController)
{
    LogCapture log;
    // An empty configuration names no database to write from.
    EXPECT_FALSE(VIZLocateServerController::initWithOption(*String::format("writeTiles:%@", base.get()), Dictionary::dictionary(), nullptr));
    EXPECT_TRUE(log.contains("got a NO"));
    // A plain file stands where the base folder should be, so no folder can be created below it.
    std::ofstream(base->utf8() + "/file") << "no folder";
    EXPECT_FALSE(VIZLocateServerController::initWithOption(*String::format("writeTiles:%@/file", base.get()), config(), nullptr));
    EXPECT_TRUE(log.containsText("/file/ZivazaVuz could not be created!"));
    // The base folder has to be given as an absolute path.
    EXPECT_FALSE(VIZLocateServerController::initWithOption(*"serve:relative/base"_s, Dictionary::dictionary(), nullptr));
}

TEST_F(LocateServerOnDatabase, FindsAddressesByPostalCodeCityAndStreet)
{
    auto controller = writtenAndServed();
    ASSERT_TRUE(controller);
    // What is asked and what must come back. Each address reads as code and city, street and house
    // number, then x and y. A place without a street shows "- -".
    struct Case {
        const char* zip;
        const char* city;
        const char* street;
        std::vector<std::string> addresses;
    };
    // The expected addresses are in the order of their sorted texts, not of their house numbers.
    // That is why number 1 stands behind 10 and 12: after the common "Hauptstraße 1" the digits
    // sort before the '|'.
    const Case cases[] = {
        // Postal code and street: the code's tile file.
        {"01067", nullptr, "Altmarkt", {"01067 Dresden|Altmarkt 1|13.7373 51.0504"}},
        // Street and city: the tiles of the city's codes; house number 1 is a prefix of 10 and 12.
        {nullptr, "Musterstadt", "Hauptstraße 1",
            {"01071 Musterstadt|Hauptstraße 10|8.5940 50.1940", "01071 Musterstadt|Hauptstraße 12|8.5940 50.1940",
                "01071 Musterstadt|Hauptstraße 1|8.5910 50.1910"}},
        // Postal code alone: its places, those whose city contains the one asked.
        {"01069", nullptr, nullptr, {"01069 Frankfurt am Main|- -|8.6946 50.1213"}},
        {"01069", "furt", nullptr, {"01069 Frankfurt am Main|- -|8.6946 50.1213"}},
        {"01069", "Dresden", nullptr, {}},
        // City alone, by any word of its name ("Bad" keeps its next word), else capitalized.
        {nullptr, "Dresden", nullptr, {"01067 Dresden|- -|13.7378 51.0509"}},
        {nullptr, "dresden", nullptr, {"01067 Dresden|- -|13.7378 51.0509"}},
        {nullptr, "Bad Homburg", nullptr, {"01070 Bad Homburg vor der Höhe|- -|8.6060 50.1960"}},
        {nullptr, "Höhe", nullptr, {"01070 Bad Homburg vor der Höhe|- -|8.6060 50.1960"}},
        {nullptr, "Bad", nullptr, {}},
        {nullptr, "Neu Stadt", nullptr, {}},
        {nullptr, "Stadt", nullptr, {"01072 Neu Stadt|- -|9.5010 51.5010"}},
        // A missing tile file matches nothing; so do codes that are not five digits.
        {"01066", nullptr, "Altmarkt", {}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.zip ? each.zip : "-") + " " + (each.city ? each.city : "-") + " " + (each.street ? each.street : "-"));
        Ref<SRLocateResponse> response = locate(*controller, each.zip, each.city, each.street);
        ASSERT_TRUE(response);
        // Finding nothing is not an error: the answer then has no message and an empty list of
        // addresses.
        EXPECT_FALSE(response->errorMessage());
        EXPECT_EQ(sortedAddressTexts(response.get()), each.addresses);
    }
    // A street alone does not say which tile files to read, so this is answered with a message
    // instead of an empty list.
    Ref<SRLocateResponse> nothing = locate(*controller, nullptr, nullptr, "Altmarkt");
    ASSERT_TRUE(nothing);
    EXPECT_EQ(nothing->errorMessage()->utf8(), "Insufficient Data supplied");
    EXPECT_EQ(locate(*controller, "", "", nullptr)->errorMessage()->utf8(), "Insufficient Data supplied");
}

TEST_F(LocateServerOnDatabase, TriesTheStreetSpelledOutAndWithoutItsHouseNumber)
{
    auto controller = writtenAndServed();
    ASSERT_TRUE(controller);
    // Starts after the files are written, so it holds only what the lookups report.
    LogCapture log;
    // "Haupt Str. 12" → "Haupt Straße 12" → "Haupt Straße", which matches house number 3.
    EXPECT_EQ(addressTexts(locate(*controller, "01071", nullptr, "Haupt Str. 12").get()),
        std::vector<std::string> {"01071 Musterstadt|Haupt Straße 3|8.5960 50.1960"});
    // The log shows the step in between, which cannot be seen from the address that is finally
    // found.
    EXPECT_EQ(log.lines.size() > 0 && log.contains("Retrying with Haupt Straße 12"), true);
    // Where no "Haupt Straße" lies, finally "Haupt Str." matches.
    EXPECT_EQ(addressTexts(locate(*controller, "01073", nullptr, "Haupt Str. 12").get()),
        std::vector<std::string> {"01073 Nordstadt|Haupt Str. 7|9.0000 51.0000"});
    // There is no number 9, so the retry with "Ringweg" finds number 1. The city still has to
    // match in every attempt, as the next check shows with the same street in another city.
    EXPECT_EQ(addressTexts(locate(*controller, "01073", "Nordstadt", "Ringweg 9").get()),
        std::vector<std::string> {"01073 Nordstadt|Ringweg 1|9.0010 51.0010"});
    EXPECT_TRUE(addressTexts(locate(*controller, "01073", "Südstadt", "Ringweg 1").get()).empty()) << "another city";
}

TEST_F(LocateServerOnDatabase, PostalCodesThatAreNotFiveDigitsReadNoFile)
{
    auto controller = writtenAndServed();
    ASSERT_TRUE(controller);
    // Files a careless reader would open for them.
    const std::string line = "Irgendwo\tHauptstraße\t1\t8.000000\t50.000000";
    // This folder lies beside ZivazaVuz, where a postal code beginning with "../RouteNet" would
    // lead if it were simply put into a file name.
    std::filesystem::create_directories(base->utf8() + "/RouteNet");
    // Each file holds a line for the street that is asked below. If one of them were opened, an
    // address would come back and the test would fail.
    for (const std::string& name : {base->utf8() + "/RouteNet/8.5_49.1.tile", zivazaVuz + "/0106.tile", zivazaVuz + "/010678.tile"})
        std::ofstream(name, std::ios::binary) << line;
    // Besides the path there are codes with four and with six digits and one ending in a letter.
    for (const char* zip : {"../RouteNet/8.5_49.1", "0106", "010678", "0106a", "\xD9\xA1\xD9\xA0\xD9\xA6\xD9\xA7\xD9\xA8"}) {
        SCOPED_TRACE(zip);
        Ref<SRLocateResponse> response = locate(*controller, zip, nullptr, "Hauptstraße");
        // Such a code still gets a regular answer, only without addresses.
        ASSERT_TRUE(response);
        EXPECT_TRUE(addressTexts(response.get()).empty());
    }
}

TEST_F(LocateServerOnDatabase, APointNearATileCornerFindsThePlacesOfTheNeighbouringTiles)
{
    auto controller = writtenAndServed();
    ASSERT_TRUE(controller);
    auto request = make<VIZLocateReverseRequest>();
    // In tile 8.6_50.2; Bad Homburg and Frankfurt lie in 8.6_50.1, Musterstadt in 8.5_50.1.
    request->setPoint({8.601, 50.201});
    Ref<Data> answer = controller->serializedLocateResponseForSerializedLocateReverseRequest(SRSerializer::serializedObject(request.get()));
    ASSERT_TRUE(answer);
    auto response = as<SRLocateReverseResponse>(SRDeserializer::deserializedObjectFromData(*answer));
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->requestSucceeded());
    // The texts are compared unsorted, because the order is part of the answer. Bad Homburg is
    // 0.005 degrees away in both directions, Musterstadt 0.0076, and Frankfurt more than 0.07.
    EXPECT_EQ(addressTexts(response.get()),
        (std::vector<std::string> {"01070 Bad Homburg vor der Höhe|- -|8.6060 50.1960", "01071 Musterstadt|- -|8.5934 50.1934",
            "01069 Frankfurt am Main|- -|8.6946 50.1213"}))
        << "nearest first";
    // Here the place shares the tile of the point, 13.7 and 51.0, and the places around Frankfurt
    // are far outside the neighbouring tiles.
    request->setPoint({13.75, 51.05});
    answer = controller->serializedLocateResponseForSerializedLocateReverseRequest(SRSerializer::serializedObject(request.get()));
    EXPECT_EQ(addressTexts(as<SRLocateReverseResponse>(SRDeserializer::deserializedObjectFromData(*answer)).get()),
        std::vector<std::string> {"01067 Dresden|- -|13.7378 51.0509"});
}

TEST_F(LocateServerOnDatabase, ReadsOnlyLocateRequestsFromTheArchive)
{
    auto controller = writtenAndServed();
    ASSERT_TRUE(controller);
    LogCapture log;
    // An object of the base class, without the additions of VIZLocateRequest, must be answered
    // just the same.
    auto plain = make<SRLocateRequest>();
    plain->setZip("01067"_s.get());
    Ref<Data> answer = controller->serializedLocateResponseForSerializedLocateRequest(SRSerializer::serializedObject(plain.get()));
    EXPECT_EQ(addressTexts(as<SRLocateResponse>(SRDeserializer::deserializedObjectFromData(*answer)).get()),
        std::vector<std::string> {"01067 Dresden|- -|13.7378 51.0509"})
        << "the base class is a locate request too";
    struct Case {
        const char* what;
        Ref<Data> archive;
    };
    // Archives that must be turned down: other request classes, a list even though it holds a
    // proper request, bytes that are no archive, and no data at all.
    const Case cases[] = {
        {"a map request", SRSerializer::serializedObject(make<SRMapRequest>().get())},
        {"a reverse request", SRSerializer::serializedObject(make<VIZLocateReverseRequest>().get())},
        {"a list", SRSerializer::serializedObject(Array::withObjects({make<VIZLocateRequest>()}).get())},
        {"no archive", Data::withString("01067 Dresden")},
        {"nothing", nullptr},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        Ref<Data> refused = controller->serializedLocateResponseForSerializedLocateRequest(each.archive);
        // A refusal is still an answer that can be unpacked, with a message and no addresses, so
        // the client always has something to read.
        ASSERT_TRUE(refused);
        auto response = as<SRLocateResponse>(SRDeserializer::deserializedObjectFromData(*refused));
        ASSERT_TRUE(response);
        EXPECT_TRUE(response->errorMessage());
        EXPECT_TRUE(addressTexts(response.get()).empty());
    }
    EXPECT_TRUE(log.contains("Class SRMapRequest is not taken from this peer!"));
    // The other way round: a locate request sent to the reverse lookup is refused with that
    // lookup's own message.
    Ref<Data> reverse = controller->serializedLocateResponseForSerializedLocateReverseRequest(SRSerializer::serializedObject(plain.get()));
    EXPECT_EQ(as<SRLocateReverseResponse>(SRDeserializer::deserializedObjectFromData(*reverse))->errorMessage()->utf8(),
        "No reverse locate request was sent");
}

TEST_F(LocateServerOnDatabase, MakesSureALocationExistsOnlyWhereEditingIsAllowed)
{
    // This option neither writes nor serves files, but the controller can still reach the database
    // of its configuration.
    auto controller = VIZLocateServerController::initWithOption(*"other"_s, config(), nullptr);
    ASSERT_TRUE(controller);
    // Counts the rows for this code and city, so that it shows a missing row as well as a doubled
    // one.
    const char* count = "SELECT COUNT(*) FROM LOCATION WHERE ADDR_CITY = 'Neudorf' AND ADDR_POSTCODE = '01074'";
    LogCapture log;
    // Editing is off unless it is switched on, so the first call must leave the table untouched
    // and only log the refusal.
    controller->secureExistenceOfLocationForZip("01074"_s, "Neudorf"_s, Number::numberWithDouble(9.1), Number::numberWithDouble(51.1));
    EXPECT_EQ(rowsInFile(*file, count), (std::vector<std::vector<std::string>> {{"0"}}));
    EXPECT_TRUE(log.contains("secureExistenceOfLocationForZip:city:x:y: refused: this server was not started with --allow-editing"));
    controller->editingGate().setEditingAllowed(true);
    controller->secureExistenceOfLocationForZip("01074"_s, "Neudorf"_s, Number::numberWithDouble(9.1), Number::numberWithDouble(51.1));
    // The same code and city with other coordinates: the location exists already, so no second row
    // is added.
    controller->secureExistenceOfLocationForZip("01074"_s, "Neudorf"_s, Number::numberWithDouble(9.2), Number::numberWithDouble(51.2));
    // Without a city the call adds nothing, though editing is allowed by now.
    controller->secureExistenceOfLocationForZip("01074"_s, nullptr, Number::numberWithDouble(9.2), Number::numberWithDouble(51.2));
    EXPECT_EQ(rowsInFile(*file, count), (std::vector<std::vector<std::string>> {{"1"}})) << "once, and only with all four values";
    // The node keeps the coordinates of the first call; the later 9.2 and 51.2 did not move it.
    EXPECT_EQ(rowsInFile(*file, "SELECT N.X, N.Y FROM NODE N JOIN LOCATION L ON N.LOCATIONID = L.LOCATIONID WHERE L.ADDR_CITY = 'Neudorf'"),
        (std::vector<std::vector<std::string>> {{"9.1", "51.1"}}));
    EXPECT_TRUE(log.contains("Added Location for 01074 Neudorf"));
}

TEST_F(LocateServerOnDatabase, NeverLogsOrDescribesThePasswordOfItsConfiguration)
{
    const std::string configPath = base->utf8() + "/VIZLocateService.conf";
    // Captures from before the first controller is made until the last check, so that the search
    // for the password covers all three of them.
    LogCapture log;
    // A configuration the reader stops in, just after the password.
    std::ofstream(configPath, std::ios::binary) << "{ password = Geheim42; database = ";
    // An unreadable configuration does not prevent this controller from being made; it is only
    // reported in the log.
    EXPECT_TRUE(VIZLocateServerController::initWithOption(*"other"_s, *String::withUTF8(configPath), nullptr));
    EXPECT_TRUE(log.containsText("holds no dictionary"));
    // A password the database refuses, and one kept by a controller.
    std::ofstream(configPath, std::ios::binary) << "{ database = VIZ.sqlite; host = localhost; user = ROOT; password = Geheim42; }";
    // Writing needs the database, so the refused login gives no controller. The next one, with the
    // same configuration but another option, is made all the same.
    EXPECT_FALSE(VIZLocateServerController::initWithOption(*String::format("writeTiles:%@", base.get()), *String::withUTF8(configPath), nullptr));
    auto controller = VIZLocateServerController::initWithOption(*"other"_s, *String::withUTF8(configPath), nullptr);
    ASSERT_TRUE(controller);
    // The description is checked apart from the log, because it is a text that callers may print
    // themselves.
    EXPECT_EQ(controller->description()->utf8().find("Geheim42"), std::string::npos);
    EXPECT_FALSE(log.containsText("Geheim42"));
}

TEST(LocateServerFiles, IndexesTheFileOfTheFolderOrOfItsSubfolderDE)
{
    ScratchFolder folder;
    const std::string zivazaVuz = folder.path->utf8() + "/ZivazaVuz";
    std::filesystem::create_directories(zivazaVuz + "/DE");
    // The file lies only in the subfolder DE. Of its three lines the second has one field and the
    // third five, so just the line for Dresden counts.
    std::ofstream(zivazaVuz + "/DE/ZipCity.map", std::ios::binary) << "01067\tDresden\t13.737800\t51.050900\nbroken line\n1\t2\t3\t4\t5";
    LogCapture log;
    auto controller = VIZLocateServerController::initWithOption(*String::format("serve:%@", folder.path.get()), Dictionary::dictionary(), nullptr);
    ASSERT_TRUE(controller);
    Ref<Dictionary> zips = controller->zipCityDic();
    ASSERT_EQ(zips->count(), 1U) << "lines of other than four fields are passed over";
    // A code leads to a list of places, as several towns can share one; each place is a dictionary
    // with its city and coordinates.
    auto* dresden = as<Dictionary>(as<Array>(zips->objectForKey("01067"))->objectAtIndex(0));
    EXPECT_EQ(as<String>(dresden->objectForKey("city"))->utf8(), "Dresden");
    EXPECT_FLOAT_EQ(as<Number>(dresden->objectForKey("x"))->floatValue(), 13.7378f);
    // Without any file every lookup finds nothing.
    ScratchFolder empty;
    auto nothing = VIZLocateServerController::initWithOption(*String::format("serve:%@", empty.path.get()), Dictionary::dictionary(), nullptr);
    // A folder without any files still gives a working controller whose index is empty, not null.
    ASSERT_TRUE(nothing);
    EXPECT_EQ(nothing->zipCityDic()->count(), 0U);
    EXPECT_FALSE(nothing->description()->utf8().empty());
}
