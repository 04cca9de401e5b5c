// The database fetch of a presentation: one fetch per object kind for all tiles of a request, each
// bounded by a limit of its own, the objects attached to the tiles of their first and last corner.

#include "Mapestra/Presentation/VIZMapPresentation.h"

#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Mapestra/Entities/KindNode.h"
#include "Mapestra/Entities/Waybase.h"
#include "Mapestra/Tiles/VIZMapTile.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/String.h"

#include <initializer_list>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// What a level fetches: the kinds of named nodes, roads and other ways, and the tile attributes.
struct LevelSelection {
    // Names the node attribute that holds the key of the node's tile at this level. The node fetch
    // selects and sorts by it and then uses it to find each node's tile.
    const char* nodeTile;
    // The tiles of a way's first and last corner at this level. Each attribute gets a fetch of its
    // own, so a way can reach two tiles.
    const char* firstTile;
    const char* lastTile;
    // Applied in memory after the node fetch, whereas the road and way kinds below are part of the
    // fetch qualifiers.
    std::vector<const char*> nodeKinds;
    std::vector<const char*> roadKinds;
    // May be empty, in which case the fetch ends after the roads.
    std::vector<const char*> wayKinds;
};

// Level 2 gives the fine selection and level 1 the rough one; any other number, 0 or 3 for
// instance, gets the overview. The result refers to a function static, so callers may keep the
// reference and its text pointers for as long as they need.
const LevelSelection& selectionForLevel(int32_t level)
{
    static const LevelSelection fine {"fineTile", "firstFineTile", "lastFineTile",
        {"place_city", "place_town", "place_village", "place_suburb", "place_locality", "place_hamlet", "highway_motorway_junction",
            "highway_bus_stop", "natural_peak"},
        {"motorway", "motorway_link", "trunk", "trunk_link", "primary", "primary_link", "secondary", "secondary_link", "tertiary",
            "tertiary_link", "living_street", "residential", "track", "path", "footway", "unclassified", "service", "pedestrian"},
        {"waterway_water", "waterway_river", "waterway_riverbank", "waterway_stream", "waterway_canal", "waterway_dock", "natural_water",
            "railway_rail", "landuse_forest", "natural_wood", "landuse_industrial", "landuse_village_green", "landuse_grass",
            "landuse_greenfield", "landuse_recreation_ground", "landuse_cemetery", "landuse_reservoir", "landuse_allotments",
            "landuse_meadow", "landuse_residential", "landuse_farmyard", "landuse_construction", "natural_grassland", "landuse_basin",
            "building"}};
    static const LevelSelection rough {"roughTile", "firstRoughTile", "lastRoughTile",
        {"place_city", "place_town", "place_hamlet", "place_village", "highway_motorway_junction"},
        {"motorway", "motorway_link", "trunk", "trunk_link", "primary", "primary_link", "secondary", "secondary_link", "tertiary"},
        {"waterway_water", "waterway_river", "waterway_riverbank", "waterway_canal", "waterway_dock", "railway_rail", "landuse_forest",
            "landuse_industrial"}};
    // The empty last list is what makes executeDatabaseFetchForMapTiles return before its way
    // queries at this level.
    static const LevelSelection overview {"overviewTile", "firstOverviewTile", "lastOverviewTile", {"place_city", "place_town"},
        {"motorway", "motorway_link", "trunk", "primary"}, {}};
    if (level == 2)
        return fine;
    return level == 1 ? rough : overview;
}

Ref<Array> textArray(const std::vector<const char*>& texts)
{
    auto array = MutableArray::array();
    for (const char* text : texts)
        array->addObject(String::withUTF8(text).get());
    return array;
}

Ref<OVQualifier> both(Ref<OVQualifier> first, Ref<OVQualifier> second)
{
    return OVAndQualifier::qualifierWithQualifierArray(*Array::withObjects({std::move(first), std::move(second)}));
}

// A database null and a missing value both come back as nil, so callers need just one check before
// they use the text.
Ref<String> textValue(Object& object, const String& key) { return as<String>(nilForNull(object.valueForKey(key))); }

// The objects of a fetch, at most `limit` of them in the order fetched. A fetch that finds more
// logs how many it left out, of which tiles and of which kind.
Ref<Array> fetchWithinLimit(OVEditingContext& context, const char* entityName, Ref<OVQualifier> qualifier, const char* tileAttribute,
    int32_t limit, Ref<Array> sortOrderings = nullptr)
{
    // The limit is not handed to the specification. All matches are fetched and the surplus is cut
    // off below, which is how the log can tell how many objects were dropped and from which tiles.
    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(String::withUTF8(entityName).get(), std::move(qualifier),
        sortOrderings.get());
    Ref<Array> fetched = context.objectsWithFetchSpecification(*specification);
    // A nil result becomes an empty array, so callers can use the return value without a check.
    // The cast expects a limit that is not negative.
    if (!fetched || fetched->count() <= static_cast<size_t>(limit))
        return fetched ? fetched : Array::array();
    // A set, so a tile that loses many objects is named once, and the names come out sorted.
    std::set<std::string> cutTiles;
    const Ref<String> tileKey = String::withUTF8(tileAttribute);
    // Walks just the surplus: with a limit of 1000 and 1003 objects fetched, it visits the indexes
    // 1000 to 1002 and the log reports 3 left out.
    for (size_t index = static_cast<size_t>(limit); index < fetched->count(); ++index) {
        // An object without a tile key adds no name here but still counts as left out in the log.
        if (Ref<String> key = textValue(*fetched->objectAtIndex(index), *tileKey))
            cutTiles.insert(key->utf8());
    }
    std::string tiles;
    for (const std::string& key : cutTiles)
        tiles += (tiles.empty() ? "" : ", ") + key;
    SRLog("The fetch of %s by %s reached its limit of %d: %lu left out, of the tiles %s", entityName, tileAttribute, limit,
        static_cast<unsigned long>(fetched->count() - static_cast<size_t>(limit)), tiles.c_str());
    // Keeps the front of the array, so the sort order decides who is cut. Nodes are sorted by tile
    // key, which means the tiles with the highest keys lose theirs first.
    return fetched->subarrayWithRange({0, static_cast<size_t>(limit)});
}

// The ways of one or more fetches by the tile key of an attribute, each way once per key, in the
// order fetched.
class WaysByTile {
public:
    // Can be called once per fetch, with a different attribute each time. A way from tile A to
    // tile B is entered under A by the first call and under B by the second. If both ends lie in
    // A, the second call finds it in `seen` and leaves it out, so it is not drawn twice there. The
    // array must hold Waybase objects, as the cast below is unchecked.
    void add(const Array& ways, const String& tileAttribute)
    {
        for (const auto& element : ways.elements()) {
            auto* way = static_cast<Waybase*>(element.get());
            Ref<String> key = textValue(*way, tileAttribute);
            if (!key)
                continue;
            // Creates the entry when the key turns up for the first time.
            Entry& entry = byKey_[key->utf8()];
            if (entry.seen.insert(way).second)
                entry.ways.push_back(way);
        }
    }
    // A key without ways yields a shared empty list, so the caller can loop without a check. The
    // reference points into this object and must not outlive it.
    const std::vector<Waybase*>& waysOf(const String& key) const
    {
        static const std::vector<Waybase*> none;
        auto found = byKey_.find(key.utf8());
        return found == byKey_.end() ? none : found->second.ways;
    }

private:
    // The pointers are plain and own nothing. The fetched arrays have to stay alive while the ways
    // are in use, which they do as locals of executeDatabaseFetchForMapTiles. The vector keeps the
    // fetch order and the set answers quickly whether a way is already in it.
    struct Entry {
        std::vector<Waybase*> ways;
        std::unordered_set<const Waybase*> seen;
    };
    std::unordered_map<std::string, Entry> byKey_;
};

// Builds each way's nodes against the tile and appends the ways to one of its lists.
void attachWays(const Array& mapTiles, const WaysByTile& ways, MutableArray& (VIZMapTile::*list)() const)
{
    // `list` is a member pointer that picks the target, VIZMapTile::highways or VIZMapTile::ways,
    // so roads and other ways share this loop. A tile without a key is passed over, since the
    // lookup dereferences the key.
    for (const auto& element : mapTiles.elements()) {
        auto* tile = static_cast<VIZMapTile*>(element.get());
        if (!tile->mapTileKey())
            continue;
        for (Waybase* way : ways.waysOf(*tile->mapTileKey())) {
            // The nodes are built first because the rectangle is determined from them. A way that
            // belongs to two tiles passes through here once for each tile.
            way->createNodesArrayWithMapTile(*tile);
            way->determineRectFromNodesArray();
            (tile->*list)().addObject(way);
        }
    }
}

// The attributes the drawing does not need stay out of the SELECT lists.
void leaveOutUnusedAttributes(OVModel& model)
{
    const std::initializer_list<std::pair<const char*, std::vector<const char*>>> unused {
        {"Highway", {"info"}}, {"Way", {"amenity", "building", "landuse", "natural", "railway", "waterway"}}, {"KindNode", {"info"}}};
    // An entity that the model does not have is skipped.
    for (const auto& [entityName, keys] : unused) {
        if (auto entity = model.entityNamed(*String::withUTF8(entityName)))
            entity->setSelectBlackList(textArray(keys));
    }
}

} // namespace

// Fills the tiles in three stages: named nodes, roads, then other ways. Nodes find their tile
// through mapTileForKey, while roads and ways are attached to the tiles in mapTiles, so those must
// exist before the call. The queries are driven by tileIdents and detailLevel_; the rough
// coordinates and the shift are only logged.
void VIZMapPresentation::executeDatabaseFetchForMapTiles(const Array& mapTiles, const Array& tileIdents, int32_t leftRoughX,
    int32_t bottomRoughY, int32_t rightRoughX, int32_t topRoughY, int32_t shift)
{
    if (!editingContext_)
        return;
    OVEditingContext& context = *editingContext_;
    SRLog("executeDatabaseFetchForMapTiles leftRoughX %d bottomRoughY %d rightRoughX %d topRoughY %d shift %d", leftRoughX, bottomRoughY,
        rightRoughX, topRoughY, shift);
    SRLog("tileIdents %@", &tileIdents);
    // Done ahead of the first fetch so that the lists already apply to it.
    if (model_)
        leaveOutUnusedAttributes(*model_);
    const LevelSelection& selection = selectionForLevel(detailLevel_);
    // Shares the caller's array instead of copying it. The const_cast is needed because Ref takes
    // a pointer that is not const; the qualifiers use the array as their list of values.
    const Ref<Array> keys(const_cast<Array*>(&tileIdents));
    const Ref<String> firstTile = String::withUTF8(selection.firstTile);
    const Ref<String> lastTile = String::withUTF8(selection.lastTile);

    if (!skipNodes()) {
        const Ref<String> nodeTile = String::withUTF8(selection.nodeTile);
        SRLog("Fetching kindNodes ...");
        Ref<Array> nodes;
        {
            // The flag is static and so reaches beyond this presentation. The guard sets it to
            // false when the block is left, also by an exception, whatever it was before.
            OVDatabaseChannel::setVersatile(true);
            ScopeGuard quiet([] { OVDatabaseChannel::setVersatile(false); });
            // Sorting by tile key puts the nodes of one tile next to each other, which the loop
            // below relies on. The kind is not in this query, so the limit counts nodes of all
            // kinds, including those the next statement removes.
            nodes = fetchWithinLimit(context, "KindNode", OVInQualifier::qualifierWithKey(*nodeTile, keys), selection.nodeTile,
                nodeAndHighwayFetchLimit, Array::withObjects({SRSortOrdering::sortOrderingWithKey(*nodeTile, true)}));
            nodes = filteredArrayUsingQualifier(nodes, OVInQualifier::qualifierWithKey(*"kind"_s, textArray(selection.nodeKinds)).get());
        }
        SRLog("Got %d nodes!", static_cast<int>(nodes->count()));
        // Remembers the tile of the current run of equal keys. For nodes with the keys A, A, B,
        // mapTileForKey is called twice instead of three times.
        Ref<String> currentKey;
        Ref<VIZMapTile> tile;
        for (const auto& element : nodes->elements()) {
            Ref<String> key = textValue(*element, *nodeTile);
            if (key && (!currentKey || !key->isEqualToString(currentKey.get()))) {
                currentKey = key;
                tile = mapTileForKey(*key);
            }
            // Nodes without a name are dropped, as are those whose key leads to no tile.
            if (tile && textValue(*element, *"name"_s))
                tile->namedNodes().addObject(element.get());
        }
    }

    const Ref<OVQualifier> roadKinds = OVInQualifier::qualifierWithKey(*"highway"_s, textArray(selection.roadKinds));
    SRLog("Fetching firstArray highways ...");
    // The limit holds for this fetch alone; the one by last tile below has the same limit again,
    // so up to twice as many roads can arrive.
    Ref<Array> firstRoads = fetchWithinLimit(context, "Highway", both(OVInQualifier::qualifierWithKey(*firstTile, keys), roadKinds),
        selection.firstTile, nodeAndHighwayFetchLimit);
    SRLog("Fetching lastArray highways ...");
    Ref<Array> lastRoads = fetchWithinLimit(context, "Highway", both(OVInQualifier::qualifierWithKey(*lastTile, keys), roadKinds),
        selection.lastTile, nodeAndHighwayFetchLimit);
    SRLog("Got %d firstArray %d lastArray!", static_cast<int>(firstRoads->count()), static_cast<int>(lastRoads->count()));
    if (context.hasChanges())
        context.saveChanges();
    // Merges both fetches before anything is attached, so a road found by both for the same tile
    // is added to that tile once.
    WaysByTile roads;
    roads.add(*firstRoads, *firstTile);
    roads.add(*lastRoads, *lastTile);
    attachWays(mapTiles, roads, &VIZMapTile::highways);

    SRLog("Fetching ways ... firstTileKey %@ lastTileKey %@ tileIdents %@", firstTile, lastTile, &tileIdents);
    if (selection.wayKinds.empty())
        return;
    const Ref<OVQualifier> wayKinds = OVInQualifier::qualifierWithKey(*"kind"_s, textArray(selection.wayKinds));
    // Forest outlines without a kind.
    const Ref<OVQualifier> forest = both(OVKeyIsNullQualifier::qualifierWithKey(*"kind"_s),
        OVKeyValueQualifier::qualifierWithKey(*"info"_s, Selector("isEqualTo:"), "note=forest"_s));
    // Runs two fetches per attribute, each with the full wayFetchLimit, so many forests cannot
    // crowd out the other kinds. Their results do not overlap, because one asks for a kind from
    // the list and the other for a null kind. The result is copied into a mutable array so that
    // the forests can be appended.
    auto waysOf = [&](const Ref<String>& tileAttribute, const char* attributeName) {
        auto inTiles = OVInQualifier::qualifierWithKey(*tileAttribute, keys);
        auto ways = MutableArray::withArray(*fetchWithinLimit(context, "Way", both(inTiles, wayKinds), attributeName, wayFetchLimit));
        ways->addObjectsFromArray(*fetchWithinLimit(context, "Way", both(inTiles, forest), attributeName, wayFetchLimit));
        return ways;
    };
    Ref<Array> firstWays = waysOf(firstTile, selection.firstTile);
    SRLog("firstArray count %d", static_cast<int>(firstWays->count()));
    Ref<Array> lastWays = waysOf(lastTile, selection.lastTile);
    SRLog("Got %d firstArray %d lastArray!", static_cast<int>(firstWays->count()), static_cast<int>(lastWays->count()));
    // Again one collection for both ends, separate from the roads because these go to another list
    // of the tile.
    WaysByTile ways;
    ways.add(*firstWays, *firstTile);
    ways.add(*lastWays, *lastTile);
    attachWays(mapTiles, ways, &VIZMapTile::ways);
}
