/*
 * Keeps a node's one-byte kind code and its tile keys in step with its values. Values from a tile
 * go into tileValues_ and are read back through ownValueForKey, with the database value as the
 * other source. The kind code is set when a tile delivers "kind" and at each fetch, while a change
 * of x or y rewrites the tile keys.
 */
#include "Mapestra/Entities/KindNode.h"

#include "Mapestra/Drawing/VIZMapLabel.h"
#include "Mapestra/Tiles/VIZMapTile.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Runtime/Key.h"


DEFINE_CLASS(KindNode, VIZEntityObject);
DEFINE_CLASS(CityNode, VIZEntityObject);

uint8_t KindNode::kindCodeForNodeKindName(const String* name)
{
    // The range is checked before the cast: 254 stays 254, while -1, 255 and 300 all become 255.
    // Unchecked, 300 would wrap to 44 and pass for another kind.
    int32_t kind = name ? VIZMapLabel::nodekindForString(*name) : -1;
    return kind >= 0 && kind < 255 ? static_cast<uint8_t>(kind) : 255;
}

ComparisonResult KindNode::compareForDrawing(KindNode& other) const
{
    if (kindCode_ == other.kindCode_)
        return ComparisonResult::Same;
    // Nodes of unknown kind carry 255 and so come last.
    return kindCode_ < other.kindCode_ ? ComparisonResult::Ascending : ComparisonResult::Descending;
}

void KindNode::takeValue(Object* value, const String& key, VIZTile*)
{
    tileValues_.take(value, key);
    if (key.isEqualToASCII("kind"))
        kindCode_ = kindCodeForNodeKindName(as<String>(value));
}

Ref<Object> KindNode::ownValueForKey(const String& key)
{
    return tileValues_.answer(key, editingContext() != nullptr, [&] { return nilForNull(OVObject::ownValueForKey(key)); });
}

void KindNode::awakeFromFetchInEditingContext(OVEditingContext& context)
{
    VIZEntityObject::awakeFromFetchInEditingContext(context);
    kindCode_ = kindCodeForNodeKindName(as<String>(nilForNull(valueForKey("kind"_key))).get());
}

void KindNode::didChangeMapProperty(const String& key)
{
    if (!key.isEqualToASCII("x") && !key.isEqualToASCII("y"))
        return;
    auto x = as<Number>(nilForNull(valueForKey("x"_key)));
    auto y = as<Number>(nilForNull(valueForKey("y"_key)));
    // A tile key needs both coordinates; while one is unset the old keys stay, and setting the
    // other brings the code here again.
    if (!x || !y)
        return;
    Point point {x->floatValue(), y->floatValue()};
    takeChangedValue(VIZMapTile::hashKeyForPointHashLevel(point, 1).get(), "hyperTile"_key);
    takeChangedValue(VIZMapTile::hashKeyForPointDetailLevel(point, 2).get(), "fineTile"_key);
    takeChangedValue(VIZMapTile::hashKeyForPointDetailLevel(point, 1).get(), "roughTile"_key);
    takeChangedValue(VIZMapTile::hashKeyForPointDetailLevel(point, 0).get(), "overviewTile"_key);
}

Ref<String> CityNode::mark()
{
    // Without a zip there is no mark; descriptionOf also gives text for a zip stored as a number.
    auto zip = nilForNull(valueForKey("zip"_key));
    return zip ? descriptionOf(zip.get()) : nullptr;
}
