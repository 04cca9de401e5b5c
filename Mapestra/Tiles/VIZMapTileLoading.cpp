// The load state of a map tile and filling it on a loader thread.

#include "Mapestra/Tiles/VIZMapTile.h"
#include "Mapestra/Tiles/VIZMapTileContent.h"

#include "Baserik/Logging/SRLog.h"
#include "Mapestra/Entities/Waybase.h"
#include "Mapestra/Tiles/VIZTileLoaderPool.h"
#include "Platform/Core/Values/Data.h"

#include <chrono>

// The flag changes under loadTileLock, the lock waitUntilLoaded holds while testing it, so no
// waiter can miss the notification between its test and its sleep. Notifying after the release
// spares woken threads from blocking on that lock.
void VIZMapTile::setLoaded()
{
    {
        std::lock_guard guard(content_->loadTileLock);
        content_->isLoaded = true;
    }
    content_->loadedCondition.notify_all();
}

bool VIZMapTile::isLoaded() const
{
    std::lock_guard guard(content_->loadTileLock);
    return content_->isLoaded;
}

bool VIZMapTile::waitUntilLoaded(double seconds) const
{
    std::unique_lock lock(content_->loadTileLock);
    // The flag is tested before sleeping and after each wake-up: a tile already loaded answers
    // true at once, and a timeout answers whatever the flag then holds.
    return content_->loadedCondition.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return content_->isLoaded; });
}

void VIZMapTile::setFileDataInBackground(Ref<Data> data)
{
    // The captured Ref keeps the tile alive until the job ends.
    VIZTileLoaderPool::submit([tile = Ref<VIZMapTile>(this), data = std::move(data)] {
        SRLog("Thread started with %d bytes", static_cast<int>(data->length()));
        if (!tile->setFileData(*data)) {
            // Half-read records are dropped before setLoaded, so released waiters find none of
            // them.
            tile->content_->forgetReadRecords();
            SRLog("map tile %@ could not be read: marked loaded and empty", tile->mapTileKey());
        }
        tile->setLoaded();
    });
}

void VIZMapTile::setFileContentsInBackground(Ref<String> contents)
{
    VIZTileLoaderPool::submit([tile = Ref<VIZMapTile>(this), contents = std::move(contents)] {
        SRLog("Thread started with %d bytes", static_cast<int>(contents->length()));
        tile->setFileContents(*contents);
        // Node arrays are built before setLoaded, so a woken waiter finds them filled.
        for (auto* list : {&tile->highways(), &tile->ways()}) {
            for (const auto& element : list->elements()) {
                if (auto* way = as<Waybase>(element.get()))
                    way->createNodesArrayWithMapTile(*tile);
            }
        }
        tile->setLoaded();
    });
}
