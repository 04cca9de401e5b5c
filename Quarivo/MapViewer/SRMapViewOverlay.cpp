/*
 * Finds the stored ways for a visible map section in three stages: the rectangle becomes tile
 * keys, the keys select database rows, and each row becomes an entry of nodes and a negated key.
 * Starting a lookup computes the keys on the calling thread and moves the database work to a new
 * thread, which posts its entries back to the main run loop. Finished threads are joined at the
 * next start and the rest on stopping. A shared token, watched weakly by the posted blocks,
 * decides whether a late result may still be applied.
 */
#include "Quarivo/MapViewer/SRMapViewOverlay.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/ChangePropagation/OVUDPMultiThreading.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/SQL/OVSQLExpression.h"
#include "Mapestra/Tiles/VIZMapTile.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <set>

namespace {

constexpr int32_t overlayDetailLevel = 2;

// The rough integers from the floored one of `from` to that of `to`, with the truncated ones of
// negative coordinates added (they are one higher).
std::set<int32_t> overlayRoughIntegers(double from, double to)
{
    // The set keeps the integers in ascending order and free of repeats, so no tile key is asked
    // twice.
    std::set<int32_t> integers;
    const int32_t step = VIZMapTile::intSizeForDetailLevel(overlayDetailLevel);
    const int32_t last = VIZMapTile::roughIntegerForDouble(to, overlayDetailLevel);
    // Starting from the rough integer of the lower edge, not from the edge itself, includes the
    // tile that the edge cuts through.
    for (int32_t value = VIZMapTile::roughIntegerForDouble(from, overlayDetailLevel); value <= last; value += step) {
        integers.insert(value);
        if (value < 0)
            integers.insert(value + 1);
    }
    return integers;
}

} // namespace

SRMapViewOverlay::~SRMapViewOverlay() { stop(); }

Ref<Array> SRMapViewOverlay::tileKeysForRect(const Rect& rect)
{
    // Null, unlike an empty array, tells start() that there is no lookup to make.
    if (rect.size.width > maximumWidth)
        return nullptr;
    Array::Elements keys;
    const std::set<int32_t> rows = overlayRoughIntegers(rect.origin.y, rect.origin.y + rect.size.height);
    for (int32_t column : overlayRoughIntegers(rect.origin.x, rect.origin.x + rect.size.width))
        for (int32_t row : rows)
            keys.push_back(VIZMapTile::keyForRoughX(column, row));
    return Array::withElements(std::move(keys));
}

Ref<Array> SRMapViewOverlay::nodeArrayForOverlayText(const String& text)
{
    Array::Elements nodes;
    const Ref<String> comma = ","_s;
    const Ref<Array> parts = text.componentsSeparatedByString(*"#"_s);
    for (const Ref<Object>& each : *parts) {
        auto* part = static_cast<String*>(each.get());
        // Only the first comma counts, and a part without one is passed over.
        // "8.5,47.25##8.6,47.5" therefore gives two nodes, although an empty part lies between
        // them.
        const Range found = part->rangeOfString(*comma);
        if (found.length == 0)
            continue;
        nodes.push_back(Dictionary::withEntries({{"x"_s, Number::numberWithFloat(part->substringToIndex(found.location)->floatValue())},
            {"y"_s, Number::numberWithFloat(part->substringFromIndex(found.location + 1)->floatValue())}}));
    }
    return Array::withElements(std::move(nodes));
}

Ref<Array> SRMapViewOverlay::fetchEntries(OVModel& model, const Array& tileKeys)
{
    Ref<OVDatabaseChannel> channel = OVDatabaseChannel::createChannelWithConnectionDic(*model.connectionDictionary(), false);
    if (!channel)
        throw GenericException("no channel to the track-records database");
    channel->customizeModel(model);
    // The log-on is tried only after the user table has been found, because the second test is
    // skipped when the first fails.
    if (!channel->userTableExists() || !channel->acceptsLogOnPassword())
        throw GenericException("the track-records database refused the log-on");
    Ref<OVEntity> entity = model.entityNamed(*"OverlayWay"_s);
    if (!entity)
        throw GenericException("the track-records model has no entity OverlayWay");
    // One fetch covers all tiles: a row matches when its fineTile is among the keys.
    auto qualifier = OVInQualifier::qualifierWithKey(*"fineTile"_s, Array::withElements(Array::Elements(tileKeys.elements())));
    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(&*"OverlayWay"_s, qualifier, nullptr);
    Ref<String> failure;
    Ref<Array> rows = channel->fetchRowDictionariesWithSQLExpression(*channel->selectStatementForFetchSpecification(*specification, *entity), &failure);
    if (!rows)
        throw GenericException(failure ? failure->utf8() : std::string("the overlay ways cannot be read"));
    const Ref<String> key = entity->primaryKeyAttributeName();
    Array::Elements entries;
    for (const Ref<Object>& each : *rows) {
        auto* row = static_cast<Dictionary*>(each.get());
        // A row without a numeric primary key is left out, since its entry could carry no
        // publicID.
        auto* primaryKey = as<Number>(row->objectForKey(*key));
        if (!primaryKey)
            continue;
        auto* text = as<String>(row->objectForKey("stringRep"));
        // The sign is turned, so the way with primary key 42 is handed on as -42.
        entries.push_back(Dictionary::withEntries({{"nodeArray"_s, nodeArrayForOverlayText(text ? *text : *""_s)},
            {"publicID"_s, Number::numberWithLongLong(-primaryKey->longLongValue())}}));
    }
    return Array::withElements(std::move(entries));
}

void SRMapViewOverlay::start(const Rect& visible, bool takesOverlayPaths, uint64_t run, Apply apply)
{
    // Joining the threads that are done keeps the list from growing with each run; those still
    // reading stay in it.
    joinFinished();
    Ref<Array> keys = tileKeysForRect(visible);
    Ref<OVModel> model = keys ? OVUDPMultiThreading::trackRecordsModel() : nullptr;
    if (!model)
        return;
    // The flag is shared because the thread and its list entry both need it, and the entry moves
    // when the list grows or shrinks.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::weak_ptr<int> owner = alive_;
    std::thread thread([model, keys, takesOverlayPaths, run, apply = std::move(apply), owner, finished]() mutable {
        Ref<Array> entries;
        // An exception that left the thread function would end the process. Caught here, it leaves
        // entries null and nothing is posted.
        try {
            entries = fetchEntries(*model, *keys);
        } catch (const std::exception& exception) {
            SRLog("_updateOverlay: %s", exception.what());
        }
        // The model reference is given up on this thread before the flag is raised, so a lookup
        // marked finished no longer holds it.
        model = nullptr;
        if (entries && takesOverlayPaths && entries->count() > 0)
            RunLoop::performOnMainThread([apply = std::move(apply), owner, run, entries] {
                // The token is tested on the main thread, where stop() replaces it, so the owner
                // cannot go away between the test and the call.
                if (owner.lock())
                    apply(run, entries);
            }, false);
        *finished = true;
    });
    lookups_.push_back({std::move(thread), std::move(finished)});
}

void SRMapViewOverlay::joinFinished()
{
    std::erase_if(lookups_, [](Lookup& lookup) {
        // The flag is the thread's last store, so the join below has next to nothing left to wait
        // for.
        if (!*lookup.finished)
            return false;
        lookup.thread.join();
        return true;
    });
}

void SRMapViewOverlay::stop()
{
    // Replacing the token before joining makes blocks already queued, and those posted during the
    // joins, find their owner gone. The new token lets start() be used again afterwards.
    alive_ = std::make_shared<int>(0);
    for (Lookup& lookup : lookups_)
        lookup.thread.join();
    lookups_.clear();
}
