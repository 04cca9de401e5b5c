// Fuzz target of the autologin file ".tessarine_autologin" in the home folder: its first line
// gives user name, password and database password, and nothing of a later line may reach them.

#include "FuzzTargetSupport.h"
#include "Platform/Core/Values/String.h"
#include "Quarivo/Application/SRAutologinFile.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void requireOneLine(const Ref<String>& field)
{
    if (field && field->utf8().find('\n') != std::string::npos)
        fuzzFault("an autologin field reaches past the first line: \"" + field->utf8() + "\"");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silenceFuzzLogs();
    static const std::filesystem::path path = std::filesystem::temp_directory_path() / ("AutologinFuzzer-" + std::to_string(getpid()));
    {
        std::ofstream stream(path, std::ios::binary | std::ios::trunc);
        stream.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    ::chmod(path.c_str(), 0600);
    readRefusingQuietly([&] {
        auto credentials = readAutologinFile(*String::withUTF8(path.string()));
        if (!credentials)
            fuzzFault("an autologin file of mode 0600 owned by this user was refused");
        requireOneLine(credentials->userName);
        requireOneLine(credentials->password);
        requireOneLine(credentials->databasePassword);
    });
    return 0;
}
