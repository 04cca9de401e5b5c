// Fuzz target of the settings files in the home folder, which other programs and people edit: the
// file is read as the program's store, changed and written back, and what is written must read
// back as it was written; the settings are copied into the standard user defaults as at launch.
// The same settings travel in the system archive format when stored centrally.

#include "Baserik/Defaults/SRUserDefaults.h"
#include "FuzzTargetSupport.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

std::string fileBytes(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

std::string bytesOf(const Data* data) { return data ? std::string(reinterpret_cast<const char*>(data->bytes()), data->length()) : std::string(); }

// The settings as a written text: the store's file after a change.
std::string writtenSettings(const std::filesystem::path& path)
{
    auto store = SRUserDefaults::withFile(*String::withUTF8(path.string()));
    store->setObjectForKey(String::withUTF8("fuzz").get(), *String::withUTF8("lastFuzzRun"));
    store->synchronize();
    store->populateToUserDefaults();
    return fileBytes(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silenceFuzzLogs();
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / ("SettingsFuzzer-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    auto path = folder / "SRUserDefaults_Fuzz";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    readRefusingQuietly([&] {
        auto written = writtenSettings(path);
        requireStableRoundTrip("A settings file", written, writtenSettings(path));
    });
    readRefusingQuietly([&] {
        auto store = SRUserDefaults::withData(*Data::withBytes(data, size));
        if (!store)
            return;
        auto archived = store->serializedData();
        requireStableRoundTrip("Archived settings", bytesOf(archived.get()), bytesOf(SRUserDefaults::withData(*archived)->serializedData().get()));
    });
    return 0;
}
