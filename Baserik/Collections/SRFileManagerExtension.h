#pragma once

#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Files/FileWrapper.h"

// Removes the file or folder (with everything in it) at the path; answers whether that succeeded.
bool removeFileAtPath(FileManager& self, const String& path);

// Writes the wrapper atomically to the path and updates its file names; a failure is logged
// ("%@ writeToFile %@ failed") and answered with NO.
bool writeToFile(FileWrapper& self, const String& path);
