// The map server controller: its option and configuration, the correction of requested sections,
// the choice of presentations and the land outlines. The picture is built in VIZMapPicture.cpp,
// the shape stream in VIZMapShapeData.cpp.

#include "Mapestra/MapServer/VIZMapServerController.h"

#include "Baserik/Collections/SRDictionaryExtension.h"
#include "Baserik/Logging/SRLog.h"
#include "Mapestra/MapServer/VIZMapServerMaster.h"
#include "Mapestra/MapServer/VIZPictureCache.h"
#include "Mapestra/Presentation/VIZMapPresentation.h"
#include "Mapestra/Shapes/VIZShapeFile.h"
#include "Mapestra/Tiles/VIZMapTile.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <cmath>

// The selector strings are repeated in vizMapServerProtocol, so a renamed method has to be changed
// in both places.
DEFINE_CLASS(VIZMapServerController, Object,
    c.method("PNGForMapRequestDic:", &VIZMapServerController::PNGForMapRequestDic);
    c.method("serializedDataForMapRequestDic:", &VIZMapServerController::serializedDataForMapRequestDic);
    c.method("setTileData:forPath:", &VIZMapServerController::setTileDataForPath);
    c.method("updateDatabaseWithRectDic:", &VIZMapServerController::updateDatabaseWithRectDic);
    c.method("infoDicForWayWithPublicID:", &VIZMapServerController::infoDicForWayWithPublicID);
    c.method("setName:maxHeight:maxSpeed:maxWeight:streetCategory:forWayWithPublicID:", &VIZMapServerController::setNameForWayWithPublicID);
    c.method("deleteWayWithPublicID:force:", &VIZMapServerController::deleteWayWithPublicID);
    c.method("createNewWayWithStringRepresentation:kind:", &VIZMapServerController::createNewWayWithStringRepresentation);
    c.method("referencedWaysForGPSRectDic:", &VIZMapServerController::referencedWaysForGPSRectDic););

const SRProtocol& vizMapServerProtocol()
{
    // The function-local static is set on the first call and shared by later ones. In the setName
    // selector the public ID is the last of six arguments.
    static const SRProtocol& protocol = SRProtocol::define("VIZMapServerProtocol", {
        SRProtocol::method<Ref<Dictionary>(Ref<Dictionary>)>("PNGForMapRequestDic:"),
        SRProtocol::method<Ref<Dictionary>(Ref<Dictionary>)>("serializedDataForMapRequestDic:"),
        SRProtocol::method<void(Ref<Dictionary>)>("updateDatabaseWithRectDic:"),
        SRProtocol::method<Ref<Object>(Ref<String>, Ref<Object>)>("createNewWayWithStringRepresentation:kind:"),
        SRProtocol::method<void(Ref<Object>, Ref<Object>)>("deleteWayWithPublicID:force:"),
        SRProtocol::method<Ref<Array>(Ref<Dictionary>)>("referencedWaysForGPSRectDic:"),
        SRProtocol::method<Ref<Dictionary>(Ref<Object>)>("infoDicForWayWithPublicID:"),
        SRProtocol::method<void(Ref<Object>, Ref<Object>, Ref<Object>, Ref<Object>, Ref<Object>, Ref<Object>)>(
            "setName:maxHeight:maxSpeed:maxWeight:streetCategory:forWayWithPublicID:"),
        SRProtocol::method<void(Ref<Data>, Ref<String>)>("setTileData:forPath:"),
    });
    return protocol;
}

namespace {

// Sections this high show land only.
constexpr float landOnlyHeight = 20;
// Sections up to this height take the fine land outlines.
constexpr double fineLandHeight = 8;
// Higher sections are cut to this height about their middle.
constexpr float largestHeight = 200.5f;
constexpr int presentationChoiceRounds = 101;
// The approximation of pi with which sections are corrected.
constexpr double correctionPi = 3.14;

// Whether the values make a finite section of positive size; logged when they do not.
bool isFiniteSection(float x, float y, float width, float height)
{
    // correctedSection asks this before and after its changes, since stretching a valid section
    // can still produce one that is infinite or has a negative side.
    if (std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0)
        return true;
    SRLog("The map request's section %@ is no section of the earth", textFromRect(makeRect(x, y, width, height)));
    return false;
}

bool isFolder(const String& path)
{
    bool isDirectory = false;
    return FileManager::defaultManager().fileExistsAtPath(path, &isDirectory) && isDirectory;
}

} // namespace

VIZMapServerController::VIZMapServerController()
    : mappingPresentations_(MutableArray::array()), tileWritingPresentations_(MutableArray::array()),
      programRunner_([](const String& program, const Array& arguments) {
          // The default runner returns 0 whatever becomes of the program, so 0 says nothing about
          // its result.
          VIZServerPrograms::runInBackground(program, arguments);
          return 0;
      })
{
}

VIZMapServerController::~VIZMapServerController() { SRLog("Deallocating  VIZMapServerController"); }

Ref<VIZMapServerController> VIZMapServerController::initWithOption(const String& option, const String* configPath, VIZMapServerMaster& master)
{
    SRLog("initWithOption %@ configPath %@", &option, configPath);
    // No path and a file that yields no configuration end the same way, with a configuration made
    // from the tile data path.
    std::optional<VIZMapServerConfiguration> config = configPath ? VIZMapServerConfiguration::readFromFile(*configPath) : std::nullopt;
    if (!config)
        config = VIZMapServerConfiguration::withPath(VIZMapTile::VIZDataPath());
    return initWithOption(option, *config, master, configPath);
}

// config_ has to be set before interpretOption, which looks for tile folders below its path. The
// controller keeps a bare pointer to the master, so the master must outlive it. When
// interpretOption returns false the result is nil.
Ref<VIZMapServerController> VIZMapServerController::initWithOption(const String& option, const VIZMapServerConfiguration& config,
    VIZMapServerMaster& master, const String* configPath)
{
    auto controller = make<VIZMapServerController>();
    controller->config_ = config;
    controller->mapServerMaster_ = &master;
    controller->option_ = as<String>(option.copy());
    controller->configPath_ = configPath ? Ref<String>(const_cast<String*>(configPath)) : VIZMapServerConfiguration::filePath();
    if (!controller->interpretOption(option))
        return nullptr;
    SRLog("Returning self ...");
    return controller;
}

// Matches by prefix, in this order. An option matching none of the three is accepted and leaves
// mappingPresentations_ empty, as does a base path that is missing or cannot be listed; neither
// counts as a failure.
bool VIZMapServerController::interpretOption(const String& option)
{
    if (option.hasPrefix(*"writeTiles:"_s))
        return writeTilesForOption(option);
    if (option.hasPrefix(*"fixWays"_s))
        return fixWays();
    if (!option.hasPrefix(*"serve"_s))
        return true;
    const Ref<String>& basePath = config_.path();
    SRLog("Using basepath %@", basePath);
    Ref<Array> entries = basePath ? FileManager::defaultManager().contentsOfDirectoryAtPath(*basePath) : nullptr;
    if (!entries)
        return true;
    // Sorted by name, so the presentations are loaded in the same order whatever order the
    // directory is listed in.
    Ref<Array> names = entries->sortedArrayUsingComparator([](Object* left, Object* right) {
        return static_cast<String*>(left)->compare(*static_cast<String*>(right));
    });
    for (const auto& element : names->elements()) {
        auto* name = static_cast<String*>(element.get());
        const Ref<String> folder = basePath->stringByAppendingPathComponent(*name);
        if (!name->hasPrefix(*"S_"_s) || !isFolder(*folder))
            continue;
        SRLog("Creating presentation for %@", folder);
        if (Ref<VIZMapPresentation> presentation = VIZMapPresentation::presentationWithPath(folder.get()))
            mappingPresentations_->addObject(presentation.get());
    }
    return true;
}

const Array& VIZMapServerController::mappingPresentations() const { return *mappingPresentations_; }

VIZMapServerMaster& VIZMapServerController::mapServerMaster() const noexcept { return *mapServerMaster_; }

Ref<String> VIZMapServerController::description() const
{
    return String::format("<VIZMapServerController option %@, %d presentations>", option_, static_cast<int>(mappingPresentations_->count()));
}

// Fits the requested section to the shape of the picture: after the cut at largestHeight, width or
// height grows about the middle and neither shrinks. The pixel size stays as requested. The result
// is empty when a key is missing or a value is unusable, and the controller's stored section is
// not touched.
std::optional<VIZMapSection> VIZMapServerController::correctedSection(const Dictionary& request)
{
    Ref<Number> values[6];
    const char* keys[6] = {"x", "y", "width", "height", "pixelWidth", "pixelHeight"};
    for (size_t index = 0; index < 6; ++index) {
        values[index] = floatNumberForKey(request, *String::withUTF8(keys[index]));
        if (!values[index]) {
            SRLog("The map request has no %s", keys[index]);
            return std::nullopt;
        }
    }
    float x = values[0]->floatValue();
    float y = values[1]->floatValue();
    float width = values[2]->floatValue();
    float height = values[3]->floatValue();
    const float pixelWidth = values[4]->floatValue();
    const float pixelHeight = values[5]->floatValue();
    if (!isFiniteSection(x, y, width, height))
        return std::nullopt;
    // Both pixel sides serve as divisors below, so zero has to be refused here along with negative
    // and infinite values.
    if (!std::isfinite(pixelWidth) || !std::isfinite(pixelHeight) || !(pixelWidth > 0) || !(pixelHeight > 0)) {
        SRLog("A picture of %f x %f pixels shows nothing", static_cast<double>(pixelWidth), static_cast<double>(pixelHeight));
        return std::nullopt;
    }
    if (height > largestHeight) {
        SRLog("reducing map size to avoid OSMMapServer break down %f -> %f", static_cast<double>(height), static_cast<double>(largestHeight));
        // Half of what is cut moves the lower edge up, so the middle stays: y -150.25 with height
        // 300.5 becomes y -100.25 with height 200.5.
        y += (height - largestHeight) / 2;
        height = largestHeight;
    }
    // A degree of longitude shortens with the cosine of the latitude, so width * cosine is the
    // section's width in the measure of its height. The latitude is that of the middle.
    const float cosine = static_cast<float>(std::cos((y + height / 2) / 180 * correctionPi));
    // Here the picture is too narrow for the section, so the height grows. Around the equator,
    // where the cosine is 1, a section of 20 by 10 at y -5 for 400 x 400 pixels compares 1 with 2,
    // gets height 20 and starts at y -10.
    if (pixelWidth / pixelHeight <= width * cosine / height) {
        const float corrected = pixelHeight * width * cosine / pixelWidth;
        y -= (corrected - height) / 2;
        height = corrected;
    } else {
        // A section of 10 by 10 around the equator for 800 x 400 pixels compares 2 with 1; its
        // width becomes 20 and x moves 5 to the left.
        const float corrected = pixelWidth * height / (pixelHeight * cosine);
        x -= (corrected - width) / 2;
        width = corrected;
    }
    // A middle beyond a pole leaves no section.
    if (!isFiniteSection(x, y, width, height))
        return std::nullopt;
    return VIZMapSection {makeRect(x, y, width, height), makeSize(pixelWidth, pixelHeight)};
}

// A linear mapping: with origin x 10, width 20 and 800 pixels, x 15 lands on 200. Pixel y grows
// with the latitude, so 0 is the southern edge. Points outside the section give values below 0 or
// beyond the image. The division relies on the positive size that correctedSection has checked.
Point VIZMapServerController::pixelFromGPS(Point point) const
{
    return {(point.x - visibleMapSection_.origin.x) * imageSize_.width / visibleMapSection_.size.width,
        (point.y - visibleMapSection_.origin.y) * imageSize_.height / visibleMapSection_.size.height};
}

// Gives an empty array for heights from 20 upwards, nil when nothing fits, otherwise the
// presentations that share the smallest fitting size. fillDrawing draws land alone for the first
// two.
Ref<Array> VIZMapServerController::suitablePresentationsForRect(const Rect& rect) const
{
    const auto height = static_cast<float>(rect.size.height);
    if (height >= landOnlyHeight)
        return Array::array();
    auto sizeOf = [](Object* presentation) { return static_cast<float>(static_cast<VIZMapPresentation*>(presentation)->size()); };
    Ref<Array> sorted = mappingPresentations_->sortedArrayUsingComparator([&](Object* left, Object* right) {
        const float leftSize = sizeOf(left);
        const float rightSize = sizeOf(right);
        return leftSize < rightSize ? ComparisonResult::Ascending : leftSize > rightSize ? ComparisonResult::Descending : ComparisonResult::Same;
    });
    // For height 4 the window starts at 3.5 to 7 and is widened to 7.7 before the first look. If
    // no size lies strictly inside, the next round looks between 3.36 and 8.47, and so on until
    // something fits or the rounds run out.
    float maximum = height * 1.75f;
    float minimum = maximum / 2;
    std::vector<Object*> taken;
    for (int round = 0; round < presentationChoiceRounds && taken.empty(); ++round) {
        maximum *= 1.1f;
        for (const auto& presentation : sorted->elements()) {
            const float size = sizeOf(presentation.get());
            if (minimum < size && size < maximum)
                taken.push_back(presentation.get());
        }
        if (taken.empty())
            minimum *= 0.96f;
    }
    if (taken.empty()) {
        SRLog("Failing after %d attempts!!", presentationChoiceRounds);
        return nullptr;
    }
    // taken follows the ascending sort, so its front is the smallest size. Of sizes 5, 5 and 7 the
    // two fives are kept and the 7 is dropped.
    auto chosen = MutableArray::array();
    for (Object* presentation : taken) {
        if (sizeOf(presentation) == sizeOf(taken.front()))
            chosen->addObject(presentation);
    }
    return chosen;
}

VIZShapeFile* VIZMapServerController::landShapeFileForHeight(double height)
{
    const bool fine = height <= fineLandHeight;
    Ref<VIZShapeFile>& shapeFile = fine ? fineShapeFile_ : roughShapeFile_;
    bool& looked = fine ? fineShapeFileLooked_ : roughShapeFileLooked_;
    if (!looked) {
        // Marked before loading, so a file that could not be loaded is not looked for again on
        // later requests.
        looked = true;
        shapeFile = VIZShapeFile::loadedShapeFileNamed(fine ? *"worldland-high"_s : *"worldland-low"_s, config_.path().get());
        SRLog(fine ? "_fineShapeFile path %@" : "_roughShapeFile path %@", shapeFile ? shapeFile->path() : nullptr);
    }
    return shapeFile.get();
}

// editingGate_ is asked first, also for calls that lack data or a path. A refusal and missing
// arguments look the same to the caller, since the method returns nothing.
void VIZMapServerController::setTileDataForPath(Ref<Data> data, Ref<String> path)
{
    if (!editingGate_.admits("setTileData:forPath:") || !data || !path)
        return;
    VIZPictureCache(VIZPictureCache::configuredFolder()).storePicture(*data, *path);
}
