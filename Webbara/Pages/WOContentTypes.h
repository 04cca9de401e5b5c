#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Data;
class String;

// The content type of picture data: the content type of its image kind ("png", "gif", "tiff",
// "jpg", "pdf"; none for other data) in the responses' table (WOPage::mimeTypeForExtension).
Ref<String> contentTypeForImageData(const Data& data);
