#pragma once

#include "Platform/Core/Runtime/Ref.h"

class String;

// The program's message of the number, looked up without project key: in the main bundle's
// message table, then in every registered resources bundle.
Ref<String> applicationMessage(int code);
// The program's text of the key, looked up as its messages.
Ref<String> applicationText(const char* key);
// Reports the message, with each "%@" replaced by the next text in turn.
void reportApplicationMessage(int code, const String* first = nullptr, const String* second = nullptr);
