#pragma once

#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

// The typesetting scripts of prints. A script is run directly (no shell) in the work directory
// with the output base as its only argument and leaves "<output base>.pdf" there. TeX is kept
// inside the work directory: the environment switches shell escape off and lets TeX open only
// files below the directory (openin_any and openout_any "p"), and the run is killed with all it
// started after the time limit (the setting PrintScriptTimeLimit, 120 seconds unless set).

// The script resource of the name (searched like any resource, then in the kit's own resources);
// without a name or when it is missing, the kit's own "generatePDF". When two passes are needed
// and a file named like the script followed by "DoubleRun" exists, that one. nil (logged "No
// launchPath!") when there is no script.
Ref<String> typesettingScriptPath(const String* scriptName, bool twoPasses);

// Runs the script and answers the path of the PDF when the script ended with status 0 within the
// time limit and left a PDF that is not empty. Otherwise nil, with a message in the error
// manager's buffer that names the first error line ("! ...") of the TeX log when there is one.
// With output given, what the script wrote to its standard output is collected there.
Ref<String> runTypesettingScript(const String& scriptPath, const String& directory, const String& outputBase, Ref<Data>* output = nullptr);
