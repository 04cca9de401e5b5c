#pragma once

// Icons of enterprise objects.

#include "Platform/Core/Runtime/Ref.h"

class Image;
class OVObject;

// The image of the "tiff" resource named after the object's entity, looked up once per entity name
// and kept for the process; nil when there is no such resource (also kept: resources bundles are
// registered before the objects of their entities are shown).
Ref<Image> imageRepresentation(const OVObject& object);
