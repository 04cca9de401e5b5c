// Fuzz target of project files ("PB.sproject", "PB.project"), which come with projects from
// anywhere: whatever the converter accepts fills its makefile templates only with values that can
// neither run a command nor leave the project.

#include "FuzzTargetSupport.h"
#include "Platform/Core/Values/String.h"
#include "Projekta/Projects/Apple2GNUConverter.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

void requireHarmless(Apple2GNUConverter& converter, const char* key)
{
    Ref<Object> value = converter.valueForKey(*String::withUTF8(key));
    auto* text = as<String>(value.get());
    if (!text)
        return;
    std::string utf8 = text->utf8();
    if (utf8.find_first_of("`$;|&<>\n\r") != std::string::npos)
        fuzzFault(std::string("the placeholder ") + key + " would put \"" + utf8 + "\" into a makefile");
    if (std::string(key) == "compilerFlags" || std::string(key) == "linkerFlags" || std::string(key) == "extractBuildDir")
        return;
    // Names and file lists: no component leads out of the project.
    size_t start = 0;
    while (start <= utf8.size()) {
        size_t end = utf8.find_first_of(" /", start);
        if (utf8.substr(start, end - start) == "..")
            fuzzFault(std::string("the placeholder ") + key + " names a path outside the project: \"" + utf8 + "\"");
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silenceFuzzLogs();
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / ("ProjectFileFuzzer-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    {
        std::ofstream stream(folder / "PB.sproject", std::ios::binary | std::ios::trunc);
        stream.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    readRefusingQuietly([&] {
        auto converter = Apple2GNUConverter::withDirectory(*String::withUTF8(folder.string()), nullptr);
        if (!converter)
            return;
        for (const char* key : {"projectName", "projectType", "mainNib", "objcfiles", "cfiles", "hfiles", "libraries", "frameworks",
                 "resourcesfiles", "localizedresourcesfiles", "languages", "extractBuildDir", "principalClass", "compilerFlags", "linkerFlags"})
            requireHarmless(*converter, key);
    });
    return 0;
}
