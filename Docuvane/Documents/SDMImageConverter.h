#pragma once

#include "Platform/Core/Runtime/Ref.h"

class String;

// EPS drawings made PDF before they become pictures of a document, by an outside script: the one
// the user default `convertEPSScriptPath` names, else "convertEPSScript" of the document
// framework's resources (Ghostscript in safe mode). The script gets the two paths as its only
// arguments and ends within the image converter's time limit.
class SDMImageConverter {
public:
    // The PDF made of the drawing, named after it, in a new private folder (mode 0700) that the
    // caller removes once it has read the file; nil for a name that does not end in ".eps" (any
    // case) without running anything, and when the script fails or does not end in time (logged).
    static Ref<String> convertEPSToPDF(const String& path);

    SDMImageConverter() = delete;
};
