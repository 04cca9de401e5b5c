#pragma once

#include "Platform/Core/Bundles/Bundle.h"

// Where the code of the process lives. A framework is a folder "Name.framework" laid out like a
// bundle, with its module directly inside; it counts as loaded once that module is in the
// process, whether linked or opened at run time.

// The loaded frameworks in the order their modules were loaded.
Ref<Array> loadedFrameworks();
// The bundle whose code defines the class: the ".framework" or ".bundle" folder holding the
// module that defines it, else the main bundle (code linked into the program).
Ref<Bundle> bundleForClass(const Class& cls);
