// The map server and the locate server: pictures of 1024 × 768 for sections 0.05, 0.5, 5 and 20
// degrees high (drawing and PNG encoding apart) beside the flat shape stream of the same section
// (bytes and time), and locate lookups per second (street, city, reverse) beside an indexed SQLite
// query of the same rows.

#include "Mapestra/tests/MapServerTestSupport.h"

#include "Mapestra/bench/BenchPercentiles.h"
#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Locating/SRLocateResponse.h"
#include "Mapestra/Drawing/VIZVectorMapDrawing.h"
#include "Mapestra/Locating/VIZLocateFiles.h"
#include "Mapestra/Locating/VIZLocateRequest.h"
#include "Mapestra/Locating/VIZLocateServerController.h"
#include "Mapestra/MapServer/VIZMapServerController.h"
#include "Mapestra/MapServer/VIZMapServerMaster.h"
#include "Mapestra/bench/BenchPercentiles.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr double serverPictureWide = 1024;
constexpr double serverPictureHigh = 768;
// The generator's towns: 20 of 25 × 25 streets in two rows of ten.
constexpr int serverBenchTowns = 20;
// Also used to work out the bounds of a town, so it has to be the grid the folder was generated
// with.
constexpr int serverBenchGrid = 25;

// The folder is generated at the first call and shared by the map benchmarks from then on.
MapServerDataFolder& townsFolder()
{
    static MapServerDataFolder folder(5, serverBenchTowns, serverBenchGrid);
    return folder;
}

VIZMapServerController& mapServer()
{
    // Asking for the folder inside the initializer finishes its construction first, so at exit the
    // controller is released before the folder it was configured from.
    static const Ref<VIZMapServerController> controller
        = VIZMapServerController::initWithOption(*"serve"_s, townsFolder().configPath().get(), *make<VIZMapServerMaster>());
    return *controller;
}

// A section of the height (degrees) centred on the middle of town 12, with a marked place and a
// route across it.
Ref<MutableDictionary> sectionRequest(double height)
{
    // The section is 1.6 times as wide as high: height 5 gives 8 degrees by 5, starting 4 left of
    // and 2.5 below the middle. The picture's ratio is 4 to 3, so the two shapes differ.
    const Rect town = syntheticTownBounds(townsFolder().map, 12, serverBenchGrid);
    const Point middle {town.midX(), town.midY()};
    return mapRequestDictionary(makeRect(middle.x - height * 0.8, middle.y - height / 2, height * 1.6, height), makeSize(serverPictureWide, serverPictureHigh),
        {{"locations"_s, Array::withObjects({requestLocation(middle, "Kunde", "1#0#0#1")})},
            {"hintPaths"_s, Array::withObjects({requestHintPath({{town.minX(), town.minY()}, middle, {town.maxX(), town.maxY()}}, "0_0_255_255", true)})},
            {"drawTextMarks"_s, Number::numberWithInt(1)}});
}

// Runs the step once per iteration and keeps each duration, because the library's own figure is an
// average from which no percentiles can be taken. Storing the duration falls outside the
// percentiles but inside the library's time.
template <class Step>
void timed(benchmark::State& state, Step step)
{
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        step();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    reportPercentiles(state, times);
}

// Benchmark arguments are integers, so heights are passed in thousandths of a degree: 50 means
// 0.05.
double heightOf(const benchmark::State& state) { return static_cast<double>(state.range(0)) / 1000; }

// The drawing objects of the section made from its tiles and drawn into a bitmap.
void MapPictureDrawing(benchmark::State& state)
{
    VIZMapServerController& controller = mapServer();
    auto request = sectionRequest(heightOf(state));
    // Kept outside the step so that the label can count the contents of the last drawing. The
    // request is also built once, before timing starts.
    Ref<VIZVectorMapDrawing> drawing;
    timed(state, [&] {
        drawing = controller.mapDrawingForMapRequestDic(*request);
        benchmark::DoNotOptimize(controller.pictureOfDrawing(*drawing));
    });
    state.SetLabel(std::to_string(drawing->mapPaths().count()) + " paths, " + std::to_string(drawing->mapLabels().count()) + " labels, "
        + std::to_string(drawing->mapShields().count()) + " shields");
}

// The drawn picture encoded as PNG.
void MapPictureEncoding(benchmark::State& state)
{
    VIZMapServerController& controller = mapServer();
    // Drawing happens once, ahead of the loop; the step times the encoding alone.
    Ref<VIZVectorMapDrawing> drawing = controller.mapDrawingForMapRequestDic(*sectionRequest(heightOf(state)));
    Ref<BitmapImageRep> picture = controller.pictureOfDrawing(*drawing);
    Ref<Data> png;
    timed(state, [&] { png = VIZMapServerController::encodedPicture(*picture); });
    state.counters["bytes"] = static_cast<double>(png->length());
}

// The same section as the flat shape stream, the answer of a vector request.
void MapShapeStream(benchmark::State& state)
{
    VIZMapServerController& controller = mapServer();
    auto request = sectionRequest(heightOf(state));
    Ref<Dictionary> answer;
    // The answer outlives the step, so its size can be read without adding to the time.
    timed(state, [&] { answer = controller.serializedDataForMapRequestDic(request); });
    state.counters["bytes"] = static_cast<double>(as<Data>(answer->objectForKey("shapeData"))->length());
}

// The arguments are the four heights in thousandths of a degree, the same for all three benchmarks
// so that their rows can be compared.
BENCHMARK(MapPictureDrawing)->Arg(50)->Arg(500)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(MapPictureEncoding)->Arg(50)->Arg(500)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(MapShapeStream)->Arg(50)->Arg(500)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->MinTime(2);

// Locate data of 1,000 postal codes of 250 places (four codes each), 10 streets of 4 house numbers
// per code: 40,000 addresses, written as the locate server's files and as rows of an SQLite file.
constexpr int locateCodes = 1000;
// Codes divided by this give the city number, so codes 0 to 3 are "Ort0" and the 1,000 codes make
// 250 cities.
constexpr int codesPerCity = 4;
constexpr int streetsPerCode = 10;
constexpr int numbersPerStreet = 4;

// One address as both stores receive it: the locate files and the SQLite table are filled from the
// same list.
struct LocateAddress {
    std::string zip;
    std::string city;
    std::string street;
    std::string houseNumber;
    double x;
    double y;
};

// Codes lie on a grid of 40 columns, 0.2 degrees apart, filled row by row. Code 41 is column 1 of
// row 1, at 6.2, 47.7; the last, 999, is at 13.8, 52.3.
Point codePosition(int code) { return {6.0 + (code % 40) * 0.2, 47.5 + (code / 40) * 0.2}; }

// The order matters: the 40 addresses of a code follow one another, and LocateData cuts the list
// into blocks of that size.
std::vector<LocateAddress> locateAddresses()
{
    std::vector<LocateAddress> addresses;
    for (int code = 0; code < locateCodes; ++code) {
        const Point origin = codePosition(code);
        for (int street = 0; street < streetsPerCode; ++street) {
            for (int number = 1; number <= numbersPerStreet; ++number) {
                // Code 5, street 2, number 3 becomes a house in "Ort1", "Straße 2", number 9, at
                // the code's origin plus 0.002 and 0.003. House numbers are thus 3, 6, 9 and 12.
                addresses.push_back({VIZLocateFiles::zipText(10000 + code), "Ort" + std::to_string(code / codesPerCity),
                    "Straße " + std::to_string(street), std::to_string(number * 3), origin.x + street * 0.001, origin.y + number * 0.001});
            }
        }
    }
    return addresses;
}

// Holds the same addresses twice, as the files the locate controller serves and as an indexed
// SQLite database, so that both sides of the comparison answer from equal data.
class LocateData {
public:
    LocateData()
    {
        const std::string zivazaVuz = folder.path->utf8() + "/ZivazaVuz";
        std::filesystem::create_directories(zivazaVuz);
        const std::vector<LocateAddress> addresses = locateAddresses();
        std::vector<std::string> zipCity;
        // Each step covers one postal code, which gets a file of its own and one line in the city
        // list.
        for (size_t first = 0; first < addresses.size(); first += streetsPerCode * numbersPerStreet) {
            std::vector<std::string> lines;
            double sumX = 0, sumY = 0;
            for (size_t index = first; index < first + streetsPerCode * numbersPerStreet; ++index) {
                const LocateAddress& address = addresses[index];
                lines.push_back(VIZLocateFiles::tileLine(address.city, address.street, address.houseNumber, address.x, address.y));
                // The sums give the mean position of the code's addresses: origin plus 0.0045 in x
                // and 0.0025 in y.
                sumX += address.x;
                sumY += address.y;
            }
            // The stream is a temporary, closed at the end of the statement, so the file is
            // complete before the controller is made.
            std::ofstream(zivazaVuz + "/" + VIZLocateFiles::tileFileName(addresses[first].zip), std::ios::binary) << VIZLocateFiles::joinedLines(lines);
            const auto count = static_cast<double>(lines.size());
            zipCity.push_back(VIZLocateFiles::zipCityLine(addresses[first].zip, addresses[first].city, sumX / count, sumY / count));
        }
        std::ofstream(zivazaVuz + "/ZipCity.map", std::ios::binary) << VIZLocateFiles::joinedLines(zipCity);
        controller = VIZLocateServerController::initWithOption(*String::format("serve:%@", folder.path.get()), Dictionary::dictionary(), nullptr);

        // The anchor: the same rows in an SQLite file with the indexes the lookups need.
        const std::string file = folder.path->utf8() + "/addresses.sqlite";
        if (sqlite3_open(file.c_str(), &database) != SQLITE_OK)
            throw std::runtime_error("no SQLite file for the anchor");
        // The address index serves two equalities followed by a range on the house number, the
        // order in which the street query uses its columns.
        sqlite3_exec(database,
            "CREATE TABLE address (zip TEXT, city TEXT, street TEXT, housenumber TEXT, x REAL, y REAL);"
            "CREATE TABLE zipcity (zip TEXT, city TEXT, x REAL, y REAL);"
            "CREATE INDEX addressByZipAndStreet ON address (zip, street, housenumber);"
            "CREATE INDEX zipcityByCity ON zipcity (city);"
            "CREATE INDEX zipcityByPosition ON zipcity (x, y);",
            nullptr, nullptr, nullptr);
        // One transaction around all 40,000 inserts; otherwise SQLite would commit each row
        // separately, which is far slower.
        sqlite3_exec(database, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(database, "INSERT INTO address VALUES (?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
        for (const LocateAddress& address : addresses) {
            sqlite3_bind_text(insert, 1, address.zip.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, address.city.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, address.street.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 4, address.houseNumber.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 5, address.x);
            sqlite3_bind_double(insert, 6, address.y);
            sqlite3_step(insert);
            // A stepped statement has to be reset before new values can be bound to it.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        // Grouping gives one row per postal code with the mean of its addresses, matching the
        // lines written to "ZipCity.map".
        sqlite3_exec(database, "INSERT INTO zipcity SELECT zip, city, AVG(x), AVG(y) FROM address GROUP BY zip, city", nullptr, nullptr, nullptr);
        sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr);
    }
    // The connection is closed in the body, before the members are destroyed. The folder, declared
    // first, goes last, after the controller.
    ~LocateData() { sqlite3_close(database); }
    // A copy would close the same connection a second time.
    LocateData(const LocateData&) = delete;
    LocateData& operator=(const LocateData&) = delete;

    ScratchFolder folder;
    Ref<VIZLocateServerController> controller;
    sqlite3* database = nullptr;
};

// Built at the first call and shared by all locate benchmarks.
LocateData& locateData()
{
    static LocateData data;
    return data;
}

// The locate server's answer to an archived request, read back as the client reads it.
template <class Request>
size_t answeredAddresses(const Request& request, bool reverse)
{
    VIZLocateServerController& controller = *locateData().controller;
    // Archiving the request and reading the answer back are part of the measured time, as is the
    // first decoding on the server side.
    Ref<Data> archive = SRSerializer::serializedObject(&request);
    Ref<Data> answer = reverse ? controller.serializedLocateResponseForSerializedLocateReverseRequest(archive)
                               : controller.serializedLocateResponseForSerializedLocateRequest(archive);
    auto response = as<LocateResponseContents>(SRDeserializer::deserializedObjectFromData(*answer));
    // An answer of another type, or one without addresses, counts as zero, so it shows in the
    // counter and does not stop the run.
    return response && response->resultAddresses() ? response->resultAddresses()->count() : 0;
}

void countLookups(benchmark::State& state, size_t found)
{
    state.SetItemsProcessed(state.iterations());
    // The average number of addresses per lookup, a check that the lookups find what they should;
    // the maximum avoids dividing by zero.
    state.counters["addresses"] = static_cast<double>(found) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// Postal code and street with its house number, one address found.
void LocateStreet(benchmark::State& state)
{
    // Builds the shared data now, so that the first lookup does not carry its cost.
    locateData();
    size_t found = 0;
    int lookup = 0;
    for (auto _ : state) {
        auto request = make<VIZLocateRequest>();
        // 37 and 1,000 have no common factor, so all codes come up before one repeats: 0, 37, 74
        // and so on, with lookup 28 giving 36.
        const int code = (lookup * 37) % locateCodes;
        request->setZip(String::withUTF8(VIZLocateFiles::zipText(10000 + code)).get());
        // Lookup 7 asks for "Straße 7 12" in code 259: street 7 % 10, and house number 3 * (1 + 7
        // % 4).
        request->setStreet(String::format("Straße %d %d", lookup % streetsPerCode, 3 * (1 + lookup % numbersPerStreet)).get());
        found += answeredAddresses(*request, false);
        ++lookup;
    }
    countLookups(state, found);
}

// The city alone: the places of its four postal codes.
void LocateCity(benchmark::State& state)
{
    locateData();
    size_t found = 0;
    int lookup = 0;
    for (auto _ : state) {
        auto request = make<VIZLocateRequest>();
        // 7 shares no factor with 250, so the lookups go through all the cities before repeating.
        request->setCity(String::format("Ort%d", (lookup * 7) % (locateCodes / codesPerCity)).get());
        found += answeredAddresses(*request, false);
        ++lookup;
    }
    countLookups(state, found);
}

// The places around a point near the middle of a postal code.
void LocateReverse(benchmark::State& state)
{
    locateData();
    size_t found = 0;
    int lookup = 0;
    for (auto _ : state) {
        auto request = make<VIZLocateReverseRequest>();
        const Point origin = codePosition((lookup * 37) % locateCodes);
        // 0.0015 and 0.0005 degrees away from the mean position stored for the code.
        request->setPoint({origin.x + 0.003, origin.y + 0.002});
        found += answeredAddresses(*request, true);
        ++lookup;
    }
    countLookups(state, found);
}

// The anchor: the same lookups as indexed SQLite queries of prepared statements, rows stepped
// through without making objects.
void LocateSQLiteAnchor(benchmark::State& state)
{
    sqlite3* database = locateData().database;
    // The argument picks the query. In the first, the upper bound adds a byte that sorts after any
    // UTF-8 text, so the range covers house numbers starting with the given one; here that is one
    // row. The third looks 0.15 degrees to each side, less than the 0.2 between codes, so it finds
    // just the nearest code.
    const char* queries[] = {
        "SELECT zip, city, street, housenumber, x, y FROM address WHERE zip = ?1 AND street = ?2 AND housenumber >= ?3 AND housenumber < ?3 || x'ff'",
        "SELECT zip, city, x, y FROM zipcity WHERE city = ?1",
        "SELECT zip, city, x, y FROM zipcity WHERE x BETWEEN ?1 - 0.15 AND ?1 + 0.15 AND y BETWEEN ?2 - 0.15 AND ?2 + 0.15",
    };
    // Prepared once outside the loop, so parsing and planning the SQL are not measured.
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(database, queries[state.range(0)], -1, &statement, nullptr);
    size_t found = 0;
    int lookup = 0;
    for (auto _ : state) {
        // The same sequences of codes, streets and cities as in the locate benchmarks, so both
        // sides look up the same things.
        const int code = (lookup * 37) % locateCodes;
        if (state.range(0) == 0) {
            sqlite3_bind_text(statement, 1, VIZLocateFiles::zipText(10000 + code).c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(statement, 2, ("Straße " + std::to_string(lookup % streetsPerCode)).c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(statement, 3, std::to_string(3 * (1 + lookup % numbersPerStreet)).c_str(), -1, SQLITE_TRANSIENT);
        } else if (state.range(0) == 1) {
            sqlite3_bind_text(statement, 1, ("Ort" + std::to_string((lookup * 7) % (locateCodes / codesPerCity))).c_str(), -1, SQLITE_TRANSIENT);
        } else {
            const Point origin = codePosition(code);
            sqlite3_bind_double(statement, 1, origin.x + 0.003);
            sqlite3_bind_double(statement, 2, origin.y + 0.002);
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            // Reading a column makes sure that the row is really fetched from the result.
            benchmark::DoNotOptimize(sqlite3_column_text(statement, 0));
            ++found;
        }
        // Makes the statement ready for the next bindings; it is finalized after the loop, well
        // before the connection closes.
        sqlite3_reset(statement);
        ++lookup;
    }
    sqlite3_finalize(statement);
    countLookups(state, found);
    state.SetLabel(state.range(0) == 0 ? "street" : state.range(0) == 1 ? "city" : "reverse");
}

BENCHMARK(LocateStreet)->MinTime(2);
BENCHMARK(LocateCity)->MinTime(2);
BENCHMARK(LocateReverse)->MinTime(2);
// Arguments 0, 1 and 2 are the street, city and reverse queries, the counterparts of the three
// benchmarks above.
BENCHMARK(LocateSQLiteAnchor)->Arg(0)->Arg(1)->Arg(2)->MinTime(2);

} // namespace
