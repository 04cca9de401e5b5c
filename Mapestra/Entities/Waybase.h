#pragma once

#include "Mapestra/Entities/VIZEntityObject.h"
#include "Mapestra/Entities/VIZTileValues.h"
#include "Mapestra/Geometry/VIZBounds.h"
#include "Mapestra/Routing/VIZExportedObjectProtocol.h"
#include "Platform/Core/Geometry/Geometry.h"

#include <cstdint>
#include <string>
#include <vector>

class Data;
class VIZMapTile;
class VIZNode;

// The common class of highways and other ways of the map database. Besides the stored values it
// keeps, in memory, the kind code (the way kind of its name, 255 for a name the kind list lacks),
// the ordered nodes of the way (route-graph nodes owned by the map tile they were built against)
// and its rectangle; the tile readers and writers, chains and the map presentation use them
// directly.
class Waybase : public VIZEntityObject, public VIZExportedObjectProtocol {
    OBJECT_CLASS(Waybase)
public:
    static constexpr uint8_t noKindCode = 255;

    // The list key whose thinned form is derived.
    static const String& commaSeparatedNodesKey();
    static const String& thinnedNodesKey();

    uint8_t kindCode() const noexcept { return kindCode_; }
    void setKindCode(uint8_t kindCode) noexcept { kindCode_ = kindCode; }
    // The way kind of the name, 255 for a name the kind list lacks or nil.
    static uint8_t kindCodeForWayKindName(const String* name);

    // Builds the nodes from the node list, sharing the tile's node of each id; the debug flag logs
    // each entry. Entries without an id and two ";" are skipped.
    void createNodesArrayWithMapTile(VIZMapTile& tile, bool debug = false);
    const std::vector<VIZNode*>& nodesArray() const noexcept { return nodes_; }
    // For readers and chains that fill the nodes themselves; the nodes belong to a tile.
    std::vector<VIZNode*>& mutableNodesArray() noexcept { return nodes_; }
    VIZNode* firstNode() const noexcept { return nodes_.empty() ? nullptr : nodes_.front(); }
    VIZNode* lastNode() const noexcept { return nodes_.empty() ? nullptr : nodes_.back(); }

    // The bounds of the node list's complete entries that lie on the earth; (9999, 9999, -9999,
    // -9999) when there are fewer than 2 entries or none counts.
    VIZBounds rect();
    // The in-memory rectangle, set from the nodes in single precision (left 1000, bottom 1000,
    // right -1000, top -1000 without nodes) or by a reader.
    void determineRectFromNodesArray();
    const VIZBounds& nodesRect() const noexcept { return nodesRect_; }
    void setNodesRect(const VIZBounds& rect) noexcept { nodesRect_ = rect; }

    // At least 2 entries whose first and last ids are equal.
    bool isClosedWay();
    // The first and last tile keys of the three detail levels and, where the entity declares
    // them, the rough extents; nothing for fewer than 2 entries.
    void determineTileValuesFromCommaSeparatedNodes();
    static Ref<String> firstMapTileKeyForWay(Waybase& way, int32_t detailLevel);
    static Ref<String> lastMapTileKeyForWay(Waybase& way, int32_t detailLevel);

    // {"publicID", "nodes": [{"x", "y"}, ...]} with the nodes' single-precision points.
    Ref<Dictionary> dicRepresentation();
    virtual ComparisonResult compareForDrawing(Waybase& other);
    // u8 kind, u32 node count, u8 name length, u8 ref length, the nodes' (x, y) as floats, name,
    // ref; texts cut to 255 bytes.
    Ref<Data> serializedData();
    bool differFromOther(Object*) const { return false; }

    // The node list's text (UTF-8), empty when there is none.
    std::string nodeListText();

    void takeValue(Object* value, const String& key, VIZTile* tile) override;
    // The value stored by takeValue for the key (nil when none).
    Object* tileValueForKey(const String& key) const;

    void awakeFromFetchInEditingContext(OVEditingContext& context) override;
    void didChangeMapProperty(const String& key) override;

protected:
    Ref<Object> ownValueForKey(const String& key) override;
    // The name of the key whose value names the way kind ("kind" or "highway").
    virtual const String& kindKey() const;

private:
    std::vector<VIZNode*> nodes_;
    VIZTileValues tileValues_;
    VIZBounds nodesRect_ {1000, 1000, -1000, -1000};
    uint8_t kindCode_ = noKindCode;
};
