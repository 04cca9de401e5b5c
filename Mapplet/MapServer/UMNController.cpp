/*
 * Runs the map server program once for each map and turns the page it prints into an SRMap.
 * mapWithLowerLeft stores the extent and size in members, queryString combines them with the paths
 * and features, and the program gets that text as its one argument. mapFromPage then takes the
 * image path and extent from the page and looks for the companion files on disk. As the members
 * outlive the call, queryString on its own describes the latest request. Layer names are checked
 * when the query is built, not when a feature is added.
 */
#include "Mapplet/MapServer/UMNController.h"

#include "Baserik/Defaults/ServiceSettings.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/Strings/URLExtension.h"
#include "Mapplet/MapServer/MapFileLayers.h"
#include "Mapplet/MapServer/SRMap.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Number.h"

#include <string>

DEFINE_CLASS(UMNController, Object);

namespace {

constexpr const char* DefaultFontSetPath = "C:\\\\Fonts\\\\fonts.txt";
// Map servers name their images by the map's name and this many characters of their own.
constexpr size_t ImageIdentifierLength = 14;

// Query parameters, each name and value URL-encoded on its own, joined by "&".
class QueryText {
public:
    void add(const String& name, const String* value)
    {
        if (!text_.empty())
            text_ += '&';
        // A nil value still sends the parameter, as "name=" with nothing after it.
        text_ += urlEncodedQueryValue(name)->utf8() + '=' + (value ? urlEncodedQueryValue(*value)->utf8() : std::string());
    }
    void add(const char* name, const Ref<String>& value) { add(*String::withUTF8(name), value.get()); }

    const std::string& text() const noexcept { return text_; }

private:
    std::string text_;
};

Ref<String> withTrailingSlash(const String* path) { return String::format("%@/", path ? path : String::string().get()); }

// "x y " for each point, each number as it prints itself.
Ref<String> pointsText(const Object* points)
{
    // The points (1, 2) and (3, 4) become "1 2 3 4 ", with the trailing space. Elements that are
    // not dictionaries are passed over, and anything but an array gives an empty text.
    auto text = MutableString::string();
    if (auto* list = as<const Array>(points)) {
        for (const Ref<Object>& element : *list) {
            auto* point = as<Dictionary>(element.get());
            if (point)
                text->appendFormat("%@ %@ ", point->objectForKey(*"x"_s), point->objectForKey(*"y"_s));
        }
    }
    return text;
}

// The text from the position to the next single or double quotation mark; nil without one.
Ref<String> textUpToQuotationMark(const String& page, size_t start)
{
    // Callers pass the position one past a marker's end, which lies beyond the text when the page
    // stops right at the marker; substr would throw for it.
    if (start > page.length())
        return nullptr;
    std::u16string_view rest = std::u16string_view(page.characters()).substr(start);
    size_t end = rest.find_first_of(u"'\"");
    return end == std::u16string_view::npos ? nullptr : String::withCharacters(std::u16string(rest.substr(0, end)));
}

Ref<String> imagePathOfPage(const String& page)
{
    Range alt = page.rangeOfString(*"alt=\"this is the map\""_s);
    if (!alt.found())
        return nullptr;
    // Searching backwards from the alt text finds the nearest "src=" before it, so the source of
    // an earlier image on the page is not taken. The image's src therefore has to precede its alt.
    Range source = page.rangeOfString(*"src="_s, BackwardsSearch, Range {0, alt.location});
    // The extra 1 steps over the opening quotation mark, so that the text ends at the closing one.
    return source.found() ? textUpToQuotationMark(page, source.end() + 1) : nullptr;
}

// The four numbers of the page's hidden "imgext" field; false when there are not four.
bool extentOfPage(const String& page, Point& lowerLeft, Point& upperRight)
{
    Range field = page.rangeOfString(*"<input type=\"hidden\" name=\"imgext\""_s);
    if (!field.found())
        return false;
    // The search starts behind the field's name, which keeps the values of earlier inputs out.
    Range value = page.rangeOfString(*"value="_s, 0, Range {field.end(), page.length() - field.end()});
    Ref<String> text = value.found() ? textUpToQuotationMark(page, value.end() + 1) : nullptr;
    Ref<Array> parts = text ? text->componentsSeparatedByString(*" "_s) : nullptr;
    // The points are written only after this check, so on failure the caller's values stay as they
    // were. Parts beyond the fourth are ignored.
    if (!parts || parts->count() < 4)
        return false;
    auto number = [&](size_t index) { return static_cast<double>(static_cast<String*>(parts->objectAtIndex(index))->floatValue()); };
    // The order is that of "imgext" in queryString: "8.5 49.25 8.75 49.5" gives the lower left
    // (8.5, 49.25) and the upper right (8.75, 49.5).
    lowerLeft = {number(0), number(1)};
    upperRight = {number(2), number(3)};
    return true;
}

} // namespace

UMNController::UMNController()
    : tmpPath_(FileManager::defaultManager().temporaryDirectory())
    , features_(make<MutableDictionary>())
    , layerScale_(make<MutableDictionary>())
{
    if (Ref<Bundle> resources = projectResourcesBundle(*"Mapplet"_s))
        htmlTemplate_ = resources->pathForResource(*"htmlTemplate"_s, "html"_s.get());
}

void UMNController::addFeatureToLayer(const String* layer, const String* label, float x, float y)
{
    auto point = Dictionary::withEntries({{"x"_s, Number::numberWithFloat(x)}, {"y"_s, Number::numberWithFloat(y)}});
    addFeatureToLayer(layer, label, *Array::withObjects({point}));
}

void UMNController::addFeatureToLayer(const String* layer, const String* label, const Array& points)
{
    if (!layer)
        return;
    auto feature = Dictionary::withEntries({{"label"_s, label ? copied(label) : String::string()}, {"points"_s, as<Array>(points.copy())}});
    // The layer's list is extended in place, so its features keep the order in which they were
    // added. The first feature of a layer creates the list; created ends with the block, and from
    // there on features_ holds the array that list points to.
    auto* list = as<MutableArray>(features_->objectForKey(*layer));
    if (!list) {
        auto created = make<MutableArray>();
        features_->setObjectForKey(created.get(), *layer);
        list = created.get();
    }
    list->addObject(feature.get());
}

void UMNController::setFeatures(const Dictionary* features)
{
    features_ = make<MutableDictionary>();
    if (!features)
        return;
    for (const auto& [layer, list] : *features) {
        // The lists are stored as mutable arrays because addFeatureToLayer casts them to that
        // type; an immutable one would fail the cast and be replaced by a new list. Entries that
        // are not arrays are left out.
        if (auto* array = as<Array>(list.get()))
            features_->setObjectForKey(MutableArray::withArray(*array).get(), *layer);
    }
}

Ref<Dictionary> UMNController::features() const { return as<Dictionary>(features_->copy()); }

void UMNController::removeAllFeatures() { features_ = make<MutableDictionary>(); }

void UMNController::removeFeaturesOfLayer(const String& layer) { features_->removeObjectForKey(layer); }

void UMNController::layer(const String& layer, float onAtScale)
{
    if (onAtScale == 0)
        layerScale_->removeObjectForKey(layer);
    else
        layerScale_->setObjectForKey(Number::numberWithFloat(onAtScale).get(), layer);
}

Ref<String> UMNController::queryString(Object*)
{
    QueryText query;
    query.add("map", mapConfFile_);
    query.add("map_web_imagepath", withTrailingSlash(tmpPath_.get()));
    query.add("map_web_imageurl", withTrailingSlash(tmpPath_.get()));
    query.add("map_web_template", htmlTemplate_);
    query.add("MAPSIZE", String::format("%d %d", width_, height_));
    // The point in the middle of the image, by integer division: a width of 401 gives 200.
    query.add("img.x", String::format("%d", width_ / 2));
    query.add("img.y", String::format("%d", height_ / 2));
    query.add("map_shapepath", dataDir_);
    // %f writes six decimals, so 8.1234567 is sent as 8.123457.
    query.add("imgext", String::format("%f %f %f %f", lowerLeft_.x, lowerLeft_.y, upperRight_.x, upperRight_.y));
    // The double quotes belong to the value and are encoded with it, as %22.
    query.add("map_fontset", String::format("\"%@\"", settingString("UMNFontSetPath", DefaultFontSetPath)));

    // The map file is read anew for each query, so edits to it count at once. Without a map file
    // the set is empty, and any layer in features_ raises.
    std::set<std::string> knownLayers = mapConfFile_ ? layerNamesOfMapFile(*mapConfFile_) : std::set<std::string>();
    for (const auto& [layerKey, list] : *features_) {
        Ref<String> layer = descriptionOf(layerKey.get());
        // The check comes before the loop over the features, so even a layer with an empty list
        // must be defined. It also means that only names from the map file become part of a
        // parameter name below.
        if (!knownLayers.contains(layer->utf8()))
            throw InvalidArgumentException(String::format(
                "The map configuration file %@ defines no layer %@: its features cannot be drawn", mapConfFile_, layer)->utf8());
        for (const Ref<Object>& element : *as<Array>(list.get())) {
            auto* feature = as<Dictionary>(element.get());
            // Each feature adds these three parameters in this order, and the same names repeat
            // for the next feature of the layer.
            query.add(*String::format("map_%@_feature", layer), "new"_s.get());
            query.add(*String::format("map_%@_feature_text", layer), as<String>(feature->objectForKey(*"label"_s)));
            query.add(*String::format("map_%@_feature_points", layer), pointsText(feature->objectForKey(*"points"_s)).get());
        }
    }
    return String::withUTF8("QUERY_STRING=" + query.text());
}

Ref<SRMap> UMNController::mapWithLowerLeft(Point lowerLeft, Point upperRight, int width, int height)
{
    // Stored before the program is checked, because queryString reads them from the members; they
    // stay set even when no map comes back.
    width_ = width;
    height_ = height;
    lowerLeft_ = lowerLeft;
    upperRight_ = upperRight;
    // Returning here comes before the query is built, so without a usable program an undefined
    // layer raises nothing.
    if (!binary_ || !FileManager::defaultManager().isExecutableFileAtPath(*binary_)) {
        SRLog("%@ is not an executable file!", binary_);
        return nullptr;
    }
    auto task = make<Task>();
    task->setLaunchPath(binary_);
    // queryString may throw here, while no process has been started yet.
    task->setArguments(Array::withObjects({queryString(nullptr)}));
    task->setCurrentDirectoryPath(binary_->stringByDeletingLastPathComponent());
    task->setCapturesStandardOutput(true);
    std::string error;
    if (!task->launch(&error)) {
        SRLog("%@ could not be started: %s", binary_, error);
        return nullptr;
    }
    task->waitUntilExit();
    Ref<Data> output = task->standardOutputData();
    // The page's bytes are decoded as ISO 8859-2, not UTF-8, which matters for accented letters in
    // paths and messages.
    Ref<String> page = output ? String::withData(*output, StringEncoding::ISOLatin2) : String::string();
    return mapFromPage(page ? *page : *String::string());
}

Ref<SRMap> UMNController::mapFromPage(const String& page)
{
    Ref<String> imagePath = imagePathOfPage(page);
    if (!imagePath) {
        SRLog("couldn't find path of image in string: %@", &page);
        return nullptr;
    }
    Ref<String> extension = imagePath->pathExtension();
    Ref<String> baseName = imagePath->lastPathComponent()->stringByDeletingPathExtension();
    // A name too short to hold the identifier is the map's name as a whole.
    size_t nameLength = baseName->length() >= ImageIdentifierLength ? baseName->length() - ImageIdentifierLength : baseName->length();
    // "testmap20240305140709" has 21 characters: the first 7 are the name "testmap", the last 14
    // the identifier. A base name of exactly 14 characters leaves the name empty.
    Ref<String> name = baseName->substringToIndex(nameLength);
    Ref<String> identifier = baseName->substringFromIndex(nameLength);

    // The requested extent is the fallback. extentOfPage changes both points or neither, so its
    // result need not be looked at.
    Point lowerLeft = lowerLeft_;
    Point upperRight = upperRight_;
    extentOfPage(page, lowerLeft, upperRight);

    auto companion = [&](const char* kind) -> Ref<String> {
        // The kind goes between name and identifier, as in "testmapsb20240305140709.png". The file
        // is sought in the temporary folder, whatever folder the image path names, and a missing
        // one becomes nil, so the SRMap has nothing to delete for it.
        Ref<String> path = tmpPath_->stringByAppendingPathComponent(*String::format("%@%s%@.%@", name, kind, identifier, extension));
        return FileManager::defaultManager().fileExistsAtPath(*path) ? path : nullptr;
    };
    return SRMap::initWithName(name.get(), imagePath.get(), companion("sb").get(), companion("leg").get(), static_cast<uint32_t>(width_),
        static_cast<uint32_t>(height_), lowerLeft, upperRight);
}
