/*
 * Serializes map objects and appends each as one typed chunk to a single growing buffer. The add
 * methods turn their input into bytes and hand them to addBody, the one place that writes to the
 * buffer. Chunks lie in the order of the calls and nothing sorts them, so the caller must add
 * outlines, tile, locations and hint paths in the order given below.
 */
#pragma once

// Flat shape streams of the synthetic map, in the order the map server writes them: land outlines,
// ways, roads, places, then marked locations and hint paths.

#include "Mapestra/tests/ShapefileTestSupport.h"

#include "Mapestra/Entities/KindNode.h"
#include "Mapestra/Entities/Waybase.h"
#include "Mapestra/Shapes/VIZShapeFile.h"
#include "Mapestra/Stream/VIZFlatBodies.h"
#include "Mapestra/Stream/VIZFlatPolyline.h"
#include "Mapestra/Stream/VIZFlatShapeFormat.h"
#include "Mapestra/Stream/VIZFlatShapeStream.h"
#include "Mapestra/Tiles/VIZMapTile.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Data.h"

class SyntheticShapeStream {
public:
    SyntheticShapeStream() : stream_(MutableData::data()) {}

    void addBody(uint8_t type, const Data* body)
    {
        // An object without serialized data leaves no chunk at all, rather than an empty one.
        if (body)
            VIZFlatShapeStream::appendChunk(*stream_, type, *body);
    }
    void addLandOutlines(VIZShapeFile& outlines, Rect section)
    {
        const Ref<Array> outlinesInSection = outlines.flatPolylinesForVisibleMapSection(section);
        for (const auto& outline : outlinesInSection->elements())
            addBody(VIZFlatShapeFormat::PolylineChunk, static_cast<VIZFlatPolyline*>(outline.get())->serializedData().get());
    }
    // The ways, roads and places of the tile that meet the section (degrees), as the map server
    // sends those of a visible section.
    void addTile(const VIZMapTile& tile, Rect section = makeRect(-180, -90, 360, 180))
    {
        // Both lists must hold Waybase objects, as the cast below does not check. All chunks of
        // ways come before those of the highways.
        for (MutableArray* list : {&tile.ways(), &tile.highways()}) {
            for (const auto& element : list->elements()) {
                auto* way = static_cast<Waybase*>(element.get());
                // The bounds are worked out from the nodes first, because the section test below
                // reads them.
                way->determineRectFromNodesArray();
                const VIZBounds& bounds = way->nodesRect();
                // Compares bounding boxes, edges included: for a section from x 8 to 9, a way
                // starting at 9.0 is kept and one starting at 9.1 is not. A way that crosses the
                // section without a node inside it is kept too.
                if (bounds.left <= section.maxX() && bounds.right >= section.minX() && bounds.bottom <= section.maxY() && bounds.top >= section.minY())
                    addBody(VIZFlatShapeFormat::PolylineChunk, way->serializedData().get());
            }
        }
        const Ref<Array> places = tile.filteredNamedNodesForRect(section);
        for (const auto& place : places->elements())
            addBody(VIZFlatShapeFormat::NamedNodeChunk, static_cast<KindNode*>(place.get())->serializedData().get());
    }
    void addLocation(Point point, const char* mark, const char* bitmap)
    {
        auto location = Dictionary::withEntries({{"x"_s, Number::numberWithDouble(point.x)}, {"y"_s, Number::numberWithDouble(point.y)},
            {"mark"_s, String::withUTF8(mark)}, {"bitmap"_s, String::withUTF8(bitmap)}});
        addBody(VIZFlatShapeFormat::NamedLocationChunk, VIZFlatNamedLoc::serializedDataForDictionary(*location).get());
    }
    void addHintPath(const std::vector<Point>& points, const char* colorString, bool arrows)
    {
        auto nodes = MutableArray::array();
        for (const Point& point : points)
            nodes->addObject(Dictionary::withEntries({{"x"_s, Number::numberWithDouble(point.x)}, {"y"_s, Number::numberWithDouble(point.y)}}).get());
        // The arrow flag goes in as the text YES or NO, not as a number.
        auto hint = Dictionary::withEntries({{"colorString"_s, String::withUTF8(colorString)}, {"nodes"_s, nodes},
            {"drawArrows"_s, arrows ? "YES"_s : "NO"_s}});
        // Hint paths share the chunk type of outlines and ways, so the type alone does not tell
        // them apart.
        addBody(VIZFlatShapeFormat::PolylineChunk, VIZFlatHintPath::serializedDataForDictionary(*hint).get());
    }

    // Hands out the buffer itself, not a copy: later add calls change what the caller holds.
    const Ref<MutableData>& data() const noexcept { return stream_; }

private:
    Ref<MutableData> stream_;
};
