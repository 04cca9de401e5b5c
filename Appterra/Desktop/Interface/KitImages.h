#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Image;

// An image of the kit's own resources ("<name>.tiff" of AppterraDesktop), unless the application
// names an image of its own so; nil when neither has one.
Ref<Image> kitImageNamed(const char* name);
