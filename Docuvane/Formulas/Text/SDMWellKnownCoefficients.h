#pragma once

#include "Platform/Core/Values/String.h"

class Number;

// The values of the constants a formula may use without defining them: e for "e" and π for "π"
// (U+03C0), as single-precision numbers; nothing for any other name.
Ref<Number> valueForWellKnownCoefficientWithName(const String& name);
