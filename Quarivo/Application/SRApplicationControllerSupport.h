#pragma once

// Small steps the parts of the application controller share.

#include "Platform/Core/Runtime/Ref.h"

class Object;

// The value at the key path of an object; nil for a nil object or the null value.
Ref<Object> applicationValue(Object* object, const char* keyPath);
// The shared progress panel (when one is installed) with the Quarivo message of the code, drawn
// at once; a title replaces the panel's title.
void showApplicationProgress(int code, const char* title = nullptr);
void hideApplicationProgress();
// The separate tool whose process name begins with "Wardeno" logs on with an application model
// even without application name.
bool isWardenoProcess();
