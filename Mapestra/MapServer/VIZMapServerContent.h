#pragma once

// What the picture and the shape stream of a map request take from a presentation and from the
// request's dictionary.

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Ref.h"

#include <vector>

class Dictionary;
class Highway;
class MutableArray;
class MutableDictionary;
class VIZMapPresentation;

// The roads, ways and named places of a section, in drawing order.
struct VIZSectionContent {
    Ref<MutableArray> highways;
    Ref<MutableArray> ways;
    Ref<MutableArray> namedNodes;
};
VIZSectionContent vizSectionContent(VIZMapPresentation& presentation, Rect section);

// Whether the road belongs into a section of that size (the map style's road selection).
bool vizSectionTakesHighway(Highway& highway, Size visibleSize, bool forPicture);

// The dictionaries of a list of the request ("locations", "hintPaths"); other elements are left
// out.
std::vector<Dictionary*> vizRequestDictionaries(const Dictionary& request, const char* key);

// The corrected section as the answer gives it: "visibleMapSection.origin.x", "...origin.y",
// "...size.width" and "...size.height" (float numbers).
Ref<MutableDictionary> vizSectionAnswer(Rect section);
