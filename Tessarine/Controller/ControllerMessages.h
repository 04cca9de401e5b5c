#pragma once

#include "Platform/Core/Runtime/Ref.h"

class String;

// The program's message of the number: in the resources registered under the program's key, the
// main bundle's message table, then every registered resources bundle.
Ref<String> applicationMessage(int code);
// The program's text of the key, looked up as its messages.
Ref<String> applicationText(const char* key);
// Reports the message, with each "%@" replaced by the next text in turn.
void reportApplicationMessage(int code, const String* first = nullptr, const String* second = nullptr);
