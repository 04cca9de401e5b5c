/*
 * Gives ways their centre, sets their kind code after a fetch and keeps the link to their location
 * mutual. The base class does its part first in both overrides, so the tile keys follow the node
 * list.
 */
#include "Mapestra/Entities/Way.h"

#include "Mapestra/Entities/VIZNodeList.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Runtime/Key.h"

#include <string>

DEFINE_CLASS(Way, Waybase);

// The repeated entry of a closed way counts twice: corners (0,0), (2,0), (2,2), (0,2) and (0,0)
// again sum to 4 and 4, giving (0.8, 0.8).
Point Way::centerPoint()
{
    std::string list = nodeListText();
    auto entries = VIZNodeList::entries(list);
    if (entries.empty())
        return {};
    double x = 0, y = 0;
    for (auto entry : entries) {
        if (auto point = VIZNodeList::coordinatesOfEntry(entry)) {
            x += point->x;
            y += point->y;
        }
    }
    return {x / static_cast<double>(entries.size()), y / static_cast<double>(entries.size())};
}

void Way::awakeFromFetchInEditingContext(OVEditingContext& context)
{
    Waybase::awakeFromFetchInEditingContext(context);
    // Forest outlines that are not closed are notes, not areas.
    auto kind = as<String>(nilForNull(valueForKey("kind"_key)));
    auto info = as<String>(nilForNull(valueForKey("info"_key)));
    if (kind && kind->isEqualToASCII("landuse_forest") && info && info->utf8().find("note=forest") != std::string::npos && !isClosedWay()) {
        // Clearing the local as well makes the code below come out as the one for no kind.
        takeStoredValueForKey(nullptr, "kind"_key);
        kind = nullptr;
    }
    setKindCode(kindCodeForWayKindName(kind.get()));
}

void Way::didChangeMapProperty(const String& key)
{
    Waybase::didChangeMapProperty(key);
    if (!key.isEqualToASCII("location"))
        return;
    auto location = as<OVObject>(nilForNull(valueForKey("location"_key)));
    // A location that already points to this way is not written again.
    if (location && nilForNull(location->valueForKey("way"_key)).get() != this)
        location->takeValueForKey(this, &"way"_key);
}
