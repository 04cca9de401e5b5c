// The warm-up of the tile cache: large route tiles read in advance and routes between postal codes
// computed once, so that the first requests find their tiles loaded.

#include "Mapestra/RouteServer/VIZRouteServerMaster.h"

#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Locating/SRLocateRequest.h"
#include "Baserik/Locating/SRLocateResponse.h"
#include "Baserik/Locating/SRLocateResponseAddress.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Maps/SRMapNode.h"
#include "Baserik/Routing/SRRouteRequest.h"
#include "Mapestra/RouteServer/VIZRouteServerController.h"
#include "Mapestra/RouteTiles/VIZRouteTile.h"
#include "Mapestra/Tiles/VIZMapServerConfiguration.h"
#include "Mapestra/Tiles/VIZRect.h"
#include "Mapestra/Tiles/VIZServiceConfiguration.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

#include <filesystem>

namespace {

constexpr uintmax_t bigRouteTileBytes = 1250000;
constexpr uint32_t warmUpOptimization = 31;

// A null or empty code or city is left out of the request. A request that cannot be made, brings
// no response or does not succeed ends as null in each case, so callers have one failure to test.
Ref<SRLocateResponse> locatedResponse(const String* zip, const String* city)
{
    auto request = SRLocateRequest::createLocateRequest();
    if (!request)
        return nullptr;
    if (zip && zip->length())
        request->setZip(zip);
    if (city && city->length())
        request->setCity(city);
    auto response = request->executeRequest();
    return response && response->requestSucceeded() ? response : nullptr;
}

// A single address is taken without comparing its city. With several and a city, the first one
// whose city matches regardless of case wins; if none matches, or no city is given, the last one
// is taken.
std::optional<Point> onlyOrCityAddress(const SRLocateResponse& response, const String* city)
{
    const auto addresses = response.resultAddresses() ? response.resultAddresses()->elements() : Array::Elements {};
    if (addresses.empty())
        return std::nullopt;
    if (addresses.size() > 1 && city) {
        for (const auto& element : addresses) {
            auto* address = as<SRLocateResponseAddress>(element.get());
            if (address && address->city() && address->city()->caseInsensitiveCompare(*city) == ComparisonResult::Same)
                return address->location();
        }
    }
    auto* last = as<SRLocateResponseAddress>(addresses.back().get());
    return last ? std::optional<Point>(last->location()) : std::nullopt;
}

// A value that is not an array gives an empty list, and elements that are not strings are dropped,
// so a mistyped setting just leaves the warm-up loops without work.
std::vector<Ref<String>> textsOf(Object* list)
{
    std::vector<Ref<String>> texts;
    if (auto* array = as<Array>(list)) {
        for (const auto& element : array->elements()) {
            if (auto* text = as<String>(element.get()))
                texts.emplace_back(text);
        }
    }
    return texts;
}

} // namespace

std::optional<Point> VIZRouteServerMaster::pointValueForZipCity(const String* zip, const String* city)
{
    // The city's first word finds the code's places; several are narrowed by the whole name.
    Ref<String> firstWord = city ? as<String>(city->componentsSeparatedByString(*" "_s)->objectAtIndex(0)) : nullptr;
    auto response = locatedResponse(zip, firstWord.get());
    if (!response) {
        SRLog("Cannot locate %@ %@", zip, city);
        return std::nullopt;
    }
    const size_t count = response->resultAddresses() ? response->resultAddresses()->count() : 0;
    // For "Frankfurt am Main" the first request carries "Frankfurt" and this one the whole name.
    // The second response replaces the first: when it fails, the answer is nothing although the
    // first had addresses.
    if (count > 1 && city) {
        response = locatedResponse(zip, city);
        if (!response) {
            SRLog("Cannot locate %@ %@", zip, city);
            return std::nullopt;
        }
    }
    // The whole city name is compared here, not its first word; a sole address is accepted
    // whatever its city.
    auto point = onlyOrCityAddress(*response, city);
    if (!point)
        SRLog("No address for %@ %@", zip, city);
    return point;
}

void VIZRouteServerMaster::preloadTiles() { }

// Works in two passes on this cache: first the large tile files are read from disk, then routes
// are computed. The count is complete before the second pass, so tiles that the routes load are
// not part of the answer.
int VIZRouteServerMaster::preloadBigTilesInVIZRect(const VIZRect& rect, const String& dataPath, const String* configPath, const Locator& locator)
{
    auto folder = dataPath.stringByAppendingPathComponent(*"RouteNet"_s);
    int preloaded = 0;
    for (const auto& row : VIZRouteServerController::tileKeyRowsOfRect(rect)) {
        for (const Ref<String>& key : row) {
            auto file = folder->stringByAppendingPathComponent(*String::format("%@.tile", key.get()));
            std::error_code error;
            // For a missing file file_size sets the error and returns the largest uintmax_t, which
            // is above the limit; without the test of the error such a key would pass as a big
            // tile. The error is read after the call because || evaluates left to right.
            if (std::filesystem::file_size(file->utf8(), error) <= bigRouteTileBytes || error)
                continue;
            Ref<Data> data = Data::withContentsOfFile(*file);
            if (!data)
                continue;
            SRLog("Preloading mapTileKey %@", key);
            auto tile = VIZRouteTile::routeTileWithKey(*key);
            tile->setFileContents(*String::withUTF8(data->view()));
            setRouteTile(std::move(tile), *key, false);
            // Counts files read, not tiles kept: a key that was stored before keeps its earlier
            // tile.
            ++preloaded;
        }
    }
    SRLog("Preloaded %d tiles!", preloaded);

    auto controller = VIZRouteServerController::initWithOption(*"serve"_s, configPath, *this);
    // Without a controller the tiles read so far stay stored and only the routes are left out.
    if (!controller)
        return preloaded;
    const auto targets = textsOf(vizServiceConfigurationValue("preRouteTargetZips").get());
    const auto origins = textsOf(vizServiceConfigurationValue("preRouteOriginZips").get());
    for (const Ref<String>& targetZip : targets) {
        for (const Ref<String>& originZip : origins) {
            // Both codes are placed anew for each pair, so 2 targets and 3 origins make 12 calls
            // of the locator.
            const std::optional<Point> target = locator(*targetZip);
            const std::optional<Point> origin = locator(*originZip);
            if (!target || !origin)
                continue;
            Ref<SRRouteRequest> request = SRRouteRequest::create();
            request->setVehicleKind(0);
            request->setOptimization(warmUpOptimization);
            request->setGenerateNodes(false);
            for (Point point : {*origin, *target})
                request->addNodes(Array::withObjects({SRMapNode::initWithPoint(point, false)}).get());
            // A failing warm-up route is of no concern: its answer is dropped either way.
            controller->serializedRouteResponseForSerializedRouteRequest(SRSerializer::serializedObject(request.get()));
        }
    }
    return preloaded;
}
