// Fuzz target of text tiles, the line form map tiles are exported and imported in: the tile read
// from the text builds its node lists as a loader thread does and is written as a map tile file,
// which read and written again stays the same.

#include "FuzzTargetSupport.h"
#include "Mapestra/Tiles/VIZMapTile.h"
#include "Mapestra/fuzz/TileFuzzSupport.h"
#include "Platform/Core/Values/Data.h"

namespace {

std::string writtenMapTile(VIZMapTile& tile)
{
    auto path = tileFuzzFolder() / "8.5_50.1.ntf";
    std::filesystem::remove(path);
    tile.writeNewTileToDirectory(*tileFuzzFolderText());
    return tileFileBytes(path);
}

Ref<VIZMapTile> emptyMapTile() { return VIZMapTile::mapTileWithKey(String::withUTF8("8.5_50.1").get(), 2); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silenceFuzzLogs();
    readRefusingQuietly([&] {
        auto tile = emptyMapTile();
        tile->setFileContentsInBackground(String::withUTF8(fuzzInputText(data, size)));
        if (!tile->waitUntilLoaded(60))
            fuzzFault("a text tile was not loaded within a minute");
        // The text may give one node id two places; a tile file keeps one node per id, so the file
        // written from the text is read as the tile file form takes it, and from there on stays.
        auto reread = emptyMapTile();
        reread->setFileData(*Data::withString(writtenMapTile(*tile)));
        auto written = writtenMapTile(*reread);
        auto again = emptyMapTile();
        again->setFileData(*Data::withString(written));
        requireStableRoundTrip("A map tile written from a text tile", written, writtenMapTile(*again));
    });
    return 0;
}
