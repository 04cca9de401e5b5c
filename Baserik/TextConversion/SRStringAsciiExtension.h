#pragma once

#include "Platform/Core/Values/String.h"

// German umlauts and "ß" spelled out in ASCII ("ä" → "ae", "ß" → "ss"); other characters stay.
Ref<String> asciiRepresentation(const String& self);
Range rangeOfUnicodeWithAsciiReplacement(const String& self, Ref<String>* replacement, Range range);
