#pragma once

#include "Platform/Core/Values/String.h"

class Array;
class Dictionary;
class MutableArray;

// The files a print copies and writes into its work directory.

// A name that stays inside the work directory as one file: not empty, without "/", neither "."
// nor "..", and not starting with "-" (a typesetter would read it as an option).
bool isPlainFileName(const String& name);
// The first of the names (array elements or dictionary keys) that is no plain file name; nil
// when all are.
Ref<String> firstNameThatIsNoPlainFileName(const Array* names);

// The template's resource list: the first line of the resource "<name>.ors", its placeholders
// filled from the object as plain text, split at "," (a blank after a comma dropped). nil when
// the template has no resource list.
Ref<MutableArray> printResourceList(const String& name, Object* object);
// The files that the resource "AdditionalLaTeXResources" (document class to file names) lists
// for the LaTeX document class of the business that issues the object as an outgoing invoice;
// nil for other objects and unknown classes.
Ref<Array> additionalLaTeXResources(Object* object);

// Copies the resource of each listed file name ("Logo.pdf": the resource "Logo" of type "pdf";
// in a tool, else from the folder of the user default "webresources") into the directory,
// replacing what is there. A file without a source is logged and skipped; answers NO (logged)
// when a copy fails.
bool copyPrintResources(const Array& fileNames, const String& directory);
// Writes each entry (file name to data or text) into the directory, atomically. With a failure
// format ("%@": the path) the first failure is logged with it and answers NO; without one every
// write is logged ("Writing %@ ...") and failures are ignored.
bool writePrintFiles(const Dictionary* contentsByFileName, const String& directory, const char* failureFormat);
// Writes each file wrapper under its file name, atomically, the wrappers taking the names; the
// first failure is logged ("Could not write wrapper %@") and answers NO.
bool writePrintFileWrappers(const Dictionary* wrappersByFileName, const String& directory);
