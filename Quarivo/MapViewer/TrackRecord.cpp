/*
 * Recomputes a record's tile key whenever x or y changes, so the stored key follows the position
 * without any step by the code that sets it.
 */
#include "Quarivo/MapViewer/TrackRecord.h"

#include "Mapestra/Tiles/VIZMapTile.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

DEFINE_CLASS(TrackRecord, OVObject);

void TrackRecord::didChangeProperty(const String* key)
{
    OVObject::didChangeProperty(key);
    // Only the two coordinates pass, so storing "fineTile" below cannot set off another round.
    if (!key || !(key->isEqualToASCII("x") || key->isEqualToASCII("y")))
        return;
    auto* x = as<Number>(valueForKey("x"_key).get());
    auto* y = as<Number>(valueForKey("y"_key).get());
    if (!x || !y)
        return;
    // Single precision, as the devices record their positions.
    const Point position = makePoint(x->floatValue(), y->floatValue());
    takeValueForKey(VIZMapTile::hashKeyForPointHashLevel(position, 1).get(), &"fineTile"_key);
}
