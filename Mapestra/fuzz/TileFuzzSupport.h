#pragma once

// What the tile fuzz targets share: a folder of the process's own for the tiles they write, and
// the bytes of a written tile file.

#include "Platform/Core/Values/String.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

inline const std::filesystem::path& tileFuzzFolder()
{
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / ("TileFuzzer-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

inline Ref<String> tileFuzzFolderText() { return String::withUTF8(tileFuzzFolder().string()); }

// The file's bytes; empty when it was not written (removed before each write).
inline std::string tileFileBytes(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}
