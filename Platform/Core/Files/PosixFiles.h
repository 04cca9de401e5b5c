#pragma once

// POSIX file calls shared by the platform's files, data, bundles and processes.

#include <cstddef>
#include <cstdint>
#include <string>

// Follows symbolic links.
bool isDirectoryAtPath(const std::string& path);

// Writes all bytes, going on after interruptions; false on an error (errno tells which).
bool writeAllBytes(int descriptor, const uint8_t* bytes, size_t length);
