// The map server's vector answer: what a picture of the section would show, as a flat shape stream
// that the client draws itself.

#include "Mapestra/MapServer/VIZMapServerController.h"

#include "Baserik/Collections/SRDictionaryExtension.h"
#include "Baserik/Logging/SRLog.h"
#include "Mapestra/Entities/Highway.h"
#include "Mapestra/Entities/KindNode.h"
#include "Mapestra/Entities/Waybase.h"
#include "Mapestra/MapServer/VIZMapServerContent.h"
#include "Mapestra/Presentation/VIZMapPresentation.h"
#include "Mapestra/Shapes/VIZShapeFile.h"
#include "Mapestra/Stream/VIZFlatBodies.h"
#include "Mapestra/Stream/VIZFlatPolyline.h"
#include "Mapestra/Stream/VIZFlatShapeFormat.h"
#include "Mapestra/Stream/VIZFlatShapeStream.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

namespace {

// Sections must be wider and higher than this, in degrees.
constexpr double smallestStreamedSide = 0.00001;

// A null body adds no chunk, so an entity or request dictionary without a flat form is left out
// and the rest of the stream stays well formed.
void appendBody(MutableData& stream, uint8_t type, const Data* body)
{
    if (body)
        VIZFlatShapeStream::appendChunk(stream, type, *body);
}

} // namespace

// Appends one chunk per object to a single buffer: land outlines first, then the content of the
// suitable presentations in turn. The corrected section goes into the controller's fields on the
// way, so calls must not overlap.
Ref<Dictionary> VIZMapServerController::serializedDataForMapRequestDic(Ref<Dictionary> request)
{
    using namespace VIZFlatShapeFormat;
    if (!request)
        return nullptr;
    const float width = floatForKey(*request, *"width"_s);
    const float height = floatForKey(*request, *"height"_s);
    // The negated comparisons also catch NaN, for which "greater than" is false. The test applies
    // to the sides as the client sent them, before the correction changes their proportions.
    if (!(width > smallestStreamedSide) || !(height > smallestStreamedSide)) {
        SRLog("No shape data for a section of %f x %f degrees", static_cast<double>(width), static_cast<double>(height));
        return nullptr;
    }
    std::optional<VIZMapSection> section = correctedSection(*request);
    if (!section)
        return nullptr;
    // From here on the controller's section and size describe this request. A request refused
    // above leaves the values of the earlier one in place.
    visibleMapSection_ = section->visibleMapSection;
    imageSize_ = section->imageSize;
    SRLog("corrected _visibleMapSection %@", textFromRect(visibleMapSection_));

    auto stream = MutableData::data();
    // The corrected height, not the requested one, selects the shapefile. Without a shapefile the
    // answer goes on without land.
    if (VIZShapeFile* land = landShapeFileForHeight(visibleMapSection_.size.height)) {
        Ref<Array> outlines = land->flatPolylinesForVisibleMapSection(visibleMapSection_);
        for (const auto& outline : outlines->elements())
            appendBody(*stream, PolylineChunk, static_cast<VIZFlatPolyline*>(outline.get())->serializedData().get());
    }
    // A failed search gives nil, which becomes an empty array, so the request is still answered
    // with the land already in the stream.
    Ref<Array> presentations = suitablePresentationsForRect(visibleMapSection_);
    if (!presentations)
        presentations = Array::array();
    const std::vector<Dictionary*> locations = vizRequestDictionaries(*request, "locations");
    const std::vector<Dictionary*> hintPaths = vizRequestDictionaries(*request, "hintPaths");
    for (const auto& element : presentations->elements()) {
        SRLog("Iterating through presentations %@", element.get());
        VIZSectionContent content = vizSectionContent(*static_cast<VIZMapPresentation*>(element.get()), visibleMapSection_);
        for (const auto& place : content.namedNodes->elements())
            appendBody(*stream, NamedNodeChunk, static_cast<KindNode*>(place.get())->serializedData().get());
        for (const auto& way : content.ways->elements())
            appendBody(*stream, PolylineChunk, static_cast<Waybase*>(way.get())->serializedData().get());
        for (const auto& road : content.highways->elements()) {
            auto* highway = static_cast<Highway*>(road.get());
            // Places and ways are taken as the section content gives them; roads must also pass a
            // test against the size of the section.
            if (vizSectionTakesHighway(*highway, visibleMapSection_.size, false))
                appendBody(*stream, PolylineChunk, highway->serializedData().get());
        }
        for (Dictionary* location : locations)
            appendBody(*stream, NamedLocationChunk, VIZFlatNamedLoc::serializedDataForDictionary(*location).get());
        SRLog("add hint paths to mapView %d", static_cast<int>(hintPaths.size()));
        for (Dictionary* hintPath : hintPaths) {
            Ref<Data> body = VIZFlatHintPath::serializedDataForDictionary(*hintPath);
            SRLog("VIZFlatHintPath serializedDataForDictionary %d", static_cast<int>(body ? body->length() : 0));
            // Hint paths share the chunk type of land outlines, ways and roads, so the type byte
            // alone does not tell them apart.
            appendBody(*stream, PolylineChunk, body.get());
        }
    }
    SRLog("packaging shapeData of length %d", static_cast<int>(stream->length()));
    // The corrected section is sent along because it can differ from the one the client asked for.
    // "shapeData" is set even when the stream is empty.
    Ref<MutableDictionary> answer = vizSectionAnswer(visibleMapSection_);
    answer->setObjectForKey(stream.get(), "shapeData");
    return answer;
}
