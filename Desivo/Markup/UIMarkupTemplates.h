#pragma once

#include "Platform/Core/Values/String.h"

// The markup template resource of the name (type "gsmarkup", the framework's own unless the
// application replaces it), read as UTF-8; nil (logged) when it cannot be found or read.
Ref<String> markupTemplateNamed(const char* name);
