#pragma once

// Icons of enterprise objects.

#include "Platform/Core/Runtime/Ref.h"

class Image;
class OVObject;

// The image of the "tiff" resource named after the object's entity, read once per entity name and
// kept for the process; nil (and nothing kept) when there is no such resource.
Ref<Image> imageRepresentation(const OVObject& object);
