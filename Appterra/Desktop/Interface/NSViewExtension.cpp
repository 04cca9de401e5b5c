/*
 * Independent helpers for finding tab views, picturing views, reading typed values from text
 * fields, and loading or encoding images. The image lookups build on each other: kitImageNamed
 * first asks findImageNamed and then turns to the kit's resources.
 */
#include "Appterra/Desktop/Interface/NSViewExtension.h"

#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Platform/Core/Formatters/Formatter.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Containers/TabView.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Views/View.h"

TabView* tabViewInViewHierarchy(const View& view)
{
    // The direct subviews are checked in a loop of their own before any descent, so a near tab
    // view wins over a nested one. With a box holding T1 followed by T2 beside it, the result is
    // T2. The view passed in is not tested itself.
    for (const auto& subview : view.subviews())
        if (auto* tabView = as<TabView>(subview.get()))
            return tabView;
    for (const auto& subview : view.subviews())
        if (TabView* found = tabViewInViewHierarchy(*subview))
            return found;
    return nullptr;
}

Ref<Image> imageForRect(View& view, const Rect&)
{
    Ref<BitmapImageRep> bitmap = view.bitmapImageRepForCachingDisplayInRect(view.bounds());
    if (!bitmap)
        return nullptr;
    // The bitmap was made for the view's bounds, so the same rectangle has to be drawn into it.
    view.cacheDisplayInRect(view.bounds(), *bitmap);
    return make<Image>(bitmap);
}

Ref<Object> objectValueComplyingToFormatter(const TextField& field)
{
    Formatter* formatter = field.formatter();
    if (!formatter)
        return Ref<Object>(field.objectValue());
    Ref<Object> value;
    Ref<String> text = field.stringValue();
    // Reads the text as it stands in the field, which may differ from the stored object value. The
    // error text is not asked for, because a refusal just leads to the fallback below.
    if (formatter->getObjectValue(&value, text.get(), nullptr))
        return value;
    return Ref<Object>(field.objectValue());
}

Ref<Image> findImageNamed(const String& name)
{
    // A named image of the platform takes precedence over a resource file of the same name.
    if (Ref<Image> named = Image::imageNamed(name))
        return named;
    Ref<String> path = pathForResource(name, &"tiff"_key);
    return path ? Image::imageWithContentsOfFile(*path) : nullptr;
}

Ref<Data> PNGRepresentation(const Image& image)
{
    return image.bitmap().representationUsingType(BitmapImageFileType::PNG, nullptr);
}

Ref<Image> kitImageNamed(const char* name)
{
    const Ref<String> imageName = String::withUTF8(name);
    if (Ref<Image> found = findImageNamed(*imageName))
        return found;
    Ref<String> path = pathForResource(*imageName, &"tiff"_key, *"AppterraDesktop"_s);
    return path ? Image::imageWithContentsOfFile(*path) : nullptr;
}
