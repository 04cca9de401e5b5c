// Fuzz target of local database files (.tsrlite), which a person opens by double-click and which
// come from anywhere: the file is opened as a log-on opens it and the users table is read. A file
// that is no SQLite file of ours must be refused, quickly and without a fault.

#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "FuzzTargetSupport.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/String.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silenceFuzzLogs();
    static const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("DatabaseFileFuzzer-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    auto path = folder / "Fuzz.tsrlite";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    readRefusingQuietly([&] {
        auto connection = MutableDictionary::dictionary();
        connection->setObjectForKey(String::withUTF8("SQLite").get(), "adaptorName");
        connection->setObjectForKey(String::withUTF8("Fuzz").get(), "databaseName");
        connection->setObjectForKey(String::withUTF8(path.string()).get(), "pathToDatabase");
        connection->setObjectForKey(String::withUTF8("ROOT").get(), "userName");
        auto channel = OVDatabaseChannel::createChannelWithConnectionDic(*connection, false);
        if (!channel)
            return;
        auto root = String::withUTF8("ROOT");
        if (channel->userTableExists()) {
            channel->knowsUser(*root);
            channel->digestedPasswordForUser(*root);
        }
    });
    return 0;
}
