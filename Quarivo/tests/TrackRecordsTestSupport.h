#pragma once

// The map viewer's track-records database in the tests: the SQLite file "Spurvano" of the database
// folder in a scratch home, as the settings name it.

#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Quarivo/tests/FormViewsTestSupport.h"

#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Entavo/ChangePropagation/OVUDPMultiThreading.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/Model/OVModel.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Values/Date.h"

#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

// The track-records database as the settings name it: the file "Spurvano" of the database folder in
// a scratch home, made with the schema of the application's model, logged on as ROOT.
class TrackRecordsDatabase {
public:
    TrackRecordsDatabase()
        : home_(*scratch_.path), homeBased_("SQLiteHomeBased", "YES"_s), host_("SpurvanoHost", "localhost"_s),
          user_("SpurvanoUserName", "ROOT"_s)
    {
        loadSQLiteAdaptor();
        projectResourcesBundle(*"Quarivo"_s);
        EXPECT_TRUE(FileManager::defaultManager().createDirectoryAtPath(*(scratch_ / "Library/SQLite/Databases"), true));
        Ref<OVModel> model = OVUDPMultiThreading::trackRecordsModel();
        EXPECT_TRUE(model) << "the application's track-records model is found";
        auto writer = make<OVDatabaseEditingContext>();
        ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
        EXPECT_TRUE(model && writer->initWithModel(model.get(), true, true));
        writer->shutdown();
    }
    Ref<String> file() const { return scratch_ / "Library/SQLite/Databases/Spurvano"; }

    // Stores the ways through a track-records context: (point-list text, tile key) each; answers
    // their public IDs (the negated primary keys the save gave them), in order.
    std::vector<long long> storeWays(std::initializer_list<std::pair<const char*, const char*>> ways) const
    {
        std::vector<long long> publicIDs;
        Ref<OVDatabaseEditingContext> context = OVUDPMultiThreading::createEditingContextForTrackRecords();
        EXPECT_TRUE(context);
        if (!context)
            return publicIDs;
        std::vector<Ref<OVObject>> stored;
        for (const auto& [points, tile] : ways) {
            auto way = context->createObjectForEntity(context->model()->entityNamed(*"OverlayWay"_s).get());
            EXPECT_TRUE(context->insertObject(*way));
            way->takeValueForKey(text(points).get(), "stringRep"_s.get());
            way->takeValueForKey(text(tile).get(), "fineTile"_s.get());
            way->takeValueForKey(Number::numberWithInt(0).get(), "kind"_s.get());
            stored.push_back(way);
        }
        context->saveChanges();
        for (const Ref<OVObject>& way : stored)
            publicIDs.push_back(-as<Number>(way->primaryKey())->longLongValue());
        context->shutdown();
        return publicIDs;
    }

    struct Record {
        double x;
        double y;
        double secondsSince1970;
        long long vehicleId;
        std::optional<long long> userId;
    };
    // Stores the records through a track-records context (which gives them their tiles); answers
    // their primary keys in order.
    std::vector<long long> storeTrackRecords(const std::vector<Record>& records) const
    {
        std::vector<long long> keys;
        Ref<OVDatabaseEditingContext> context = OVUDPMultiThreading::createEditingContextForTrackRecords();
        EXPECT_TRUE(context);
        if (!context)
            return keys;
        std::vector<Ref<OVObject>> stored;
        for (const Record& each : records) {
            auto record = context->createObjectForEntity(context->model()->entityNamed(*"TrackRecord"_s).get());
            EXPECT_TRUE(context->insertObject(*record));
            record->takeValueForKey(Number::numberWithDouble(each.x).get(), "x"_s.get());
            record->takeValueForKey(Number::numberWithDouble(each.y).get(), "y"_s.get());
            record->takeValueForKey(Date::dateWithTimeIntervalSince1970(each.secondsSince1970).get(), "date"_s.get());
            record->takeValueForKey(Number::numberWithLongLong(each.vehicleId).get(), "vehicleId"_s.get());
            if (each.userId)
                record->takeValueForKey(Number::numberWithLongLong(*each.userId).get(), "userId"_s.get());
            stored.push_back(record);
        }
        context->saveChanges();
        for (const Ref<OVObject>& record : stored)
            keys.push_back(as<Number>(record->primaryKey())->longLongValue());
        context->shutdown();
        return keys;
    }

private:
    ScratchFolder scratch_;
    ScopedHome home_;
    ScopedUserDefault homeBased_;
    ScopedUserDefault host_;
    ScopedUserDefault user_;
};
