#pragma once

// Small operations on views, text fields and images of the window layer.

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Ref.h"

class Data;
class Image;
class Object;
class String;
class TabView;
class TextField;
class View;

// The first direct subview that is a tab view, else the first found below each subview in turn.
TabView* tabViewInViewHierarchy(const View& view);
// A picture of the view's bounds (the rectangle takes no part); nil when it cannot be drawn.
Ref<Image> imageForRect(View& view, const Rect& rect);
// The value the field's formatter reads from its text, else the field's object value (no
// formatter, or a text the formatter does not take).
Ref<Object> objectValueComplyingToFormatter(const TextField& field);
// The platform's named image, else the "tiff" resource of that name; nil for neither.
Ref<Image> findImageNamed(const String& name);
// The same, else the kit's own "tiff" resource of that name.
Ref<Image> kitImageNamed(const char* name);
// PNG data of the image.
Ref<Data> PNGRepresentation(const Image& image);
