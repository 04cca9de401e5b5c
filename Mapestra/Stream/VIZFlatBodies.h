#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Ref.h"

#include <cstdint>
#include <span>

class Data;
class Dictionary;
class VIZMapLabel;
class VIZMapLoc;

// The bodies of the flat shape stream that the map server writes from dictionaries, and the
// readers of its named places and locations. Readers answer nil for a body that is not whole, for a
// section that shows nothing and for a point whose pixel is not finite.

// A hint path: a coloured line through nodes, with arrows when asked.
class VIZFlatHintPath {
public:
    VIZFlatHintPath() = delete;
    // From {"colorString", "nodes": [{"x", "y"}, ...], "drawArrows"}: a polyline body of kind 72
    // when "drawArrows" is "YES", else 23, the colour name as its name; nil without colour or
    // nodes.
    static Ref<Data> serializedDataForDictionary(const Dictionary& hintPath);
};

// A marked location.
class VIZFlatNamedLoc {
public:
    VIZFlatNamedLoc() = delete;
    // From {"x", "y", "bitmap", "mark"}: a location body; nil without "bitmap", "x" or "y".
    static Ref<Data> serializedDataForDictionary(const Dictionary& location);
    // A location mark at the pixel of the body's point with its mark text and, where the body
    // holds one, its bitmap name as the colour text.
    static Ref<VIZMapLoc> scanBytes(std::span<const uint8_t> body, Rect visibleMapSection, Size imageSize);
};

// A named place.
class VIZFlatNamedNode {
public:
    VIZFlatNamedNode() = delete;
    // A label of the node kind at the pixel of the body's point.
    static Ref<VIZMapLabel> scanBytes(std::span<const uint8_t> body, Rect visibleMapSection, Size imageSize);
};
