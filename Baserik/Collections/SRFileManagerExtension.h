#pragma once

#include "Platform/Core/Files/FileManager.h"

// Removes the file or folder (with everything in it) at the path; answers whether that succeeded.
bool removeFileAtPath(FileManager& self, const String& path);
