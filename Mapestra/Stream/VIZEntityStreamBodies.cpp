// The bodies that highways, ways and named places of the map database give the flat shape stream.

#include "Mapestra/Entities/KindNode.h"
#include "Mapestra/Entities/Waybase.h"

#include "Mapestra/Routing/VIZNode.h"
#include "Mapestra/Stream/VIZFlatShapeFormat.h"
#include "Mapestra/Tiles/VIZRecordBytes.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <vector>

using namespace VIZFlatShapeFormat;

// A way is never turned away here, whatever it lacks, while KindNode::serializedData below answers
// nil for an incomplete place.
Ref<Data> Waybase::serializedData()
{
    std::string name = utf8WithinBytes(as<String>(nilForNull(valueForKey("name"_key))).get(), MaxTextLength, "way name");
    std::string ref = utf8WithinBytes(as<String>(nilForNull(valueForKey("ref"_key))).get(), MaxTextLength, "way ref");
    // The body's count is taken from this vector, so it needs one entry per node in the order of
    // nodes_. With 3 nodes, a 4-byte name and a 2-byte ref the body takes 7 + 24 + 4 + 2 = 37
    // bytes.
    std::vector<FlatPoint> points;
    points.reserve(nodes_.size());
    for (const VIZNode* node : nodes_)
        points.push_back({static_cast<float>(node->point().x), static_cast<float>(node->point().y)});
    std::vector<uint8_t> body;
    appendPolylineBody(body, kindCode_, points, name, ref);
    return Data::withBytes(std::move(body));
}

Ref<Data> KindNode::serializedData()
{
    auto name = as<String>(nilForNull(valueForKey("name"_key)));
    auto x = as<Number>(nilForNull(valueForKey("x"_key)));
    auto y = as<Number>(nilForNull(valueForKey("y"_key)));
    // The body has no way to mark a coordinate as absent, so an incomplete place gets no body at
    // all. VIZFlatShapeStream::appendChunk takes a reference, so callers must test for nil first.
    if (!name || !x || !y)
        return nullptr;
    std::vector<uint8_t> body;
    appendNamedNodeBody(body, kindCode_, {x->floatValue(), y->floatValue()}, utf8WithinBytes(name.get(), MaxTextLength, "place name"));
    return Data::withBytes(std::move(body));
}
