// Writes the track-records database of the map viewer's visible check: the SQLite file at FILE,
// made with the schema of the application's track-records model and a user ROOT without password,
// holding two overlay ways beside the place: a frame around it and a line from it to the north-east,
// and the track of a vehicle across the place from 01:00 of today on, a point a minute.
// The ways are stored through a database context, as the map viewer stores them.
//
//   TrackRecordsData FILE LONGITUDE LATITUDE
//
// The bundles (the SQLite adaptor, the application's resources) are those of the root prefix the
// program runs under.

#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Mapestra/Tiles/VIZMapTile.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/TimeZone.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/MapViewer/SRMapViewController.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void storeTrackRecordsWay(OVDatabaseEditingContext& context, const std::vector<Point>& points)
{
    Array::Elements texts;
    for (Point point : points)
        texts.push_back(textFromPoint(point));
    auto way = context.createObjectForEntity(context.model()->entityNamed(*"OverlayWay"_s).get());
    context.insertObject(*way);
    way->takeValueForKey(SRMapViewController::stringRepresentationForPointStrings(Array::withElements(std::move(texts)).get()).get(), "stringRep"_s.get());
    way->takeValueForKey(VIZMapTile::hashKeyForPointDetailLevel(points.back(), 2).get(), "fineTile"_s.get());
    way->takeValueForKey(Number::numberWithInt(0).get(), "kind"_s.get());
}

// Twelve records of vehicle 7 from the north-west of the place to its south-east.
void storeTrack(OVDatabaseEditingContext& context, double x, double y)
{
    const Ref<Date> now = Date::date();
    const Ref<Date> start = Date::dateWithYear(now->yearOfCommonEra(), now->monthOfYear(), now->dayOfMonth(), 1, 0, 0, TimeZone::defaultTimeZone().get());
    for (int step = 0; step < 12; ++step) {
        auto record = context.createObjectForEntity(context.model()->entityNamed(*"TrackRecord"_s).get());
        context.insertObject(*record);
        record->takeValueForKey(Number::numberWithDouble(x - 0.006 + step * 0.0011).get(), "x"_s.get());
        record->takeValueForKey(Number::numberWithDouble(y + 0.004 - step * 0.0007).get(), "y"_s.get());
        record->takeValueForKey(start->dateByAddingYears(0, 0, 0, 0, step, 0).get(), "date"_s.get());
        record->takeValueForKey(Number::numberWithInt(7).get(), "vehicleId"_s.get());
    }
}

} // namespace

int main(int argc, char** argv)
{
    ProcessInfo::setArguments(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: TrackRecordsData FILE LONGITUDE LATITUDE\n");
        return 2;
    }
    const double x = std::atof(argv[2]);
    const double y = std::atof(argv[3]);
    Ref<String> path = pathForResource(*"Spurvano"_s, "eomodeld"_s.get(), *"Quarivo"_s);
    Ref<OVModel> model = path ? OVModel::modelWithPath(*path) : nullptr;
    if (!model) {
        std::fprintf(stderr, "TrackRecordsData: no track-records model\n");
        return 1;
    }
    auto connection = MutableDictionary::dictionary();
    connection->setObjectForKey("SQLite"_s.get(), "adaptorName");
    connection->setObjectForKey("Spurvano"_s.get(), "databaseName");
    connection->setObjectForKey(String::withUTF8(argv[1]).get(), "pathToDatabase");
    connection->setObjectForKey("ROOT"_s.get(), "userName");
    connection->setObjectForKey(""_s.get(), "password");
    model->setValuesFromConnectionDic(*connection);
    UserDefaults::standardUserDefaults().setObjectForKey("YES"_s.get(), *"SuppressSQLAffirmation"_s);
    auto context = make<OVDatabaseEditingContext>();
    if (!context->initWithModel(model.get(), true, true)) {
        std::fprintf(stderr, "TrackRecordsData: the database %s cannot be made\n", argv[1]);
        return 1;
    }
    try {
        storeTrackRecordsWay(*context, {makePoint(x - 0.004, y - 0.003), makePoint(x + 0.004, y - 0.003), makePoint(x + 0.004, y + 0.003),
            makePoint(x - 0.004, y + 0.003), makePoint(x - 0.004, y - 0.003)});
        storeTrackRecordsWay(*context, {makePoint(x, y), makePoint(x + 0.006, y + 0.002), makePoint(x + 0.012, y + 0.006)});
        storeTrack(*context, x, y);
        context->saveChanges();
    } catch (const Exception& exception) {
        std::fprintf(stderr, "TrackRecordsData: %s\n", exception.what());
        context->shutdown();
        return 1;
    }
    context->shutdown();
    return 0;
}
