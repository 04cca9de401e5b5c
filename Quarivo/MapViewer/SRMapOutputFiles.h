#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Data;
class String;

// Map pictures written for printing or passing on: a folder of the process's own (mode 0700, made
// on first use), the picture as PNG, or as one A4 page with the picture turned by 90°.
Ref<String> mapOutputFolder();
// The path of the file written into the folder, nil when the picture cannot be read or the file
// not be written (logged).
Ref<String> writeMapOutputFile(const Data& pngData, bool pdf, const String& folder);
