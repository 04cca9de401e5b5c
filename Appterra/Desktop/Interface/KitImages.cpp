/*
 * Finds an image by name in two stages: findImageNamed covers the platform's named images and the
 * general "tiff" resources, and the AppterraDesktop resources are searched when that yields
 * nothing.
 */
#include "Appterra/Desktop/Interface/KitImages.h"

#include "Appterra/Desktop/Interface/NSViewExtension.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Images/Image.h"

Ref<Image> kitImageNamed(const char* name)
{
    const Ref<String> imageName = String::withUTF8(name);
    if (Ref<Image> found = findImageNamed(*imageName))
        return found;
    Ref<String> path = pathForResource(*imageName, &"tiff"_key, *"AppterraDesktop"_s);
    return path ? Image::imageWithContentsOfFile(*path) : nullptr;
}
