// The presentation's modes, its tile cache and the tiles of a grid range or a visible section.
// The database fetch is in VIZMapPresentationFetch.cpp.

#include "Mapestra/Presentation/VIZMapPresentation.h"

#include "Baserik/Collections/SRDictionaryExtension.h"
#include "Baserik/Defaults/ServiceSettings.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/Model/OVModel.h"
#include "Mapestra/Entities/KindNode.h"
#include "Mapestra/Entities/Waybase.h"
#include "Mapestra/Routing/VIZNode.h"
#include "Mapestra/Styles/VIZWayKind.h"
#include "Mapestra/Tiles/VIZMapTile.h"
#include "Mapestra/Tiles/VIZPoint.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <atomic>
#include <chrono>
#include <string>
#include <unordered_set>

DEFINE_CLASS(VIZMapPresentation, Object);

namespace {

// Both settings hold for all presentations of the process; being atomic, they can be read and
// changed from different threads without a lock.
std::atomic<uint32_t> maximumCachedTiles {1000};
std::atomic<bool> skipsNodes {false};

// The limits lie slightly above the nominal edges 0.1 and 0.2, because an edge read as a float is
// not exact: 0.1 becomes a little more than 0.1 and must still give level 2.
int32_t levelForEdge(double edge)
{
    if (edge < 0.11)
        return 2;
    return edge < 0.21 ? 1 : 0;
}

// Touching counts as meeting. A way running exactly north to south has bounds without width and is
// still found.
bool meets(const VIZBounds& bounds, const Rect& section)
{
    return bounds.left <= section.maxX() && bounds.right >= section.minX() && bounds.bottom <= section.maxY() && bounds.top >= section.minY();
}

// Roads of sections higher than a fine tile (0.1 degrees) are kinds 0 to 8 (motorway to
// tertiary), above 2.0 degrees motorways and their links.
bool showsRoadKind(int32_t kind, double sectionHeight)
{
    // The larger limit has to be tested first, since a height of 3.0 would pass the 0.1 test too.
    // A height of exactly 2.0 falls under the second rule.
    if (sectionHeight > 2.0)
        return kind == VIZWayKind::Motorway || kind == VIZWayKind::MotorwayLink;
    if (sectionHeight > 0.1)
        return kind >= VIZWayKind::Motorway && kind <= VIZWayKind::Tertiary;
    return true;
}

// A way that lies in several tiles is one road of the map: in the database one object that each
// tile lists, in tile files one object per file (without its public ID). Its kind, its node count
// and its end nodes (their public IDs, else their points) tell it.
std::string wayIdentity(const Waybase& way)
{
    const auto& nodes = way.nodesArray();
    // A way of kind 3 with 12 nodes whose end nodes have the public IDs 7 and 9 gives "3/12/7/9".
    // The inner nodes are not compared.
    std::string identity = std::to_string(way.kindCode()) + "/" + std::to_string(nodes.size());
    for (const VIZNode* node : {way.firstNode(), way.lastNode()}) {
        // A missing end node gets a mark of its own, so the identity keeps its number of parts.
        if (!node)
            identity += "/-";
        else if (node->hasPublicID())
            identity += "/" + std::to_string(node->publicID());
        else
            identity += "/" + std::to_string(node->point().x) + "," + std::to_string(node->point().y);
    }
    return identity;
}

// The objects of a list in their drawing order.
template <class Entity>
void fillSortedForDrawing(MutableArray* list, const std::vector<Entity*>& objects)
{
    // A null list means that the caller does not want this sort of object.
    if (!list)
        return;
    // Sorting happens in a separate array, so entries the caller's list already holds stay in
    // front, in their old order.
    auto unsorted = MutableArray::array();
    for (Entity* object : objects)
        unsorted->addObject(object);
    list->addObjectsFromArray(*unsorted->sortedArrayUsingComparator([](Object* left, Object* right) {
        return static_cast<Entity*>(left)->compareForDrawing(*static_cast<Entity*>(right));
    }));
}

} // namespace

VIZMapPresentation::VIZMapPresentation() : mapTileDic_(MutableDictionary::dictionary()), tileKeys_(MutableArray::array()) {}

VIZMapPresentation::~VIZMapPresentation()
{
    if (editingContext_)
        editingContext_->shutdown();
}

// The connection data must be in the model before the connection is made from it. A model that
// cannot be created or a context that cannot be opened gives nil, so a caller never gets a
// database presentation without a context.
Ref<VIZMapPresentation> VIZMapPresentation::presentationWithDatabase(const String* database, const String* host, const String* user,
    const String* password, int32_t detailLevel)
{
    SRLog("initWithDatabase %@", database);
    auto presentation = make<VIZMapPresentation>();
    presentation->model_ = VIZMapTile::createModel();
    if (!presentation->model_)
        return nullptr;
    presentation->model_->setHost(host, database, nullptr, user, password, nullptr);
    presentation->recreateDatabaseConnection();
    if (!presentation->editingContext_)
        return nullptr;
    presentation->detailLevel_ = detailLevel;
    presentation->size_ = VIZMapTile::sizeForDetailLevel(detailLevel);
    return presentation;
}

// The folder's name tells the tile edge: for "S_0.1" the text after the first underscore is "0.1",
// which gives level 2. A name without an underscore gives nil. No tile is read yet.
Ref<VIZMapPresentation> VIZMapPresentation::presentationWithPath(const String* path)
{
    if (!path)
        return nullptr;
    Ref<String> folder = path->lastPathComponent();
    const Range separator = folder->rangeOfString(*"_"_s);
    if (separator.location == NotFound)
        return nullptr;
    auto presentation = make<VIZMapPresentation>();
    presentation->path_ = as<String>(path->copy());
    presentation->size_ = folder->substringFromIndex(separator.location + 1)->floatValue();
    presentation->detailLevel_ = levelForEdge(presentation->size_);
    return presentation;
}

// Shuts the old context down before opening another. When the new one cannot be opened, the
// context stays null, which presentationWithDatabase takes as failure. Without a model nothing is
// opened. Cached tiles are not touched here.
void VIZMapPresentation::recreateDatabaseConnection()
{
    SRLog("recreateDatabaseConnection _model %@ _editingContext %@", model_, editingContext_);
    if (editingContext_)
        editingContext_->shutdown();
    editingContext_ = nullptr;
    if (!model_)
        return;
    model_->setSessionName(ProcessInfo::processInfo().processName().get());
    auto context = make<OVDatabaseEditingContext>();
    if (context->initWithModel(model_.get(), true))
        editingContext_ = context;
    else
        SRLog("No map database context for %@", model_->connectionDictionary());
}

// Levels other than 2 and 1 all count as the rough kind, matching the fallback of levelForEdge.
Ref<String> VIZMapPresentation::kind() const
{
    if (detailLevel_ == 2)
        return "S_0.1"_s;
    return detailLevel_ == 1 ? "S_0.2"_s : "S_2.0"_s;
}

Ref<Object> VIZMapPresentation::ownValueForKey(const String& key)
{
    if (key.isEqualToASCII("size"))
        return Number::numberWithFloat(static_cast<float>(size_));
    if (key.isEqualToASCII("kind"))
        return isDatabaseMode() ? "database"_s : "tile"_s;
    return nullptr;
}

Ref<String> VIZMapPresentation::description() const
{
    // The context is described in database mode only; otherwise the path tells the presentation
    // apart.
    return String::format("%@ size %f %@", Object::description(), size_, isDatabaseMode() ? editingContext_->description() : path_);
}

OVEditingContext* VIZMapPresentation::editingContext() const noexcept { return editingContext_.get(); }

const Array& VIZMapPresentation::tileKeys() const { return *tileKeys_; }

void VIZMapPresentation::setMaxNumberOfCachedTiles(uint32_t maximum) { maximumCachedTiles = maximum; }

uint32_t VIZMapPresentation::maxNumberOfCachedTiles() { return maximumCachedTiles; }

void VIZMapPresentation::setSkipNodes(bool skip) { skipsNodes = skip; }

bool VIZMapPresentation::skipNodes() { return skipsNodes; }

// Answers the cached tile or, when asked to create, makes one. With a path, a tile is made only if
// its ".ntf" file can be read, so the result may be null. In database mode the new tile is still
// empty, and the caller has to fetch its content.
Ref<VIZMapTile> VIZMapPresentation::mapTileForKey(const String& key, bool create)
{
    Ref<VIZMapTile> tile(as<VIZMapTile>(mapTileDic_->objectForKey(key)));
    if (!tile && create && path_) {
        Ref<String> file = path_->stringByAppendingPathComponent(*String::format("%@.ntf", &key));
        if (Ref<Data> data = Data::withContentsOfFile(*file)) {
            tile = VIZMapTile::mapTileWithKey(&key, detailLevel_);
            // The tile enters the cache before its data is decoded, so a later request for the key
            // finds this tile and waits for it instead of reading the file again.
            mapTileDic_->setObjectForKey(tile.get(), key);
            SRLog("Created and inserted (binary) mapTile for key %@", &key);
            tile->setFileDataInBackground(std::move(data));
        }
    } else if (!tile && create && isDatabaseMode()) {
        SRLog("Creating mapTile in database representation ...");
        tile = VIZMapTile::mapTileWithKey(&key, detailLevel_);
        mapTileDic_->setObjectForKey(tile.get(), key);
    }
    // Moves the key to the end, which keeps the list ordered from the longest untouched to the
    // latest; collectGarbage drops from the front. The key is noted even when no tile was found.
    tileKeys_->removeObject(&key);
    tileKeys_->addObject(as<String>(key.copy()).get());
    return tile;
}

// Brings the cache down to the maximum. Creating tiles does not call this, so the cache can grow
// past the maximum until someone does.
void VIZMapPresentation::collectGarbage()
{
    const uint32_t maximum = maximumCachedTiles;
    if (tileKeys_->count() <= maximum)
        return;
    // With 1003 keys and a maximum of 1000, the first 3 are dropped and the range from 3 with
    // length 1000 is kept.
    const size_t dropped = tileKeys_->count() - maximum;
    Ref<Array> droppedKeys = tileKeys_->subarrayWithRange({0, dropped});
    tileKeys_ = MutableArray::withArray(*tileKeys_->subarrayWithRange({dropped, maximum}));
    for (const auto& key : droppedKeys->elements()) {
        // A key that also stands among the kept ones must not lose its tile.
        if (tileKeys_->containsObject(key.get()))
            continue;
        SRLog("collectGarbage removeObjectForKey %@", key);
        mapTileDic_->removeObjectForKey(*key);
    }
}

// Tiles and keys are emptied together; leftover keys would count towards the maximum without a
// tile behind them.
void VIZMapPresentation::releaseAllCachedTiles()
{
    mapTileDic_->removeAllObjects();
    tileKeys_->removeAllObjects();
}

// Invalidating means loading anew at once: the tiles of the range are dropped and made again from
// file or database. Tiles of the range that were not cached before are created as well.
void VIZMapPresentation::invalidateTilesForRect(Rect rect)
{
    SRLog("%@ invalidateTilesForRect %@", this, textFromRect(rect));
    const int32_t left = VIZMapTile::roughIntegerForDouble(rect.minX(), detailLevel_);
    const int32_t right = VIZMapTile::roughIntegerForDouble(rect.maxX(), detailLevel_);
    const int32_t bottom = VIZMapTile::roughIntegerForDouble(rect.minY(), detailLevel_);
    const int32_t top = VIZMapTile::roughIntegerForDouble(rect.maxY(), detailLevel_);
    mapTilesForLeftRoughX(left, bottom, right, top, VIZMapTile::intSizeForDetailLevel(detailLevel_), true);
}

void VIZMapPresentation::invalidateTilesForRectDic(const Dictionary& rect)
{
    // A missing value counts as 0, so an empty dictionary stands for the point 0, 0 and still
    // reloads the tile there.
    auto value = [&](const char* key) {
        Ref<Number> number = floatNumberForKey(rect, *String::withUTF8(key));
        return number ? number->doubleValue() : 0;
    };
    invalidateTilesForRect(makeRect(value("x"), value("y"), value("width"), value("height")));
}

// Walks the grid range, both ends included: from 10 to 14 with shift 2 the columns are 10, 12 and
// 14. It collects the tiles of the answer and, in "marked", the keys whose content is still
// needed. File tiles are then waited for; database tiles are filled by one fetch for the whole
// range.
Ref<Array> VIZMapPresentation::mapTilesForLeftRoughX(int32_t leftRoughX, int32_t bottomRoughY, int32_t rightRoughX, int32_t topRoughY,
    int32_t shift, bool recreate)
{
    auto tiles = MutableArray::array();
    auto marked = MutableArray::array();
    // A grid step below one would never reach the range's end.
    shift = std::max(shift, 1);
    for (int32_t x = leftRoughX; x <= rightRoughX; x += shift) {
        for (int32_t y = bottomRoughY; y <= topRoughY; y += shift) {
            Ref<String> key = VIZMapTile::keyForRoughX(x, y);
            Ref<VIZMapTile> cached(as<VIZMapTile>(mapTileDic_->objectForKey(*key)));
            // A cached tile is reused without going through mapTileForKey, so its key keeps its
            // place in the drop order. If it is not loaded yet, it is marked for the fetch.
            if (cached && !recreate) {
                tiles->addObject(cached.get());
                if (!cached->isLoaded())
                    marked->addObject(key.get());
                continue;
            }
            // The old tile has to leave the cache first, or mapTileForKey would hand it back
            // instead of making a new one.
            if (cached)
                mapTileDic_->removeObjectForKey(*key);
            if (Ref<VIZMapTile> tile = mapTileForKey(*key)) {
                tiles->addObject(tile.get());
                marked->addObject(key.get());
                SRLog("mapTile %@ newlyCreated %d", key, 1);
            } else if (cached && !cached->isLoaded()) {
                marked->addObject(key.get());
            }
        }
    }
    // File tiles decode in the background, so they are waited for here; the marked keys matter to
    // the database alone.
    if (!isDatabaseMode())
        return loadedTiles(*tiles);
    if (marked->count() > 0) {
        executeDatabaseFetchForMapTiles(*tiles, *marked, leftRoughX, bottomRoughY, rightRoughX, topRoughY, shift);
        // Tiles for which the fetch found nothing are set loaded too, so an empty area is not
        // fetched again on each request.
        for (const auto& tile : tiles->elements())
            static_cast<VIZMapTile*>(tile.get())->setLoaded();
    }
    return tiles;
}

// Leaves out tiles that are not ready in time, so one slow file cannot hold up an answer without
// end. A tile left out here stays in the cache and can be part of a later answer.
Ref<Array> VIZMapPresentation::loadedTiles(const Array& tiles) const
{
    const int limit = std::max(settingInteger("VIZTileLoadTimeLimit", 60), 1);
    // One deadline covers all tiles together. With a limit of 60 seconds, a first tile that takes
    // 50 leaves 10 for the rest.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit);
    auto loaded = MutableArray::array();
    for (const auto& element : tiles.elements()) {
        auto* tile = static_cast<VIZMapTile*>(element.get());
        const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        // Past the deadline the remaining time is negative and is raised to 0.
        if (tile->waitUntilLoaded(std::max(left, 0.0)))
            loaded->addObject(tile);
        else
            SRLog("mapTile %@ is still loading after %d seconds: left out of this answer", tile->mapTileKey(), limit);
    }
    SRLog("All %d mapTiles ready for primetime", static_cast<int>(loaded->count()));
    return loaded;
}

// Loads a single tile by treating its key as the corner of a range of one grid step. False means
// file mode or a key that is no point; true says that the range was processed, not that any data
// was found.
bool VIZMapPresentation::fetchDataForMapTile(VIZMapTile& tile)
{
    if (!isDatabaseMode())
        return false;
    SRLog("fetchDataForMapTile %@", &tile);
    SRLog("ATTENTION: check this, we have mapTileKey %@", tile.mapTileKey());
    Ref<VIZPoint> point = tile.mapTileKey() ? VIZPoint::pointWithString(*tile.mapTileKey()) : nullptr;
    SRLog("point %@", point);
    if (!point)
        return false;
    const int32_t x = VIZPoint::roughIntegerForDecimalNumber(*point->x(), detailLevel_);
    const int32_t y = VIZPoint::roughIntegerForDecimalNumber(*point->y(), detailLevel_);
    const int32_t shift = VIZMapTile::intSizeForDetailLevel(detailLevel_);
    SRLog("and got leftRoughX %d bottomRoughY %d shift %d", x, y, shift);
    // Equal left and right, and equal bottom and top, make both loops run exactly once.
    mapTilesForLeftRoughX(x, y, x, y, shift);
    return true;
}

// Gathers the objects of all tiles that the section touches, drops repeated ones and adds the rest
// to the caller's lists in drawing order. A null list skips that sort of object. The tiles are
// answered as well.
Ref<Array> VIZMapPresentation::mapTilesForVisibleMapSection(Rect section, MutableArray* highways, MutableArray* ways, MutableArray* namedNodes)
{
    const int32_t left = VIZMapTile::roughIntegerForDouble(section.minX(), detailLevel_);
    const int32_t right = VIZMapTile::roughIntegerForDouble(section.maxX(), detailLevel_);
    const int32_t bottom = VIZMapTile::roughIntegerForDouble(section.minY(), detailLevel_);
    const int32_t top = VIZMapTile::roughIntegerForDouble(section.maxY(), detailLevel_);
    Ref<Array> tiles = mapTilesForLeftRoughX(left, bottom, right, top, VIZMapTile::intSizeForDetailLevel(detailLevel_));

    // These vectors hold bare pointers; the tiles array keeps the tiles alive until the lists are
    // filled.
    std::vector<Waybase*> roads;
    std::vector<Waybase*> otherWays;
    std::vector<KindNode*> places;
    // Ways are told apart by identity text, because the same way read from two tile files is two
    // objects. Places are told apart by object address.
    std::unordered_set<std::string> takenWays;
    std::unordered_set<const Object*> takenPlaces;
    auto takeWays = [&](const Array& list, std::vector<Waybase*>& into, bool isRoad) {
        for (const auto& element : list.elements()) {
            auto* way = static_cast<Waybase*>(element.get());
            // Only roads are thinned out by kind for high sections; the test against the section
            // applies to other ways too.
            if ((isRoad && !showsRoadKind(way->kindCode(), section.size.height)) || !meets(way->nodesRect(), section))
                continue;
            // Just the first way with an identity is taken; later copies from neighbouring tiles
            // are passed over.
            if (takenWays.insert(wayIdentity(*way)).second)
                into.push_back(way);
        }
    };
    for (const auto& element : tiles->elements()) {
        auto* tile = static_cast<VIZMapTile*>(element.get());
        if (highways)
            takeWays(tile->highways(), roads, true);
        if (ways)
            takeWays(tile->ways(), otherWays, false);
        if (!namedNodes)
            continue;
        const Ref<Array> inSection = tile->filteredNamedNodesForRect(section);
        for (const auto& node : inSection->elements()) {
            if (takenPlaces.insert(node.get()).second)
                places.push_back(static_cast<KindNode*>(node.get()));
        }
    }
    // Filled after the last tile, so that the drawing order runs across tile borders and not tile
    // by tile.
    fillSortedForDrawing(highways, roads);
    fillSortedForDrawing(ways, otherWays);
    fillSortedForDrawing(namedNodes, places);
    SRLog("Returning %d highways %d ways %d namedNodes", static_cast<int>(roads.size()), static_cast<int>(otherWays.size()),
        static_cast<int>(places.size()));
    return tiles;
}
