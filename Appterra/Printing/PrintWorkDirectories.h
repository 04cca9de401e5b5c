#pragma once

#include "Platform/Core/Values/String.h"

// The work directories of prints. Each is private to the user (mode 0700). The process keeps the
// resolved paths of those it made, so that removing a print's directory never reaches a folder it
// did not make. Main thread only, like printing.

// The fixed directory (made, one level, when missing), else a fresh one in the temporary
// directory; nil (logged "Could not create %@") when it cannot be made.
Ref<String> makePrintWorkDirectory(const String* fixedDirectory);
// The folder after resolving "..", "." and links, when it is one this process made; else nil.
Ref<String> printWorkDirectoryMadeHere(const String& folder);
void forgetPrintWorkDirectory(const String& resolvedFolder);
