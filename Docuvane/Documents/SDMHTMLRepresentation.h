#pragma once

// Document text as the body of an HTML page: formulas and figures as pictures the generator
// writes, emphasis in bold, titles as anchored headings, links as hyperlinks (a section outside
// the text as a sub-page of its own), bullet lines as lists and blank lines as breaks.

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Class.h"

class AttributedString;
class Dictionary;
class SDMHTMLGenerator;
class String;

Ref<String> htmlRepresentationWithHTMLGenerator(const AttributedString& self, SDMHTMLGenerator& generator, Dictionary* identifierDic);
// The extension of a bitmap file type: 0 "tiff", 1 "bmp", 2 "gif", 3 and 5 "jpg", 4 "png";
// nil for any other.
Ref<String> extensionForFileType(int type);
// " width="<w>"" with the width capped at the image class's largest HTML width, written the same
// in every locale.
Ref<String> widthOptionForSize(Size size);
