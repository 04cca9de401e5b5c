// Tracks and timber piles of the map viewer: track records of a Spurvano SQLite file fetched for the
// section, a day and the record kinds, cut into track lines, piles of the client's database drawn
// by their routes, and the GPX file of both read back by python3's XML reader and by gpxpy.

#include "Quarivo/tests/MapViewerTestSupport.h"
#include "Quarivo/tests/TrackRecordsTestSupport.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Baserik/Maps/SRHintPath.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Values/TimeZone.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/tests/ViewPictureSupport.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Quarivo/MapViewer/FBMapView.h"
#include "Quarivo/MapViewer/SRMapViewController.h"
#include "Quarivo/MapViewer/SRMapViewGenericClientProtocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The process's time zone (default zone and TZ) while a test runs.
class ScopedZone {
public:
    // The old default zone is taken in the initialiser list, before the body replaces it.
    explicit ScopedZone(const char* name) : saved_(TimeZone::defaultTimeZone())
    {
        const char* tz = std::getenv("TZ");
        // The value is copied because the text getenv points to may be overwritten by the setenv
        // that follows. An empty optional stands for "not set", which is different from set to an
        // empty text.
        savedTZ_ = tz ? std::optional<std::string>(tz) : std::nullopt;
        setenv("TZ", name, 1);
        // Makes the C library take over the changed TZ; the default zone of TimeZone is kept
        // separately and set next.
        tzset();
        TimeZone::setDefaultTimeZone(TimeZone::timeZoneWithName(*text(name)).get());
    }
    ~ScopedZone()
    {
        // A variable that was not set before is removed again rather than left behind empty.
        if (savedTZ_)
            setenv("TZ", savedTZ_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        TimeZone::setDefaultTimeZone(saved_.get());
    }

private:
    Ref<TimeZone> saved_;
    std::optional<std::string> savedTZ_;
};

// A business controller's stand-in that lends the viewer its context.
class ContextLendingClient : public Object, public SRMapViewGenericClientProtocol {
    OBJECT_CLASS(ContextLendingClient)
public:
    OVEditingContext* editingContext() override { return context.get(); }
    Ref<OVEditingContext> context;
};

// A viewer whose `timestamp` names a day of its own.
class TimestampedMapViewer : public SRMapViewController {
    OBJECT_CLASS(TimestampedMapViewer)
public:
    // The tag keeps the base constructor from finishing the load. It is finished here, in the
    // subclass's constructor body, where virtual calls reach this class's timestamp() and `day` is
    // already initialised; during the base constructor neither would hold.
    TimestampedMapViewer() : SRMapViewController(nullptr, LoadedBySubclass {}) { finishLoading(); }
    Ref<Date> timestamp() override { return day; }
    // While this is null the day comes from the viewer's date field; once set, it takes precedence
    // over the field.
    Ref<Date> day;
};

} // namespace

DEFINE_CLASS(ContextLendingClient, Object, c.adopts<SRMapViewGenericClientProtocol>(););
DEFINE_CLASS(TimestampedMapViewer, SRMapViewController);

namespace {

// Sorted, so that results compare as sets whatever order the display group keeps. The elements
// must be OVObjects with a single numeric key, as the casts are not checked.
std::vector<long long> primaryKeys(const Array& objects)
{
    std::vector<long long> keys;
    for (const Ref<Object>& each : objects)
        keys.push_back(as<Number>(static_cast<OVObject*>(each.get())->primaryKey())->longLongValue());
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The lines python3 prints for the GPX file: "xml SEGMENTS POINTS" by xml.etree, then one line per
// segment by gpxpy: its points as "lat,lon,time" (time "-" when there is none).
std::vector<std::string> gpxReadByPython(const String& file)
{
    // The file is read twice, by a plain XML parser and by a GPX library, so both the structure
    // and the meaning are tested. A failed assert or a parse error ends python with a non-zero
    // status, which the caller reports. With -c, the argument after the script is sys.argv[1], the
    // file.
    const char* script = "import sys, xml.etree.ElementTree as ET, gpxpy\n"
                         "ns = {'g': 'http://www.topografix.com/GPX/1/1'}\n"
                         "root = ET.parse(sys.argv[1]).getroot()\n"
                         "assert root.tag == '{http://www.topografix.com/GPX/1/1}gpx' and root.get('version') == '1.1'\n"
                         "segments = root.findall('g:trk/g:trkseg', ns)\n"
                         "print('xml', len(segments), sum(len(s.findall('g:trkpt', ns)) for s in segments))\n"
                         "gpx = gpxpy.parse(open(sys.argv[1], encoding='utf-8'))\n"
                         "for track in gpx.tracks:\n"
                         "    for segment in track.segments:\n"
                         "        print(' '.join('%.6f,%.6f,%s' % (p.latitude, p.longitude, p.time.strftime('%Y-%m-%dT%H:%M:%S%z') if p.time else '-') for p in segment.points))\n";
    Ref<Data> output;
    Ref<Data> error;
    const int status = Task::run(*text("/usr/bin/python3"), Array::withElements({text("-c"), text(script), Ref<String>(const_cast<String*>(&file))}).get(),
        nullptr, &output, &error);
    // An EXPECT because the ASSERT macros return without a value and cannot be used in a function
    // that returns one. Python's own error text becomes the failure message.
    EXPECT_EQ(status, 0) << (error ? std::string(error->span().begin(), error->span().end()) : std::string("python3 did not run"));
    std::vector<std::string> lines;
    // If there was no output the stream is empty and no lines are returned, so the comparison
    // fails instead of crashing.
    std::istringstream read(output ? std::string(output->span().begin(), output->span().end()) : std::string());
    for (std::string line; std::getline(read, line);)
        lines.push_back(line);
    return lines;
}

// Written in the same format as the script's output so that texts can be compared: gpxPoint(50.11,
// 8.51, "-") gives "50.110000,8.510000,-". Latitude comes first here, while the route texts and
// stored records begin with the longitude.
std::string gpxPoint(double lat, double lon, const char* time)
{
    char written[96];
    std::snprintf(written, sizeof written, "%.6f,%.6f,%s", lat, lon, time);
    return written;
}

// Holds a viewer over a small section, with its first map answer already received, and a database
// for track records. A test stores records, sets the day and calls fetched(), which works the
// switches as a user would, then looks at the lines with trackLengths().
class MapTracks : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureQuarivo();
        viewer = make<TimestampedMapViewer>();
        // The tests use these controls without checking them, so a missing one stops the test
        // here.
        ASSERT_TRUE(viewer->trackTableView() && viewer->purchaserSwitch() && viewer->driverSwitch() && viewer->fetchTracksFromField());
        // Counts the map answers. They arrive through the event loop, so tests wait for a number
        // of them instead of reading the map right after a request.
        answers = NotificationCenter::defaultCenter().observe(&SRMapRequestResponseAvailableNotificationName, nullptr, [this](Notification&) { ++answered; });
        viewer->displayMapWithVisibleRect(makeRect(8.5, 50.1, 0.04, 0.03));
        // The first answer belongs to the setup; a test that does not reset the counter has to
        // wait for the second.
        ASSERT_TRUE(runUntil([this] { return answered >= 1; }));
    }
    void TearDown() override { viewer->shutdown(); }

    double at(int dayOffset, int hour, int minute, int second) const
    {
        // Days count as 86400 s, which holds because Berlin does not change its clocks around
        // these dates. at(-1, 23, 59, 0) is 60 s before midnight of 4 May, and at(0, 6, 0, 0) is
        // 04:00 UTC.
        return day->timeIntervalSince1970() + dayOffset * 86400.0 + hour * 3600.0 + minute * 60.0 + second;
    }
    std::vector<long long> fetched(bool purchasers, bool drivers)
    {
        viewer->purchaserSwitch()->setState(purchasers);
        viewer->driverSwitch()->setState(drivers);
        viewer->fetchTracks();
        OVDisplayGroup* group = viewer->trackDisplayGroup();
        // Returns what the list holds after the call, not what the call fetched: if the fetch is
        // refused, these are the keys from before.
        return group ? primaryKeys(group->allObjects()) : std::vector<long long> {};
    }
    // The number of points of each line the map view holds, in the view's order; this shows where
    // the records were cut.
    std::vector<size_t> trackLengths() const
    {
        std::vector<size_t> lengths;
        for (const std::vector<Point>& path : viewer->mapView()->trackPoints())
            lengths.push_back(path.size());
        return lengths;
    }

    // Declared first, so the zone is in force before the other members are built and is restored
    // after they are gone.
    ScopedZone zone {"Europe/Berlin"};
    MapViewerSettings settings;
    TrackRecordsDatabase database;
    Ref<TimestampedMapViewer> viewer;
    ObserverToken answers;
    int answered = 0;
    // Midnight of 4 May 2026 in Berlin (summer time: 22:00 UTC the day before).
    Ref<Date> day = Date::dateWithYear(2026, 5, 4, 0, 0, 0, TimeZone::timeZoneWithName(*"Europe/Berlin"_s).get());
};

} // namespace

TEST_F(MapTracks, AreFetchedByTheSwitchesForTheDayAndCutIntoTrackLines)
{
    // A record is longitude, latitude, time, vehicle and an optional user; a record with a user is
    // a purchaser's, one without is a driver's. The numbers in the remarks are the indexes passed
    // to keysOf.
    const std::vector<long long> keys = database.storeTrackRecords({
        {8.510, 50.110, at(0, 6, 0, 0), 1, std::nullopt},    // 0 a driver's day
        {8.515, 50.112, at(0, 6, 15, 0), 1, std::nullopt},   // 1 900 s on: the same line
        {8.520, 50.114, at(0, 6, 30, 1), 1, std::nullopt},   // 2 901 s on: a new line
        {8.525, 50.116, at(0, 6, 31, 0), 2, std::nullopt},   // 3 another vehicle
        {8.530, 50.118, at(0, 7, 0, 0), 1, 5},               // 4 a purchaser's record of the day
        {8.512, 50.111, at(-1, 23, 59, 0), 1, 5},            // 5 the day before
        {8.513, 50.112, at(1, 0, 0, 0), 1, 5},               // 6 the next day
        {8.514, 50.113, at(-1, 10, 0, 0), 3, std::nullopt},  // 7 a driver the day before
        {8.516, 50.114, at(3, 10, 0, 0), 3, std::nullopt},   // 8 a driver three days on
        {9.510, 50.110, at(0, 6, 5, 0), 1, std::nullopt},    // 9 outside the section
    });
    ASSERT_EQ(keys.size(), 10u);
    // Turns indexes of the list above into the stored keys, sorted like the result of primaryKeys.
    const auto keysOf = [&keys](std::initializer_list<int> indexes) {
        std::vector<long long> chosen;
        for (int index : indexes)
            chosen.push_back(keys[static_cast<size_t>(index)]);
        std::sort(chosen.begin(), chosen.end());
        return chosen;
    };
    viewer->fetchTracksFromField()->setObjectValue(day.get());

    // With drivers alone the day has a start but no end, so record 8, three days on, is included.
    // Record 4 has a user, 7 is too early and 9 lies outside the section.
    EXPECT_EQ(fetched(false, true), keysOf({0, 1, 2, 3, 8})) << "drivers: every vehicle record from the day on";
    // From 6:00:00 to 6:15:00 is 900 s and still one line; from 6:15:00 to 6:30:01 is 901 s and
    // starts another. Record 3 follows 59 s later but belongs to vehicle 2, and record 8 to
    // vehicle 3: {0, 1}, {2}, {3}, {8}.
    EXPECT_EQ(trackLengths(), (std::vector<size_t> {2, 1, 1, 1})) << "cut after 901 s and by vehicle";
    // The view keeps its track points in pixels of the current map request, so the expected
    // position goes through the same request.
    const Point first = viewer->mapRequest()->pixelFromGPS(makePoint(8.510F, 50.110F));
    ASSERT_FALSE(viewer->mapView()->trackPoints().empty());
    EXPECT_NEAR(viewer->mapView()->trackPoints()[0][0].x, first.x, 1e-6);
    EXPECT_NEAR(viewer->mapView()->trackPoints()[0][0].y, first.y, 1e-6);

    EXPECT_EQ(fetched(true, false), keysOf({4})) << "purchasers: records with a user in [day, day + 1)";
    // With both switches on the day's end applies to drivers too, and record 8 drops out.
    EXPECT_EQ(fetched(true, true), keysOf({0, 1, 2, 3, 4})) << "both kinds of the day";
    EXPECT_EQ(trackLengths(), (std::vector<size_t> {2, 1, 1, 1})) << "the user's record is a line of its own";

    // Noon of 3 May, chosen to show that the whole calendar day counts. A window of 24 hours from
    // noon would also take in record 4 at 7:00 on 4 May, but record 5 alone is expected.
    viewer->day = day->dateByAddingYears(0, 0, -1, 12, 0, 0);
    EXPECT_EQ(fetched(true, false), keysOf({5})) << "the subclass's timestamp gives the day";
    viewer->day = nullptr;

    const unsigned long beeps = Application::beepCount();
    // With neither switch on the viewer beeps and leaves the list as it was, so the key from the
    // previous fetch is still there.
    EXPECT_EQ(fetched(false, false), keysOf({5})) << "neither kind: nothing fetched";
    EXPECT_EQ(Application::beepCount(), beeps + 1);

    // The selection draws: one record selected, one line of one point.
    fetched(false, true);
    // A selection narrows the drawing to the selected records: a single record gives one line with
    // one point.
    viewer->trackDisplayGroup()->setSelectionIndexes(*Array::withObjects({Number::numberWithInt(0)}));
    EXPECT_EQ(trackLengths(), (std::vector<size_t> {1}));
}

// Compares the fetch for a section too wide to list its tiles one by one with a result worked out
// here from the stored tile keys, so both ways of choosing rows have to agree on the edges.
TEST_F(MapTracks, AWideSectionFetchesTheRowsItsTileKeysWould)
{
    // Records scattered over and around a section of 5° × 5°, more than 400 tiles of 0.01°.
    std::mt19937 random(98);
    // Positions cover 10° by 10° around a section of 5° by 5°, so about a quarter of the 300
    // records, some 75, should fall inside.
    std::uniform_real_distribution<double> longitude(5.0, 15.0);
    std::uniform_real_distribution<double> latitude(45.0, 55.0);
    std::vector<TrackRecordsDatabase::Record> records;
    for (int index = 0; index < 300; ++index)
        records.push_back({longitude(random), latitude(random), at(0, 8, 0, index), index % 4, std::nullopt});
    const std::vector<long long> keys = database.storeTrackRecords(records);
    // The origin is off the tile grid on purpose: the left edge 7.0031 lies within tile 700, so
    // records a little west of the edge but in the same tile count as well.
    const Rect section = makeRect(7.0031, 47.0047, 5.0, 5.0);

    // The oracle: the stored tile keys that lie in the section's range of fine integers.
    const auto fine = [](double value) { return static_cast<long>(std::floor(value * 100 + 1e-9)); };
    // The edges become hundredths of a degree: 7.0031 gives 700 and 12.0031 gives 1200. The tiny
    // amount added before rounding down keeps a product such as 850.9999999999 from falling into
    // the tile below.
    const long left = fine(section.origin.x), right = fine(section.origin.x + section.size.width);
    const long bottom = fine(section.origin.y), top = fine(section.origin.y + section.size.height);
    std::vector<long long> expected;
    // Read straight from the file, so the expected keys do not depend on the viewer's own query.
    for (const std::vector<std::string>& row : rowsInFile(*database.file(), "SELECT TRACKRECORDID, FINETILE FROM TRACK_RECORD")) {
        const size_t underscore = row[1].find('_');
        // A key joins two numbers with an underscore, as in "8.5_50.1". Its parts are rounded, not
        // cut, because a product with 100 can come out just under the whole number: 8.5 gives 850.
        const long x = std::lround(std::stod(row[1].substr(0, underscore)) * 100);
        const long y = std::lround(std::stod(row[1].substr(underscore + 1)) * 100);
        // Both ends are included, so the tiles that the section's edges run through belong to it.
        if (x >= left && x <= right && y >= bottom && y <= top)
            expected.push_back(std::stoll(row[0]));
    }
    std::sort(expected.begin(), expected.end());
    // Guards the test itself: enough rows have to be inside, and some outside, for the comparison
    // to prove anything.
    ASSERT_GT(expected.size(), 30u);
    ASSERT_LT(expected.size(), keys.size());

    viewer->displayMapWithVisibleRect(section);
    // The second answer, as the first came during SetUp.
    ASSERT_TRUE(runUntil([this] { return answered >= 2; }));
    // Neither the field nor the viewer names a day now, so the section alone decides.
    viewer->fetchTracksFromField()->setObjectValue(nullptr);
    const Rect shown = viewer->mapRequest()->visibleRect();
    // The expected keys were computed from `section`; if the request had adjusted it, the
    // comparison below would be of two different areas.
    ASSERT_NEAR(shown.origin.x, section.origin.x, 1e-9) << "the request keeps the section";
    ASSERT_NEAR(shown.size.height, section.size.height, 1e-9);
    EXPECT_EQ(fetched(true, true), expected);
}

namespace {

// The forwarding module's piles in a database of the client: "Hauvero_TimberItem" with its
// location and routes.
class MapTimberPiles : public MapTracks {
protected:
    void SetUp() override
    {
        // The base setup comes first because it makes the viewer that is given its client at the
        // end.
        MapTracks::SetUp();
        auto model = articleModel();
        auto location = tableEntity(*model, "Hauvero_Location", "HAUVERO_LOCATION");
        typedAttribute(*location, "x", "Double");
        typedAttribute(*location, "y", "Double");
        auto pile = tableEntity(*model, "Hauvero_TimberItem", "HAUVERO_TIMBERITEM");
        typedAttribute(*pile, "identification", "String");
        typedAttribute(*pile, "arrivalPath", "Text", "ARRIVALPATH");
        typedAttribute(*pile, "departurePath", "Text", "DEPARTUREPATH");
        typedAttribute(*pile, "locationId", "Integer")->setIsForeignKey(true);
        // The join runs from the pile's locationId to the place's id, which is why the SQL below
        // fills LOCATIONID with keys of HAUVERO_LOCATION.
        addJoinRelationship(*pile, "location", *location, "locationId", "id", false);
        file = folder / "Forwarding.sqlite";
        // The connection has to be in the model before the context is initialised with it, since
        // that is when the file and its tables are made.
        model->setValuesFromConnectionDic(*connectionDictionary(
            {{"databaseName", text("Forwarding").get()}, {"pathToDatabase", file.get()}, {"userName", text("root").get()}, {"password", text("").get()}}));
        context = make<OVDatabaseEditingContext>();
        {
            ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
            ASSERT_TRUE(context->initWithModel(model.get(), true, true));
        }
        context->setAccessMode(0);
        endOfEvent();
        // One pile for each case: keys 1 and 2 have a place in the section and an arrival route, 3
        // has its place at longitude 9.9, outside, and 4 has no arrival. Key 1 is named P-2 and
        // key 2 P-1, so that an order by name can be told from an order by key.
        runSQL(*file,
            "BEGIN;"
            "INSERT INTO HAUVERO_LOCATION (ID, X, Y) VALUES (1, 8.52, 50.12), (2, 8.53, 50.115), (3, 9.9, 50.12), (4, 8.51, 50.11);"
            "INSERT INTO HAUVERO_TIMBERITEM (ID, IDENTIFICATION, ARRIVALPATH, DEPARTUREPATH, LOCATIONID) VALUES"
            " (1, 'P-2', '8.500000,50.100000#8.520000,50.120000', '8.520000,50.120000#8.540000,50.130000#8.560000,50.140000', 1),"
            " (2, 'P-1', '8.510000,50.105000#8.530000,50.115000', NULL, 2),"
            " (3, 'P-3', '9.800000,50.100000#9.900000,50.120000', NULL, 3),"
            " (4, 'P-4', NULL, '8.500000,50.100000#8.510000,50.110000', 4);"
            "COMMIT;");
        client = make<ContextLendingClient>();
        // Shared with the fixture, which can then discard cached rows when a test changes the file
        // by SQL.
        client->context = context;
        viewer->setGenericMapViewClient(client.get());
    }
    void TearDown() override
    {
        // The viewer goes first, as the piles in its list belong to this context.
        MapTracks::TearDown();
        context->shutdown();
    }

    // Declared before the context and so destroyed after it: the folder with the database file
    // outlives its user.
    ScratchFolder folder;
    Ref<String> file;
    Ref<OVDatabaseEditingContext> context;
    Ref<ContextLendingClient> client;
};

} // namespace

TEST_F(MapTimberPiles, OfTheSectionWithAnArrivalAreListedDrawnAndExportedAsGPX)
{
    const std::vector<long long> keys = database.storeTrackRecords({
        {8.510, 50.110, at(0, 6, 0, 0), 1, std::nullopt},
        {8.515, 50.112, at(0, 6, 15, 0), 1, std::nullopt},
        {8.520, 50.114, at(0, 6, 30, 1), 1, std::nullopt},
    });
    viewer->fetchTracksFromField()->setObjectValue(day.get());
    ASSERT_EQ(fetched(false, true).size(), 3u);

    viewer->fetchPoltersInRect();
    OVDisplayGroup* piles = viewer->polterDisplayGroup();
    ASSERT_TRUE(piles);
    EXPECT_EQ(primaryKeys(piles->allObjects()), (std::vector<long long> {1, 2})) << "in the section, with an arrival route";
    ASSERT_EQ(piles->displayedObjects().count(), 2u);
    // The displayed piles are ordered by identification: P-1 comes first although its key is 2.
    EXPECT_EQ(textOfValue(static_cast<OVObject*>(piles->displayedObjects().objectAtIndex(0))->valueForKey(*"identification"_s).get()), "P-1");
    piles->selectAll();
    // Selecting a pile adds its routes to the lines of the tracks. P-1 has no departure and gives
    // one line; P-2 gives two, the departure with three points.
    EXPECT_EQ(trackLengths(), (std::vector<size_t> {2, 1, 2, 2, 3})) << "two tracks, then P-1's arrival, P-2's arrival and departure";

    // GPX: written in UTC whatever the zone, routes without time.
    ScratchFolder out;
    const Ref<String> path = out / "tracks.gpx";
    ASSERT_TRUE(viewer->writeGPXToPath(*path));
    // The first line counts 2 + 1 + 2 + 2 + 3 = 10 points in five segments. The record of 6:00 in
    // Berlin is written as 04:00 UTC, and the coordinates have changed places, since the route
    // texts begin with the longitude.
    EXPECT_EQ(gpxReadByPython(*path), (std::vector<std::string> {
                                          "xml 5 10",
                                          gpxPoint(50.11, 8.51, "2026-05-04T04:00:00+0000") + " " + gpxPoint(50.112, 8.515, "2026-05-04T04:15:00+0000"),
                                          gpxPoint(50.114, 8.52, "2026-05-04T04:30:01+0000"),
                                          gpxPoint(50.105, 8.51, "-") + " " + gpxPoint(50.115, 8.53, "-"),
                                          gpxPoint(50.1, 8.5, "-") + " " + gpxPoint(50.12, 8.52, "-"),
                                          gpxPoint(50.12, 8.52, "-") + " " + gpxPoint(50.13, 8.54, "-") + " " + gpxPoint(50.14, 8.56, "-"),
                                      }));

    // A route text that is no position stays out of the file; the file stays valid.
    runSQL(*file, "UPDATE HAUVERO_TIMBERITEM SET ARRIVALPATH = '8.51\"/><x a=\"1,50.105#8.520000,95.0#8.530000,50.115' WHERE ID = 2;");
    // The row was changed behind the context's back; without this the fetch could go on using the
    // values it already holds.
    context->invalidateAllObjects();
    viewer->fetchPoltersInRect();
    viewer->polterDisplayGroup()->selectAll();
    ASSERT_TRUE(viewer->writeGPXToPath(*path));
    std::vector<std::string> read = gpxReadByPython(*path);
    // Still the count line and five segments: a route that loses points keeps its segment.
    ASSERT_EQ(read.size(), 6u);
    // Index 3 is P-1's arrival, after the count line and two tracks. Its first point contains
    // quotes and tags, its second has the latitude 95, beyond the limit of 90, so the third alone
    // remains.
    EXPECT_EQ(read[3], gpxPoint(50.115, 8.53, "-"));

    // Nothing selected: empty fragments, and still a valid file.
    viewer->trackDisplayGroup()->clearSelection();
    viewer->polterDisplayGroup()->clearSelection();
    // The tracks and routes are handed out as text under these two keys; with no selection the
    // text is empty, not null.
    EXPECT_EQ(textOfValue(viewer->valueForKey(*"trackData"_s).get()), "");
    EXPECT_EQ(textOfValue(viewer->valueForKey(*"routeData"_s).get()), "");
    EXPECT_FALSE(viewer->valueForKey(*"mapView"_s)) << "no other key is answered";
    ASSERT_TRUE(viewer->writeGPXToPath(*path));
    EXPECT_EQ(gpxReadByPython(*path), (std::vector<std::string> {"xml 0 0"}));

    // A path that cannot be written reports it.
    const Ref<String> unwritable = out / "missing/tracks.gpx";
    // Collects what is reported while the function runs, and checks inside it that the write
    // returns false. The message has to name the path so that the user can tell which file failed.
    Ref<String> reported = SRErrorManager::messagesReportedDuring([&] { EXPECT_FALSE(viewer->writeGPXToPath(*unwritable)); });
    EXPECT_NE(textOfValue(reported.get()).find(unwritable->utf8()), std::string::npos) << textOfValue(reported.get());

    // Without a client of a form window the pile cannot be opened.
    viewer->polterDisplayGroup()->selectAll();
    const unsigned long beeps = Application::beepCount();
    // A pile is selected and a client is set, but this client has no form to open a viewer in; the
    // request is refused with a beep.
    viewer->openPolter();
    EXPECT_EQ(Application::beepCount(), beeps + 1);
}

// Uses the plain fixture-free TEST because the MapTracks fixture would set up a track records
// database.
TEST(MapTracksUnconfigured, WithoutTheTrackRecordsDatabaseThereIsNoTrackList)
{
    ensureQuarivo();
    MapViewerSettings settings;
    auto viewer = make<SRMapViewController>();
    ASSERT_TRUE(viewer->trackTableView());
    EXPECT_FALSE(viewer->trackDisplayGroup());
    // One kind is switched on, so the fetch is not turned away merely for want of a kind.
    viewer->purchaserSwitch()->setState(1);
    viewer->fetchTracks();
    // Updating has to cope with the missing display group as well; the check after it shows that
    // neither call made one.
    viewer->updateTracks();
    EXPECT_FALSE(viewer->trackDisplayGroup());
    viewer->shutdown();
}

// The map window as it shows an overlay way (purple), a track (grey), a drawn path (green) and the
// anchors of the selected path (black), rendered offscreen; the picture is kept in the build folder
// ("pictures/MapViewerTracks.png").
TEST_F(MapTracks, AreDrawnOverTheMapWithOverlayWaysADrawnPathAndAnchors)
{
    // The way runs east along latitude 50.105 and then north along longitude 8.535; the second
    // text is the key of its tile.
    database.storeWays({{"8.505000,50.105000#8.535000,50.105000#8.535000,50.125000", "8.5_50.1"}});
    // Three records of one vehicle, 60 s apart, and therefore a single line with a bend at 8.520,
    // 50.112.
    database.storeTrackRecords({{8.505, 50.125, at(0, 6, 0, 0), 1, std::nullopt}, {8.520, 50.112, at(0, 6, 1, 0), 1, std::nullopt},
        {8.530, 50.121, at(0, 6, 2, 0), 1, std::nullopt}});
    viewer->fetchTracksFromField()->setObjectValue(day.get());
    ASSERT_EQ(fetched(false, true).size(), 3u);
    // Vector maps: the viewer draws the ways over the map itself.
    ScopedUserDefault vector("OSM_USEVECTOR", "YES"_s);
    viewer->selectMapServer(2);
    // Reset before the run, so the answer from SetUp is not mistaken for one of the two awaited
    // here.
    answered = 0;
    viewer->run();
    ASSERT_TRUE(runUntil([this] { return answered >= 2; })) << "the run and the one with the overlay way";
    SRMapRequest& request = *viewer->mapRequest();
    ASSERT_EQ(request.hintPaths()->count(), 1u);

    // A path drawn with neither switch: a green hint path, and the map once more.
    const auto pixel = [&request](double x, double y) { return request.pixelFromGPS(makePoint(static_cast<float>(x), static_cast<float>(y))); };
    const Point from = pixel(8.508, 50.108), to = pixel(8.515, 50.122);
    answered = 0;
    // Stands in for a path drawn with the mouse: the map view's notification carries the points as
    // texts, in pixels and not in degrees.
    NotificationCenter::defaultCenter().postNotificationName(MapViewCreatedPathNotificationName, viewer->mapView(),
        Dictionary::withEntries({{"path"_s, Array::withObjects({textFromPoint(from), textFromPoint(to)})}}).get());
    ASSERT_TRUE(runUntil([this] { return answered >= 1; }));
    // The condition is never met, so this just runs the event loop for 0.3 s and lets late answers
    // arrive before the picture is taken. Its result is left unchecked for that reason.
    runUntil([] { return false; }, 0.3);
    ASSERT_EQ(request.hintPaths()->count(), 2u);
    // rfind with position 0 looks at the start of the name alone; npos means the name does not
    // begin with "Weg ".
    ASSERT_EQ(textOfValue(static_cast<SRHintPath*>(request.hintPaths()->objectAtIndex(0))->name().get()).rfind("Weg ", 0), std::string::npos)
        << "the drawn path comes first";
    // Row 0 is the drawn path, as just checked, so the anchors in the picture belong to it.
    viewer->presentableObjectsTableView()->selectRowIndexes({0}, false);
    viewer->updateSelectionAnchors();

    Picture picture = Picture::of(*viewer->mapView());
    const std::string folder = std::string(TEST_BINARY_DIR) + "/pictures";
    ASSERT_TRUE(FileManager::defaultManager().createDirectoryAtPath(*String::withUTF8(folder), true));
    ASSERT_TRUE(picture.bitmap()->representationUsingType(BitmapImageFileType::PNG, nullptr)->writeToFile(*String::withUTF8(folder + "/MapViewerTracks.png"), true));

    // Counts the matching pixels in a square of 7 by 7 around the point, 49 at most, so a line may
    // lie a pixel or two off and still be found.
    const auto near = [&picture](Point centre, const std::function<bool(Pixel)>& matches) {
        return picture.count(matches, makeRect(centre.x - 3, centre.y - 3, 7, 7));
    };
    const auto middle = [](Point a, Point b) { return makePoint((a.x + b.x) / 2, (a.y + b.y) / 2); };
    // The colours are told by the distance between their channels, not by exact values, so pixels
    // blended at the edge of a line can still match.
    const auto purple = [](Pixel p) { return p[0] > p[1] + 40 && p[2] > p[1] + 40; };
    const auto green = [](Pixel p) { return p[1] > p[0] + 60 && p[1] > p[2] + 60; };
    // The upper limit on red keeps a white or light grey background from counting as the track.
    const auto grey = [](Pixel p) { return p[0] < 190 && std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) < 20; };
    const auto black = [](Pixel p) { return p[0] < 40 && p[1] < 40 && p[2] < 40; };
    // Measured halfway along the way's first stretch, clear of its corner.
    EXPECT_GT(near(middle(pixel(8.505, 50.105), pixel(8.535, 50.105)), purple), 3u) << "the overlay way";
    EXPECT_GT(near(middle(from, to), green), 3u) << "the drawn path";
    EXPECT_GT(near(middle(pixel(8.505, 50.125), pixel(8.520, 50.112)), grey), 3u) << "the track";
    // More than 10 of the 49 pixels must be black, which is more than a thin line across the
    // square would give.
    EXPECT_GT(near(from, black), 10u) << "the first anchor of the selected path, filled";
}
