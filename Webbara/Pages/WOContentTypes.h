#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Data;
class String;

// The content type of picture data by its first bytes ("image/png", "image/jpeg", "image/gif",
// "image/tiff", "application/pdf"; "application/octet-stream" otherwise). The web responses'
// content-type table takes this place when it comes.
Ref<String> contentTypeForImageData(const Data& data);
