/*
 * Turns dictionaries of hint paths and marked locations into stream bodies, and bodies of
 * locations and named places into objects ready to draw. On the way out, values are fetched as
 * text or numbers, required ones are tested, and the format writers lay out the bytes. On the way
 * in, a format reader checks the body, PixelMapping turns its point into a pixel, and only then is
 * a mark or label made. Nothing is kept between calls, and nil means that there is nothing to
 * write or draw.
 */
#include "Mapestra/Stream/VIZFlatBodies.h"

#include "Baserik/Collections/SRDictionaryExtension.h"
#include "Baserik/Logging/SRLog.h"
#include "Mapestra/Drawing/VIZMapLabel.h"
#include "Mapestra/Drawing/VIZMapLoc.h"
#include "Mapestra/Stream/VIZFlatShapeFormat.h"
#include "Mapestra/Tiles/VIZRecordBytes.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <vector>

using namespace VIZFlatShapeFormat;

namespace {

// The value of a key as text: a text itself, a number's description; nil for none.
Ref<String> textForKey(const Dictionary& dictionary, const char* key)
{
    Ref<Object> value = nilForNull(dictionary.objectForKey(std::string_view(key)));
    if (auto text = as<String>(value))
        return text;
    return value ? value->description() : nullptr;
}

std::optional<FlatPoint> pointOfDictionary(const Dictionary& dictionary)
{
    auto x = floatNumberForKey(dictionary, *"x"_s);
    auto y = floatNumberForKey(dictionary, *"y"_s);
    if (!x || !y)
        return std::nullopt;
    return FlatPoint {x->floatValue(), y->floatValue()};
}

// Makes an empty bitmap name the same as none, because serializedDataForDictionary writes the
// length byte even when the text is empty.
Ref<String> bitmapTextOrNil(std::string_view utf8) { return utf8.empty() ? nullptr : String::withUTF8(utf8); }

} // namespace

Ref<Data> VIZFlatHintPath::serializedDataForDictionary(const Dictionary& hintPath)
{
    auto color = textForKey(hintPath, "colorString");
    auto nodes = as<Array>(nilForNull(hintPath.objectForKey("nodes")));
    // Counts the entries before the loop below sorts out unusable ones, so a body may hold fewer
    // points than the list has entries.
    if (!color || !nodes || nodes->count() == 0)
        return nullptr;
    std::vector<FlatPoint> points;
    points.reserve(nodes->count());
    for (const auto& node : nodes->elements()) {
        auto dictionary = as<Dictionary>(node);
        // An entry that is no dictionary or lacks a coordinate is left out, and the line then runs
        // straight between its neighbours. The body stays whole because its count comes from the
        // points kept.
        if (auto point = dictionary ? pointOfDictionary(*dictionary) : std::nullopt)
            points.push_back(*point);
    }
    auto arrows = textForKey(hintPath, "drawArrows");
    const uint8_t kind = arrows && arrows->isEqualToASCII("YES") ? ArrowedHintPathKind : HintPathKind;
    std::vector<uint8_t> body;
    // The colour travels in the name field. VIZFlatShapeStream::scanData relies on this when it
    // makes a VIZMapLine from the name of a hint path.
    appendPolylineBody(body, kind, points, utf8WithinBytes(color.get(), MaxTextLength, "hint path colour"), {});
    return Data::withBytes(std::move(body));
}

Ref<Data> VIZFlatNamedLoc::serializedDataForDictionary(const Dictionary& location)
{
    auto bitmap = textForKey(location, "bitmap");
    auto point = pointOfDictionary(location);
    // The mark is not required: only the bitmap and the point decide whether there is a body.
    if (!bitmap || !point)
        return nullptr;
    auto mark = textForKey(location, "mark");
    std::vector<uint8_t> body;
    appendLocationBody(body, *point, utf8WithinBytes(mark.get(), MaxTextLength, "location mark"),
        utf8WithinBytes(bitmap.get(), MaxTextLength, "location bitmap"));
    return Data::withBytes(std::move(body));
}

Ref<VIZMapLoc> VIZFlatNamedLoc::scanBytes(std::span<const uint8_t> body, Rect visibleMapSection, Size imageSize)
{
    SRLog("VIZFlatNamedLoc scanBytes ...");
    auto location = readLocationBody(body);
    const PixelMapping mapping(visibleMapSection, imageSize);
    // The order matters: the location must exist before its point is read, and the mapping's
    // factors mean something only once showsAnything holds.
    auto pixel = location && mapping.showsAnything() ? mapping.pixel(location->point) : std::nullopt;
    if (!pixel)
        return nullptr;
    auto mark = String::withUTF8(location->mark);
    SRLog("name %@", mark);
    // A body that ends after its mark and one with a bitmap of length 0 both give nil here.
    auto bitmap = location->bitmap ? bitmapTextOrNil(*location->bitmap) : nullptr;
    return make<VIZMapLoc>(*pixel, mark, bitmap.get());
}

Ref<VIZMapLabel> VIZFlatNamedNode::scanBytes(std::span<const uint8_t> body, Rect visibleMapSection, Size imageSize)
{
    auto node = readNamedNodeBody(body);
    const PixelMapping mapping(visibleMapSection, imageSize);
    auto pixel = node && mapping.showsAnything() ? mapping.pixel(node->point) : std::nullopt;
    if (!pixel)
        return nullptr;
    // The kind byte passes through unchanged, and an empty name still makes a label.
    return make<VIZMapLabel>(*pixel, String::withUTF8(node->name), node->kind);
}
