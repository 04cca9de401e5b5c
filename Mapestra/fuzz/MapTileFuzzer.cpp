// Fuzz target of map tile files (.ntf), which map services and people copy between machines: a
// tile read from a file writes what it read, and that file read and written again is the same.

#include "FuzzTargetSupport.h"
#include "Mapestra/Tiles/VIZMapTile.h"
#include "Mapestra/fuzz/TileFuzzSupport.h"
#include "Platform/Core/Values/Data.h"

namespace {

// The file the tile read from the bytes writes; empty when it writes none.
std::string rewrittenMapTile(const Data& data)
{
    auto tile = VIZMapTile::mapTileWithKey(String::withUTF8("8.5_50.1").get(), 2);
    tile->setFileData(data);
    auto path = tileFuzzFolder() / "8.5_50.1.ntf";
    std::filesystem::remove(path);
    tile->writeNewTileToDirectory(*tileFuzzFolderText());
    return tileFileBytes(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silenceFuzzLogs();
    readRefusingQuietly([&] {
        auto written = rewrittenMapTile(*Data::withBytes(data, size));
        requireStableRoundTrip("A map tile", written, rewrittenMapTile(*Data::withString(written)));
    });
    return 0;
}
