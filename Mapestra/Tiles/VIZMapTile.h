#pragma once

#include "Mapestra/Tiles/VIZTile.h"
#include "Platform/Core/Geometry/Geometry.h"

#include <cstdint>

class Array;
class String;

// A map tile. Its class operations are the grid that names every tile of the engine (map, route,
// hyper route and locate tiles alike): square tiles of 2.0, 0.2 and 0.1 degrees at the detail
// levels 0 (overview), 1 (rough) and 2 (fine), each named by the text of its lower-left corner,
// "X_Y" with one decimal ("8.5_50.1"). Coordinates are degrees, x the longitude and y the
// latitude.
//
// A rough integer is a coordinate in tenths of a degree snapped down to a level's grid (a
// multiple of the grid step 20, 2 or 1); a fine integer is a coordinate in hundredths of a degree
// snapped down, the cells in which single nodes are hashed.
class VIZMapTile : public VIZTile {
    OBJECT_CLASS(VIZMapTile)
public:
    // In IEEE doubles as the tile files were cut: level 0 floor(v × 0.5) × 20, level 1
    // floor(v / 0.2) × 2 (so 0.6 gives 4: 0.6 / 0.2 lies just below 3), level 2 floor(v × 10);
    // 0 for any other level.
    static int32_t roughIntegerForDouble(double value, int32_t detailLevel);
    // floor(v × 100) on the value's six-decimal text, in decimal arithmetic.
    static int32_t fineIntegerForDouble(double value);
    // "X_Y" with the rough integers divided by 10, one decimal each ("-0.1_50.1").
    static Ref<String> keyForRoughX(int32_t roughX, int32_t roughY);
    // "X_Y" with the fine integers divided by 100, two decimals each ("8.53_50.17").
    static Ref<String> keyForFineX(int32_t fineX, int32_t fineY);
    // The tile edge in degrees (2.0, 0.2, 0.1) and the grid step in tenths (20, 2, 1); 0 for any
    // other level.
    static double sizeForDetailLevel(int32_t detailLevel);
    static int32_t intSizeForDetailLevel(int32_t detailLevel);

    // The key of the tile holding the point; another level snaps both coordinates to 0.
    static Ref<String> mapTileKeyForPoint(Point point, int32_t detailLevel);
    // The same for levels 0 to 2, nil for any other.
    static Ref<String> hashKeyForPointDetailLevel(Point point, int32_t detailLevel);
    // Hash level 0: the key at detail level 2; hash level 1: the fine key; nil otherwise.
    static Ref<String> hashKeyForPointHashLevel(Point point, int32_t hashLevel);
    // The key of the level-0 or level-1 tile that holds the corner of a level-2 key; for target
    // levels above 1 the key itself. Nil for a key that starts with "_" or has none.
    static Ref<String> mapTileKeyFromRoughHashKey(const String& key, uint32_t detailLevel);
    // The tile of a key with the given edge, its origin read as 32-bit floats; the zero
    // rectangle for a key without "_".
    static Rect rectForMapTileKey(const String& key, float size);

    // The root of the map data: "path" of "/etc/VIZMapServer.conf" (nil when the file has none);
    // "/VIZ/Data" while the file cannot be read. Both under the root prefix.
    static Ref<String> VIZDataPath();

    // Qualifiers of the objects inside a rectangle: x ≥ left, x ≤ left + width, y ≥ bottom,
    // y ≤ bottom + height, compared as 32-bit floats; on "x" and "y" for nodes, on "location.x"
    // and "location.y" for timber piles.
    static Ref<Array> nodeQualifiersForRect(const Rect& rect);
    static Ref<Array> polterQualifiersForRect(const Rect& rect);
};
