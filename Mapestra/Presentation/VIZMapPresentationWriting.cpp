// Tile writing: the map database turned into map tile files, one tile at a time.

#include "Mapestra/Presentation/VIZMapPresentation.h"

#include "Baserik/Logging/SRLog.h"
#include "Mapestra/Tiles/VIZMapTile.h"
#include "Mapestra/Tiles/VIZPoint.h"
#include "Mapestra/Tiles/VIZRect.h"
#include "Mapestra/Tiles/VIZServiceConfiguration.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/String.h"

#include <chrono>
#include <filesystem>

namespace {

// Measured against a file's modification time: a tile written 47 hours ago is kept, one of exactly
// 48 hours is written again.
constexpr auto mapTileRenewalAge = std::chrono::hours(48);

// A path that names something other than a folder.
bool isNoFolder(const String& path)
{
    // A path where nothing exists is not reported, so a folder still to be made passes the check.
    bool isDirectory = false;
    return FileManager::defaultManager().fileExistsAtPath(path, &isDirectory) && !isDirectory;
}

} // namespace

// Resolves the rectangle and writes its tiles into the subfolder named by kind(). False means that
// a path is taken by something other than a folder or that no rectangle was found. True says that
// the run took place; tiles that could not be written show up in the log.
bool VIZMapPresentation::writeTilesToPath(const String& dataFolder, const String* rectString)
{
    auto folder = dataFolder.stringByAppendingPathComponent(*kind());
    SRLog("writeTiles %@ toPath %@ rectString %@", kind().get(), &dataFolder, rectString);
    for (const String* path : {&dataFolder, static_cast<const String*>(folder.get())}) {
        if (isNoFolder(*path)) {
            SRLog("%@ is not a directory!", path);
            return false;
        }
    }
    Ref<VIZRect> rect;
    // Text with exactly four parts, such as "1,2,3,4", is read as the rectangle itself. Other
    // text, or none, goes to the lookup below, which needs an editing context.
    if (rectString && rectString->componentsSeparatedByString(*","_s)->count() == 4) {
        rect = VIZRect::rectWithString(*rectString);
    } else if (editingContext_) {
        // Without an argument the configured "rect" takes its place.
        Ref<String> text = rectString ? Ref<String>(const_cast<String*>(rectString)) : as<String>(vizServiceConfigurationValue("rect"));
        SRLog("Automatically determining rect ...  rectString %@", text.get());
        rect = VIZMapTile::rectForRectString(text.get(), *editingContext_, detailLevel_, nullptr);
    }
    SRLog("rect %@", rect ? rect->description().get() : nullptr);
    if (!rect)
        return false;
    SRLog("Creating tiles for rect %@ size %f ...", rect->description().get(), size_);
    writeFlatFileDataForMapTileWithVIZRect(*rect, *folder);
    return true;
}

// Returns how many tiles were written; those skipped as recent or failed do not count.
int VIZMapPresentation::writeFlatFileDataForMapTileWithVIZRect(const VIZRect& rect, const String& folder)
{
    const int32_t step = VIZMapTile::intSizeForDetailLevel(detailLevel_);
    const int32_t left = VIZPoint::roughIntegerForDecimalNumber(*rect.x(), detailLevel_);
    const int32_t right = VIZPoint::roughIntegerForDecimalNumber(*rect.maxx(), detailLevel_);
    const int32_t bottom = VIZPoint::roughIntegerForDecimalNumber(*rect.y(), detailLevel_);
    const int32_t top = VIZPoint::roughIntegerForDecimalNumber(*rect.maxy(), detailLevel_);
    SRLog("writeFlatFileDataForMapTileWithRect %@ shift %d path %@", rect.description().get(), step, &folder);
    SRLog("leftRoughX %d rightRoughX %d bottomRoughY %d topRoughY %d", left, right, bottom, top);
    int written = 0;
    // Both bounds are inclusive: with left 0, right 20 and step 10, the columns are 0, 10 and 20.
    // The step has to be positive for the loops to end.
    for (int32_t y = bottom; y <= top; y += step) {
        for (int32_t x = left; x <= right; x += step) {
            auto key = VIZMapTile::keyForRoughX(x, y);
            auto tilePath = folder.stringByAppendingPathComponent(*String::format("%@.ntf", key.get()));
            // With an error code, a missing file shows as an error here instead of raising an
            // exception, and then counts as a tile to create.
            std::error_code error;
            const auto changed = std::filesystem::last_write_time(tilePath->utf8(), error);
            if (!error && !forceRewriteOfTiles_ && std::filesystem::file_time_type::clock::now() - changed < mapTileRenewalAge) {
                SRLog("%@ was modified recently. We do not renew it ...", tilePath.get());
                continue;
            }
            SRLog(error ? "File does not exist yet. We create it ..." : "File too old. We recreate it ...");
            // The same corner is passed twice, so the request covers a single tile. A nil result
            // is treated as an empty list.
            auto tiles = mapTilesForLeftRoughX(x, y, x, y, step, true);
            for (const auto& tile : tiles ? tiles->elements() : Array::Elements {}) {
                if (static_cast<VIZMapTile*>(tile.get())->writeToDirectory(folder))
                    ++written;
                else
                    SRLog("The map tile %@ could not be written into %@", key.get(), &folder);
            }
            // Done after each tile that was built, so cached tiles do not pile up over a large
            // rectangle. Skipped tiles never get here, as they loaded nothing.
            releaseAllCachedTiles();
            recreateDatabaseConnection();
        }
    }
    return written;
}
