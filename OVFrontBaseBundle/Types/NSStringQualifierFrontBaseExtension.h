#pragma once

#include "Platform/Core/Values/String.h"

class OVAttribute;

// The value a literal text of a qualifier stands for in the attribute's FrontBase type
// (FrontBaseTypes), or nil: integers, "TRUE"/"FALSE", floats, two-digit decimals, quoted texts
// without their quotes, dates ("%Y-%m-%d"), times ("%H:%M:%S") and timestamps. Registered on
// String as "valueForAttribute:", where the qualifier parser finds it for value classes it does
// not convert itself.
Ref<Object> valueForAttribute(const String& self, OVAttribute& attribute);
