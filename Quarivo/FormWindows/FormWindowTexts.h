#pragma once

#include "Platform/Core/Runtime/Ref.h"

class String;

// The form engine's texts in the user's language: a localised text of the "Quarivo" resources by
// key (empty when missing), and a message by code.
Ref<String> quarivoText(const char* key);
Ref<String> quarivoMessage(int code);
