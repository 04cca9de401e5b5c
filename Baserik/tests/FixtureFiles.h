#pragma once

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

// The whole file; nothing when it cannot be opened.
inline std::optional<std::string> readFileContents(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(file), {});
}
