// Fuzz target of route tiles (.ntf and hyper route tiles .hntf, and their older text form), which
// route servers read from the map data folder: the tile read is written in the binary form, and
// that file read and written again is the same.

#include "FuzzTargetSupport.h"
#include "Mapestra/RouteTiles/VIZRouteTile.h"
#include "Mapestra/fuzz/TileFuzzSupport.h"
#include "Platform/Core/Values/Data.h"

namespace {

Ref<VIZRouteTile> emptyRouteTile(bool hyper)
{
    auto key = String::withUTF8("8.5_49.1");
    return hyper ? Ref<VIZRouteTile>(VIZHyperRouteTile::hyperRouteTileWithKey(*key)) : VIZRouteTile::routeTileWithKey(*key);
}

std::string writtenRouteTile(const VIZRouteTile& tile, bool hyper)
{
    auto path = tileFuzzFolder() / (hyper ? "8.5_49.1.hntf" : "8.5_49.1.ntf");
    std::filesystem::remove(path);
    tile.writeToPath(*String::withUTF8(path.string()));
    return tileFileBytes(path);
}

void requireStableRouteTile(const VIZRouteTile& read, bool hyper)
{
    auto written = writtenRouteTile(read, hyper);
    auto again = emptyRouteTile(hyper);
    again->setFileData(*Data::withString(written));
    requireStableRoundTrip(hyper ? "A hyper route tile" : "A route tile", written, writtenRouteTile(*again, hyper));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silenceFuzzLogs();
    for (bool hyper : {false, true}) {
        readRefusingQuietly([&] {
            auto binary = emptyRouteTile(hyper);
            binary->setFileData(*Data::withBytes(data, size));
            requireStableRouteTile(*binary, hyper);
        });
        readRefusingQuietly([&] {
            auto text = emptyRouteTile(hyper);
            text->setFileContents(*String::withUTF8(fuzzInputText(data, size)));
            requireStableRouteTile(*text, hyper);
        });
    }
    return 0;
}
