/*
 * Decodes a whole flat shape stream into separate lists of things to draw. scanData walks the
 * chunks once and sends each body by its type to the matching scanBytes. Polylines are then
 * divided by kind into hint lines, land outlines and way paths, and way paths may add a name label
 * and road shields. The lists fill during the walk, while shields gather in shields_ and are
 * copied out after it. Because shields_ is not emptied between calls, scanData is meant to run
 * once per object. The static appendChunk serves the writing side and touches none of this state.
 */
#include "Mapestra/Stream/VIZFlatShapeStream.h"

#include "Baserik/Logging/SRLog.h"
#include "Mapestra/Drawing/VIZLabelGeometry.h"
#include "Mapestra/Drawing/VIZMapLabel.h"
#include "Mapestra/Drawing/VIZMapLine.h"
#include "Mapestra/Drawing/VIZMapLoc.h"
#include "Mapestra/Drawing/VIZMapPath.h"
#include "Mapestra/Drawing/VIZMapShield.h"
#include "Mapestra/Drawing/VIZShieldPlacement.h"
#include "Mapestra/Stream/VIZFlatBodies.h"
#include "Mapestra/Stream/VIZFlatPolyline.h"
#include "Mapestra/Stream/VIZFlatShapeFormat.h"
#include "Mapestra/Styles/VIZMapStyle.h"
#include "Mapestra/Styles/VIZWayKind.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Paths/BezierPath.h"

DEFINE_CLASS(VIZFlatShapeStream, Object);

using namespace VIZFlatShapeFormat;

namespace {

// The kind that labels of areas get: drawn like a village's name.
constexpr int32_t areaLabelKind = 2;

// Names of motorways and trunk roads show at every height; primary and secondary roads below
// 0.056 degrees, everything else below 0.06.
bool streamLabelShows(int32_t kind, double visibleHeight)
{
    // The limits themselves are excluded: at a height of exactly 0.06 only motorways and trunk
    // roads keep their names.
    if (kind == VIZWayKind::Motorway || kind == VIZWayKind::Trunk)
        return true;
    if (kind == VIZWayKind::Primary || kind == VIZWayKind::Secondary)
        return visibleHeight < 0.056;
    return visibleHeight < 0.06;
}

// An area's name at the middle of its bounds, moved left by a third of the name's width.
Ref<VIZMapLabel> areaLabel(const BezierPath& path, const Ref<String>& name, float km)
{
    const Rect bounds = path.bounds();
    auto label = make<VIZMapLabel>(Point {bounds.midX(), bounds.midY()}, name, areaLabelKind);
    label->prepareForMapWithKm(km);
    // A name 90 pixels wide moves 30 to the left and keeps its height. A label without attributes
    // stays at the middle, since its width cannot be measured.
    if (Ref<Dictionary> style = label->attributes())
        label->movePointBy({-sizeWithAttributes(*name, style.get()).width / 3, 0});
    return label;
}

// A road's name along the longest nearly straight run of its path; nil where it does not fit.
Ref<VIZMapLabel> roadLabel(const BezierPath& path, const Ref<String>& name)
{
    Point first;
    Point second;
    // The two points are used only after firstPoint has answered true; without a suitable run the
    // road gets no label, though its path is still drawn.
    if (!VIZMapLabel::firstPoint(first, second, path))
        return nullptr;
    Point anchor;
    float angle = 0;
    const Rect rect = VIZMapLabel::labelRectForString(name.get(), first, second, &anchor, &angle);
    // Written as a negation so that a width that is not a number is refused along with zero and
    // negative ones.
    if (!(rect.size.width > 0))
        return nullptr;
    auto label = make<VIZMapLabel>(anchor, name, VIZMapLabel::RoadNameKind);
    label->setAngle(angle);
    label->setLabelRect(rect);
    return label;
}

} // namespace

Ref<VIZFlatShapeStream> VIZFlatShapeStream::streamWithData(Ref<Data> data, Rect visibleMapSection, Size imageSize)
{
    // The only test for missing data: scanData uses data_ without checking, so code that calls the
    // constructor directly must pass data.
    return data ? make<VIZFlatShapeStream>(std::move(data), visibleMapSection, imageSize) : nullptr;
}

VIZFlatShapeStream::VIZFlatShapeStream(Ref<Data> data, Rect visibleMapSection, Size imageSize)
    : data_(std::move(data))
    , visibleMapSection_(visibleMapSection)
    , imageSize_(imageSize)
    , shields_(std::make_unique<VIZShieldPlacement>())
{
}

VIZFlatShapeStream::~VIZFlatShapeStream() = default;

void VIZFlatShapeStream::appendChunk(MutableData& stream, uint8_t type, const Data& body)
{
    // The format's writer fills a vector, so the chunk is built there and then copied to the
    // stream. The call needs its namespace in front, because this method's own name would hide the
    // function.
    std::vector<uint8_t> chunk;
    VIZFlatShapeFormat::appendChunk(chunk, type, {body.bytes(), body.length()});
    stream.appendBytes(chunk.data(), chunk.size());
}

void VIZFlatShapeStream::scanData(Ref<Array>* bezierPathsForLand, Ref<Array>* mapPaths, Ref<Array>* mapLabels, Ref<Array>* mapShields,
    Ref<Array>* mapLocs, Ref<Array>* mapLines)
{
    SRLog("scanData length %ld", static_cast<long>(data_->length()));
    auto land = MutableArray::array();
    auto paths = MutableArray::array();
    auto labels = MutableArray::array();
    auto locs = MutableArray::array();
    auto lines = MutableArray::array();
    const double visibleHeight = visibleMapSection_.size.height;
    const float km = VIZMapStyle::kmForVisibleHeight(visibleHeight);

    // Handles one polyline body. The order of the kind tests decides what its name means: a colour
    // for hint paths, nothing for land outlines, a label text for ways.
    auto scanPolyline = [&](std::span<const uint8_t> body) {
        int32_t kind = 0;
        Ref<String> name;
        Ref<String> ref;
        Ref<BezierPath> path = VIZFlatPolyline::scanBytes(body, visibleMapSection_, imageSize_, &kind, &name, &ref);
        if (!path)
            return;
        // Must come before the label code below, or the colour in the name field would be drawn as
        // the name of a way.
        if (kind == HintPathKind || kind == ArrowedHintPathKind) {
            auto line = make<VIZMapLine>(name);
            line->setDrawThick(kind == ArrowedHintPathKind);
            line->setBezierPath(path);
            lines->addObject(line.get());
            return;
        }
        if (kind == LandOutlineKind) {
            land->addObject(path.get());
            return;
        }
        // The name of a closed kind is kept from the path and used only for the label in the
        // middle of the area; an open way passes it to both.
        const bool closed = VIZMapPath::isClosedPathForKind(kind);
        auto mapPath = make<VIZMapPath>(kind, closed ? nullptr : name);
        mapPath->setBezierPath(path);
        paths->addObject(mapPath.get());
        // Only the label depends on the visible height and on fitting. The path was added above
        // and stays in either case.
        if (name && name->length() > 0 && streamLabelShows(kind, visibleHeight)) {
            if (auto label = closed ? areaLabel(*path, name, km) : roadLabel(*path, name))
                labels->addObject(label.get());
        }
        // Stands outside the name test, so a way with a ref but no name, or with its name hidden
        // at this height, is still offered for shields.
        if (ref)
            shields_->addShieldsForHighway(kind, ref.get(), elementEndPoints(*path));
    };

    // Checked once for the whole stream, since with such a section each shape would come out as
    // nil anyway.
    if (PixelMapping(visibleMapSection_, imageSize_).showsAnything()) {
        ChunkReader reader({data_->bytes(), data_->length()});
        Chunk chunk {};
        while (reader.next(chunk)) {
            switch (chunk.type) {
            case PolylineChunk:
                scanPolyline(chunk.body);
                break;
            case NamedNodeChunk:
                // Labels of places go into the same list as those of ways, in the order of the
                // chunks, and are not held back by streamLabelShows.
                if (auto label = VIZFlatNamedNode::scanBytes(chunk.body, visibleMapSection_, imageSize_))
                    labels->addObject(label.get());
                break;
            case NamedLocationChunk:
                if (auto loc = VIZFlatNamedLoc::scanBytes(chunk.body, visibleMapSection_, imageSize_))
                    locs->addObject(loc.get());
                break;
            default:
                break;
            }
        }
        // An early end is only logged; the shapes from the chunks before it are handed out as
        // usual.
        if (reader.endedEarly())
            SRLog("The shape stream ends inside the chunk at byte %lu of %lu: read up to it", static_cast<unsigned long>(reader.offset()),
                static_cast<unsigned long>(data_->length()));
    } else {
        SRLog("No shapes for a section or image without width and height: %@ in %@", textFromRect(visibleMapSection_), textFromSize(imageSize_));
    }

    // Copied only now, because any way in the stream may still have added to the placement.
    auto shields = MutableArray::array();
    for (const auto& shield : shields_->shields())
        shields->addObject(shield.get());
    // Each pointer may be null when the caller does not want that list. One that is given receives
    // a list even when nothing was read, so empty means no shapes and nil is not used for it.
    if (bezierPathsForLand)
        *bezierPathsForLand = land;
    if (mapPaths)
        *mapPaths = paths;
    if (mapLabels)
        *mapLabels = labels;
    if (mapShields)
        *mapShields = shields;
    if (mapLocs)
        *mapLocs = locs;
    if (mapLines)
        *mapLines = lines;
}
