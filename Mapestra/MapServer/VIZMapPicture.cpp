// The map server's pictures: the drawing objects of a section (land, roads with their names and
// shields, ways, places, locations, hint lines), drawn by the vector drawing into a bitmap and
// encoded.

#include "Mapestra/MapServer/VIZMapServerController.h"

#include "Baserik/Collections/ScalarValues.h"
#include "Baserik/Collections/SRDictionaryExtension.h"
#include "Baserik/Defaults/ServiceSettings.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Maps/SRHintPath.h"
#include "Mapestra/Drawing/VIZLabelGeometry.h"
#include "Mapestra/Drawing/VIZMapLabel.h"
#include "Mapestra/Drawing/VIZMapLine.h"
#include "Mapestra/Drawing/VIZMapLoc.h"
#include "Mapestra/Drawing/VIZMapPath.h"
#include "Mapestra/Drawing/VIZShieldPlacement.h"
#include "Mapestra/Drawing/VIZMapShield.h"
#include "Mapestra/Drawing/VIZVectorMapDrawing.h"
#include "Mapestra/Entities/Highway.h"
#include "Mapestra/Entities/KindNode.h"
#include "Mapestra/Entities/Way.h"
#include "Mapestra/MapServer/VIZMapServerContent.h"
#include "Mapestra/Presentation/VIZMapPresentation.h"
#include "Mapestra/Routing/VIZNode.h"
#include "Mapestra/Shapes/VIZShapeFile.h"
#include "Mapestra/Styles/VIZMapStyle.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

// The largest side of a picture, in pixels, unless the setting names another.
constexpr int defaultMaximumPictureSide = 8192;
// Hint paths get an arrow after every tenth of their nodes (after every node below ten).
constexpr size_t hintPathArrowParts = 10;

Ref<String> textValue(Object& object, const Key& key) { return as<String>(nilForNull(object.valueForKey(key))); }

// A polyline through the pixels as a subpath of the path; an area closes at its last point
// instead of drawing a line to it.
void appendSubpath(BezierPath& path, const std::vector<Point>& pixels, bool area)
{
    // An empty list must leave here: front() would be undefined, and for an area size() - 1 would
    // wrap around to a huge count.
    if (pixels.empty())
        return;
    path.moveToPoint(pixels.front());
    // An area of five pixels gets lines to indexes 1, 2 and 3, and closePath draws the last side
    // back to index 0; the fifth pixel gets no line because it is taken to repeat the first. An
    // open line of five pixels runs on to index 4. A single pixel yields just the move.
    const size_t lines = area ? pixels.size() - 1 : pixels.size();
    for (size_t index = 1; index < lines; ++index)
        path.lineToPoint(pixels[index]);
    if (area)
        path.closePath();
}

// Fills a drawing with what a picture of the section shows, in its pixels.
class MapPictureContent {
public:
    // Keeps references, so the controller and the drawing must outlive this object. The height is
    // read once, here, so the drawing needs its visible section before the construction; a section
    // set later would not change which names are shown.
    MapPictureContent(const VIZMapServerController& controller, VIZVectorMapDrawing& drawing)
        : controller_(controller), drawing_(drawing), height_(drawing.visibleMapSection().size.height)
    {
    }

    // Place names at their points.
    void addPlaces(const Array& namedNodes)
    {
        for (const auto& element : namedNodes.elements()) {
            auto* place = static_cast<KindNode*>(element.get());
            Ref<String> name = textValue(*place, "name"_key);
            auto x = floatValueOf(nilForNull(place->valueForKey("x"_key)).get());
            auto y = floatValueOf(nilForNull(place->valueForKey("y"_key)).get());
            // The coordinates are optionals, so this tests whether they are present, not whether
            // they are zero: a place on the equator or the zero meridian keeps its label.
            if (!name || !x || !y)
                continue;
            drawing_.mapLabels().addObject(make<VIZMapLabel>(controller_.pixelFromGPS({*x, *y}), name, place->kindCode()).get());
        }
    }

    // Roads of the selection: one path per run of highways of one kind and sort name, names laid
    // along the roads and shields at their nodes.
    void addHighways(const Array& highways)
    {
        // The open run: path, kind and sort name of the road last taken. It starts anew with each
        // call, so roads of two presentations never share a path.
        Ref<VIZMapPath> path;
        int32_t pathKind = std::numeric_limits<int32_t>::min();
        Ref<String> pathSortName;
        SRLog("Iterating through %d highways ...", static_cast<int>(highways.count()));
        for (const auto& element : highways.elements()) {
            auto* highway = static_cast<Highway*>(element.get());
            // Left out before the run is compared, so a rejected road between two roads of the
            // same kind and sort name does not split their path.
            if (!vizSectionTakesHighway(*highway, drawing_.visibleMapSection().size, true))
                continue;
            const int32_t kind = highway->kindCode();
            Ref<String> name = textValue(*highway, "name"_key);
            // Just neighbours in the list are joined: sort names A, A, B, A of one kind give three
            // paths. The path takes its name from the first road of the run, even where later
            // roads with the same sort name are named differently.
            if (!path || kind != pathKind || !sameText(highway->sortName(), pathSortName)) {
                path = make<VIZMapPath>(kind, name);
                drawing_.mapPaths().addObject(path.get());
                pathKind = kind;
                pathSortName = highway->sortName();
            }
            if (name && VIZMapStyle::showsRoadNameLabel(kind, height_))
                addRoadName(*highway, name);
            const std::vector<Point> pixels = pixelsOf(*highway);
            Ref<String> ref = textValue(*highway, "ref"_key);
            shields_.addShieldsForHighway(kind, ref.get(), pixels);
            appendSubpath(path->bezierPath(), pixels, VIZMapPath::isClosedPathForKind(kind));
        }
    }

    // Other ways: one path per run of one kind; names at the middle of their nodes.
    void addWays(const Array& ways)
    {
        Ref<VIZMapPath> path;
        SRLog("Iterating through %d ways ...", static_cast<int>(ways.count()));
        for (const auto& element : ways.elements()) {
            auto* way = static_cast<Way*>(element.get());
            const int32_t kind = way->kindCode();
            if (!path || kind != path->kind()) {
                path = make<VIZMapPath>(kind);
                drawing_.mapPaths().addObject(path.get());
            }
            const std::vector<Point> pixels = pixelsOf(*way);
            appendSubpath(path->bezierPath(), pixels, VIZMapPath::isClosedPathForKind(kind));
            Ref<String> name = textValue(*way, "name"_key);
            // The test for pixels guards centerPixel, which divides by the number of nodes;
            // without nodes it would compute 0 / 0 and place the label at NaN.
            if (name && !pixels.empty() && VIZMapStyle::showsWayNameLabel(height_))
                drawing_.mapLabels().addObject(VIZMapLabel::wayNameLabel(centerPixel(*way), name, drawing_.heightOfVisibleMapInKm()).get());
        }
    }

    // Marked locations; those without colour text or point are left out.
    void addLocations(const Dictionary& request)
    {
        for (Dictionary* location : vizRequestDictionaries(request, "locations")) {
            Ref<String> mark = as<String>(nilForNull(location->objectForKey("mark")));
            Object* bitmap = nilForNull(location->objectForKey("bitmap"));
            SRLog("mark %@ bitmap %@", mark, bitmap);
            SRLog("mark direction %@ %@", mark, nilForNull(location->objectForKey("direction")));
            auto x = floatValueOf(nilForNull(location->objectForKey("x")));
            auto y = floatValueOf(nilForNull(location->objectForKey("y")));
            if (!bitmap || !x || !y)
                continue;
            const Point pixel = VIZMapLoc::shiftedPixelPositionForPoint(controller_.pixelFromGPS({*x, *y}), nullptr);
            // Without a mark, or with text marks switched off in the request, the location stays
            // in the picture with an empty caption. fillDrawing must therefore set drawTextMarks
            // before it adds locations.
            Ref<String> caption = mark && drawing_.drawTextMarks() ? mark : String::string();
            auto loc = make<VIZMapLoc>(pixel, caption, as<String>(bitmap));
            drawing_.addMapLoc(*loc);
        }
    }

    // Hint lines in their colour (else the colour their dominant component names), with arrows
    // along them when asked.
    void addHintPaths(const Dictionary& request)
    {
        for (Dictionary* hintPath : vizRequestDictionaries(request, "hintPaths")) {
            Ref<String> colorString = as<String>(nilForNull(hintPath->objectForKey("colorString")));
            Ref<Color> color = SRHintPath::colorFromColorString(colorString.get());
            auto* arrowsText = as<String>(hintPath->objectForKey("drawArrows"));
            const bool arrows = arrowsText && arrowsText->isEqualToASCII("YES");
            SRLog("colorString %@ color %@ drawArrows %d", colorString, color, arrows ? 1 : 0);
            Ref<VIZMapLine> line = color ? make<VIZMapLine>(color)
                                         : make<VIZMapLine>(as<String>(nilForNull(hintPath->objectForKey("dominantColorName"))));
            auto* nodes = as<Array>(hintPath->objectForKey("nodes"));
            const size_t count = nodes ? nodes->count() : 0;
            // Whole-number division: 25 nodes give a step of 2 and 100 give 10. Fewer than ten
            // would give 0, which the first branch raises to 1.
            const size_t step = count < hintPathArrowParts ? 1 : count / hintPathArrowParts;
            size_t counter = 0;
            for (size_t index = 0; index < count; ++index) {
                auto* node = as<Dictionary>(nodes->objectAtIndex(index));
                auto x = node ? floatValueOf(nilForNull(node->objectForKey("x"))) : std::nullopt;
                auto y = node ? floatValueOf(nilForNull(node->objectForKey("y"))) : std::nullopt;
                // A node that is no dictionary or lacks a coordinate adds no point to the line,
                // yet it still counts for the arrow spacing below.
                if (x && y)
                    line->addPoint(controller_.pixelFromGPS({*x, *y}));
                if (arrows && counter >= step) {
                    line->addArrow();
                    counter = 0;
                } else {
                    ++counter;
                }
            }
            drawing_.mapLines().addObject(line.get());
        }
    }

    // The shields placed over all roads of the picture.
    void addShields()
    {
        // Has to follow the last addHighways call, because shields_ keeps collecting until then;
        // roads added later would have their shields missing from the drawing.
        for (const Ref<VIZMapShield>& shield : shields_.shields())
            drawing_.mapShields().addObject(shield.get());
    }

private:
    static bool sameText(const Ref<String>& one, const Ref<String>& other)
    {
        // Equality of the references also covers two missing names, so unnamed neighbours of one
        // kind stay in one run; otherwise the text decides, so that equal names held in different
        // strings match.
        return one == other || (one && one->isEqualToString(other.get()));
    }

    // Gives one pixel per node in the order of the nodes, outside the picture too, since nothing
    // is clipped here. The controller must already hold the section and image size of the request.
    std::vector<Point> pixelsOf(const Waybase& way) const
    {
        std::vector<Point> pixels;
        pixels.reserve(way.nodesArray().size());
        for (const VIZNode* node : way.nodesArray())
            pixels.push_back(controller_.pixelFromGPS(node->point()));
        return pixels;
    }

    // The mean of the way's node positions in single precision, in pixels.
    Point centerPixel(const Waybase& way) const
    {
        // This is a mean of the nodes, not the middle of the line: x values of 1, 2 and 6 give 3.
        // Densely placed nodes pull the name towards them, and on a curved way it can lie beside
        // the line.
        float sumX = 0;
        float sumY = 0;
        for (const VIZNode* node : way.nodesArray()) {
            sumX += static_cast<float>(node->point().x);
            sumY += static_cast<float>(node->point().y);
        }
        const auto count = static_cast<float>(way.nodesArray().size());
        return controller_.pixelFromGPS({sumX / count, sumY / count});
    }

    // The name along the longest nearly straight run of the road's nodes (found in degrees).
    void addRoadName(const Highway& highway, const Ref<String>& name)
    {
        // The run is searched among the positions in degrees, and its two ends alone are turned
        // into pixels. roadNameLabel can return nil for them; the road is then drawn without a
        // name.
        std::vector<Point> points;
        for (const VIZNode* node : highway.nodesArray())
            points.push_back(node->point());
        Point first;
        Point second;
        longestStraightRun(points, true, first, second);
        if (Ref<VIZMapLabel> label = VIZMapLabel::roadNameLabel(name, controller_.pixelFromGPS(first), controller_.pixelFromGPS(second)))
            drawing_.mapLabels().addObject(label.get());
    }

    const VIZMapServerController& controller_;
    VIZVectorMapDrawing& drawing_;
    double height_;
    VIZShieldPlacement shields_;
};

// The bitmap encoded in the format; nil (logged) when the writer fails.
Ref<Data> encodedBitmap(const BitmapImageRep& bitmap, BitmapImageFileType type)
{
    try {
        Ref<Data> data = bitmap.representationUsingType(type, nullptr);
        // Data of length 0 counts as a failure just like an exception, so encodedPicture moves on
        // from PNG to TIFF in both cases.
        return data && data->length() > 0 ? data : nullptr;
    } catch (const Exception& exception) {
        SRLog("%@", &exception.reason());
        return nullptr;
    }
}

} // namespace

// The drawing is made first because that step corrects the section and stores it, and the answer
// reads the stored section. The result is nil when there is no request or its section or picture
// size is refused. A failed drawing or encoding still returns the section, without imageData, so a
// caller has to test for that key.
Ref<Dictionary> VIZMapServerController::PNGForMapRequestDic(Ref<Dictionary> request)
{
    if (!request)
        return nullptr;
    Ref<VIZVectorMapDrawing> drawing = mapDrawingForMapRequestDic(*request);
    if (!drawing)
        return nullptr;
    SRLog("going to display ...");
    Ref<MutableDictionary> answer = vizSectionAnswer(visibleMapSection_);
    Ref<BitmapImageRep> picture = pictureOfDrawing(*drawing);
    Ref<Data> imageData = picture ? encodedPicture(*picture) : nullptr;
    if (imageData)
        answer->setObjectForKey(imageData.get(), "imageData");
    SRLog("returning imageData %d", static_cast<int>(imageData ? imageData->length() : 0));
    return answer;
}

// Checks the request before it changes the controller: a refused section or size leaves
// visibleMapSection_ and imageSize_ as they were.
Ref<VIZVectorMapDrawing> VIZMapServerController::mapDrawingForMapRequestDic(const Dictionary& request)
{
    auto value = [&](const char* key) { return nilForNull(request.objectForKey(key)); };
    auto* hintPaths = as<Array>(value("hintPaths"));
    SRLog("PNGForMapRequestDic hintPaths %d %@ %@ %@ %@ pixelWidth %@ pixelHeight %@ drawTextMarks %d drawLegend %d",
        static_cast<int>(hintPaths ? hintPaths->count() : 0), value("x"), value("y"), value("width"), value("height"), value("pixelWidth"),
        value("pixelHeight"), integerForKey(request, *"drawTextMarks"_s), integerForKey(request, *"drawLegend"_s));
    std::optional<VIZMapSection> section = correctedSection(request);
    if (!section)
        return nullptr;
    const double largestSide = settingInteger("VIZMapPictureMaximumSide", defaultMaximumPictureSide);
    const Size size = section->imageSize;
    // The lower limit matters because pictureOfDrawing cuts the sides to whole pixels: 0.5 would
    // become a bitmap of width 0. With the default limit 8192 passes and 8193 is refused, before a
    // bitmap of that size is requested.
    if (size.width < 1 || size.height < 1 || size.width > largestSide || size.height > largestSide) {
        SRLog("A picture of %f x %f pixels is not made: its sides lie between 1 and %f pixels", size.width, size.height, largestSide);
        return nullptr;
    }
    // Both have to be set before fillDrawing, since pixelFromGPS places points by them.
    visibleMapSection_ = section->visibleMapSection;
    imageSize_ = size;
    Ref<Array> presentations = suitablePresentationsForRect(visibleMapSection_);
    auto drawing = make<VIZVectorMapDrawing>();
    fillDrawing(*drawing, request, presentations.get());
    return drawing;
}

// The settings and the visible section come before MapPictureContent, which reads the height when
// constructed and asks for drawTextMarks while it adds locations. Land is set independently of the
// presentations and needs none.
void VIZMapServerController::fillDrawing(VIZVectorMapDrawing& drawing, const Dictionary& request, const Array* presentations)
{
    drawing.setDrawTextMarks(integerForKey(request, *"drawTextMarks"_s) != 0);
    drawing.setDrawLegend(integerForKey(request, *"drawLegend"_s) != 0);
    drawing.setLegendDics(as<Array>(nilForNull(request.objectForKey("legendDics"))));
    drawing.setVisibleMapSection(visibleMapSection_);
    if (VIZShapeFile* land = landShapeFileForHeight(visibleMapSection_.size.height)) {
        SRLog("%@ --> calcing bezierPathsForVisibleMapSectionc ...", land->path());
        drawing.setBezierPathsForLand(land->bezierPathsForVisibleMapSection(visibleMapSection_, imageSize_));
        SRLog("Done");
    }
    // A nil list means that no presentation fitted; an empty one comes from sections too high for
    // anything but land. Either way the drawing keeps its land.
    if (!presentations)
        return;
    MapPictureContent content(*this, drawing);
    for (const auto& element : presentations->elements()) {
        SRLog("Getting mapTiles ...");
        VIZSectionContent section = vizSectionContent(*static_cast<VIZMapPresentation*>(element.get()), visibleMapSection_);
        content.addPlaces(*section.namedNodes);
        content.addHighways(*section.highways);
        content.addWays(*section.ways);
        content.addLocations(request);
        content.addHintPaths(request);
    }
    content.addShields();
    if (presentations->count() > 0) {
        // Sorting waits until the last presentation is in, so that the order holds across
        // presentations rather than within one.
        drawing.sortMapPaths();
        drawing.sortMapLabels();
    }
}

Ref<BitmapImageRep> VIZMapServerController::pictureOfDrawing(VIZVectorMapDrawing& drawing) const
{
    try {
        // The casts drop fractions: a width of 640.5 gives a bitmap 640 pixels wide, while
        // drawRect and pixelFromGPS go on with 640.5.
        auto bitmap = BitmapImageRep::imageRepWithPixelsWide(static_cast<size_t>(imageSize_.width), static_cast<size_t>(imageSize_.height), false);
        auto context = GraphicsContext::graphicsContextWithBitmapImageRep(*bitmap);
        CurrentGraphicsContext current(*context);
        drawing.drawRect(makeRect(0, 0, imageSize_.width, imageSize_.height));
        return bitmap;
    } catch (const Exception& exception) {
        SRLog("Something went terribly wrong: %@", &exception.reason());
        return nullptr;
    }
}

// Both formats come back as plain data and PNGForMapRequestDic stores either under imageData
// without naming the format, so a reader has to recognise it from the bytes.
Ref<Data> VIZMapServerController::encodedPicture(const BitmapImageRep& picture)
{
    if (Ref<Data> png = encodedBitmap(picture, BitmapImageFileType::PNG))
        return png;
    SRLog("Getting PNG data failed! We try TIFF instead ...");
    if (Ref<Data> tiff = encodedBitmap(picture, BitmapImageFileType::TIFF))
        return tiff;
    SRLog("Damn! TIFF failed as well!");
    return nullptr;
}
