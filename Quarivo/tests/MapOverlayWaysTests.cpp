// Overlay ways of the track-records database: the point-list texts, the tile keys of a section,
// the ways stored through the track-records context on an SQLite file of the database folder and
// read back by the overlay lookup, and the map viewer adding them to its runs.

#include "Quarivo/tests/MapViewerTestSupport.h"
#include "Quarivo/tests/TrackRecordsTestSupport.h"
#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Quarivo/tests/FormViewsTestSupport.h"

#include "Baserik/Maps/SRHintPath.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/tests/LogCapture.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Entavo/ChangePropagation/OVUDPMultiThreading.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/Model/OVModel.h"
#include "Mapestra/MapClient/VIZMapRequest.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Windows/Window.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Mapestra/Tiles/VIZMapTile.h"
#include "Quarivo/MapViewer/FBMapView.h"
#include "Quarivo/MapViewer/SRMapViewController.h"
#include "Quarivo/MapViewer/SRMapViewOverlay.h"
#include "Quarivo/MapViewer/TrackRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::string> overlayTexts(const Array* values)
{
    std::vector<std::string> texts;
    // A null array is treated like an empty one, so callers can pass a lookup's result without
    // testing it.
    for (const Ref<Object>& each : values ? values->elements() : Array::Elements {})
        texts.push_back(textOfValue(each.get()));
    return texts;
}

// "x y" of each node, as the single-precision numbers they hold.
std::vector<std::pair<float, float>> overlayNodes(const Array* nodes)
{
    std::vector<std::pair<float, float>> points;
    for (const Ref<Object>& each : nodes ? nodes->elements() : Array::Elements {}) {
        auto* node = as<Dictionary>(each.get());
        // Both keys must be present and hold numbers; the nodes are dictionaries with "x" and "y".
        points.emplace_back(as<Number>(node->objectForKey("x"))->floatValue(), as<Number>(node->objectForKey("y"))->floatValue());
    }
    return points;
}

// The public ID and node count of each entry, ordered by ID.
std::vector<std::pair<long long, size_t>> overlayEntrySummary(const Array* entries)
{
    std::vector<std::pair<long long, size_t>> summary;
    for (const Ref<Object>& each : entries ? entries->elements() : Array::Elements {}) {
        auto* entry = as<Dictionary>(each.get());
        summary.emplace_back(as<Number>(entry->objectForKey("publicID"))->longLongValue(), as<Array>(entry->objectForKey("nodeArray"))->count());
    }
    // Sorting makes the comparison independent of the order in which the lookup returns its rows.
    // Public IDs are negative, so a way stored later comes first.
    std::sort(summary.begin(), summary.end());
    return summary;
}

} // namespace

TEST(OverlayPointLists, AreWrittenWithSixDigitsAndReadPartByPart)
{
    // Braced point texts become "x,y" pairs joined by "#", each number with six decimals. No
    // points, given as null or as an empty array, result in null and not in an empty text.
    EXPECT_EQ(textOfValue(SRMapViewController::stringRepresentationForPointStrings(Array::withObjects({"{13.1, 52.5}"_s, "{-0.05, 7}"_s}).get()).get()),
        "13.100000,52.500000#-0.050000,7.000000");
    EXPECT_FALSE(SRMapViewController::stringRepresentationForPointStrings(nullptr));
    EXPECT_FALSE(SRMapViewController::stringRepresentationForPointStrings(Array::array().get()));

    struct Case {
        const char* text;
        std::vector<std::pair<float, float>> points;
    };
    // In "1,2#bad#1,2,3#5,6" the second part has no pair and the third has too many numbers, so
    // the first and last remain. "#1,2" begins with an empty part, where reading stops at once,
    // and gives nothing.
    const std::vector<Case> cases {
        {"13.5,52.25#13.75,52.5", {{13.5F, 52.25F}, {13.75F, 52.5F}}},
        {"1,2##3,4", {{1, 2}}},                                    // reading stops at the empty part
        {"13.5 52.25", {{13.5F, 52.25F}}},                          // a blank when "," gives no pair
        {"1,2#bad#1,2,3#5,6", {{1, 2}, {5, 6}}},                    // parts without a pair are skipped
        {"8.123456,50.654321", {{8.123456F, 50.654321F}}},
        {"", {}},
        {"#1,2", {}},
    };
    for (const Case& each : cases) {
        const Ref<String> text = String::withUTF8(each.text);
        // Two readers take the same text, one giving dictionaries and the other braced point
        // texts. Both must agree on the points and on returning null.
        Ref<Array> nodes = SRMapViewController::nodeArrayForStringRepresentation(text.get());
        Ref<Array> points = SRMapViewController::pointStringsForStringRepresentation(text.get());
        EXPECT_EQ(overlayNodes(nodes.get()), each.points) << each.text;
        std::vector<std::pair<float, float>> read;
        for (const std::string& point : overlayTexts(points.get())) {
            const Point value = pointFromText(*String::withUTF8(point));
            // The parsed values are narrowed to single precision so that they compare exactly with
            // the float literals of the table.
            read.emplace_back(static_cast<float>(value.x), static_cast<float>(value.y));
        }
        EXPECT_EQ(read, each.points) << each.text;
        EXPECT_EQ(nodes == nullptr, each.points.empty()) << each.text << ": nil exactly when no point results";
        EXPECT_EQ(points == nullptr, each.points.empty()) << each.text;
    }
    // The overlay's own reading takes every part that holds a ",", past an empty one.
    EXPECT_EQ(overlayNodes(SRMapViewOverlay::nodeArrayForOverlayText(*"1,2##3,4#no comma#5,6,7"_s).get()),
        (std::vector<std::pair<float, float>> {{1, 2}, {3, 4}, {5, 6}}));
    // Without any pair this reader returns an empty array, unlike the controller's readers above,
    // which return null.
    EXPECT_EQ(SRMapViewOverlay::nodeArrayForOverlayText(*"no points"_s)->count(), 0u);
}

TEST(OverlayTiles, ASectionAsksTheTenthDegreeTilesItTouches)
{
    struct Case {
        Rect section;
        std::vector<std::string> keys;
    };
    // The first section runs from 13.05 to 13.23 and touches the columns 13.0, 13.1 and 13.2. The
    // second also starts below 52.5 and so needs two rows. At a width of 0.180001 the limit of
    // 0.18 is passed and null is returned.
    const std::vector<Case> cases {
        {makeRect(13.05, 52.5, 0.18, 0.05), {"13.0_52.5", "13.1_52.5", "13.2_52.5"}},
        {makeRect(13.05, 52.45, 0.18, 0.1), {"13.0_52.4", "13.0_52.5", "13.1_52.4", "13.1_52.5", "13.2_52.4", "13.2_52.5"}},
        {makeRect(13.05, 52.5, 0.180001, 0.05), {}},
        // West of 0° the truncated column (0 for −0.05) is asked beside the floored one (−1).
        {makeRect(-0.15, 51.45, 0.12, 0.02), {"-0.1_51.4", "-0.2_51.4", "0.0_51.4"}},
    };
    for (const Case& each : cases) {
        Ref<Array> keys = SRMapViewOverlay::tileKeysForRect(each.section);
        EXPECT_EQ(keys == nullptr, each.keys.empty());
        std::vector<std::string> found = overlayTexts(keys.get());
        // The keys are compared as sorted texts, which is why "-0.1" stands before "-0.2" in the
        // expected lists.
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, each.keys) << textOfValue(textFromRect(each.section).get());
    }
}

TEST(OverlayTrackRecords, WaysStoredThroughTheContextAreReadBackForTheirTiles)
{
    {
        // The capture lives only in this block, so what is logged without a database is not mixed
        // with the failed lookup checked by the later capture.
        LogCapture log;
        EXPECT_FALSE(OVUDPMultiThreading::trackRecordsModel()) << "no database configured";
    }
    // From here on a track-records database is configured, and the model that was null above can
    // be obtained.
    TrackRecordsDatabase database;
    // The returned IDs follow the order of the ways given here, so ids[0] is the two-point way of
    // tile 13.1 and ids[3] the one at the zero meridian.
    const std::vector<long long> ids = database.storeWays({{"13.100000,52.500000#13.150000,52.510000", "13.1_52.5"},
        {"13.210000,52.520000#13.220000,52.530000#13.225000,52.535000", "13.2_52.5"}, {"13.400000,52.500000#13.450000,52.500000", "13.4_52.5"},
        {"-0.050000,51.450000#-0.040000,51.460000", "0.0_51.4"}});
    ASSERT_EQ(ids.size(), 4u);
    // The query negates the primary key to obtain the public ID. Ordering by the key itself keeps
    // the rows in the order of storing.
    EXPECT_EQ(rowsInFile(*database.file(), "SELECT -OVERLAYWAYID, FINETILE, KIND FROM OVERLAY_WAY ORDER BY OVERLAYWAYID"),
        (std::vector<std::vector<std::string>> {{std::to_string(ids[0]), "13.1_52.5", "0"}, {std::to_string(ids[1]), "13.2_52.5", "0"},
            {std::to_string(ids[2]), "13.4_52.5", "0"}, {std::to_string(ids[3]), "0.0_51.4", "0"}}));
    EXPECT_GT(-ids[0], 0) << "primary keys are positive, public IDs negative";

    Ref<OVModel> model = OVUDPMultiThreading::trackRecordsModel();
    ASSERT_TRUE(model);
    // This section covers columns 13.0 to 13.2 and rows 52.4 and 52.5. The ways in 13.1 and 13.2
    // are found with two and three nodes, while the one in 13.4 lies outside.
    Ref<Array> entries = SRMapViewOverlay::fetchEntries(*model, *SRMapViewOverlay::tileKeysForRect(makeRect(13.05, 52.45, 0.18, 0.1)));
    EXPECT_EQ(overlayEntrySummary(entries.get()), (std::vector<std::pair<long long, size_t>> {{ids[1], 3}, {ids[0], 2}}));
    // The section from -0.09 to -0.01 floors to column -0.1, but the way was stored under 0.0. It
    // is found only because the truncated column is asked as well.
    entries = SRMapViewOverlay::fetchEntries(*OVUDPMultiThreading::trackRecordsModel(), *SRMapViewOverlay::tileKeysForRect(makeRect(-0.09, 51.44, 0.08, 0.05)));
    EXPECT_EQ(overlayEntrySummary(entries.get()), (std::vector<std::pair<long long, size_t>> {{ids[3], 2}})) << "a row keyed by truncation west of 0°";

    // A database that cannot be read raises: the lookup of a run logs it and adds nothing.
    runSQL(*database.file(), "DROP TABLE OVERLAY_WAY;");
    EXPECT_THROW(SRMapViewOverlay::fetchEntries(*OVUDPMultiThreading::trackRecordsModel(), *Array::withObjects({"13.1_52.5"_s})), std::exception);
    LogCapture log;
    // Declared outside the block because the callback writes to it by reference and it has to
    // outlive the overlay.
    bool applied = false;
    {
        SRMapViewOverlay overlay;
        overlay.start(makeRect(13.05, 52.45, 0.1, 0.1), true, 1, [&applied](uint64_t, Ref<Array>) { applied = true; });
        overlay.stop();
    }
    // A condition that never holds simply keeps the event loop running for the given time, so that
    // a late callback would still show up before the checks.
    runUntil([] { return false; }, 0.1);
    EXPECT_TRUE(log.containsText("_updateOverlay: ")) << "the failed lookup is logged";
    EXPECT_FALSE(applied);
}

TEST(OverlayTrackRecords, ATrackRecordKeepsTheTileOfItsPositionOnceItHasBoth)
{
    TrackRecordsDatabase database;
    Ref<OVDatabaseEditingContext> context = OVUDPMultiThreading::createEditingContextForTrackRecords();
    ASSERT_TRUE(context);
    Ref<OVObject> record = context->createObjectForEntity(context->model()->entityNamed(*"TrackRecord"_s).get());
    ASSERT_TRUE(as<TrackRecord>(record.get())) << "the model names the class";
    ASSERT_TRUE(context->insertObject(*record));
    // The current tile is read as text, where a value not yet set appears as "(nil)".
    const auto tile = [&record] { return textOfValue(record->valueForKey(*"fineTile"_s).get()); };
    struct Step {
        const char* key;
        Ref<Object> value;
        std::string tile;
    };
    // The steps build on one another. The tile is formed from hundredths, so 13.4057 and 52.5163
    // give "13.40_52.51", and -0.0537 is floored to -0.06. The vehicle number is no part of the
    // position and leaves the tile unchanged.
    const std::vector<Step> steps {
        {"x", Number::numberWithDouble(13.4057), "(nil)"}, // no latitude yet
        {"y", Number::numberWithDouble(52.5163), "13.40_52.51"},
        {"x", Number::numberWithDouble(-0.0537), "-0.06_52.51"}, // floored west of 0°
        {"vehicleId", Number::numberWithInt(7), "-0.06_52.51"},
    };
    for (const Step& step : steps) {
        record->takeValueForKey(step.value.get(), text(step.key).get());
        EXPECT_EQ(tile(), step.tile) << step.key;
    }
    // A tile set by hand shows what triggers the calculation: a new user number keeps it, while
    // the next change of "y" replaces it with one formed from both coordinates.
    record->takeValueForKey(text("8.00_50.00").get(), "fineTile"_s.get());
    record->takeValueForKey(Number::numberWithInt(3).get(), "userId"_s.get());
    EXPECT_EQ(tile(), "8.00_50.00") << "another key leaves the tile as it is";
    record->takeValueForKey(Number::numberWithDouble(50.001).get(), "y"_s.get());
    context->saveChanges();
    // The context is closed before the file is read, so the row below is what was really saved,
    // with x still at -0.0537 from the third step.
    context->shutdown();
    EXPECT_EQ(rowsInFile(*database.file(), "SELECT FINETILE, VEHICLEID, USERID FROM TRACK_RECORD"),
        (std::vector<std::vector<std::string>> {{"-0.06_50.00", "7", "3"}}));
}

namespace {

class MapOverlayViewer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureQuarivo();
        // The form name comes from a virtual method, and asking for it in SetUp lets a derived
        // fixture choose another form. In the constructor of this class the override would not be
        // reached yet.
        controller = make<SRMapViewController>(formName());
        ASSERT_TRUE(controller->mapView());
        // Each available map response raises the counter. Tests use it to tell how many maps a
        // step requested, and that some steps request none.
        counting = NotificationCenter::defaultCenter().observe(&SRMapRequestResponseAvailableNotificationName, nullptr,
            [this](Notification&) { ++answers; });
    }
    virtual const String* formName() const { return nullptr; }
    // The controller is shut down while the database and the settings, members of the same
    // fixture, still exist.
    void TearDown() override { controller->shutdown(); }

    // The names of the request's hint paths, ordered.
    std::vector<std::string> hintPathNames() const
    {
        std::vector<std::string> names;
        auto* request = controller->mapRequest();
        // No request and a request without hint paths both count as no names, so waiting
        // conditions can call this at any time.
        for (const Ref<Object>& each : request && request->hintPaths() ? request->hintPaths()->elements() : Array::Elements {})
            names.push_back(textOfValue(static_cast<SRHintPath*>(each.get())->name().get()));
        std::sort(names.begin(), names.end());
        return names;
    }

    // Settings and database are members and exist before SetUp creates the controller, which
    // therefore starts with both in place.
    MapViewerSettings settings;
    TrackRecordsDatabase database;
    Ref<SRMapViewController> controller;
    int answers = 0;
    ObserverToken counting;
};

} // namespace

TEST_F(MapOverlayViewer, ARunAddsTheWaysOfItsSectionAndRequestsTheMapOnceMore)
{
    // The first two ways lie in tile "8.5_50.1", the third in "8.7_50.1". The section shown below
    // runs from 8.5 to 8.54 and from 50.1 to 50.13, so it touches just the first of these tiles.
    const std::vector<long long> ids = database.storeWays({{"8.510000,50.110000#8.520000,50.120000", "8.5_50.1"},
        {"8.530000,50.105000#8.535000,50.125000", "8.5_50.1"}, {"8.710000,50.110000#8.720000,50.120000", "8.7_50.1"}});
    ASSERT_EQ(ids.size(), 3u);
    controller->displayMapWithVisibleRect(makeRect(8.5, 50.1, 0.04, 0.03));
    ASSERT_TRUE(runUntil([this] { return hintPathNames().size() == 2; })) << "the overlay ways of the section are added";
    std::vector<std::string> expected {"Weg " + std::to_string(ids[0]), "Weg " + std::to_string(ids[1])};
    // Names are sorted as text on both sides, since the order of the numbers need not be the order
    // of their texts.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(hintPathNames(), expected) << "the two ways of the section's tile, not the third";
    EXPECT_EQ(controller->presentableObjectsTableView()->numberOfRows(), 2) << "the table shows them";
    // The first answer is the map of the section itself, the second the one requested after the
    // ways were added.
    ASSERT_TRUE(runUntil([this] { return answers == 2; })) << "the map is requested once more with the ways";
    // Waiting on after the second answer would reveal a third, which would mean that adding the
    // ways starts one run after another.
    runUntil([] { return false; }, 0.3);
    EXPECT_EQ(answers, 2);

    // A request replaced while its lookup runs gets nothing of it.
    controller->displayMapWithVisibleRect(makeRect(8.5, 50.1, 0.04, 0.03));
    Ref<VIZMapRequest> replacement = make<VIZMapRequest>();
    // The event loop has not run since the display call, so the request is exchanged before any
    // result of the lookup can be applied to it.
    controller->core().setMapRequest(replacement.get());
    runUntil([] { return false; }, 0.5);
    EXPECT_TRUE(hintPathNames().empty());

    // A section wider than 0.18° shows none.
    controller->displayMapWithVisibleRect(makeRect(8.45, 50.05, 0.2, 0.1));
    runUntil([] { return false; }, 0.5);
    EXPECT_TRUE(hintPathNames().empty());
}

namespace {

class MapWayEditing : public MapOverlayViewer {
protected:
    const String* formName() const override { return &*form; }

    // The section of the towns shown, and the answers of that run (its overlay's included) gone by.
    void showSection()
    {
        controller->displayMapWithVisibleRect(makeRect(8.5, 50.1, 0.04, 0.03));
        // A failed assertion in this helper leaves only the helper and not the calling test.
        ASSERT_TRUE(runUntil([this] { return answers >= 1; }));
        settle();
    }
    void settle()
    {
        // The wait comes before the reset. The other way round, a late answer of the last run
        // would be counted for the next step.
        runUntil([] { return false; }, 0.4);
        answers = 0;
    }
    // A path drawn on the map view through the pixel points.
    void drawPath(std::initializer_list<const char*> pixels)
    {
        Array::Elements points;
        for (const char* each : pixels)
            points.push_back(text(each));
        // The path is announced with the notification of the map view and no mouse event. The
        // points are pixel positions and still have to be converted to coordinates by the
        // receiver.
        NotificationCenter::defaultCenter().postNotificationName(MapViewCreatedPathNotificationName, controller->mapView(),
            Dictionary::withEntries({{"path"_s, Array::withElements(std::move(points))}}).get());
    }
    std::vector<std::vector<std::string>> storedWays() const
    {
        // Rows come in the order of storing, and the first column is the negated key, the number
        // that appears in the name "Weg ...".
        return rowsInFile(*database.file(), "SELECT -OVERLAYWAYID, FINETILE, KIND, STRINGREP FROM OVERLAY_WAY ORDER BY OVERLAYWAYID");
    }
    int wayRow(const std::string& name) const
    {
        // The index within the hint paths is also used as the row of the way table, so it can be
        // passed directly to selectRowIndexes. The request must have hint paths when this is
        // called.
        const Array& paths = *controller->mapRequest()->hintPaths();
        for (size_t row = 0; row < paths.count(); ++row)
            if (textOfValue(static_cast<SRHintPath*>(paths.objectAtIndex(row))->name().get()) == name)
                return static_cast<int>(row);
        return -1;
    }

    const Ref<String> form = "FBMapViewEdit"_s;
};

} // namespace

TEST_F(MapWayEditing, DrawnPathsAreCopiedKeptAsHintPathsOrStoredAsOverlayWays)
{
    ASSERT_TRUE(controller->createOSMWayButton() && controller->recordWaySwitch()) << "the editing form has the way switches";
    showSection();
    SRMapRequest& request = *controller->mapRequest();

    // Copied: point-list text on the pasteboard, no hint path, no new map.
    controller->recordWaySwitch()->setState(1);
    // The drawing runs inside this call, which collects the messages reported meanwhile so that
    // the text about copying can be checked.
    Ref<String> reported = SRErrorManager::messagesReportedDuring([this] { drawPath({"{100, 100}", "{200, 150}", "{260, 300}"}); });
    const std::string copied = textOfValue(Pasteboard::generalPasteboard().stringForType(*"SRNodesPboardType"_s).get());
    std::string expected;
    for (const char* pixel : {"{100, 100}", "{200, 150}", "{260, 300}"}) {
        const Point gps = request.gpsFromPixel(pointFromText(*text(pixel)));
        char written[64];
        // The expected text is put together separately from the request's own pixel conversion,
        // with six decimals and "#" between points but not before the first.
        std::snprintf(written, sizeof written, "%s%f,%f", expected.empty() ? "" : "#", gps.x, gps.y);
        expected += written;
    }
    EXPECT_EQ(copied, expected);
    EXPECT_NE(textOfValue(reported.get()).find("copied"), std::string::npos) << "message 50";
    EXPECT_EQ(request.hintPaths()->count(), 0u);
    // The absence of a new map can only be shown by waiting for a while and finding that the
    // counter has not moved.
    runUntil([] { return false; }, 0.4);
    EXPECT_EQ(answers, 0);
    // With the switch left on, the next path would be copied again and would not become a hint
    // path.
    controller->recordWaySwitch()->setState(0);

    // Neither switch: a green hint path, and the map once more.
    drawPath({"{50, 50}", "{80, 90}"});
    ASSERT_EQ(request.hintPaths()->count(), 1u);
    EXPECT_EQ(controller->presentableObjectsTableView()->numberOfRows(), 1);
    ASSERT_TRUE(runUntil([this] { return answers == 1; }));
    // Clears the counter, so that an answer after clearing the list could only come from that
    // step.
    settle();
    controller->clearWayList();
    EXPECT_EQ(request.hintPaths()->count(), 0u);
    runUntil([] { return false; }, 0.4);
    EXPECT_EQ(answers, 0) << "clearing the list requests no map";

    // A kind chosen: the next path is stored as an overlay way of it, floored into its tile, and
    // the run shows it.
    ASSERT_TRUE(controller->kindSelPopUp());
    controller->kindSelPopUp()->selectItemAtIndex(2);
    // The selection above is made in code, so the action that belongs to it is called separately.
    // It switches the create button on, which makes the next path an overlay way.
    controller->highwayKindSelected();
    EXPECT_EQ(controller->createOSMWayButton()->state(), 1);
    drawPath({"{100, 100}", "{300, 200}"});
    EXPECT_EQ(controller->createOSMWayButton()->state(), 0) << "the button goes off once the path is taken";
    std::vector<std::vector<std::string>> rows = storedWays();
    ASSERT_EQ(rows.size(), 1u);
    // The expected tile is computed from the last point of the path, the pixel (300, 200), after
    // its conversion to coordinates.
    const Point last = request.gpsFromPixel(makePoint(300, 200));
    EXPECT_EQ(rows[0][1], textOfValue(VIZMapTile::hashKeyForPointDetailLevel(last, 2).get()));
    EXPECT_EQ(rows[0][2], "2") << "the index of the kind chosen";
    const std::string created = "Weg " + rows[0][0];
    ASSERT_TRUE(runUntil([&] { return wayRow(created) >= 0; })) << "the new way shows after the run";

    // Pasted: the copied text becomes a way of its own.
    settle();
    // The pasteboard still holds the text copied at the start of the test, since the steps in
    // between drew paths without the record switch.
    controller->pasteWay();
    rows = storedWays();
    ASSERT_EQ(rows.size(), 2u);
    // The same points, read at single precision.
    const std::vector<std::pair<float, float>> copiedPoints = overlayNodes(SRMapViewOverlay::nodeArrayForOverlayText(*String::withUTF8(copied)).get());
    const std::vector<std::pair<float, float>> pastedPoints = overlayNodes(SRMapViewOverlay::nodeArrayForOverlayText(*String::withUTF8(rows[1][3])).get());
    ASSERT_EQ(pastedPoints.size(), 3u);
    ASSERT_EQ(copiedPoints.size(), 3u);
    for (size_t point = 0; point < 3; ++point) {
        // Near 50 degrees neighbouring single-precision numbers are about 0.000004 apart, and the
        // coordinates pass through text and back, so exact equality cannot be expected.
        EXPECT_NEAR(pastedPoints[point].first, copiedPoints[point].first, 1e-5);
        EXPECT_NEAR(pastedPoints[point].second, copiedPoints[point].second, 1e-5);
    }
    const std::string pasted = "Weg " + rows[1][0];
    ASSERT_TRUE(runUntil([&] { return wayRow(pasted) >= 0; }));
    settle();

    // Deleted by the Delete command as the Edit menu sends it: nothing while the map has the
    // keyboard; with the way table first responder an overlay way loses its row and its path.
    Window& window = *controller->mainWin();
    TableView& ways = *controller->presentableObjectsTableView();
    // The way is selected before the first Delete, so it is only the keyboard focus that decides
    // whether the command removes something.
    ways.selectRowIndexes({wayRow(created)}, false);
    const Selector deleteCommand("delete:");
    window.makeKeyAndOrderFront(nullptr);
    ASSERT_TRUE(window.makeFirstResponder(controller->mapView()));
    // The command counts as handled although nothing is deleted. The checks that follow confirm
    // that row and path are still there.
    EXPECT_TRUE(Application::sharedApplication().sendAction(deleteCommand, nullptr, nullptr)) << "the window's controller takes the command";
    EXPECT_EQ(storedWays().size(), 2u);
    EXPECT_GE(wayRow(created), 0);
    ASSERT_TRUE(window.makeFirstResponder(&ways));
    EXPECT_TRUE(Application::sharedApplication().sendAction(deleteCommand, nullptr, nullptr));
    EXPECT_EQ(storedWays().size(), 1u);
    EXPECT_EQ(wayRow(created), -1);
    EXPECT_EQ(ways.selectedRow(), -1) << "no other way is left chosen for the next Delete";
    // A way of the map data loses only its path.
    settle();
    // The method that adds a way of the map data belongs to the VIZMapRequest subclass, while the
    // controller hands out the base type.
    auto* own = as<VIZMapRequest>(&request);
    own->addOSMHintPathForNodeArray(SRMapViewController::nodeArrayForStringRepresentation(text("8.51,50.11#8.52,50.12").get()).get(),
        Number::numberWithInt(77).get());
    // The path was added directly to the request, so the controller has to be told before its
    // table can offer the row selected next.
    controller->mapRequestChanged();
    controller->presentableObjectsTableView()->selectRowIndexes({wayRow("Weg 77")}, false);
    controller->deleteOSM();
    EXPECT_EQ(wayRow("Weg 77"), -1);
    // The one remaining row is the pasted way.
    EXPECT_EQ(storedWays().size(), 1u) << "nothing of the database changes for a way of the map data";
}

TEST_F(MapWayEditing, AVectorMapDropsThePathBeingMadeLikeAPicture)
{
    // The setting has to be in place before the section is shown, since the run made there is
    // expected to deliver shape data.
    ScopedUserDefault vector("OSM_USEVECTOR", "YES"_s);
    controller->selectMapServer(2);
    showSection();
    FBMapView& view = *controller->mapView();
    ASSERT_TRUE(view.shapeData());
    Window& window = *controller->mainWin();
    // The point at the view's full height is converted to window coordinates. The mouse helpers
    // count downwards from the top, so the height is subtracted from that of the content view and
    // the clicks land 100 below this corner.
    const Point corner = view.convertPointToView(makePoint(0, view.bounds().size.height), nullptr);
    for (double x : {100.0, 200.0}) {
        postMousePress(window, corner.x + x, window.contentView()->bounds().size.height - corner.y + 100, Qt::LeftButton, Qt::MetaModifier);
        postMouseRelease(window, corner.x + x, window.contentView()->bounds().size.height - corner.y + 100, Qt::LeftButton, Qt::MetaModifier);
        deliverPostedInput();
        runUntil([] { return false; }, 0.3);
    }
    // Each click adds one point to the path being made. Without these two, the final count of 0
    // would prove nothing.
    ASSERT_EQ(view.points()->count(), 2u) << "two Control-clicks on the map";
    controller->run();
    // The counter was reset at the end of showSection, so this answer belongs to the run just
    // started.
    ASSERT_TRUE(runUntil([this] { return answers >= 1; }));
    EXPECT_EQ(view.points()->count(), 0u);
}

TEST_F(MapWayEditing, PastingRefusesTooLargeTextsAndOtherRequestKindsStoreNothing)
{
    showSection();
    Pasteboard& pasteboard = Pasteboard::generalPasteboard();
    std::string many;
    // The separator is left out before the first point, because an empty first part would end the
    // reading of a point list at once. The refusal is thus due to the number of points alone.
    for (int point = 0; point < 10001; ++point)
        many += (point ? "#" : "") + std::string("8.510000,50.110000");
    // The type is declared before its text is set, as a pasteboard requires.
    pasteboard.declareTypes(*Array::withObjects({"SRNodesPboardType"_s}), nullptr);
    pasteboard.setString(*String::withUTF8(many), *"SRNodesPboardType"_s);
    controller->pasteWay();
    EXPECT_TRUE(storedWays().empty()) << "10,001 points are refused";

    // Another kind of request: the button goes off and the map runs, nothing is stored.
    controller->core().setMapRequest(make<SRMapRequest>().get());
    // The button is on, as for storing a way, but the request is now a plain SRMapRequest and no
    // VIZMapRequest. The path still counts as handled and the button goes off.
    controller->createOSMWayButton()->setState(1);
    EXPECT_TRUE(controller->handledMapViewCreatedPath(Array::withObjects({"{8.51, 50.11}"_s, "{8.52, 50.12}"_s}).get(), controller->mapRequest()));
    EXPECT_EQ(controller->createOSMWayButton()->state(), 0);
    // The table was empty after the refused paste, so a single row here would come from this path.
    EXPECT_TRUE(storedWays().empty());
}

TEST(MapWayEditingForm, ComesWithTheEditSettingAsTheSettingsFileOrAPersonSetsIt)
{
    ensureQuarivo();
    struct Case {
        Ref<Object> edit;
        int port;
        bool editing;
    };
    // The setting can be a number or a text, and both forms must be understood. The last case has
    // editing switched on but port 0, which is enough to get the form without way switches.
    const std::vector<Case> cases {
        {Number::numberWithBool(true), 47010, true}, // "YES" of the settings file
        {"YES"_s, 47010, true},
        {"NO"_s, 47010, false},
        {Number::numberWithBool(true), 0, false}, // no map server program to edit on
    };
    for (const Case& each : cases) {
        // Both defaults are set before the controller is made, because the form is chosen during
        // its construction. No form name is passed here, unlike in the editing fixture.
        ScopedUserDefault edit("OSM_EDIT", each.edit.get());
        ScopedUserDefault port("OSM_PORT", Number::numberWithInt(each.port).get());
        auto viewer = make<SRMapViewController>();
        // The create button exists only in the editing form, so a null pointer shows that the
        // other form was loaded.
        EXPECT_EQ(viewer->createOSMWayButton() != nullptr, each.editing) << textOfValue(each.edit.get()) << " " << each.port;
        viewer->shutdown();
    }
}
