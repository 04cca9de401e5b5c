#pragma once

#include "Platform/Core/Runtime/Object.h"

class Array;

// Sends the registered selector with the array's elements as its arguments, in order, and answers
// the object result. The array must hold exactly as many elements as the method takes
// (InvalidArgumentException otherwise; UnrecognizedSelectorException for an unknown selector).
Ref<Object> performSelector(Object& self, const Selector& selector, const Array& objects);
